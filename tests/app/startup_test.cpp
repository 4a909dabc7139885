// The real executable: command line, single instance, signals, headless
// start-up and the task list.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/as_nobody.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

// An active daily task and an inactive one that would run at start. The second has no target,
// prefix or date format, so the list shows a bare "/" as its archive and leaves both of its run
// columns empty.
const char kTwoTasks[] =
    "[1001]\n"
    "Description=Документы\n"
    "Target=/srv/backup/\n"
    "FileMsk_Prefix=Docs_\n"
    "FileMsk_ArhDateFormat=yyyy_mm_dd\n"
    "FileSourceMask=/data/*.*\n"
    "IsActive=1\n"
    "ArhPeriod_PeriodID=0\n"
    "ArhPeriod_BeginTime=9:30:00\n"
    "LastArh=03.01.2026 9:30:00\n"
    "[1002]\n"
    "Description=at start\n"
    "ArhPeriod_PeriodID=4\n"
    "IsActive=0\n";

// Help that was asked for goes to standard output with exit code 0. Wrong arguments give exit code
// 2 and leave standard output empty, so a script that reads the output does not take a usage text
// for data.
TEST(CommandLine, HelpUsageAndBadArguments) {
  TProgramHome home;
  const auto help = home.Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "Usage: zembrel")) << help.out;

  // Every command has its own usage, however it is asked for.
  struct Help {
    std::vector<std::string> args;
    const char* usage;
  } helps[] = {
      {{"list", "--help"}, "Usage: zembrel list\n"},
      {{"help", "run"}, "Usage: zembrel run N [N...]\n"},
      {{"reload", "-h"}, "Usage: zembrel reload\n"},
      {{"run", "--help"}, "Usage: zembrel run N [N...]\n"},
      {{"help"}, "Usage: zembrel [service] [COMMAND]\n"},
  };
  for (const auto& c : helps) {
    const auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    // rfind with position 0 tests the beginning of the text: the usage has to be the very first
    // thing printed.
    EXPECT_TRUE(r.out.rfind(c.usage, 0) == 0) << c.args[0] << ": " << r.out;
  }

  // A mistake in a known command is answered with that command's own usage, and an unknown option
  // or help topic with the general one. "-5" after run counts as a bad task number and so brings
  // the usage of run.
  struct Case {
    std::vector<std::string> args;
    const char* usage;  // the usage that follows the error
  } bad[] = {{{"--frobnicate"}, "Usage: zembrel [service]"},
             {{"list", "extra"}, "Usage: zembrel list\n"},
             {{"run"}, "Usage: zembrel run N"},
             {{"run", "abc"}, "Usage: zembrel run N"},
             {{"run", "-5"}, "Usage: zembrel run N"},
             {{"reload", "now"}, "Usage: zembrel reload\n"},
             {{"help", "frob"}, "Usage: zembrel [service]"}};
  for (const auto& c : bad) {
    const auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args[0];
    // Searched anywhere in the text, because the error message itself stands before the usage.
    EXPECT_TRUE(Contains(r.err, c.usage)) << c.args[0] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args[0];
  }
}

TEST(CommandLine, ListPrintsTheGridColumnsAndWritesNothing) {
  TProgramHome home;
  home.dir().Write("home/ArhTasks.bpd", kTwoTasks);
  // At 08:00 today's 9:30:00 is still ahead. The last run was on 03.01., so the run of 04.01. was
  // missed; the next one shown is 05.01. 9:30:00 and not the missed date. The archive column takes
  // its 2026_01_05 from this clock too.
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 08:00:00");
  const auto r = home.Run({"list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole output is compared, so a log line that strayed to standard output would fail the
  // test as well.
  EXPECT_EQ(r.out,
            "Номер\tОписание\tАрхив\tПоследнее выполнение\tСледующее выполнение\n"
            "1001\tДокументы\t/srv/backup/Docs_2026_01_05\t03.01.2026 9:30:00\t05.01.2026 9:30:00\n"
            "1002\tat start\t/\t\t\n");
  // Its log lines went to standard error, and no file was written.
  EXPECT_TRUE(Contains(r.err, "Чтение файла заданий успешно завершено")) << r.err;
  // Reading the list must leave the home as it was: no log, no settings file and no rewritten copy
  // beside the task file.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(home.home())) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"ArhTasks.bpd"});
}

// One task of every schedule kind (and one the editor could not have made):
// the next-run column as the grid shows it, on Monday 05.01.2026 08:00.
TEST(CommandLine, ListShowsTheNextRunOfEveryKind) {
  TProgramHome home;
  // Tasks 1001 to 1008 have the period kinds 0 to 7 in order. DayOfWeek begins with Sunday, so
  // 0100010 is Monday and Friday; MonthOfYear begins with January, so 110000000000 is January and
  // February. Task 1009 is weekly with no day set and therefore has no possible date.
  std::string tasks =
      "[1001]\n"
      "Description=every 2 days\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=0\n"
      "ArhPeriod_EveryDay=2\n"
      "ArhPeriod_BeginTime=9:30:00\n"
      "LastArh=04.01.2026 9:30:00\n"
      "[1002]\n"
      "Description=weekly Mon Fri\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=1\n"
      "ArhPeriod_EveryWeek=1\n"
      "DayOfWeek=0100010\n"
      "ArhPeriod_BeginTime=22:00:00\n"
      "[1003]\n"
      "Description=15th of Jan Feb\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=2\n"
      "ArhPeriod_EveryMonth=15\n"
      "MonthOfYear=110000000000\n"
      "ArhPeriod_BeginTime=3:00:00\n"
      "[1004]\n"
      "Description=once\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=3\n"
      "ArhPeriod_OneDate=10.01.2026\n"
      "ArhPeriod_BeginTime=12:00:00\n"
      "[1005]\n"
      "Description=at start\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=4\n"
      "ExecuteAfterTimeout=0:05:00\n"
      "[1006]\n"
      "Description=at start every 3 days\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=5\n"
      "ArhPeriod_EveryDay=3\n"
      "LastArh=04.01.2026 9:30:00\n"
      "[1007]\n"
      "Description=after 1001\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=6\n"
      "ExecuteAfter=1001\n"
      "[1008]\n"
      "Description=on change\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=7\n"
      "FileSourceMask=SRC/*.*\n"
      "[1009]\n"
      "Description=broken\n"
      "IsActive=1\n"
      "ArhPeriod_PeriodID=1\n"
      "DayOfWeek=0000000\n";
  home.dir().Write("src/a.txt", "a");
  const std::string src = home.dir().File("src");
  // Puts the real source folder in place of the SRC mark and searches again from the beginning
  // each time. The inserted path must not contain "SRC" in capitals, or the loop would not end.
  for (size_t at; (at = tasks.find("SRC")) != std::string::npos;) tasks.replace(at, 3, src);
  home.dir().Write("home/ArhTasks.bpd", tasks);
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 08:00:00");
  const auto r = home.Run({"list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 1001 counts two days from 04.01. and gets 06.01.; 1002 still runs today, a Monday, at 22:00;
  // 1005 gets the start at 08:00 plus its timeout of five minutes. 1006, 1007 and 1008 wait for an
  // event and not for a time, so the column holds words for them.
  EXPECT_EQ(r.out,
            "Номер\tОписание\tАрхив\tПоследнее выполнение\tСледующее выполнение\n"
            "1001\tevery 2 days\t/\t04.01.2026 9:30:00\t06.01.2026 9:30:00\n"
            "1002\tweekly Mon Fri\t/\t\t05.01.2026 22:00:00\n"
            "1003\t15th of Jan Feb\t/\t\t15.01.2026 3:00:00\n"
            "1004\tonce\t/\t\t10.01.2026 12:00:00\n"
            "1005\tat start\t/\t\t05.01.2026 8:05:00\n"
            "1006\tat start every 3 days\t/\t04.01.2026 9:30:00\tпри загрузке (один раз в 3 дн.)\n"
            "1007\tafter 1001\t/\t\tпосле задания 1001\n"
            "1008\ton change\t/\t\tпри изменении источника\n"
            "1009\tbroken\t/\t\t\n");
  // The task without a possible date leaves its column empty and is reported as a warning, and the
  // list still ends with exit code 0.
  EXPECT_TRUE(Contains(r.err, "[1009][W] Ошибка в расписании задания")) << r.err;
}

// A section whose name is not a task number makes the whole file count as destroyed. The command
// then fails with exit code 1 instead of printing an empty list that looks like a home without
// tasks.
TEST(CommandLine, ListOfADestroyedTaskFileFails) {
  TProgramHome home;
  home.dir().Write("home/ArhTasks.bpd", "[abc]\nIsActive=1\n");
  const auto r = home.Run({"list"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(
      Contains(r.err, "Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!"))
      << r.err;
}

// Where the program keeps its files when ZEMBREL_HOME is not set: beside the
// program only in a portable install, else in the XDG configuration folder.
TEST(Startup, HomeFolderIsTheProgramFolderOnlyForAPortableInstall) {
  // The first row shows that the marker wins over a filled configuration folder: the program
  // folder becomes the home, it has no ArhTasks.bpd, and nothing is listed. The last two rows have
  // nothing beside the program and fall back to the configuration folder, which the program has to
  // create itself in the last one.
  struct Case {
    const char* name;
    const char* in_program_folder;  // a file put beside the program
    bool config_tasks;              // a task file in $XDG_CONFIG_HOME/zembrel
    const char* listed;             // the description `list` shows, "" for none
    bool config_folder_made;
  } cases[] = {
      {"portable marker", "portable", true, "", false},
      {"task file of a portable install", "ArhTasks.bpd", true, "beside the program", false},
      {"a build folder", nullptr, true, "in the config folder", true},
      {"first start of a build", nullptr, false, "", true},
  };
  for (const Case& c : cases) {
    TProgramHome home;
    home.WithoutZembrelHome();
    home.UseProgramFolder("app");
    // The marker file gets the same task text as a real task file. Since the first case expects an
    // empty list, this also shows that the marker's content is not read as tasks.
    if (c.in_program_folder)
      home.dir().Write(std::string("app/") + c.in_program_folder, "[1001]\nDescription=beside the program\n");
    if (c.config_tasks)
      home.dir().Write("xdg-config/zembrel/ArhTasks.bpd", "[1002]\nDescription=in the config folder\n");
    const auto r = home.Run({"list"});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    // The tabs on both sides make the description match as a whole column. Where no task is
    // expected, the output is the heading alone, which is exactly one line break.
    if (*c.listed)
      EXPECT_TRUE(Contains(r.out, std::string("\t") + c.listed + "\t")) << c.name << ": " << r.out;
    else
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name << ": " << r.out;
    // The folder is also there when the test itself wrote a task file into it, hence the "or".
    // Only the last case, which writes none, shows that the program makes the folder.
    EXPECT_EQ(std::filesystem::exists(home.dir().File("xdg-config/zembrel")),
              c.config_folder_made || c.config_tasks)
        << c.name;
    // The configuration folder is given by XDG_CONFIG_HOME, so no .config may appear under the
    // user folder.
    EXPECT_FALSE(std::filesystem::exists(home.dir().File("user/.config"))) << c.name;
  }
}

// Waits until a running program has written text to its standard error.
bool WaitForError(platform::TProcess& p, const std::string& text, int timeout_ms = 15000) {
  // The steady clock keeps the limit right when the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!Contains(p.error_output(), text)) {
    // The text is looked for once more before giving up. It may have arrived after the loop's own
    // look, for instance as the last words of a program that has just ended.
    if (std::chrono::steady_clock::now() > deadline || p.Finished()) return Contains(p.error_output(), text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The second start finds the first one by the home folder they share, wakes it and ends with exit
// code 0. The first must go on after that, and SIGTERM then has to end it in order, with its
// closing line in the log.
TEST(Startup, SecondStartEndsAndSignalEndsTheSession) {
  TProgramHome home;
  home.dir().Write("home/ArhTasks.bpd", kTwoTasks);
  auto first = home.Start({});
  ASSERT_TRUE(first);
  // Said once it listens for a second start: where it lives, how it runs,
  // how to end it.
  ASSERT_TRUE(
      WaitForError(*first, "zembrel: end it with Ctrl+C or kill " + std::to_string(first->pid()) + "\n"))
      << first->error_output();
  // The wait above was for the last of these three lines, so the text can be compared as a whole:
  // any further message at start-up fails here.
  EXPECT_EQ(first->error_output(),
            "zembrel: the scheduler runs headless (no display)\n"
            "zembrel: home folder " +
                home.home() + ", log " + home.home() +
                "/Zembrel.log\n"
                "zembrel: end it with Ctrl+C or kill " +
                std::to_string(first->pid()) + "\n");
  EXPECT_TRUE(Contains(home.Log(), "Чтение файла заданий успешно завершено")) << home.Log();

  const auto second = home.Run({}, 10000);
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.err, "zembrel: Zembrel already runs on the home folder " + home.home() +
                            "; it was woken up (its window shows where there is one) and this start ends\n");
  EXPECT_FALSE(first->Finished()) << "the first instance must go on";

  kill(first->pid(), SIGTERM);
  ASSERT_TRUE(first->Wait(10000));
  EXPECT_EQ(first->exit_code(), 0);
  const std::string log = home.Log();
  // Log lines end with a carriage return and a line feed, and the match includes both.
  EXPECT_TRUE(Contains(log, ": Загрузка...\r\n")) << log;
  EXPECT_TRUE(Contains(log, ": Успешное завершение программы, при завершении работы Windows\r\n")) << log;
  EXPECT_FALSE(Contains(log, "Программа запущена как сервис"));
}

// A channel that cannot be made (the runtime folder open to others, and a
// home folder whose path is too long for a socket) is logged and said at
// start; the scheduler still runs and still holds the lock.
TEST(Startup, AFailedListenIsLoggedAndTheLockStillDecides) {
  TProgramHome home;
  const std::string long_home = home.dir().File(std::string(120, 'h'));
  home.dir().Write(std::string(120, 'h') + "/Zembrel.ini", "[Options]\nLanguage=1049\nShowLogo=0\n");
  std::filesystem::create_directories(home.dir().File("open-runtime"));
  std::filesystem::permissions(home.dir().File("open-runtime"), std::filesystem::perms::all);
  home.AddEnvironment("ZEMBREL_HOME=" + long_home);
  home.AddEnvironment("XDG_RUNTIME_DIR=" + home.dir().File("open-runtime"));
  auto first = home.Start({});
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitForError(*first, "zembrel: end it with Ctrl+C")) << first->error_output();
  EXPECT_TRUE(Contains(first->error_output(), "zembrel: a second start and 'zembrel reload' cannot reach it: " +
                                                  long_home + "/Zembrel.socket"))
      << first->error_output();
  // The log is written in batches behind the standard error line: wait for it.
  const std::string line =
      ": Второй запуск и команда reload не смогут связаться с программой: " + long_home + "/Zembrel.socket";
  std::string log;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!Contains(log = home.dir().Read(std::string(120, 'h') + "/Zembrel.log"), line) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Contains(log, line)) << log;
  const auto run = home.Run({"run", "1001"}, 20000);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "another instance is running")) << run.err;
  kill(first->pid(), SIGTERM);
  ASSERT_TRUE(first->Wait(10000));
  EXPECT_EQ(first->exit_code(), 0);
}

TEST(Startup, ServiceModeOutlivesHangUp) {
  TProgramHome home;
  // The odd spelling checks that the command is recognised whatever the case of its letters.
  auto p = home.Start({"SeRvIcE"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(home.WaitForLog("Программа запущена как сервис")) << home.Log();
  ASSERT_TRUE(WaitForError(*p,
                           "zembrel: the scheduler runs headless as a service (no display); logging off "
                           "does not end it\n"))
      << p->error_output();
  ASSERT_TRUE(home.WaitForLog("Чтение файла заданий успешно завершено"));
  // SIGHUP ends a process by default, so the service survives only if it handles or ignores the
  // signal. The wait has to run out its 1500 ms without seeing an end; SIGINT afterwards shows
  // that the service can still be stopped in order.
  kill(p->pid(), SIGHUP);
  EXPECT_FALSE(p->Wait(1500)) << "a service must not end when the user logs off";
  kill(p->pid(), SIGINT);
  ASSERT_TRUE(p->Wait(10000));
  EXPECT_EQ(p->exit_code(), 0);
  EXPECT_TRUE(Contains(home.Log(), "Успешное завершение программы, при завершении работы Windows"));
}

// The grid's sort keys are read after the tasks and order the list; "Sup" is
// the spelling the program writes, SUP (reverse) is on by default.
TEST(Startup, SortKeysOrderTheTaskListAtStart) {
  const std::string tasks = "[1001]\nDescription=b\n[1002]\nDescription=a\n[1003]\nDescription=c\n";
  // The descriptions stand in the file as b, a, c. Upwards that gives a, b, c, which is 1002,
  // 1001, 1003; reversed it gives c, b, a, which is 1003, 1001, 1002. The first row names a column
  // but has no Sort=1, so the order of the file stays.
  struct Case {
    const char* name;
    const char* options;
    std::vector<std::string> order;
  } cases[] = {
      {"unsorted", "Col=3\nSUP=0\n", {"1001", "1002", "1003"}},
      {"sorted, reverse by default", "Sort=1\nCol=3\n", {"1003", "1001", "1002"}},
      {"sorted upwards", "Sort=1\nCol=3\nSup=0\n", {"1002", "1001", "1003"}},
  };
  for (const Case& c : cases) {
    TProgramHome home;
    home.dir().Write("home/ArhTasks.bpd", tasks);
    home.dir().Write("home/Zembrel.ini", std::string("[Options]\n") + c.options);
    const auto r = home.Run({"list"});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    std::vector<std::string> numbers;
    // Each line break but the last is followed by a row, and its first four characters are the
    // task number. The heading is skipped because the search begins at its line break. This relies
    // on numbers of four digits.
    for (size_t at = r.out.find('\n'); at != std::string::npos && at + 1 < r.out.size();
         at = r.out.find('\n', at + 1))
      numbers.push_back(r.out.substr(at + 1, 4));
    EXPECT_EQ(numbers, c.order) << c.name << ":\n" << r.out;
  }
}

// The start-up entry follows RunOnStartUp at every start (only an exact "1"
// turns it on); the read-only list leaves it alone.
TEST(Startup, StartUpEntryFollowsTheOptionAtEveryStart) {
  TProgramHome home;
  const std::string entry = home.dir().File("xdg-config/autostart/Zembrel.desktop");
  // An ASSERT in here leaves the lambda and not the test, so the checks after each call still run
  // when a start has failed.
  auto start_and_end = [&] {
    auto p = home.Start({});
    ASSERT_TRUE(p);
    ASSERT_TRUE(home.WaitForLog("Чтение файла заданий")) << home.Log() << p->error_output();
    kill(p->pid(), SIGTERM);
    ASSERT_TRUE(p->Wait(10000));
    // Without this the next call would find the log line of the previous start and could signal
    // the new program before it has read its tasks.
    std::filesystem::remove(home.dir().File("home/Zembrel.log"));
  };
  home.dir().Write("home/Zembrel.ini", "[Options]\nRunOnStartUp=1\n");
  // The option is already on, yet the list command must not create the entry.
  ASSERT_EQ(home.Run({"list"}).exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(entry));

  start_and_end();
  ASSERT_TRUE(std::filesystem::exists(entry));
  const std::string text = home.dir().Read("xdg-config/autostart/Zembrel.desktop");
  // The entry is expected to hold the program's path with symbolic links resolved, in quotes, so
  // the test resolves its own path the same way.
  EXPECT_TRUE(Contains(text, "Exec=\"" + std::filesystem::canonical(ZembrelExecutable()).string() + "\""))
      << text;

  // The entry still exists from the start before, so its absence afterwards means that the program
  // removed it.
  home.dir().Write("home/Zembrel.ini", "[Options]\nRunOnStartUp=true\n");
  start_and_end();
  EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(Startup, OldTaskFileIsConvertedOnceThenTheNewFileLoads) {
  TProgramHome home;
  // One 1.7 record: a text field of length 3 at offset 1384 (Description).
  std::string record(6952, '\0');
  // A text field is a length byte followed by its characters: 3 at 1384, then "Old" at 1385 to
  // 1387. Replacing three bytes with three keeps the record at 6952 bytes; another length would no
  // longer be one whole record.
  record[1384] = 3;
  record.replace(1385, 3, "Old");
  record[1356] = 1;  // IsActive
  home.dir().Write("home/ArhTasks.dat", record);
  // Run waits for the program to end, so this also checks that a start which converts does not
  // stay on as a scheduler.
  const auto r = home.Run({}, 20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The old file is kept under another name. With no .dat left, the next start has nothing to
  // convert and reads the new file.
  EXPECT_TRUE(std::filesystem::exists(home.dir().File("home/ArhTasks.bak")));
  EXPECT_FALSE(std::filesystem::exists(home.dir().File("home/ArhTasks.dat")));
  EXPECT_TRUE(Contains(home.Log(), "Конвертация файла заданий успешно завершена"));
  const auto list = home.Run({"list"});
  EXPECT_TRUE(Contains(list.out, "1001\tOld\t")) << list.out << list.err;
}

TEST(Startup, AFailedConversionEndsWithExitCodeOne) {
  TProgramHome home;
  // 7052 bytes are one whole record and 100 bytes of a second.
  home.dir().Write("home/ArhTasks.dat", std::string(6952 + 100, '\0'));  // a short last record
  const auto r = home.Run({}, 20000);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::string log = home.Log();
  EXPECT_TRUE(
      Contains(log, "Внимание! К сожалению конвертация невозможна :((...  добавьте задания снова\r\n"))
      << "the box's line breaks are blanks in the log:\n"
      << log;
  // The whole first record is not saved by itself: the conversion yields a complete task file or
  // none.
  EXPECT_FALSE(std::filesystem::exists(home.dir().File("home/ArhTasks.bpd")));
}

// Hand edits reach the running scheduler, by `zembrel reload` and by the
// watch on the file; a running task keeps its settings until its run ends.
TEST(Reload, HandEditsReachTheRunningSchedulerAndARunningTaskWaits) {
  TProgramHome home;
  const std::string go = home.dir().File("go");
  home.dir().Write("wait.sh", "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done\n");
  std::filesystem::permissions(home.dir().File("wait.sh"), std::filesystem::perms::owner_all);
  home.dir().Write("src/a.txt", "alpha");
  const std::string src = home.dir().File("src"), out = home.dir().File("out");
  // 1002 runs at start and waits in its before-program until the test lets it go.
  const std::string running =
      "[1002]\nDescription=running\nIsActive=1\nArhPeriod_PeriodID=4\nFileSourceMask=" + src +
      "/*.*\nTarget=" + out + "/\nFileMsk_Prefix=R_\nBeforeRun=" + home.dir().File("wait.sh") +
      "\nBeforeRunWait=0\n";
  home.dir().Write("home/ArhTasks.bpd", "[1001]\nDescription=first\nIsActive=0\n" + running);
  auto p = home.Start({});
  ASSERT_TRUE(p);
  ASSERT_TRUE(home.WaitForLog("[1002][I] Начало выполнения задания")) << home.Log() << p->error_output();
  ASSERT_TRUE(WaitForError(*p, "zembrel: end it with")) << p->error_output();

  auto edit = [&](const std::string& text) {
    // As an editor saves: a new file renamed over the old one.
    home.dir().Write("home/ArhTasks.bpd.new", text);
    std::filesystem::rename(home.dir().File("home/ArhTasks.bpd.new"), home.dir().File("home/ArhTasks.bpd"));
  };
  std::string changed_running = running;
  changed_running.replace(changed_running.find("Description=running"), 19, "Description=running, edited");
  edit("[1001]\nDescription=first, edited\nIsActive=0\n" + changed_running +
       "[1003]\nDescription=added\nIsActive=0\nTarget=/x\nTarget=/y\n");
  const auto r = home.Run({"reload"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // On a busy machine the watch's own reload (300 ms after the rename) can
  // come before the command: then the command finds nothing left to read,
  // and the summary is the watch's line in the log.
  const std::string summary = "Файл заданий перечитан: добавлены 1003; изменены 1001; после окончания выполнения 1002";
  if (r.out != summary + "\n") {
    EXPECT_EQ(r.out, "Файл заданий перечитан: изменений нет\n");
    EXPECT_TRUE(Contains(home.Log(), ": " + summary)) << home.Log();
  }
  for (const char* line :
       {"[1001][I] Задание перечитано из файла заданий (изменены: Description)",
        "[1003][I] Задание добавлено из файла заданий",
        "[1003][W] Ключ Target задан дважды (строки 16 и 17): действует первое значение",
        "[1002][I] Задание выполняется: изменения из файла заданий (Description) вступят в силу "
        "после его окончания"})
    // The answer can come before the log lines are written.
    EXPECT_TRUE(home.WaitForLog(line)) << line << "\n" << home.Log();

  // Without a command: the watch sees the file replaced.
  edit("[1001]\nDescription=first, edited\nIsActive=0\n" + changed_running);
  ASSERT_TRUE(home.WaitForLog(": Файл заданий перечитан: удалены 1003")) << home.Log();

  // The run ends: its outcome is booked, then the waiting change applies.
  home.dir().Write("go", "");
  ASSERT_TRUE(home.WaitForLog("[1002][I] Изменения задания из файла заданий вступили в силу")) << home.Log();
  EXPECT_EQ(TaskKey(home, 1002, "Description"), "running, edited");
  EXPECT_NE(TaskKey(home, 1002, "LastArh"), "30.12.1899") << "the run's outcome stays";
  EXPECT_EQ(TaskKey(home, 1003, "Description"), "<missing>");

  // The program's own saves reloaded nothing more.
  const auto again = home.Run({"reload"});
  EXPECT_EQ(again.out, "Файл заданий перечитан: изменений нет\n");
  kill(p->pid(), SIGTERM);
  ASSERT_TRUE(p->Wait(10000));
  EXPECT_EQ(p->exit_code(), 0);
}

// Exit code 1 and not 2: the command was given correctly, but there is no scheduler to pass it to.
TEST(Reload, WithoutARunningSchedulerSaysSo) {
  TProgramHome home;
  const auto r = home.Run({"reload"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zembrel: no scheduler runs on the home folder " + home.home() +
                       "; it reads the task file when it starts\n");
}

TEST(Startup, ReadOnlyHomeFolderIsAClearErrorNotACrash) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  TProgramHome home;
  home.dir().Write("home/ArhTasks.bpd", kTwoTasks);
  std::filesystem::permissions(home.dir().path(), std::filesystem::perms::all);
  for (const auto& e : std::filesystem::recursive_directory_iterator(home.dir().path()))
    std::filesystem::permissions(
        e.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_all |
                      std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // The home folder itself: readable, not writable, for nobody.
  std::filesystem::permissions(home.home(), std::filesystem::perms::owner_all |
                                                std::filesystem::perms::others_read |
                                                std::filesystem::perms::others_exec);
  std::filesystem::permissions(home.dir().File("xdg-runtime"), std::filesystem::perms::all);
  std::filesystem::permissions(home.dir().File("tmp"), std::filesystem::perms::all);
  const std::vector<std::string> argv = AsNobody(home.Command({"run", "1001"}));
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  const auto r = platform::RunToEnd(argv, options, 60000);
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code << r.err;
  EXPECT_TRUE(Contains(r.err, "is not writable")) << r.err;
}

}  // namespace
}  // namespace zem::test

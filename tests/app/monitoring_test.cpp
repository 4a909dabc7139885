// What monitoring sees of the backups: `zembrel status` with its exit codes
// and JSON, the metrics file as a real node exporter serves it (also after
// the program was killed in the middle of writing it), and the level
// prefixes a service writes to standard error for the journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/loopback_servers.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

// 5 January 2026 is "now" for every case.
constexpr char kNow[] = "ZEMBREL_FAKE_NOW=2026-01-05 12:00:00";

// An active daily task at 21:00 that warns after 2 days; more overrides.
TKeys Daily(const TKeys& more) {
  // The given keys come first and a default is added only when its key is missing, so no default
  // repeats a key. A key given with an empty value counts as given.
  TKeys keys = more;
  const TKeys defaults = {{"IsActive", "1"},
                          {"ArhPeriod_PeriodID", "0"},
                          {"ArhPeriod_BeginTime", "21:00:00"},
                          {"Target", "/nowhere/"},
                          {"AlarmAfterDays", "2"}};
  for (const auto& d : defaults) {
    bool given = false;
    for (const auto& k : more) given = given || k.first == d.first;
    if (!given) keys.push_back(d);
  }
  return keys;
}

// Each case writes a task file into a fresh home, runs the command at the fixed time and compares
// the exit code. The codes follow the usual plugin convention: 0 fine, 1 warning (overdue), 2
// critical (failed), 3 unknown, here for input the command cannot use.
TEST(Status, ExitCodesAsMonitoringPluginsUseThem) {
  const std::string fine = TaskSection(
      1001, Daily({{"LastArh", "04.01.2026 21:00:00"}, {"LastAttempt", "04.01.2026 21:00:00"}, {"LastResult", "1"}}));
  // The last success is 3 days and 1 hour before "now", beyond the 2 days allowed.
  const std::string overdue = TaskSection(1002, Daily({{"LastArh", "02.01.2026 11:00:00"},
                                                         {"LastAttempt", "02.01.2026 11:00:00"},
                                                         {"LastResult", "1"}}));
  // Its archive is only 15 hours old, so the failure alone makes this task loud and not its age.
  const std::string failed = TaskSection(1003, Daily({{"LastArh", "04.01.2026 21:00:00"},
                                                        {"LastAttempt", "04.01.2026 21:00:00"},
                                                        {"LastResult", "2"},
                                                        {"LastError", "диск полон"}}));
  // Switched off by its failure: still loud. Switched off by hand: quiet.
  const std::string deactivated = TaskSection(
      1004, Daily({{"IsActive", "0"}, {"LastResult", "3"}, {"LastArh", "04.01.2026 21:00:00"}}));
  // Result 2 in place of 3 is what tells this inactive task from the deactivated one. Its archive
  // is old and its last run failed, yet it must not raise the code.
  const std::string off_by_hand = TaskSection(
      1005, Daily({{"IsActive", "0"}, {"LastResult", "2"}, {"LastArh", "01.01.2026 21:00:00"}}));
  // Has no LastArh, so its age counts from FirstPlanned, 3 days and 15 hours before "now".
  const std::string never_succeeded = TaskSection(1006, Daily({{"FirstPlanned", "01.01.2026 21:00:00"}}));
  // 47 hours before "now", one hour inside the limit.
  const std::string within_days = TaskSection(1007, Daily({{"LastArh", "03.01.2026 13:00:00"}}));
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    // With several tasks the worst one decides. Naming a task leaves the others out, so "1001"
    // gives 0 although the failed 1003 is in the same file.
    int code;
  } cases[] = {
      {"all fine", fine + within_days + off_by_hand, {"status"}, 0},
      {"overdue", fine + overdue, {"status"}, 1},
      {"never succeeded since its first planned run", never_succeeded, {"status"}, 1},
      {"a failed last run outweighs an overdue one", overdue + failed, {"status"}, 2},
      {"deactivated by its failure", deactivated, {"status"}, 2},
      {"only the tasks asked for", fine + failed, {"status", "1001"}, 0},
      {"damaged task file", "[abc]\nDescription=x\n", {"status"}, 3},
      {"unknown task", fine, {"status", "1999"}, 3},
      {"bad argument", fine, {"status", "--jsno"}, 3},
      {"no task file", "", {"status"}, 0},
  };
  for (const auto& c : cases) {
    // A new home for each case, so that the listing below shows only what this one run left
    // behind.
    TProgramHome home;
    home.AddEnvironment(kNow);
    // An empty text stands for no task file at all, which is a normal state with code 0 and not an
    // error like the damaged file.
    if (!c.file.empty()) home.dir().Write("home/ArhTasks.bpd", c.file);
    const auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.name << "\n" << r.out << r.err;
    EXPECT_FALSE(Contains(r.err, "Загрузка")) << c.name << ": only trouble goes to standard error\n" << r.err;
    // It only reads: no log, no lock, the task file as it was.
    EXPECT_EQ(SortedNames(home.home()), c.file.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{"ArhTasks.bpd"})
        << c.name;
    if (!c.file.empty()) EXPECT_EQ(home.dir().Read("home/ArhTasks.bpd"), c.file) << c.name;
  }
}

// Works in two steps: a service run at the fixed time stores FirstPlanned in the task file, then
// the status command reads a copy of that file at three later times. The task has no success at
// any point, so the stored date is the only thing its age can come from.
TEST(Status, ANeverSuccessfulTaskCountsFromItsFirstPlannedRun) {
  TProgramHome home;
  // Daily at 21:00, never succeeded, warns after 2 days. The scheduler
  // keeps its first planned run.
  home.dir().Write("home/ArhTasks.bpd", TaskSection(1001, Daily({{"Description", "новое"}})));
  home.AddEnvironment(kNow);
  auto service = home.Start({"service"});
  ASSERT_TRUE(service);
  ASSERT_TRUE(home.WaitForLog("Чтение файла заданий успешно завершено")) << home.Log();
  // Gives the service up to about 6 seconds (300 times 20 ms) to store the key. Running out of
  // tries is no failure by itself; the assertion after the shutdown decides.
  for (int i = 0; i < 300 && TaskKey(home, 1001, "FirstPlanned") != "05.01.2026 21:00:00"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(service->pid(), SIGTERM);
  ASSERT_TRUE(service->Wait(15000));
  // Checked once more after the exit, so the key must also have survived the service's shutdown.
  ASSERT_EQ(TaskKey(home, 1001, "FirstPlanned"), "05.01.2026 21:00:00");
  struct Case {
    const char* now;
    int code;
    // The limit is 2 days after 05.01. 21:00. One minute before it the task is not overdue and
    // shows 0, although a whole day has passed; one minute after it shows 2. On 09.01. at 12:00 it
    // is 3 days and 15 hours, shown as 3, since only whole days count.
    int overdue_days;
  } cases[] = {{"2026-01-07 20:59:00", 0, 0}, {"2026-01-07 21:01:00", 1, 2}, {"2026-01-09 12:00:00", 1, 3}};
  for (const auto& c : cases) {
    // A separate home with its own clock; only the task file is carried over from the service's
    // home.
    TProgramHome later;
    later.AddEnvironment(std::string("ZEMBREL_FAKE_NOW=") + c.now);
    later.dir().Write("home/ArhTasks.bpd", home.dir().Read("home/ArhTasks.bpd"));
    const auto r = later.Run({"status", "--json"});
    EXPECT_EQ(r.exit_code, c.code) << c.now << "\n" << r.out << r.err;
    const QJsonArray tasks = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    ASSERT_EQ(tasks.size(), 1) << r.out;
    EXPECT_EQ(tasks[0].toObject()["overdue_days"].toInt(), c.overdue_days) << c.now;
    // No success yet is null in the JSON, not an empty string or a zero date.
    EXPECT_TRUE(tasks[0].toObject()["last_success"].isNull());
  }
}

// Reads the same two tasks as a text table and as JSON. One has a value in nearly every field, the
// other was never run, so both the filled and the empty form of the fields are seen.
TEST(Status, TextTableAndJsonFieldsWithTheirTypes) {
  TProgramHome home;
  home.AddEnvironment(kNow);
  // The JSON times carry a UTC offset and the timestamps depend on the zone, so the zone must not
  // come from the machine the test runs on.
  home.AddEnvironment("TZ=Europe/Berlin");
  // The description has a tab and quotes to test the escaping in both outputs, and the archive
  // size is above 32 bits.
  home.dir().Write("home/ArhTasks.bpd",
                   TaskSection(1002, Daily({{"Description", "Фото\t\"архив\""},
                                            {"LastArh", "02.01.2026 11:00:00"},
                                            {"LastAttempt", "04.01.2026 21:00:00"},
                                            {"LastResult", "2"},
                                            {"LastError", "Ошибка при копировании архива"},
                                            {"LastDuration", "42"},
                                            {"LastArchiveBytes", "5000000000"},
                                            {"Action", "1"}})) +
                       ManualTaskSection(1003, {{"Description", "вручную"}}));
  const auto text = home.Run({"status"});
  EXPECT_EQ(text.exit_code, 2) << text.out << text.err;
  // The tab in the description comes out as a space, because tabs separate the columns. The last
  // column is 3: from 02.01. 11:00 to 05.01. 12:00 are 3 days and 1 hour. The task that never ran
  // keeps its empty columns, so each row has the same number of fields.
  EXPECT_EQ(text.out,
            "task\tdescription\tactive\tlast_success\tlast_attempt\tlast_result\tlast_error\tnext_run\toverdue_"
            "days\n"
            "1002\tФото \"архив\"\t1\t02.01.2026 11:00:00\t04.01.2026 21:00:00\tfailed\tОшибка при копировании "
            "архива\t05.01.2026 21:00:00\t3\n"
            "1003\tвручную\t0\t\t\tnone\t\t\t0\n");

  const auto json = home.Run({"status", "--json", "1002", "1003"});
  EXPECT_EQ(json.exit_code, 2) << json.err;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  ASSERT_TRUE(doc.isArray());
  const QJsonArray tasks = doc.array();
  ASSERT_EQ(tasks.size(), 2);
  const QJsonObject t = tasks[0].toObject();
  EXPECT_EQ(t["task"].toInt(), 1002);
  // Unlike the table, JSON can escape the tab, so the text arrives unchanged.
  EXPECT_EQ(t["description"].toString(), QStringLiteral("Фото\t\"архив\""));
  EXPECT_TRUE(t["active"].isBool() && t["active"].toBool());
  EXPECT_EQ(t["state"].toString(), "failed");
  EXPECT_EQ(t["last_success"].toString(), "2026-01-02T11:00:00+01:00");
  // 11:00 in Berlin is 10:00 UTC in winter; the other two timestamps are one hour behind their
  // local times in the same way.
  EXPECT_EQ(t["last_success_timestamp"].toDouble(), 1767348000.0);
  EXPECT_EQ(t["last_attempt"].toString(), "2026-01-04T21:00:00+01:00");
  EXPECT_EQ(t["last_attempt_timestamp"].toDouble(), 1767556800.0);
  // toBool gives false for a missing field as well, so only isBool proves that the field is there.
  EXPECT_TRUE(t["deactivated_by_failure"].isBool() && !t["deactivated_by_failure"].toBool());
  EXPECT_EQ(t["last_result"].toString(), "failed");
  EXPECT_EQ(t["last_error"].toString(), QStringLiteral("Ошибка при копировании архива"));
  EXPECT_EQ(t["last_duration_seconds"].toInt(), 42);
  // Read as a double because the value does not fit an int, for which toInt would return its
  // default.
  EXPECT_EQ(t["last_archive_bytes"].toDouble(), 5000000000.0);
  EXPECT_EQ(t["next_run"].toString(), "2026-01-05T21:00:00+01:00");
  EXPECT_EQ(t["next_run_timestamp"].toDouble(), 1767643200.0);
  EXPECT_EQ(t["alarm_after_days"].toInt(), 2);
  EXPECT_EQ(t["overdue_days"].toInt(), 3);
  // A task without any run has null for its times, not empty strings or zeros, and its state is
  // "ok".
  const QJsonObject manual = tasks[1].toObject();
  EXPECT_TRUE(manual["last_success"].isNull());
  EXPECT_TRUE(manual["last_attempt_timestamp"].isNull());
  EXPECT_TRUE(manual["next_run"].isNull());
  EXPECT_EQ(manual["last_result"].toString(), "none");
  EXPECT_EQ(manual["state"].toString(), "ok");
}

// A node exporter serving a textfile folder on 127.0.0.1, ended by PID.
class TNodeExporter {
 public:
  bool Start(const std::string& folder, std::string* why) {
    // The port is chosen here and handed to the exporter, since Url has to know it.
    port_ = ClosedPort();
    process_ = std::make_unique<platform::TProcess>();
    platform::TProcessOptions o;
    // Captured so that a failed start can report what the exporter itself printed.
    o.output = platform::TChildOutput::kCapture;
    const platform::Status s = process_->Start({"prometheus-node-exporter", "--collector.disable-defaults",
                                                "--collector.textfile", "--collector.textfile.directory=" + folder,
                                                "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
                                               o);
    if (!s.ok()) {
      *why = s.message();
      return false;
    }
    // Ready once it answers.
    for (int i = 0; i < 200; ++i) {
      // With -f curl exits with an error on an HTTP error too, so 0 means that the metrics page
      // was really served.
      if (Tool({"curl", "-sf", Url()}, 5000).exit_code == 0) return true;
      // An exporter that has already ended will not answer any more; leaving the loop brings its
      // own message into *why at once.
      if (process_->Finished()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *why = "the exporter did not answer: " + process_->error_output();
    return false;
  }
  // Also runs when an assertion leaves the test early, so the exporter does not outlive it.
  // process_ is null if Start was never called.
  ~TNodeExporter() {
    if (process_) process_->Stop(2000);
  }
  std::string Metrics() const { return Tool({"curl", "-sf", Url()}, 10000).out; }

 private:
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/metrics"; }
  std::unique_ptr<platform::TProcess> process_;
  int port_ = 0;
};

// Runs in two parts with one exporter. First a service replaces an older metrics file, and what
// the exporter serves is compared with the tasks and with the status command beside the service.
// Then a second service is killed as soon as it creates its temporary file, and the exporter must
// still read a whole file.
TEST(Metrics, TheNodeExporterServesEveryTaskAndAKilledWriteLeavesTheFileWhole) {
  TProgramHome home;
  home.AddEnvironment(kNow);
  home.dir().Write("src/a.txt", "alpha");
  // Its line has no description label, so the file the service writes can be told from this one.
  home.dir().Write("prom/zembrel.prom", "# an older file\nzembrel_task_overdue{task=\"1002\"} 1\n");
  const std::string prom = home.dir().File("prom");
  home.dir().Write("home/Zembrel.ini", "[Options]\nMetricsFile=" + prom + "/zembrel.prom\n");
  // 1001 runs at start and succeeds; 1002 failed before and is overdue.
  home.dir().Write(
      "home/ArhTasks.bpd",
      TaskSection(1001, {{"Description", "Docs \"daily\" \\ all"},
                         {"IsActive", "1"},
                         {"ArhPeriod_PeriodID", "4"},
                         {"FileSourceMask", home.dir().File("src") + "/*.*"},
                         {"Target", home.dir().File("out") + "/"},
                         {"FileMsk_Prefix", "D_"}}) +
          TaskSection(1002, Daily({{"LastArh", "01.01.2026 21:00:00"},
                                   {"LastAttempt", "04.01.2026 21:00:00"},
                                   {"LastResult", "2"}})));
  // Started before the service, so it first sees the old file and has to pick up the new one while
  // running.
  TNodeExporter exporter;
  std::string why;
  ASSERT_TRUE(exporter.Start(prom, &why)) << why;

  auto service = home.Start({"service"});
  ASSERT_TRUE(service);
  ASSERT_TRUE(home.WaitForLog("[1001][I] Задание выполнено", 20000)) << home.Log();
  // The file is written after the booking; the exporter reads it on every scrape.
  std::string metrics;
  for (int i = 0; i < 200 && !Contains(metrics, "zembrel_task_last_run_success{description=\"Docs"); ++i) {
    metrics = exporter.Metrics();
    // A scrape in which 1001 has no value beginning with 1 yet is thrown away. Otherwise its row
    // would end the loop even while it still says that no run succeeded.
    if (!Contains(metrics, "task=\"1001\"} 1")) metrics.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The status command beside the running scheduler: its last outcomes.
  const auto status = home.Run({"status", "--json"});
  // 1001 has just succeeded, but the earlier failure of 1002 still gives code 2.
  EXPECT_EQ(status.exit_code, 2) << status.out << status.err;
  const QJsonArray tasks = QJsonDocument::fromJson(QByteArray::fromStdString(status.out)).array();
  ASSERT_EQ(tasks.size(), 2) << status.out;
  EXPECT_EQ(tasks[0].toObject()["last_result"].toString(), "success") << status.out;
  EXPECT_EQ(tasks[1].toObject()["state"].toString(), "failed") << status.out;
  kill(service->pid(), SIGTERM);
  ASSERT_TRUE(service->Wait(15000));
  // The exporter sets this to 1 when it cannot read or parse a file in the folder, so 0 shows that
  // it accepted the format.
  EXPECT_TRUE(Contains(metrics, "node_textfile_scrape_error 0")) << metrics;
  // The escapes are doubled: once for C++ and once for the metrics format, where a quote is \" and
  // a backslash is \\. The exporter prints large values in exponent form: 1.7673012e+09 is
  // 01.01.2026 21:00 and 1.7676468e+09 is 05.01.2026 21:00, both in UTC.
  for (const char* line : {
           "zembrel_task_last_run_success{description=\"Docs \\\"daily\\\" \\\\ all\",task=\"1001\"} 1",
           "zembrel_task_last_run_success{description=\"\",task=\"1002\"} 0",
           "zembrel_task_overdue{description=\"\",task=\"1002\"} 1",
           "zembrel_task_overdue{description=\"Docs \\\"daily\\\" \\\\ all\",task=\"1001\"} 0",
           "zembrel_task_last_success_timestamp_seconds{description=\"\",task=\"1002\"} 1.7673012e+09",
           "zembrel_task_next_run_timestamp_seconds{description=\"\",task=\"1002\"} 1.7676468e+09",
           "# TYPE zembrel_task_last_archive_bytes gauge",
           "# HELP zembrel_task_last_run_duration_seconds",
       })
    EXPECT_TRUE(Contains(metrics, line)) << line << "\n" << metrics;
  // A size that starts with 0 would mean that the successful run did not record its archive.
  EXPECT_FALSE(Contains(metrics, "zembrel_task_last_archive_bytes{description=\"Docs \\\"daily\\\" \\\\ all\",task=\"1001\"} 0"))
      << "the archive's size is there";
  for (const char* name :
       {"zembrel_task_last_success_timestamp_seconds", "zembrel_task_last_run_timestamp_seconds",
        "zembrel_task_last_run_success", "zembrel_task_last_run_failed", "zembrel_task_last_run_duration_seconds",
        "zembrel_task_last_archive_bytes", "zembrel_task_next_run_timestamp_seconds", "zembrel_task_overdue",
        "zembrel_task_active"}) {
    // The leading line break makes sure that the text starts a line and is not part of another
    // one.
    EXPECT_TRUE(Contains(metrics, std::string("\n# HELP ") + name + " ")) << name;
    EXPECT_TRUE(Contains(metrics, std::string("\n# TYPE ") + name + " gauge\n")) << name;
  }

  // Killed while it writes the file at its start: the exporter still reads
  // a whole file, the old one or the new one, never a part.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch must be in place before the service starts, or the creation of the temporary file
  // could be missed.
  ASSERT_GE(inotify_add_watch(watch, prom.c_str(), IN_CREATE), 0);
  auto killed = home.Start({"service"});
  ASSERT_TRUE(killed);
  bool seen = false;
  // The events are read in place through a cast pointer, so the buffer needs the alignment of
  // inotify_event.
  alignas(inotify_event) char buffer[4096];
  while (!seen) {
    // Blocks until something is created in the folder; one read may return several events.
    const ssize_t n = read(watch, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      // Compares only the beginning of the name, so whatever follows "tmp" does not matter. An
      // event with len 0 carries no name to look at.
      if (e->len > 0 && std::string(e->name).rfind("zembrel.prom.tmp", 0) == 0) seen = true;
      // Events have different lengths: the fixed part is followed by len bytes of name, padding
      // included.
      p += sizeof(inotify_event) + e->len;
    }
  }
  // SIGKILL cannot be caught, so the service gets no chance to finish the file or to tidy up.
  kill(killed->pid(), SIGKILL);
  ASSERT_TRUE(killed->Wait(10000));
  close(watch);
  const std::string after = exporter.Metrics();
  EXPECT_TRUE(Contains(after, "node_textfile_scrape_error 0")) << after;
  // Accepts the line with or without the description label, so either form of the file will do as
  // long as it is whole.
  EXPECT_TRUE(Contains(after, "zembrel_task_overdue{description=\"\",task=\"1002\"} 1") ||
              Contains(after, "zembrel_task_overdue{task=\"1002\"} 1"))
      << after;
}

// Brings about one line of each level: the start message is information (6), the failing task an
// error (3) and the overdue task a warning (4). The numbers in "<...>" are syslog priorities,
// which the journal takes from the start of a line.
TEST(Service, LogLinesGoToStandardErrorWithTheirSyslogLevels) {
  TProgramHome home;
  home.AddEnvironment(kNow);
  // The source folder of 1001 does not exist, so its run at start fails and the task is switched
  // off. 1002 last succeeded 3 days and 15 hours ago, which gives the warning of more than 3 days.
  home.dir().Write("home/ArhTasks.bpd",
                   TaskSection(1001, {{"IsActive", "1"},
                                      {"ArhPeriod_PeriodID", "4"},
                                      {"FileSourceMask", home.dir().File("missing") + "/*.*"},
                                      {"Target", home.dir().File("out") + "/"},
                                      {"Action", "0"}}) +
                       TaskSection(1002, Daily({{"LastArh", "01.01.2026 21:00:00"}})));
  auto service = home.Start({"service"});
  ASSERT_TRUE(service);
  ASSERT_TRUE(home.WaitForLog("[1001][E] Задание дезактивировано", 20000)) << home.Log();
  kill(service->pid(), SIGTERM);
  ASSERT_TRUE(service->Wait(15000));
  // Read only after the service has ended, so that its last lines are included.
  const std::string err = service->error_output();
  // The last digit of the seconds is left open, as the line need not be written in the very first
  // second. The line break before the prefix shows that it stands at the start of a line.
  EXPECT_TRUE(Contains(err, "\n<6>05.01.2026 12:00:0")) << err;
  EXPECT_TRUE(Contains(err, ": Программа запущена как сервис\n")) << err;
  EXPECT_TRUE(Contains(err, "<3>05.01.2026 12:00:")) << err;
  EXPECT_TRUE(Contains(err, "[1001][E] Задание дезактивировано [")) << err;
  EXPECT_TRUE(Contains(err, "\n<4>05.01.2026 12:00:0")) << err;
  EXPECT_TRUE(Contains(err, ":[1002][W] Нет успешного архива более 3 дн.")) << err;
  // Every log line has its prefix; the program's own words on how it runs
  // are plain.
  for (size_t at = err.find(":[100"); at != std::string::npos; at = err.find(":[100", at + 1)) {
    // Goes back from the task number to the start of its line. If there is no line break before
    // it, rfind returns npos and adding 1 gives 0, the start of the text.
    const size_t line = err.rfind('\n', at) + 1;
    EXPECT_EQ(err[line], '<') << err.substr(line, at - line + 20);
  }
}

}  // namespace
}  // namespace zem::test

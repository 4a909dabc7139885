// The options dialog's operations without widgets: list mappings, the save
// (file, start-up entry, log settings, failures), clearing the log and the
// service page's actions against a stand-in systemctl.
#include "appcore/options_apply.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <filesystem>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/log_pane_model.h"
#include "core/log_writer.h"
#include "core/options_io.h"
#include "delivery/delivery_test_util.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "support/event_loop.h"
#include "support/service_stand_in.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

using test::TTempDir;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// XDG_CONFIG_HOME of the test's own, restored afterwards.
class TConfigHome {
 public:
  explicit TConfigHome(const std::string& folder) {
    // The old value is copied into a string at once, because the pointer from getenv may become
    // invalid when setenv changes the same variable.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old, had_ = true;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~TConfigHome() {
    if (had_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

 private:
  std::string saved_;
  // Tells a variable that was not set from one that was set to an empty text; the destructor
  // removes the first and restores the second.
  bool had_ = false;
};

TEST(OptionsMapping, ListsAndNumberFields) {
  // The position in this table is the list item and the number is the stored method. Methods 2 and
  // 5 have no item, so item numbers and method numbers drift apart: item 2 is method 3 and item 7
  // is method 9.
  const int methods[] = {0, 1, 3, 4, 6, 7, 8, 9};
  for (int item = 0; item < 8; ++item) {
    EXPECT_EQ(CompressionMethodOfItem(item), methods[item]);
    EXPECT_EQ(CompressionItem(methods[item]), item);
  }
  EXPECT_EQ(CompressionItem(5), 4) << "a method outside the set shows as 6";

  // Actions 10, 9 and 3 are items 0, 1 and 2. Action 7 has no item of its own and falls back to
  // the first.
  const struct { int action, item; } actions[] = {{10, 0}, {9, 1}, {3, 2}, {7, 0}};
  for (const auto& a : actions) EXPECT_EQ(PSDefaultActionItem(a.action), a.item) << a.action;
  // The second argument is the action held so far. A valid item overrides it, so item 0 gives 10
  // although 3 was stored; it matters when nothing is selected and the item is -1.
  EXPECT_EQ(PSDefaultActionOfItem(0, 3), 10);
  EXPECT_EQ(PSDefaultActionOfItem(2, 10), 3);
  EXPECT_EQ(PSDefaultActionOfItem(-1, 9), 9) << "no item keeps the action";

  // Language 1049 alone selects item 1. The others share item 0, which maps back to 2057, so the
  // mapping is not reversible for 0 and 1033.
  EXPECT_EQ(LanguageItem(1049), 1);
  for (int other : {0, 2057, 1033}) EXPECT_EQ(LanguageItem(other), 0) << other;
  EXPECT_EQ(LanguageOfItem(1), 1049);
  EXPECT_EQ(LanguageOfItem(0), 2057);

  // The second argument of OptionNumber is the value used when the text is not a whole number.
  // Blanks around the digits are ignored and a leading $ means hexadecimal, so $10 is 16, while
  // 12x and 1.5 are refused as a whole instead of being cut to 12 and 1.
  const struct {
    const char* text;
    int value;
  } numbers[] = {{"700", 700}, {" 42 ", 42}, {"$10", 16}, {"", 500}, {"12x", 500}, {"1.5", 500}};
  for (const auto& n : numbers) EXPECT_EQ(OptionNumber(QString::fromUtf8(n.text), 500), n.value) << n.text;

  // The packer thread field on a machine of 4 usable processors.
  const struct { int option, item; } threads[] = {{0, 0}, {3, 3}, {4, 4}, {9, 4}};
  // The field cannot show more than the machine's processors, so a stored 9 appears as 4.
  for (const auto& t : threads) EXPECT_EQ(ZipThreadsItem(t.option, 4), t.item) << t.option;
  EXPECT_EQ(ZipThreadsOfItem(2, 4, 9), 2) << "a changed field gives its value";
  EXPECT_EQ(ZipThreadsOfItem(0, 4, 9), 0);
  // The arguments are the field, the processor count and the stored option. A stored 9 shows as 4,
  // so finding 4 in the field means that the user left it alone and 9 must survive. Otherwise
  // saving on a smaller machine would quietly lower the option.
  EXPECT_EQ(ZipThreadsOfItem(4, 4, 9), 9) << "an unchanged field keeps the option";
}

// The order of the members matters. The folder comes first because the configuration path is taken
// from it, and since destruction runs backwards, the environment is restored before the folder
// goes. Pointing XDG_CONFIG_HOME into the folder keeps the start-up entry out of the real user's
// autostart.
class OptionsSaveTest : public ::testing::Test {
 protected:
  OptionsSaveTest() : config_(tmp_.File("config")) {}

  QString IniPath() const { return Q(tmp_.File("home/Zembrel.ini")); }
  std::string Entry() const { return tmp_.File("config/autostart/Zembrel.desktop"); }

  TTempDir tmp_;
  TConfigHome config_;
  test::TLogCapture log_;
};

TEST_F(OptionsSaveTest, FreshFileGetsTheDialogsKeyOrderAndTheStartUpEntry) {
  // Creates the home folder but no options file, so the key order checked below comes from the
  // save and not from an older file.
  tmp_.Write("home/.keep", "");
  TIniFile file(IniPath());
  // Two sets of options take part: memory is what the running program uses, edited is the copy the
  // dialog changes. SaveOptions has to carry over the dialog's fields and leave the others in
  // memory alone.
  TOptions memory;
  memory.IsItEnglishBuild = 1;
  memory.Sort = true;
  memory.Col = 4;
  memory.WindowState.Left = 17;
  TOptions edited = memory;
  edited.IsItEnglishBuild = 0;  // the dialog never edits these
  edited.Sort = false;
  edited.Language = 1049;
  edited.RunOnStartUp = true;
  edited.PopUpPassword = QStringLiteral("секрет");
  edited.SMTPHost = QStringLiteral("mail.example.org");
  edited.ColorError = 0x00FF00;
  edited.MaxLog = 64;
  edited.TempPath = QStringLiteral("/var/tmp/zembrel");
  edited.ZipPriority = 1;

  // The second argument is the repeated password, which must equal edited.PopUpPassword. The last
  // one is the program path that ends up in the start-up entry.
  const TOutcome r = SaveOptions(edited, QStringLiteral("секрет"), &memory, &file, "/opt/z/zembrel");
  ASSERT_TRUE(r.ok()) << r.text().toStdString();

  // A second file object reads from disk, so the checks cannot be satisfied by values that merely
  // sit in the first one.
  TIniFile back(IniPath());
  const QStringList expected = {
      "Language",       "PopUpPassword",      "SMTPPassword",        "SMTPHost",
      "SMTPPort",       "SMTPUser",           "SMTPUserName",        "SMTPUserAddress",
      "SMTPUseProxy",   "SMTPProxy",          "SMTPProxyPort",       "SMTPSecurity",
      "SMTPCAFile",     "SMTPCertSHA256",     "RunOnStartUp",
      "ShowLogo",       "ShowTryIcon",        "DeleteinRecucledBin", "DisableDeepWhenNoPrefix",
      "ExitIfNoTasks",  "Enablesound",        "PromtDelete",         "PromtExecute",
      "PromtInterrupt", "PromtAllexecute",    "PromtShare",          "PSDefaultAction",
      "ExitWithoutDlg", "ExitIfTodayNoTasks", "MaxLogCount",         "MaxLog",
      "TempPath",       "OutError",           "OutWarnings",         "OutInfo",
      "ColorError",     "ColorWarnings",      "ColorInfo",           "CompressionMethod",
      "ZipPriority",    "NotifyOnError",      "NotifyOnSuccess"};
  // Comparing lists checks the order and also that no other key is present. Sort and Col are not
  // in the list, so a save from the dialog must not write them.
  EXPECT_EQ(back.SectionKeys(QStringLiteral("Options")), expected);
  EXPECT_EQ(back.Sections(), QStringList{QStringLiteral("Options")});

  TOptions reread;
  ReadLanguageOptions(back, &reread);
  ReadOptions(back, &reread);
  EXPECT_EQ(reread.Language, 1049);
  EXPECT_EQ(reread.PopUpPassword, QStringLiteral("секрет"));
  EXPECT_EQ(reread.SMTPHost, QStringLiteral("mail.example.org"));
  EXPECT_EQ(reread.ColorError, 0x00FF00);
  EXPECT_EQ(reread.TempPath, QStringLiteral("/var/tmp/zembrel"));
  EXPECT_EQ(reread.ZipPriority, 1);

  // In memory at once; what the dialog does not edit stays as it was.
  EXPECT_EQ(memory.MaxLog, 64);
  EXPECT_EQ(memory.IsItEnglishBuild, 1);
  EXPECT_TRUE(memory.Sort);
  EXPECT_EQ(memory.Col, 4);
  EXPECT_EQ(memory.WindowState.Left, 17);
  // The log has its own copy of the options, and the save must refresh it too, or new colours and
  // limits would not reach the log.
  EXPECT_EQ(LogOptions().ColorError, 0x00FF00);
  EXPECT_EQ(LogOptions().MaxLog, 64);

  std::string entry;
  ASSERT_TRUE(platform::ReadWholeFile(Entry(), &entry).ok());
  // The program path is quoted in the Exec line, which keeps a path with blanks in one piece.
  EXPECT_NE(entry.find("Exec=\"/opt/z/zembrel\"\n"), std::string::npos) << entry;

  // The same save with the option off has to delete the entry written a moment ago, so the entry
  // follows the option in both directions.
  edited.RunOnStartUp = false;
  ASSERT_TRUE(SaveOptions(edited, edited.PopUpPassword, &memory, &file, "/opt/z/zembrel").ok());
  EXPECT_FALSE(platform::PathExists(Entry()));
  EXPECT_TRUE(log_.Lines().isEmpty()) << log_.All().toStdString();
  // The log options are global to the process; putting the defaults back keeps this test's colours
  // and limits out of later tests.
  SetLogOptions(TOptions());
}

TEST_F(OptionsSaveTest, PasswordMismatchChangesNothing) {
  tmp_.Write("home/Zembrel.ini", "[Options]\nSMTPHost=old\n");
  TIniFile file(IniPath());
  TOptions memory;
  TOptions edited;
  edited.SMTPHost = QStringLiteral("new");
  // With this option on, a save that went too far would leave a start-up entry behind, so the
  // check for the missing entry below means something.
  edited.RunOnStartUp = true;
  edited.PopUpPassword = QStringLiteral("one");
  // The passwords are compared before anything else happens: the file, the options in memory and
  // the start-up entry are all checked to be untouched.
  EXPECT_EQ(SaveOptions(edited, QStringLiteral("two"), &memory, &file, "/z").text(),
            QStringLiteral("Ошибка при вводе подтверждения пароля !!!"));
  EXPECT_EQ(tmp_.Read("home/Zembrel.ini"), "[Options]\nSMTPHost=old\n");
  EXPECT_EQ(memory.SMTPHost, QString());
  EXPECT_FALSE(platform::PathExists(Entry()));

  // Both empty: accepted, and the tray prompt is off.
  memory.PopUpPassword = QStringLiteral("was set");
  edited.PopUpPassword.clear();
  EXPECT_TRUE(SaveOptions(edited, QString(), &memory, &file, "/z").ok());
  EXPECT_EQ(memory.PopUpPassword, QString());
}

// A file that cannot be written: the options act in memory, the failure is
// logged and returned, and the values stay in the file object, so the next
// write that succeeds stores them.
TEST_F(OptionsSaveTest, WriteFailureIsReportedAndNotLost) {
  tmp_.Write("home/Zembrel.ini", "[Options]\nSMTPHost=old\n");
  TIniFile file(IniPath());
  // The folder is removed after the file object was built, so reading worked and just the later
  // write has nowhere to go.
  std::filesystem::remove_all(tmp_.File("home"));
  TOptions memory;
  TOptions edited;
  edited.SMTPHost = QStringLiteral("new");
  edited.RunOnStartUp = true;
  const TOutcome r = SaveOptions(edited, QString(), &memory, &file, "/z");
  ASSERT_TRUE(r.failed());
  EXPECT_TRUE(r.text().startsWith(QStringLiteral("Опции не записаны в файл:\n"))) << r.text().toStdString();
  EXPECT_TRUE(r.text().contains(QLatin1String("Zembrel.ini"))) << r.text().toStdString();
  EXPECT_EQ(memory.SMTPHost, QStringLiteral("new"));
  EXPECT_TRUE(platform::PathExists(Entry())) << "the start-up entry follows the option anyway";
  EXPECT_EQ(log_.Matching(QStringLiteral(": Ошибка записи файла опций: ")).size(), 1)
      << log_.All().toStdString();

  tmp_.Write("home/.keep", "");
  // This call is meant for the sort options, yet it writes the whole file object. The SMTPHost
  // kept from the failed save therefore reaches the disk with it.
  ASSERT_TRUE(WriteSortOptions(&file, memory).ok());
  EXPECT_NE(tmp_.Read("home/Zembrel.ini").find("SMTPHost=new\n"), std::string::npos);

  // A file that existed but could not be read at start is never replaced.
  tmp_.Write("unreadable/Zembrel.ini/inside", "");
  TIniFile unread(Q(tmp_.File("unreadable/Zembrel.ini")));
  // A folder in the file's place makes the read fail. The object remembers this error, and that
  // must block later writes, since its contents do not reflect what is on disk.
  ASSERT_FALSE(unread.error().isEmpty());
  EXPECT_TRUE(SaveOptions(edited, QString(), &memory, &unread, "/z").failed());
  EXPECT_TRUE(std::filesystem::is_directory(tmp_.File("unreadable/Zembrel.ini")));
}

TEST(ClearLog, LeavesExactlyItsOwnLine) {
  // The log is written in the background, so the test needs the application object and polls for
  // the text instead of reading the file straight after AddToLog.
  test::App();
  TTempDir home;
  InitLog(Q(home.path()));
  AddToLog(kLogInfo, 1001, QStringLiteral("before one"));
  AddToLog(kLogError, 0, QStringLiteral("before two"));
  const std::string log = home.File("Zembrel.log");
  // Both old lines must be on disk before clearing; otherwise the single line found at the end
  // would not prove that anything was removed.
  ASSERT_TRUE(test::Until([&] { return home.Read("Zembrel.log").find("before two") != std::string::npos; }));
  EXPECT_TRUE(ClearProgramLog().ok());
  ASSERT_TRUE(
      test::Until([&] { return home.Read("Zembrel.log").find("Лог файл очищен.") != std::string::npos; }));
  // Log lines end in CR LF, so splitting leaves an empty piece after the last one. Skipping empty
  // parts makes the count equal the number of real lines.
  const QStringList lines = Q(home.Read("Zembrel.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << home.Read("Zembrel.log");
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Лог файл очищен."))) << lines[0].toStdString();
  ShutdownLog();
}

// A log that cannot be emptied is not called empty: the failure is returned
// and logged, and the pane keeps what it showed.
TEST(ClearLog, AFailureSaysSoAndLosesNothing) {
  test::App();
  TTempDir home;
  home.Write("Zembrel.log/kept", "x");  // a folder in the log's place
  InitLog(Q(home.path()));
  TLogPaneModel pane;
  // The writer feeds this model, so the test can see the lines although the log file itself cannot
  // be written.
  LogWriter()->SetPane(&pane);
  AddToLog(kLogInfo, 0, QStringLiteral("before"));
  ASSERT_TRUE(test::Until([&] { return pane.rowCount() == 1; }));
  const TOutcome cleared = ClearProgramLog();
  EXPECT_TRUE(cleared.failed());
  EXPECT_TRUE(cleared.text().startsWith(QStringLiteral("Лог файл не очищен: "))) << cleared.text().toStdString();
  EXPECT_TRUE(cleared.text().contains(QStringLiteral("Zembrel.log"))) << cleared.text().toStdString();
  ASSERT_TRUE(test::Until([&] { return pane.rowCount() == 2; }));
  // The pane puts the newest line first: the failure is row 0 and the older line has moved to row
  // 1. Its text is the one returned to the caller, behind the prefix the log adds.
  EXPECT_TRUE(pane.Line(0).endsWith(cleared.text())) << pane.Line(0).toStdString();
  EXPECT_TRUE(pane.Line(1).endsWith(QStringLiteral("before")));
  EXPECT_EQ(home.Read("Zembrel.log/kept"), "x");
  // The pane is a local object, so it is detached before it goes out of scope; the writer would
  // otherwise be left with a dangling pointer.
  LogWriter()->SetPane(nullptr);
  ShutdownLog();
}

TEST(ServiceActions, InstallRemoveAndTheStatesTheyLeave) {
  test::TServiceStandIn systemctl;
  test::TLogCapture log;
  // The starting state is checked first, so the later states are known to come from the actions
  // and not from a unit that was already there.
  EXPECT_EQ(CurrentServiceState(), TServiceState::kNotInstalled);

  TServiceOutcome r = InstallServiceAction("/opt/z/zembrel", QStringLiteral("/home/anna/.config/zembrel"));
  EXPECT_EQ(r.message, TServiceMessage::kInstallDone);
  EXPECT_EQ(r.state, TServiceState::kInstalled);
  std::string unit;
  ASSERT_TRUE(platform::ReadWholeFile(systemctl.UnitPath(), &unit).ok());
  // The unit must name the current user and pass on the home folder, so that the service works
  // with the same settings as the program. The quotes enclose the whole assignment, which keeps a
  // path with blanks as one value for systemd.
  EXPECT_NE(unit.find("User=" + platform::CurrentUserName() + "\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Environment=\"ZEMBREL_HOME=/home/anna/.config/zembrel\"\n"), std::string::npos)
      << unit;

  // A different home folder does not turn a second install into an update: it is answered with
  // kAlreadyInstalled and the state stays as it was.
  r = InstallServiceAction("/opt/z/zembrel", QStringLiteral("/elsewhere"));
  EXPECT_EQ(r.message, TServiceMessage::kAlreadyInstalled);
  EXPECT_EQ(r.state, TServiceState::kInstalled);

  // Removed while it runs: systemd keeps it until it stops.
  systemctl.SetActive(true);
  r = RemoveServiceAction();
  EXPECT_EQ(r.message, TServiceMessage::kRemoveDone);
  EXPECT_EQ(r.state, TServiceState::kMarkedForDeletion);
  // The first removal already deleted the unit, so the second finds nothing to remove, even though
  // the service still counts as running.
  r = RemoveServiceAction();
  EXPECT_EQ(r.message, TServiceMessage::kNotInstalled);
  EXPECT_EQ(r.state, TServiceState::kNotInstalled);

  // A relative home folder is made absolute: the service starts in /.
  systemctl.SetActive(false);
  ASSERT_EQ(InstallServiceAction("/opt/z/zembrel", QStringLiteral("rel/home")).message,
            TServiceMessage::kInstallDone);
  ASSERT_TRUE(platform::ReadWholeFile(systemctl.UnitPath(), &unit).ok());
  EXPECT_NE(
      unit.find("ZEMBREL_HOME=" + QDir::current().filePath(QStringLiteral("rel/home")).toStdString() + "\""),
      std::string::npos)
      << unit;
  // The service is stopped now, so the removal ends in kRemoved rather than in kMarkedForDeletion
  // as above.
  r = RemoveServiceAction();
  EXPECT_EQ(r.state, TServiceState::kRemoved);
  EXPECT_TRUE(log.Matching(QStringLiteral("Ошибка")).isEmpty()) << log.All().toStdString();
}

TEST(ServiceActions, FailuresLogTheSystemsReason) {
  test::TServiceStandIn systemctl;
  test::TLogCapture log;
  // Makes just the enable step fail, with a reason of its own. The result must still be
  // kNotInstalled, so a failed install may not count as half done, and the reason has to reach the
  // log.
  systemctl.Fail("enable", "Access denied");
  TServiceOutcome r = InstallServiceAction("/opt/z/zembrel", QStringLiteral("/h"));
  EXPECT_EQ(r.message, TServiceMessage::kInstallFailed);
  EXPECT_EQ(r.state, TServiceState::kNotInstalled);
  EXPECT_EQ(log.Matching(QStringLiteral(": Ошибка установки сервиса: ")).size(), 1)
      << log.All().toStdString();
  EXPECT_TRUE(log.All().contains(QLatin1String("Access denied")));

  // A unit that cannot be deleted (a folder in its place).
  std::filesystem::create_directories(systemctl.UnitPath() + "/x");
  r = RemoveServiceAction();
  EXPECT_EQ(r.message, TServiceMessage::kRemoveFailed);
  EXPECT_EQ(r.state, TServiceState::kInstalled);
  EXPECT_EQ(log.Matching(QStringLiteral(": Ошибка удаления сервиса: ")).size(), 1) << log.All().toStdString();
  // Cleared here so that the checks below do not meet a leftover at the unit's path.
  std::filesystem::remove_all(systemctl.UnitPath());

  // The current settings are copied and just the command is replaced, so the unit path and the
  // rest stay as the test set them up.
  platform::TServiceSettings s = platform::ServiceSettings();
  s.systemctl = {"/nonexistent/systemctl"};
  platform::SetServiceSettings(s);
  // A systemctl that cannot be started is a state of its own, distinct from kNotInstalled, and an
  // install attempt reports failure without changing it.
  EXPECT_EQ(CurrentServiceState(), TServiceState::kUnavailable);
  r = InstallServiceAction("/opt/z/zembrel", QStringLiteral("/h"));
  EXPECT_EQ(r.message, TServiceMessage::kInstallFailed);
  EXPECT_EQ(r.state, TServiceState::kUnavailable);
}

}  // namespace
}  // namespace zem

// The options dialog on the offscreen platform, driven by its controls:
// loading and saving every option, the number fallbacks, the password check,
// the start-up entry, clearing the log, the service page against a stand-in
// systemctl and the SMTP test against the real SMTP server of the tests.
#include "ui/options/options_form.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "core/ini_file.h"
#include "core/options_io.h"
#include "delivery/delivery_test_util.h"
#include "options_test_util.h"
#include "platform/platform.h"
#include "support/loopback_servers.h"
#include "support/secure_servers.h"
#include "ui/dialogs.h"
#include "ui/options/color_combo.h"

namespace zem {
namespace {

using test::Find;
using test::TModalDriver;
using test::TOptionsHome;

// The options the dialog edits, as the save writes them: equal texts mean
// equal options, and a difference shows the key.
std::string Saved(const TOptions& o) {
  // The INI object has no file behind it, so nothing touches the disk. A mismatch prints as two
  // readable texts instead of a bare "not equal", and an option that WriteOptions leaves out takes
  // no part in the comparison.
  TIniFile ini;
  (void)WriteOptions(&ini, o);
  return ini.Serialize().toStdString();
}

// Parses the file anew and does not ask the running core, so it shows what really reached the
// disk. The language has a reader of its own, hence the two calls into the same TOptions.
TOptions ReadBack(const std::string& path) {
  TIniFile ini(QString::fromStdString(path));
  TOptions o;
  ReadLanguageOptions(ini, &o);
  ReadOptions(ini, &o);
  return o;
}

// Types into the line edit inside the spin box instead of calling setValue. That is the way to
// leave the field empty, which is a text but not a number the box could be set to.
void SetSpinText(QSpinBox* spin, const QString& text) { spin->findChild<QLineEdit*>()->setText(text); }

// Each test gets its own home and modal driver. The core is not started yet: it starts at the
// first home_.App() call, so a test writes its Zembrel.ini before that call.
class OptionsFormTest : public ::testing::Test {
 protected:
  // Declared before the driver, so it is destroyed after it: the polling timer is gone by the time
  // the core and the log are shut down.
  TOptionsHome home_;
  TModalDriver driver_;
};

// Gives each listed control a value from the file, checks it, changes it to a different one and
// saves. Since the new value differs from the loaded one, a control that is not saved shows up in
// the final comparison.
TEST_F(OptionsFormTest, EveryControlLoadsAndSavesItsOption) {
  // The passwords go in as their stored form, while the fields must show the plain text. The
  // colours are decimal here and hexadecimal in the checks below: 32768 is 0x008000, 8421504 is
  // 0x808080 and 1193046 is 0x123456. The [WindowState] section is there to prove that a save
  // leaves foreign sections alone.
  const std::string initial =
      "[Options]\nLanguage=1049\nShowLogo=0\nRunOnStartUp=1\nDeleteinRecucledBin=0\nDisableDeepWhenNoPrefix="
      "0\n"
      "ExitIfNoTasks=1\nEnableSound=1\nExitWithoutDlg=1\nPromtDelete=0\nPromtExecute=0\nPromtInterrupt=0\n"
      "PromtAllexecute=0\nPromtShare=0\nPSDefaultAction=9\nExitIfTodayNoTasks=1\nSMTPHost=mail.example.org\n"
      "SMTPPort=2525\nSMTPUser=anna\nSMTPUserName=Anna\nSMTPUserAddress=anna@example.org\nSMTPUseProxy=1\n"
      "SMTPProxy=proxy.example.org\nSMTPProxyPort=3128\nSMTPSecurity=2\nSMTPCAFile=/etc/ca.pem\n"
      "SMTPCertSHA256=AB:CD\nTempPath=/var/tmp/z\nPopUpPassword=" +
      StorePopUpPassword(QStringLiteral("tray")).toStdString() +
      "\nSMTPPassword=" + StoreSmtpPassword(QStringLiteral("mailpw")).toStdString() +
      "\nOutError=0\nOutWarnings=0\nOutInfo=0\nColorError=32768\nColorWarnings=8421504\nColorInfo=1193046\n"
      "CompressionMethod=8\nMaxLogCount=700\nMaxLog=2048\nShowTryIcon=0\nZipPriority=1\nZipThreads=1\n"
      "NotifyOnError=0\nNotifyOnSuccess=1\nMetricsFile=/srv/metrics/zembrel.prom\n"
      "[WindowState]\nLeft=10\n";
  // Has to come before App(), because the core reads the file while it starts.
  home_.dir().Write("home/Zembrel.ini", initial);
  TZembrelApp& app = home_.App();
  // RunOnStartUp=1 must already have made the entry here, otherwise the check at the end that the
  // save removed it would prove nothing.
  ASSERT_TRUE(platform::PathExists(home_.AutostartEntry())) << "the start-up entry is applied at start";

  TFormOptions dlg(app);
  dlg.show();
  // Object names of the check boxes with the state expected from the file. CheckError,
  // CheckWarning and CheckInfo belong to the keys OutError, OutWarnings and OutInfo; the other
  // names equal their keys.
  const struct {
    const char* name;
    bool loaded;
  } checks[] = {
      {"EnableSound", true},
      {"CheckError", false},
      {"CheckWarning", false},
      {"CheckInfo", false},
      {"RunOnStartUp", true},
      {"ExitIfNoTasks", true},
      {"ExitIfTodayNoTasks", true},
      {"ShowLogo", false},
      {"ExitWithoutDlg", true},
      {"DeleteinRecucledBin", false},
      {"DisableDeepWhenNoPrefix", false},
      {"ShowTryIcon", false},
      {"PromtDelete", false},
      {"PromtExecute", false},
      {"PromtInterrupt", false},
      {"PromtAllexecute", false},
      {"PromtShare", false},
      {"SMTPUseProxy", true},
      {"NotifyOnError", false},
      {"NotifyOnSuccess", true},
  };
  for (const auto& c : checks) {
    QCheckBox* box = Find<QCheckBox>(&dlg, c.name);
    // Find reports a missing control but still returns null, so the test has to stop here before
    // using the pointer.
    ASSERT_TRUE(box);
    EXPECT_EQ(box->isChecked(), c.loaded) << c.name;
    box->setChecked(!c.loaded);
  }
  // Both password fields get the same new text, since a difference would refuse the save. The
  // Cyrillic values take the passwords and the sender name through the encoding of the file and
  // back.
  const struct {
    const char* name;
    const char* loaded;
    const char* changed;
  } edits[] = {
      {"TmpDir", "/var/tmp/z", "/srv/tmp"},
      {"Password", "tray", "новый"},
      {"Password2", "tray", "новый"},
      {"SMTPHost", "mail.example.org", "smtp2.example.org"},
      {"SMTPPort", "2525", "587"},
      {"SMTPUser", "anna", "bob"},
      {"SMTPPassword", "mailpw", "пароль2"},
      {"SMTPProxy", "proxy.example.org", "p2"},
      {"SMTPProxyPort", "3128", "8080"},
      {"SMTPUserName", "Anna", "Боб"},
      {"SMTPUserAddress", "anna@example.org", "bob@example.org"},
      {"SMTPCAFile", "/etc/ca.pem", "/srv/ca2.pem"},
      {"SMTPCertSHA256", "AB:CD", "01:02"},
  };
  for (const auto& e : edits) {
    QLineEdit* edit = Find<QLineEdit>(&dlg, e.name);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QString::fromUtf8(e.loaded)) << e.name;
    edit->setText(QString::fromUtf8(e.changed));
  }
  EXPECT_EQ(Find<QLineEdit>(&dlg, "Password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Find<QLineEdit>(&dlg, "SMTPPassword")->echoMode(), QLineEdit::Password);
  // The loop above has just turned SMTPUseProxy off. The disabled fields still keep their text and
  // are saved: "p2" and "8080" are expected below.
  EXPECT_FALSE(Find<QLineEdit>(&dlg, "SMTPProxy")->isEnabled()) << "the proxy fields follow the check box";
  // These are list positions, not option values. CompressionMethod 8 sits at index 6, Language
  // 1049 at index 1 and PSDefaultAction 9 at index 1. On saving, index 0 of the language gives
  // 2057 and index 2 of PSDefaultAction gives 3, while priority and security are stored as their
  // index.
  const struct {
    const char* name;
    int loaded;
    int changed;
  } lists[] = {
      {"ComboCompress", 6, 1}, {"ComboPriority", 1, 4}, {"LanguageCombo", 1, 0}, {"PSDefaultAction", 1, 2},
      {"SMTPSecurity", 2, 1}};
  for (const auto& l : lists) {
    QComboBox* combo = Find<QComboBox>(&dlg, l.name);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), l.loaded) << l.name;
    combo->setCurrentIndex(l.changed);
  }
  auto* color_error = Find<TColorCombo>(&dlg, "ColorError");
  auto* color_warning = Find<TColorCombo>(&dlg, "ColorWarning");
  auto* color_info = Find<TColorCombo>(&dlg, "ColorInfo");
  // Values hold red in the lowest byte: the item "Красный" saves as 0x0000FF and "Синий" as
  // 0xFF0000.
  EXPECT_EQ(color_error->Value(), 0x008000);
  EXPECT_EQ(color_warning->Value(), 0x808080);
  EXPECT_EQ(color_info->Value(), 0x123456) << "a colour outside the list is shown too";
  color_error->setCurrentIndex(color_error->findText(QStringLiteral("Красный")));
  color_warning->setCurrentIndex(color_warning->findText(QStringLiteral("Синий")));
  // Queued before the key press, because the driver cancels a colour dialog when it has no colour
  // waiting. QColor(1, 2, 3) comes back as 0x030201, blue byte first.
  driver_.QueueColor(QColor(1, 2, 3));
  QTest::keyClick(color_info, Qt::Key_End);  // "Другой..."
  ASSERT_TRUE(test::Until([&] { return color_info->Value() == 0x030201; })) << color_info->Value();
  auto* max_log_count = Find<QSpinBox>(&dlg, "MaxLogCount");
  auto* max_log = Find<QSpinBox>(&dlg, "MaxLog");
  EXPECT_EQ(max_log_count->value(), 700);
  EXPECT_EQ(max_log->value(), 2048);
  // The typed text has to reach the options through the save without the field losing the focus or
  // Enter being pressed.
  SetSpinText(max_log_count, QStringLiteral("900"));
  SetSpinText(max_log, QStringLiteral("4096"));
  auto* zip_threads = Find<QSpinBox>(&dlg, "ZipThreadsEdit");
  EXPECT_EQ(zip_threads->value(), 1);
  // One step down from 1 is 0, which the field shows as words and the save stores as ZipThreads 0.
  QTest::keyClick(zip_threads, Qt::Key_Down);
  EXPECT_EQ(zip_threads->text(), QStringLiteral("все процессоры"));

  Find<QPushButton>(&dlg, "BitBtn1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.isVisible());
  // No box may appear on a successful save; a password complaint or a write error would be counted
  // here.
  EXPECT_EQ(driver_.Boxes(), 0) << driver_.Last().toStdString();

  // Fields not set here stand at the defaults of TOptions. That covers OutError, OutWarnings,
  // OutInfo, PromtDelete, PromtExecute, PromtInterrupt and PromtAllexecute: the file had them at
  // 0, the loop switched them on, so the comparison holds only while their defaults are on.
  TOptions want;
  want.Language = 2057;
  want.ShowLogo = true;
  want.RunOnStartUp = false;
  want.DeleteinRecucledBin = true;
  want.DisableDeepWhenNoPrefix = true;
  want.ExitIfNoTasks = false;
  want.EnableSound = false;
  want.ExitWithoutDlg = false;
  want.PromtShare = true;
  want.PSDefaultAction = 3;
  want.ExitIfTodayNoTasks = false;
  want.SMTPHost = QStringLiteral("smtp2.example.org");
  want.SMTPPort = QStringLiteral("587");
  want.SMTPUser = QStringLiteral("bob");
  want.SMTPUserName = QStringLiteral("Боб");
  want.SMTPUserAddress = QStringLiteral("bob@example.org");
  want.SMTPUseProxy = false;
  want.SMTPProxy = QStringLiteral("p2");
  want.SMTPProxyPort = QStringLiteral("8080");
  want.SMTPSecurity = 1;
  want.SMTPCAFile = QStringLiteral("/srv/ca2.pem");
  want.SMTPCertSHA256 = QStringLiteral("01:02");
  want.TempPath = QStringLiteral("/srv/tmp");
  want.PopUpPassword = QStringLiteral("новый");
  want.SMTPPassword = QStringLiteral("пароль2");
  want.ColorError = 0x0000FF;
  want.ColorWarnings = 0xFF0000;
  want.ColorInfo = 0x030201;
  want.CompressionMethod = 1;
  want.MaxLogCount = 900;
  want.MaxLog = 4096;
  want.ShowTryIcon = true;
  want.ZipPriority = 4;
  want.ZipThreads = 0;
  want.NotifyOnError = true;
  want.NotifyOnSuccess = false;
  want.MetricsFile = QStringLiteral("/srv/metrics/zembrel.prom");  // kept: the dialog does not show it
  // The same expectation is held against the file and, next, against the options in memory, so
  // neither side can be updated without the other.
  EXPECT_EQ(Saved(ReadBack(home_.Home("Zembrel.ini"))), Saved(want));
  EXPECT_EQ(Saved(app.Options()), Saved(want)) << "the options act at once";
  EXPECT_NE(home_.dir().Read("home/Zembrel.ini").find("[WindowState]\nLeft=10\n"), std::string::npos);
  EXPECT_FALSE(platform::PathExists(home_.AutostartEntry()));
}

// The home has no Zembrel.ini at this point, so the order of keys comes from the save itself and
// not from lines that were already there.
TEST_F(OptionsFormTest, FreshFileHoldsTheKeysInTheSaveOrder) {
  TFormOptions dlg(home_.App());
  dlg.show();
  Find<QCheckBox>(&dlg, "RunOnStartUp")->setChecked(true);
  Find<QPushButton>(&dlg, "BitBtn1")->click();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  TIniFile ini(QString::fromStdString(home_.Home("Zembrel.ini")));
  // One joined string checks order, spelling and completeness together; the key is written
  // Enablesound, with a small s. ZipThreads and MetricsFile are absent because neither is set in a
  // fresh program.
  EXPECT_EQ(ini.SectionKeys(QStringLiteral("Options")).join(QLatin1Char(' ')).toStdString(),
            "Language PopUpPassword SMTPPassword SMTPHost SMTPPort SMTPUser SMTPUserName SMTPUserAddress "
            "SMTPUseProxy SMTPProxy SMTPProxyPort SMTPSecurity SMTPCAFile SMTPCertSHA256 RunOnStartUp ShowLogo ShowTryIcon DeleteinRecucledBin "
            "DisableDeepWhenNoPrefix ExitIfNoTasks Enablesound PromtDelete PromtExecute PromtInterrupt "
            "PromtAllexecute PromtShare PSDefaultAction ExitWithoutDlg ExitIfTodayNoTasks MaxLogCount MaxLog "
            "TempPath OutError OutWarnings OutInfo ColorError ColorWarnings ColorInfo CompressionMethod "
            "ZipPriority NotifyOnError NotifyOnSuccess");
  // A fresh program shows English: the list shows item 0 for Language 0.
  EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Language"), QString()),
            QStringLiteral("2057"));
  std::string entry;
  // The entry must start the running program, which here is the test binary itself, so its path is
  // taken from Qt and not written out.
  ASSERT_TRUE(platform::ReadWholeFile(home_.AutostartEntry(), &entry).ok());
  EXPECT_NE(entry.find(QCoreApplication::applicationFilePath().toStdString()), std::string::npos) << entry;
}

// SMTPHost is changed as well, to show that the refused save leaves unrelated fields unsaved too,
// both in the file and in memory.
TEST_F(OptionsFormTest, PasswordMismatchSavesNothing) {
  home_.dir().Write("home/Zembrel.ini", "[Options]\nSMTPHost=old\n");
  TFormOptions dlg(home_.App());
  dlg.show();
  Find<QLineEdit>(&dlg, "SMTPHost")->setText(QStringLiteral("new"));
  Find<QLineEdit>(&dlg, "Password")->setText(QStringLiteral("one"));
  Find<QLineEdit>(&dlg, "Password2")->setText(QStringLiteral("two"));
  Find<QPushButton>(&dlg, "BitBtn1")->click();
  // No waiting is needed: the box runs its event loop inside click(), the driver's timer answers
  // it there, and click() returns once it is closed.
  ASSERT_EQ(driver_.Boxes(), 1);
  EXPECT_EQ(driver_.Last(), QStringLiteral("Ошибка при вводе подтверждения пароля !!!"));
  EXPECT_EQ(driver_.Icons().back(), QMessageBox::Critical);
  EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
  EXPECT_EQ(home_.dir().Read("home/Zembrel.ini"), "[Options]\nSMTPHost=old\n");
  EXPECT_EQ(home_.App().Options().SMTPHost, QStringLiteral("old"));
}

// The loaded 700 and 2048 differ from the fallbacks 500 and 1000, so a save that just kept the old
// numbers would fail.
TEST_F(OptionsFormTest, NumberFieldsWithoutANumberStoreTheirFallbacks) {
  home_.dir().Write("home/Zembrel.ini", "[Options]\nMaxLogCount=700\nMaxLog=2048\n");
  TFormOptions dlg(home_.App());
  dlg.show();
  SetSpinText(Find<QSpinBox>(&dlg, "MaxLogCount"), QString());
  SetSpinText(Find<QSpinBox>(&dlg, "MaxLog"), QString());
  Find<QPushButton>(&dlg, "BitBtn1")->click();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  const TOptions o = ReadBack(home_.Home("Zembrel.ini"));
  EXPECT_EQ(o.MaxLogCount, 500);
  EXPECT_EQ(o.MaxLog, 1000);
}

// The dialog made while the process may use one processor only, as under
// taskset or a narrow cpuset; the affinity is given back at once.
std::unique_ptr<TFormOptions> DialogOnOneProcessor(TZembrelApp& app) {
  // Process id 0 means the calling thread, the one that builds the dialog below. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  cpu_set_t all;
  EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // Processor 0 need not be among those allowed: with 4 to 7 permitted, the loop stops at 4. It
  // ends because a running thread has at least one processor in its set.
  int first_cpu = 0;
  while (!CPU_ISSET(first_cpu, &all)) ++first_cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first_cpu, &one);
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // The limit has to be taken while the dialog is constructed, since the full set is back before
  // the caller looks at the field. The core already exists here: App() was evaluated as the
  // argument.
  auto dlg = std::make_unique<TFormOptions>(app);
  EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  return dlg;
}

// The packer thread field offers no more threads than the packer would take
// and keeps a larger setting, made for a wider machine, unless it is changed.
TEST_F(OptionsFormTest, PackerThreadsFieldStopsAtTheUsableProcessors) {
  // With one processor the field runs from 0, shown as words, to 1. A stored 3 is shown as 1. Up
  // cannot move it, so it counts as unchanged and 3 is written back; Down moves it to 0, and then
  // the file gets no ZipThreads line.
  const struct {
    const char* what;
    const char* file;
    QString shown;
    int key_presses;      // up when positive, down when negative
    const char* written;  // the ZipThreads line of the saved file, or nothing
  } cases[] = {
      {"default", "", QStringLiteral("все процессоры"), 0, nullptr},
      {"one thread set", "", QStringLiteral("все процессоры"), 1, "ZipThreads=1\n"},
      {"back to every processor", "ZipThreads=1\n", QStringLiteral("1"), -1, nullptr},
      {"above the processors, kept", "ZipThreads=3\n", QStringLiteral("1"), 0, "ZipThreads=3\n"},
      {"above the processors, no higher", "ZipThreads=3\n", QStringLiteral("1"), 1, "ZipThreads=3\n"},
      {"above the processors, changed", "ZipThreads=3\n", QStringLiteral("1"), -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A home for each case, as a core reads its file once at start. It is declared before the
    // dialog, so the dialog goes first and the core it refers to after it.
    TOptionsHome home;
    home.dir().Write("home/Zembrel.ini", std::string("[Options]\nSMTPHost=old\n") + c.file);
    auto dlg = DialogOnOneProcessor(home.App());
    dlg->show();
    auto* spin = Find<QSpinBox>(dlg.get(), "ZipThreadsEdit");
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->maximum(), 1);
    EXPECT_EQ(spin->text(), c.shown);
    for (int i = 0; i < std::abs(c.key_presses); ++i)
      QTest::keyClick(spin, c.key_presses > 0 ? Qt::Key_Up : Qt::Key_Down);
    // This edit proves that the file was really rewritten. Without it, a save that did nothing
    // would pass the cases where ZipThreads=3 is kept.
    Find<QLineEdit>(dlg.get(), "SMTPHost")->setText(QStringLiteral("new"));
    Find<QPushButton>(dlg.get(), "BitBtn1")->click();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    const std::string saved = home.dir().Read("home/Zembrel.ini");
    ASSERT_NE(saved.find("SMTPHost=new\n"), std::string::npos) << saved;
    // For the cases without a line, the search is for the bare key, so ZipThreads=0 would fail as
    // well as any other value.
    if (c.written)
      EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
    else
      EXPECT_EQ(saved.find("ZipThreads"), std::string::npos) << saved;
  }
}

// The save cannot write the file: the box says why, the options act, the
// dialog stays open for another try.
TEST_F(OptionsFormTest, WriteFailureIsShownAndTheDialogStays) {
  // The core starts first, while the path is still free, so the folder made below disturbs the
  // save and not the start.
  TZembrelApp& app = home_.App();
  TFormOptions dlg(app);
  dlg.show();
  // Writing a file below that name turns Zembrel.ini into a folder. Unlike withdrawn write
  // permission, this stops root too, so the test works under any account.
  home_.dir().Write("home/Zembrel.ini/blocked", "");  // a folder where the file goes
  Find<QLineEdit>(&dlg, "SMTPHost")->setText(QStringLiteral("new"));
  Find<QPushButton>(&dlg, "BitBtn1")->click();
  ASSERT_EQ(driver_.Boxes(), 1);
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("Опции не записаны в файл:\n")))
      << driver_.Last().toStdString();
  EXPECT_TRUE(driver_.Last().contains(QLatin1String("Zembrel.ini")));
  EXPECT_TRUE(dlg.isVisible());
  // The new host is in force although the file was not written, so the user's changes last for the
  // session.
  EXPECT_EQ(app.Options().SMTPHost, QStringLiteral("new"));
}

TEST_F(OptionsFormTest, OpensOnItsPageAndAnEnglishBuildOffersNoLanguageButItsNotices) {
  {
    TFormOptions dlg(home_.App());
    auto* pages = Find<QTabWidget>(&dlg, "PageControl1");
    ASSERT_EQ(pages->count(), 7);
    const QStringList titles = {"Параметры архивации", "Лог",           "Общие параметры", "Сервис systemd",
                                "Интерфейс",           "Подтверждения", "E-mail"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pages->tabText(i), titles[i]) << i;
    // A new dialog starts on the interface page, index 4, before anything asks for a page; the
    // mail page is the last, index 6.
    EXPECT_EQ(pages->currentIndex(), 4);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Опции..."));
    dlg.OpenPage(TFormOptions::kMailPage);
    EXPECT_EQ(pages->currentIndex(), 6);
  }
  // IsItEnglishBuild has to be in the file when a core starts, so this part needs a second home
  // with a core of its own.
  TOptionsHome english;
  english.dir().Write("home/Zembrel.ini", "[Options]\nIsItEnglishBuild=1\n");
  TFormOptions dlg(english.App());
  // isVisible is true only if the window and the parents of a control are shown. The dialog must
  // therefore be open and on page 4, or the two notice boxes would count as hidden too.
  dlg.show();
  auto* pages = Find<QTabWidget>(&dlg, "PageControl1");
  EXPECT_TRUE(pages->isTabVisible(4));
  EXPECT_EQ(pages->currentIndex(), 4);
  EXPECT_FALSE(Find<QWidget>(&dlg, "LanguageCombo")->isVisible());
  EXPECT_TRUE(Find<QWidget>(&dlg, "NotifyOnError")->isVisible());
  EXPECT_TRUE(Find<QWidget>(&dlg, "NotifyOnSuccess")->isVisible());
}

TEST_F(OptionsFormTest, ClearLogAsksThenLeavesExactlyItsLine) {
  TZembrelApp& app = home_.App();
  AddToLog(kLogError, 1001, QStringLiteral("an old line"));
  // The line reaches the file with a delay. Clearing before it arrived would leave nothing to
  // remove, or let it land after the clearing.
  ASSERT_TRUE(test::Until(
      [&] { return home_.dir().Read("home/Zembrel.log").find("an old line") != std::string::npos; }));
  TFormOptions dlg(app);
  dlg.show();
  // Asked first: No (or Escape) keeps every line.
  driver_.QueueAnswer(QMessageBox::No);
  Find<QPushButton>(&dlg, "BitBtn3")->click();
  ASSERT_EQ(driver_.Boxes(), 1);
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("Очистить лог файл ") +
                                        QString::fromStdString(home_.dir().File("home/Zembrel.log"))))
      << driver_.Last().toStdString();
  // Gives work that a wrongly accepted question might have posted a turn to run before the old
  // line is looked for.
  QCoreApplication::processEvents();
  EXPECT_NE(home_.dir().Read("home/Zembrel.log").find("an old line"), std::string::npos);
  driver_.QueueAnswer(QMessageBox::Yes);
  Find<QPushButton>(&dlg, "BitBtn3")->click();
  // The clearing is finished when its own message is in the file, so that message is what the test
  // waits for.
  ASSERT_TRUE(test::Until(
      [&] { return home_.dir().Read("home/Zembrel.log").find("Лог файл очищен.") != std::string::npos; }));
  // Log lines end in CR LF, so the split leaves an empty piece after the last one, which is
  // skipped to keep the count at one.
  const QStringList lines = QString::fromStdString(home_.dir().Read("home/Zembrel.log"))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << home_.dir().Read("home/Zembrel.log");
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Лог файл очищен.")));
  // One box per click: the clearing itself reports nothing further.
  EXPECT_EQ(driver_.Boxes(), 2);
}

TEST_F(OptionsFormTest, ServicePageInstallsAndRemovesWithItsTextsAndBoxes) {
  // The start-up entry exists from the beginning, so the test can follow what installing the
  // service does to it.
  home_.dir().Write("home/Zembrel.ini", "[Options]\nRunOnStartUp=1\n");
  TZembrelApp& app = home_.App();
  auto& systemctl = home_.systemctl();
  {
    TFormOptions dlg(app);
    dlg.show();
    auto* title = Find<QLabel>(&dlg, "Label6");
    auto* run_on_startup = Find<QCheckBox>(&dlg, "RunOnStartUp");
    auto* install = Find<QPushButton>(&dlg, "Button1");
    auto* remove = Find<QPushButton>(&dlg, "Button2");
    EXPECT_EQ(title->text(), QStringLiteral("Сервис Zembrel_Starter не установлен"));
    EXPECT_TRUE(run_on_startup->isChecked());
    EXPECT_TRUE(run_on_startup->isEnabled());

    install->click();
    EXPECT_EQ(driver_.Last(), QStringLiteral("Сервис успешно установлен"));
    EXPECT_EQ(title->text(), QStringLiteral("Сервис Zembrel_Starter установлен"));
    // Service and start-up entry exclude each other: with the service installed the box is cleared
    // and locked, so the program is not started twice.
    EXPECT_FALSE(run_on_startup->isChecked());
    EXPECT_FALSE(run_on_startup->isEnabled());
    std::string unit;
    ASSERT_TRUE(platform::ReadWholeFile(systemctl.UnitPath(), &unit).ok());
    // The path is expected inside quotes, which systemd needs when a path contains spaces;
    // "service" is the argument that follows it.
    EXPECT_NE(
        unit.find("ExecStart=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" service\n"),
        std::string::npos)
        << unit;
    // The unit carries the home of the installing program, so the service works with the same
    // folder and not with a default one.
    EXPECT_NE(unit.find("Environment=\"ZEMBREL_HOME=" + home_.dir().File("home") + "\"\n"), std::string::npos)
        << unit;

    install->click();
    EXPECT_EQ(driver_.Last(), QStringLiteral("Сервис уже установлен"));
    // The two calls are those of the first install; the count has not grown, so the second click
    // stopped before systemctl.
    EXPECT_EQ(systemctl.Calls().size(), 2u) << "the second install does nothing";
    EXPECT_TRUE(remove->isEnabled());
  }
  {
    // Opened with the service installed: no start-up entry, and saving
    // removes the one there is.
    TFormOptions dlg(app);
    dlg.show();
    auto* run_on_startup = Find<QCheckBox>(&dlg, "RunOnStartUp");
    EXPECT_FALSE(run_on_startup->isChecked());
    EXPECT_FALSE(run_on_startup->isEnabled());
    // Installing unchecked the box but did not delete the entry; that happens at the save below.
    ASSERT_TRUE(platform::PathExists(home_.AutostartEntry()));
    Find<QPushButton>(&dlg, "BitBtn1")->click();
    EXPECT_FALSE(platform::PathExists(home_.AutostartEntry()));
  }
  {
    TFormOptions dlg(app);
    dlg.show();
    auto* title = Find<QLabel>(&dlg, "Label6");
    auto* remove = Find<QPushButton>(&dlg, "Button2");
    // The state decides the text on removal: a running service is called marked for deletion, a
    // stopped one deleted. Both are tried, which is why the service is installed again further
    // down.
    systemctl.SetActive(true);
    remove->click();
    // The two spaces after "или" are part of the text compared.
    EXPECT_EQ(driver_.Last(), QStringLiteral("Сервис успешно удален или  помечен на удаление"));
    EXPECT_EQ(title->text(), QStringLiteral("Сервис Zembrel_Starter помечен на удаление"));
    EXPECT_TRUE(Find<QCheckBox>(&dlg, "RunOnStartUp")->isEnabled());
    // Even after removing a running service the next click finds none installed, so the marked
    // state does not count as installed.
    remove->click();
    EXPECT_EQ(driver_.Last(), QStringLiteral("Сервис не установлен"));

    systemctl.SetActive(false);
    Find<QPushButton>(&dlg, "Button1")->click();
    remove->click();
    EXPECT_EQ(title->text(), QStringLiteral("Сервис Zembrel_Starter удален"));
  }
}

TEST_F(OptionsFormTest, ServiceFailuresAndAMachineWithoutSystemd) {
  TZembrelApp& app = home_.App();
  test::TLogCapture log;
  // The box shows a general text, while the reason given by systemctl must be found in the log
  // exactly once.
  home_.systemctl().Fail("enable", "Access denied");
  {
    TFormOptions dlg(app);
    dlg.show();
    Find<QPushButton>(&dlg, "Button1")->click();
    EXPECT_EQ(driver_.Last(), QStringLiteral("Ошибка установки сервиса"));
    EXPECT_EQ(driver_.Icons().back(), QMessageBox::Critical);
    // A failed install has to leave the page as before: not installed, with the start-up box free
    // to use.
    EXPECT_EQ(Find<QLabel>(&dlg, "Label6")->text(), QStringLiteral("Сервис Zembrel_Starter не установлен"));
    EXPECT_TRUE(Find<QCheckBox>(&dlg, "RunOnStartUp")->isEnabled());
    EXPECT_EQ(log.Matching(QStringLiteral("Access denied")).size(), 1) << log.All().toStdString();
  }
  // A copy is changed so that the other service settings stay as they are. It is set before the
  // dialog is made, because the label and buttons are checked without any click.
  platform::TServiceSettings s = platform::ServiceSettings();
  s.systemctl = {"/nonexistent/systemctl"};
  platform::SetServiceSettings(s);
  TFormOptions dlg(app);
  EXPECT_EQ(Find<QLabel>(&dlg, "Label6")->text(), QStringLiteral("Сервис не установлен: systemd не найден"));
  EXPECT_FALSE(Find<QPushButton>(&dlg, "Button1")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&dlg, "Button2")->isEnabled());
}

class OptionsSmtpTest : public OptionsFormTest {
 protected:
  // Sets every field the SMTP test needs, so a second call on the same dialog switches server or
  // password completely. A test that wants encryption has to choose it after this call, which
  // resets the list to index 3.
  void Fill(TFormOptions& dlg, int port, const QString& password) {
    Find<QLineEdit>(&dlg, "SMTPHost")->setText(QStringLiteral("127.0.0.1"));
    Find<QLineEdit>(&dlg, "SMTPPort")->setText(QString::number(port));
    Find<QLineEdit>(&dlg, "SMTPUser")->setText(QStringLiteral("zuser"));
    Find<QLineEdit>(&dlg, "SMTPPassword")->setText(password);
    Find<QLineEdit>(&dlg, "SMTPUserName")->setText(QStringLiteral("Backup"));
    Find<QLineEdit>(&dlg, "SMTPUserAddress")->setText(QStringLiteral("backup@example.org"));
    Find<QComboBox>(&dlg, "SMTPSecurity")->setCurrentIndex(3);  // aiosmtpd has no TLS
  }
  // The .keep file creates the folder that receives the mails. The login matches the user name in
  // Fill, so a test picks success or refusal by the password alone.
  void StartServer() {
    home_.dir().Write("mail/.keep", "");
    std::string error;
    ASSERT_TRUE(server_.Start(home_.dir().File("mail"), "zuser:zsecret", true, &error)) << error;
  }
  // As a member of the derived class it is destroyed before home_, so the server has stopped when
  // its mail folder disappears.
  test::TSmtpServer server_;
};

// The test uses the fields as they are, not the saved options.
TEST_F(OptionsSmtpTest, TestMessageGoesToTheSenderWithTheFieldsValues) {
  StartServer();
  TFormOptions dlg(home_.App());
  dlg.show();
  Fill(dlg, server_.port(), QStringLiteral("zsecret"));
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  // The result arrives through the event loop after click() has returned, unlike the box of a
  // failed save, so it has to be waited for.
  ASSERT_TRUE(driver_.WaitForBoxes(1));
  EXPECT_EQ(driver_.Last(), QStringLiteral("SMTP Test OK"));
  const auto mails = server_.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].from, "backup@example.org");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"backup@example.org"});
  EXPECT_NE(mails[0].data.find("Subject: Zembrel SMTP Test Message\r\n"), std::string::npos);
  EXPECT_EQ(home_.App().Options().SMTPHost, QString()) << "nothing is saved by the test";
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(Find<QPushButton>(&dlg, "BitBtn1")->isEnabled());
}

TEST_F(OptionsSmtpTest, RefusedLoginClosedPortAndPortNoNumber) {
  // Declared ahead of the dialog, so the shortened time-outs hold for all three attempts.
  test::TFastTimeouts fast(3);
  StartServer();
  TFormOptions dlg(home_.App());
  dlg.show();
  Fill(dlg, server_.port(), QStringLiteral("wrong"));
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  ASSERT_TRUE(driver_.WaitForBoxes(1));
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("SMTP Test Fail: "))) << driver_.Last().toStdString();
  // The first letter is left out so that both spellings, with a capital A or a small one, match.
  EXPECT_TRUE(driver_.Last().contains(QLatin1String("uthentication"))) << driver_.Last().toStdString();
  EXPECT_EQ(driver_.Icons().back(), QMessageBox::Critical);

  Fill(dlg, test::ClosedPort(), QStringLiteral("zsecret"));
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  // Boxes are counted from the start of the test, so the second attempt waits for two.
  ASSERT_TRUE(driver_.WaitForBoxes(2));
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("SMTP Test Fail: "))) << driver_.Last().toStdString();

  Find<QLineEdit>(&dlg, "SMTPPort")->setText(QStringLiteral("25x"));
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  ASSERT_EQ(driver_.Boxes(), 3) << "refused at once, before any connection";
  EXPECT_EQ(driver_.Last(), QStringLiteral("'25x' не является допустимым номером порта"));
  // Covers the three attempts together: none of them delivered a message.
  EXPECT_TRUE(server_.Messages().empty());
}

// A server that takes the connection and never answers: the dialog waits
// disabled, cannot be closed, and the window keeps answering until the
// time-out gives the result.
TEST_F(OptionsSmtpTest, SilentServerLeavesTheWindowAnswering) {
  test::TFastTimeouts fast(1);
  auto listener = std::make_unique<test::TSilentListener>();
  // Port 0 is no port a listener can really have, so it means that listening failed.
  ASSERT_NE(listener->port(), 0);

  TFormOptions dlg(home_.App());
  dlg.show();
  Fill(dlg, listener->port(), QStringLiteral("zsecret"));
  // Turns of the event loop while no answer is shown yet.
  int ticks = 0;
  // Declared after the counter its handler changes, so the timer is gone before the counter is.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Turns made while a box is open do not count: its own event loop would keep the timer firing
    // even if the test had blocked the window.
    if (driver_.Boxes() == 0 && !QApplication::activeModalWidget()) ++ticks;
  });
  tick.start(20);
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  EXPECT_EQ(driver_.Boxes(), 0) << "the click returned before the answer";
  EXPECT_FALSE(Find<QTabWidget>(&dlg, "PageControl1")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&dlg, "BitBtn1")->isEnabled());
  // The call that Escape leads to; it must have no effect until the result is in.
  dlg.reject();
  EXPECT_TRUE(dlg.isVisible()) << "the dialog cannot close while the test runs";
  ASSERT_TRUE(driver_.WaitForBoxes(1));
  listener.reset();
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("SMTP Test Fail: "))) << driver_.Last().toStdString();
  // One turn is enough as proof, so a slow machine does not fail; a blocking test would leave the
  // count at 0.
  EXPECT_GE(ticks, 1) << "the event loop did not turn while the test ran";
  EXPECT_TRUE(Find<QTabWidget>(&dlg, "PageControl1")->isEnabled());
}

// The window's call: the dialog opens on the page asked for and closes.
TEST_F(OptionsFormTest, RunOptionsDialogOpensOnThePage) {
  TZembrelApp& app = home_.App();
  // Stays -1 if the handler never reaches the dialog, so the last check fails then instead of
  // comparing a valid page by chance.
  int page = -1;
  // RunOptionsDialog does not return while the dialog is open, so the checks are scheduled
  // beforehand and run inside its event loop. Until covers the time before the dialog is the
  // active modal window.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(test::Until([&] { return qobject_cast<TFormOptions*>(QApplication::activeModalWidget()); }));
    auto* dlg = qobject_cast<TFormOptions*>(QApplication::activeModalWidget());
    page = Find<QTabWidget>(dlg, "PageControl1")->currentIndex();
    // This click ends the modal loop and lets RunOptionsDialog return; the driver does not close
    // this dialog, as it handles message, file and colour boxes.
    Find<QPushButton>(dlg, "BitBtn2")->click();
  });
  RunOptionsDialog(nullptr, app, TFormOptions::kLogPage);
  EXPECT_EQ(page, TFormOptions::kLogPage);
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// The test of an untrusted certificate shows its fingerprint and offers to
// pin it; pinned, the same test passes. Against Exim with STARTTLS.
TEST_F(OptionsSmtpTest, UntrustedCertificateShowsItsFingerprintAndCanBePinned) {
  test::TEximServer exim;
  std::string error;
  ASSERT_TRUE(exim.Start(&error)) << error;
  TFormOptions dlg(home_.App());
  dlg.show();
  Fill(dlg, exim.submission_port(), QStringLiteral("zpass"));
  // Has to follow Fill, which sets the list to the entry without TLS.
  Find<QComboBox>(&dlg, "SMTPSecurity")->setCurrentIndex(1);
  const QString fingerprint = QString::fromStdString(exim.certificate().sha256);
  // Queued before the click: without an answer waiting, the driver would press the default button,
  // and the pinning would depend on which one that is.
  driver_.QueueAnswer(QMessageBox::Yes);
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  ASSERT_TRUE(driver_.WaitForBoxes(1));
  EXPECT_TRUE(driver_.Last().contains(fingerprint)) << driver_.Last().toStdString();
  // The driver records the text of a box before it presses the button, so the box is already
  // counted while the field is still empty. The field is filled after the answer.
  ASSERT_TRUE(test::Until([&] { return !Find<QLineEdit>(&dlg, "SMTPCertSHA256")->text().isEmpty(); }));
  EXPECT_EQ(Find<QLineEdit>(&dlg, "SMTPCertSHA256")->text(), fingerprint);
  Find<QPushButton>(&dlg, "BitBtn4")->click();
  ASSERT_TRUE(driver_.WaitForBoxes(2));
  EXPECT_EQ(driver_.Last(), QStringLiteral("SMTP Test OK"));
  // Just the second attempt delivered a message; the first stopped at the certificate and sent
  // nothing.
  EXPECT_EQ(exim.Messages().size(), 1u);
}

}  // namespace
}  // namespace zem

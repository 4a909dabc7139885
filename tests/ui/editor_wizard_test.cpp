// The new-task wizard on the real dialog: the way through its panels, the
// checks of Готово, and the record it hands to the add flow.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include "editor_test_util.h"
#include "ui/editor/new_task_wizard.h"

namespace zem {
namespace {

using test::Find;
using test::TBoxAnswerer;

// Drives a real, visible wizard through its named child widgets: a test sets texts, clicks buttons
// or sends keys, then reads back the current panel, the button states, label texts or the finished
// record. Unless a test builds its own wizard, it uses one opened on task 1011 with the fixture's
// clock at 15.03.2024 14:05, so default dates, times and names are known in advance. The order of
// steps matters, because the way forward is shut at panel 2 until a source is set and at panel 3
// until a target is. The test of the start time calls the plain functions without any dialog.
class EditorWizardTest : public test::TEditorFixture {
 protected:
  // The base class goes first: it fills context_ and fixes the clock, and the wizard is built from
  // the one and takes its start time from the other. The wizard must also be shown, since Qt
  // reports the children of a hidden window as not visible and Buttons() would then give only
  // dashes.
  void SetUp() override {
    TEditorFixture::SetUp();
    record_ = NewTaskRecord(TOptions());
    record_.Number = 1011;
    wizard_ = std::make_unique<TNewTaskWizard>(context_);
    wizard_->SetRecord(record_);
    wizard_->show();
  }

  // Widgets are looked up by object name at run time, so a renamed one fails here with "no <name>"
  // instead of failing to compile.
  QPushButton* Button(const char* name) {
    return Find<QPushButton>(wizard_.get(), QString::fromLatin1(name));
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(wizard_.get(), QString::fromLatin1(name)); }
  // Qt ignores click() on a disabled button, so on a panel that bars the way this leaves the
  // wizard where it is. Tests rely on that to show that a panel cannot be passed.
  void Next(int times = 1) {
    for (int i = 0; i < times; ++i) Button("BtnNext")->click();
  }
  // "prev next cancel finish": which buttons are enabled, - when hidden.
  std::string Buttons() {
    // Visibility is asked before the enabled state, as a hidden button may well be enabled. For
    // example "101-" means back is on, next is shown but off, cancel is on and finish is hidden.
    std::string s;
    for (const char* n : {"BtnPrev", "BtnNext", "BitBtn2", "BitBtn1"})
      s += !Button(n)->isVisible() ? '-' : Button(n)->isEnabled() ? '1' : '0';
    return s;
  }
  void FillAndGoToEnd() {
    // Both fields are filled before the walk: with either one empty, Next() would stop moving and
    // the loop below would not end. This overwrites any source and target set earlier, so a test
    // with its own paths has to set them again afterwards.
    Edit("SourceMask")->setText(QStringLiteral("/data/*.*"));
    Edit("targetDir")->setText(QStringLiteral("/backup"));
    while (wizard_->Panel() < TNewTaskWizard::kPanelCount - 1) Next();
  }

  // A copy of what SetUp gave the wizard; tests that open a further wizard pass it on, some after
  // changing it.
  TArhRecord record_;
  std::unique_ptr<TNewTaskWizard> wizard_;
};

TEST_F(EditorWizardTest, PanelsAndButtons) {
  EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Мастер добавления нового задания"));
  EXPECT_EQ(wizard_->Panel(), 0);
  EXPECT_EQ(Buttons(), "011-");
  Next();
  EXPECT_EQ(Buttons(), "111-");
  EXPECT_EQ(Find<QLabel>(wizard_.get(), QStringLiteral("LabelNum"))->text(), QStringLiteral("1011"));
  EXPECT_EQ(Edit("Desk")->text(), QStringLiteral("Задание № 1011"));
  Next();
  EXPECT_EQ(wizard_->Panel(), 2);
  EXPECT_EQ(Buttons(), "101-") << "no way on without a source";
  Next();
  EXPECT_EQ(wizard_->Panel(), 2);
  Edit("SourceMask")->setText(QStringLiteral("/data/*.*"));
  EXPECT_EQ(Buttons(), "111-");
  // Clearing the field without leaving the panel shows that the button follows each change of the
  // text, not only the entry to the panel.
  Edit("SourceMask")->clear();
  EXPECT_EQ(Buttons(), "101-");
  Edit("SourceMask")->setText(QStringLiteral("/data/*.*"));
  Next();
  EXPECT_EQ(wizard_->Panel(), 3);
  EXPECT_EQ(Buttons(), "101-") << "no way on without a target";
  Edit("targetDir")->setText(QStringLiteral("/backup"));
  EXPECT_EQ(Buttons(), "111-");
  // Back and forth judges the panel again on entry.
  Button("BtnPrev")->click();
  // The source is cleared on panel 2 and the wizard steps back to panel 1, so the following Next()
  // enters panel 2 with an empty source and must find the way on shut.
  Edit("SourceMask")->clear();
  Button("BtnPrev")->click();
  Next();
  EXPECT_EQ(wizard_->Panel(), 2);
  EXPECT_EQ(Buttons(), "101-");
  Edit("SourceMask")->setText(QStringLiteral("/data/*.*"));
  // Four steps lead from panel 2 to panel 6. Panel 3 does not stop them, because the target typed
  // earlier is still there.
  Next(4);
  EXPECT_EQ(wizard_->Panel(), 6);
  EXPECT_EQ(Buttons(), "10-1") << "Готово instead of Отменить on the last panel";
  Button("BtnPrev")->click();
  EXPECT_EQ(Buttons(), "111-");
  // The click above went from panel 6 to 5, so five more reach panel 0.
  for (int i = 0; i < 5; ++i) Button("BtnPrev")->click();
  EXPECT_EQ(wizard_->Panel(), 0);
  EXPECT_EQ(Buttons(), "011-");
}

TEST_F(EditorWizardTest, EscapeCancelsExceptOnTheLastPanel) {
  FillAndGoToEnd();
  // On the last panel Escape must not throw away what was entered, so the window has to stay open.
  QTest::keyClick(wizard_.get(), Qt::Key_Escape);
  EXPECT_TRUE(wizard_->isVisible());
  // Enter finishes there.
  QTest::keyClick(wizard_.get(), Qt::Key_Return);
  EXPECT_EQ(wizard_->result(), QDialog::Accepted);

  // The first wizard has been accepted and closed, so cancelling needs a new one. It is moved to
  // panel 1 to try Escape between the first and the last panel.
  TNewTaskWizard other(context_);
  other.SetRecord(record_);
  other.show();
  Find<QPushButton>(&other, QStringLiteral("BtnNext"))->click();
  QTest::keyClick(&other, Qt::Key_Escape);
  EXPECT_FALSE(other.isVisible());
  EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(EditorWizardTest, EnterGoesOnWhereItCan) {
  QTest::keyClick(wizard_.get(), Qt::Key_Return);
  EXPECT_EQ(wizard_->Panel(), 1);
  // The key goes to the line edit, as when the user is typing there; Qt's line edit hands Return
  // on to its dialog.
  QTest::keyClick(Edit("Desk"), Qt::Key_Return);
  EXPECT_EQ(wizard_->Panel(), 2);
  QTest::keyClick(Edit("SourceMask"), Qt::Key_Return);
  EXPECT_EQ(wizard_->Panel(), 2) << "Далее is off without a source";
  // Return on a panel that bars the way must not close the dialog either.
  EXPECT_TRUE(wizard_->isVisible());
}

TEST_F(EditorWizardTest, FinishStoresWhatTheWizardAsked) {
  // SetUp has already built a wizard from the old context, so the value is changed first and the
  // wizard then built anew. The 8 is expected back in CompressMetod at the end.
  context_.CompressionMethod = 8;
  wizard_ = std::make_unique<TNewTaskWizard>(context_);
  wizard_->SetRecord(record_);
  wizard_->show();
  Edit("Desk")->setText(QStringLiteral("Почта"));
  Find<QRadioButton>(wizard_.get(), QStringLiteral("ArchiveOrCopy1"))->click();
  Edit("SourceMask")->setText(QStringLiteral("/home/u/Mail/*.*"));
  Edit("SourceExcludeMask")->setText(QStringLiteral("*.tmp"));
  Find<QCheckBox>(wizard_.get(), QStringLiteral("IncludeSubFolders"))->setChecked(false);
  Edit("targetDir")->setText(QStringLiteral("/backup/mail"));
  // The prefix is set before the depth, because the depth is disabled and held at 0 while there is
  // no prefix.
  Edit("TargetPrefix")->setText(QStringLiteral("mail_"));
  Find<QComboBox>(wizard_.get(), QStringLiteral("FileMsk"))->setCurrentIndex(4);
  Find<QSpinBox>(wizard_.get(), QStringLiteral("ArhivDeep"))->setValue(7);
  Find<QComboBox>(wizard_.get(), QStringLiteral("ComboBox1"))->setCurrentIndex(1);
  Find<QTimeEdit>(wizard_.get(), QStringLiteral("BeginTime"))->setTime(QTime(22, 30));
  Find<QDateEdit>(wizard_.get(), QStringLiteral("StartDate"))->setDate(QDate(2024, 4, 1));
  Find<QSpinBox>(wizard_.get(), QStringLiteral("WhatWeek"))->setValue(2);
  Find<QCheckBox>(wizard_.get(), QStringLiteral("W5"))->setChecked(true);
  FillAndGoToEnd();
  // The helper has just replaced both paths with its own, so they are set again here, on the last
  // panel, before finishing.
  Edit("SourceMask")->setText(QStringLiteral("/home/u/Mail/*.*"));
  Edit("targetDir")->setText(QStringLiteral("/backup/mail"));
  // The answerer must be alive before the click: a modal error box would otherwise hold the click
  // and hang the test. An empty list afterwards proves that no check complained.
  TBoxAnswerer boxes;
  Button("BitBtn1")->click();
  ASSERT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(wizard_->result(), QDialog::Accepted);
  const TArhRecord& r = wizard_->Record();
  EXPECT_EQ(r.Number, 1011);
  EXPECT_EQ(r.Description, QStringLiteral("Почта"));
  EXPECT_EQ(r.ArchiveOrCopy, 1);
  EXPECT_EQ(r.FileSourceMask, QStringLiteral("/home/u/Mail/*.*"));
  EXPECT_EQ(r.FileSourceExcludeMask, QStringLiteral("*.tmp"));
  EXPECT_FALSE(r.ProcessSubfolders);
  EXPECT_EQ(r.Target, QStringLiteral("/backup/mail"));
  // The same name on every row, but only the main folder.
  for (const auto* p : {&r.FileMsk_Prefix, &r.FileMsk2_Prefix, &r.FileMsk3_Prefix, &r.FileMsk4_Prefix})
    EXPECT_EQ(p->str(), QStringLiteral("mail_"));
  for (const auto* f : {&r.FileMsk_ArhDateFormat, &r.FileMsk2_ArhDateFormat, &r.FileMsk3_ArhDateFormat,
                        &r.FileMsk4_ArhDateFormat})
    EXPECT_EQ(f->str(), QStringLiteral("YYMMDD"));
  EXPECT_TRUE(r.Target2.isEmpty() && r.Target3.isEmpty() && r.Target4.isEmpty());
  EXPECT_EQ(r.DeleteWhenArhivMoreThan, 7);
  EXPECT_EQ(r.Deep2 + r.Deep3 + r.Deep4, 0);
  EXPECT_EQ(r.ArhPeriod_PeriodID, 1);
  EXPECT_EQ(r.ArhPeriod_EveryWeek, 2);
  // Index 5 is the W5 ticked above; index 1 is the day a new weekly task already has on, which the
  // test left alone.
  EXPECT_EQ(r.DayOfWeek, (std::array<bool, 7>{false, true, false, false, false, true, false}));
  EXPECT_EQ(TimeToStr(r.ArhPeriod_BeginTime), QStringLiteral("22:30:00"));
  EXPECT_EQ(DateToStr(r.ArhStartDate), QStringLiteral("01.04.2024"));
  EXPECT_EQ(r.CompressMetod, 8);
  // Active, no end, no repeat, no programs, no network user.
  EXPECT_TRUE(r.IsActive);
  EXPECT_FALSE(r.isEnd);
  // Without an end the record still carries an end date, which is the moment of the fixture's
  // clock.
  EXPECT_EQ(DateTimeToStr(r.ArhEndDate), QStringLiteral("15.03.2024 14:05:00"));
  EXPECT_FALSE(r.ArhPeriod_IsRepeat);
  EXPECT_FALSE(r.ifNotArhImmidiately);
  EXPECT_TRUE(r.BeforeRun.isEmpty() && r.AfterRun.isEmpty());
  EXPECT_TRUE(r.UserName.isEmpty() && r.UserPassword.isEmpty());
  EXPECT_TRUE(r.ExecuteZip);
  EXPECT_EQ(r.ExecuteAfter, 0);
  EXPECT_EQ(r.Action, 1) << "a failure puts the new task off to its next time";
}

TEST_F(EditorWizardTest, NoPrefixMeansNoDepth) {
  auto* deep = Find<QSpinBox>(wizard_.get(), QStringLiteral("ArhivDeep"));
  EXPECT_FALSE(deep->isEnabled());
  Edit("TargetPrefix")->setText(QStringLiteral("p"));
  ASSERT_TRUE(deep->isEnabled());
  deep->setValue(4);
  Edit("TargetPrefix")->clear();
  EXPECT_FALSE(deep->isEnabled());
  // Clearing the prefix resets the 4 to 0 and does not merely disable the field, so no stale depth
  // can reach the record.
  EXPECT_EQ(deep->value(), 0);
  FillAndGoToEnd();
  Button("BitBtn1")->click();
  EXPECT_EQ(wizard_->Record().DeleteWhenArhivMoreThan, 0);
  EXPECT_EQ(wizard_->Record().FileMsk_Prefix, QString());
}

TEST_F(EditorWizardTest, PreviewAndNoDate) {
  auto* preview = Find<QLabel>(wizard_.get(), QStringLiteral("Lexample"));
  // With no prefix the name is only the date part, made from the fixture's 15.03.2024 14:05, and
  // the extension.
  EXPECT_EQ(preview->text(), QStringLiteral("20240315_14-05.zip"));
  Edit("TargetPrefix")->setText(QStringLiteral("a_"));
  EXPECT_EQ(preview->text(), QStringLiteral("a_20240315_14-05.zip"));
  Button("Button1")->click();
  EXPECT_EQ(preview->text(), QStringLiteral("a_.zip"));
}

TEST_F(EditorWizardTest, KindShowsItsGroupsAndEnablesTheTimes) {
  auto* kind = Find<QComboBox>(wizard_.get(), QStringLiteral("ComboBox1"));
  Edit("SourceMask")->setText(QStringLiteral("/data/*.*"));
  Edit("targetDir")->setText(QStringLiteral("/backup"));
  // The groups count as visible only while their own panel is the current one, so the wizard has
  // to stand on panel 5, which needs the source and target set above.
  Next(5);
  ASSERT_EQ(wizard_->Panel(), 5);
  const char* groups[] = {"GroupDay",   "GroupWeek",  "GroupMonth", "GroupOnce",
                          "GroupDelay", "GroupAfter", "GroupChange"};
  // One string for each schedule kind, one digit for each group in the order above. Kind 5,
  // "1000100", shows GroupDay and GroupDelay; kind 7, "0000101", shows GroupDelay and GroupChange.
  const char* shown[] = {"1000000", "0100000", "0010000", "0001000",
                         "0000100", "1000100", "0000110", "0000101"};
  for (int k = 0; k < 8; ++k) {
    kind->setCurrentIndex(k);
    std::string s;
    for (const char* g : groups)
      s += Find<QGroupBox>(wizard_.get(), QString::fromLatin1(g))->isVisible() ? '1' : '0';
    EXPECT_EQ(s, shown[k]) << k;
    // Only kind 3 turns the start date off, while the start time is on for kinds 0 to 3 and off
    // for 4 to 7.
    EXPECT_EQ(Find<QDateEdit>(wizard_.get(), QStringLiteral("StartDate"))->isEnabled(), k != 3) << k;
    EXPECT_EQ(Find<QTimeEdit>(wizard_.get(), QStringLiteral("BeginTime"))->isEnabled(), k <= 3) << k;
  }
  // A new task watches all but the access times and the security.
  const char* on[] = {"fnFileName", "fnDirName", "fnAttributes", "fnSize", "fnLastWrite", "fnCreation"};
  for (const char* f : on)
    EXPECT_TRUE(Find<QCheckBox>(wizard_.get(), QString::fromLatin1(f))->isChecked()) << f;
  for (const char* f : {"fnLastAccess", "fnSecurity"})
    EXPECT_FALSE(Find<QCheckBox>(wizard_.get(), QString::fromLatin1(f))->isChecked()) << f;
  auto* after = Find<QComboBox>(wizard_.get(), QStringLiteral("ExecuteAfter"));
  // As many entries as the fixture's context has task numbers: 1001, 1005 and 1010.
  EXPECT_EQ(after->count(), 3);
}

// The checks of Готово in their order, each with its message; the wizard
// stays open and shows the panel of the control it is about.
TEST_F(EditorWizardTest, FinishChecks) {
  // Each case spoils an otherwise complete wizard with set, then expects exactly one message and
  // the panel the wizard jumps to.
  struct TCase {
    const char* name;
    std::function<void(TNewTaskWizard&)> set;
    const char* message;
    int panel;
  };
  // The returned function keeps copies of the two pointers, which stay valid because callers pass
  // string literals.
  auto edit = [](const char* name, const char* value) {
    return [=](TNewTaskWizard& w) {
      Find<QLineEdit>(&w, QString::fromLatin1(name))->setText(QString::fromUtf8(value));
    };
  };
  auto weekly_without_day = [](TNewTaskWizard& w) {
    Find<QComboBox>(&w, QStringLiteral("ComboBox1"))->setCurrentIndex(1);
    // W1 is the only weekday on in a new weekly schedule, so switching it off leaves none.
    Find<QCheckBox>(&w, QStringLiteral("W1"))->setChecked(false);
  };
  const std::vector<TCase> cases = {
      {"no source", edit("SourceMask", ""), "Введите хотя бы одну директорию источника", 2},
      {"no target", edit("targetDir", ""), "Введите директорию архива", 3},
      {"weekly without weekday", weekly_without_day, "Необходимо выбрать хотябы один день недели.", 5},
      {"monthly without month",
       [](TNewTaskWizard& w) {
         Find<QComboBox>(&w, QStringLiteral("ComboBox1"))->setCurrentIndex(2);
         for (int m = 1; m <= 12; ++m) Find<QCheckBox>(&w, QStringLiteral("M%1").arg(m))->setChecked(false);
       },
       "Необходимо выбрать хотябы один месяц.", 5},
      {"task to follow not a number",
       [](TNewTaskWizard& w) {
         Find<QComboBox>(&w, QStringLiteral("ComboBox1"))->setCurrentIndex(6);
         // The text is typed in rather than picked, since the list could not offer something that
         // is not a number.
         Find<QComboBox>(&w, QStringLiteral("ExecuteAfter"))->setEditText(QStringLiteral("x1"));
       },
       "Выполнить после:Номер задания может быть только целым числом", 5},
      {"source before target",
       [](TNewTaskWizard& w) {
         // Two checks would fail here, but only the message about the source may appear: the first
         // failure ends the checking.
         Find<QLineEdit>(&w, QStringLiteral("SourceMask"))->clear();
         Find<QLineEdit>(&w, QStringLiteral("targetDir"))->clear();
       },
       "Введите хотя бы одну директорию источника", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wizard for each case, because a refused finish leaves the previous one open on another
    // panel with spoilt values.
    TNewTaskWizard w(context_);
    w.SetRecord(record_);
    w.show();
    Find<QLineEdit>(&w, QStringLiteral("SourceMask"))->setText(QStringLiteral("/data/*.*"));
    Find<QLineEdit>(&w, QStringLiteral("targetDir"))->setText(QStringLiteral("/backup"));
    while (w.Panel() < TNewTaskWizard::kPanelCount - 1)
      Find<QPushButton>(&w, QStringLiteral("BtnNext"))->click();
    // The fault is brought in only after the walk to the last panel; an empty source or target set
    // earlier would shut the way and the loop above would not end.
    c.set(w);
    TBoxAnswerer boxes;
    Find<QPushButton>(&w, QStringLiteral("BitBtn1"))->click();
    // Comparing the whole list also fails when a second box opens.
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Panel(), c.panel);
  }
}

TEST_F(EditorWizardTest, ADescriptionFromTheAddFlowIsKept) {
  // The suffix sets this text apart from the default "Задание № 1011", so a wizard that wrote its
  // own description over it would be noticed.
  record_.Description = QStringLiteral("Задание № 1011 (копия)");
  TNewTaskWizard w(context_);
  w.SetRecord(record_);
  EXPECT_EQ(Find<QLineEdit>(&w, QStringLiteral("Desk"))->text(), QStringLiteral("Задание № 1011 (копия)"));
}

// No fixture is needed, as the current moment is passed in as an argument. A time exactly on the
// hour still moves on: 9:00 gives 10:00, not 9:00.
TEST(WizardStart, NextFullHour) {
  struct TCase {
    const char* name;
    TMoment now;
    TMoment expected;
  };
  const TCase cases[] = {
      {"in the hour", EncodeDateTime(2024, 3, 15, 14, 5, 0), EncodeDateTime(2024, 3, 15, 15, 0, 0)},
      {"on the hour", EncodeDateTime(2024, 3, 15, 9, 0, 0), EncodeDateTime(2024, 3, 15, 10, 0, 0)},
      {"before midnight", EncodeDateTime(2024, 3, 15, 23, 10, 0), EncodeDateTime(2024, 3, 16, 0, 0, 0)},
      {"end of the year", EncodeDateTime(2024, 12, 31, 23, 59, 59), EncodeDateTime(2025, 1, 1, 0, 0, 0)},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DateTimeToStr(NextFullHour(c.now)), DateTimeToStr(c.expected)) << c.name;
  // From 23:10 the next full hour is midnight, so the time becomes 00:00 and the date has to move
  // to the 16th with it.
  const TWizardValues v = NewWizardValues(TArhRecord(), EncodeDateTime(2024, 3, 15, 23, 10, 0));
  EXPECT_EQ(TimeToStr(v.BeginTime), TimeToStr(EncodeTime(0, 0, 0)));
  EXPECT_EQ(DateToStr(v.StartDate), QStringLiteral("16.03.2024")) << "the start's own day";
}

TEST_F(EditorWizardTest, StartsAtTheNextFullHour) {
  // The fixture's clock stands at 14:05.
  EXPECT_EQ(Find<QTimeEdit>(wizard_.get(), QStringLiteral("BeginTime"))->time(), QTime(15, 0));
}

TEST_F(EditorWizardTest, AMissingSourceFolderWarnsAndLetsTheUserGoOn) {
  Next(2);
  auto* warning = Find<QLabel>(wizard_.get(), QStringLiteral("SourceWarning"));
  // A path inside the temporary home folder that the test does not create, so it is missing on
  // every machine.
  const QString missing = QString::fromStdString(home_.File("usb-disk"));
  Edit("SourceMask")
      ->setText(missing + QStringLiteral("/*.*;") + QString::fromStdString(home_.path()) +
                QStringLiteral("/*.txt"));
  EXPECT_TRUE(warning->isVisible());
  EXPECT_TRUE(warning->text().contains(missing)) << warning->text().toStdString();
  // The missing path itself begins with the home path, so a plain search for the home path would
  // always succeed. With a comma added it matches only if the home folder is listed as an entry of
  // its own.
  EXPECT_FALSE(warning->text().contains(QString::fromStdString(home_.path()) + QStringLiteral(",")))
      << "only the missing folder";
  EXPECT_TRUE(Button("BtnNext")->isEnabled());
  Next();
  EXPECT_EQ(wizard_->Panel(), 3);
  Button("BtnPrev")->click();
  Edit("SourceMask")->setText(QString::fromStdString(home_.path()) + QStringLiteral("/*.*"));
  EXPECT_FALSE(warning->isVisible());
}

TEST_F(EditorWizardTest, CopyModeSpeaksOfCopyFolders) {
  Find<QLineEdit>(wizard_.get(), QStringLiteral("TargetPrefix"))->setText(QStringLiteral("docs_"));
  struct TMode {
    const char* radio;
    bool zip;
  };
  // Copy mode comes first and archive mode second, so the texts are seen to change back as well.
  for (const TMode& m : {TMode{"ArchiveOrCopy1", false}, TMode{"ArchiveOrCopy0", true}}) {
    Find<QRadioButton>(wizard_.get(), QString::fromLatin1(m.radio))->click();
    for (const char* text : {"TargetText", "NameText", "DepthText"})
      EXPECT_EQ(
          Find<QLabel>(wizard_.get(), QString::fromLatin1(text))->text().contains(QStringLiteral("архив")),
          m.zip)
          << m.radio << " " << text;
    EXPECT_EQ(
        Find<QLabel>(wizard_.get(), QStringLiteral("Lexample"))->text().endsWith(QStringLiteral(".zip")),
        m.zip)
        << m.radio;
  }
}

TEST_F(EditorWizardTest, TheLastPanelSumsUpWhatWhereAndWhen) {
  Find<QLineEdit>(wizard_.get(), QStringLiteral("TargetPrefix"))->setText(QStringLiteral("docs_"));
  Edit("SourceExcludeMask")->setText(QStringLiteral("*.tmp"));
  FillAndGoToEnd();
  const QString summary = Find<QLabel>(wizard_.get(), QStringLiteral("Summary"))->text();
  // "/backup/docs_" is the target joined with the prefix. The daily kind, 15:00 and 15.03.2024
  // were not entered by the test: they are the defaults of a wizard opened at 14:05 that day.
  for (const char* part : {"/data/*.*", "*.tmp", "/backup/docs_", "Ежедневно", "15:00", "15.03.2024"})
    EXPECT_TRUE(summary.contains(QString::fromUtf8(part))) << part << " in " << summary.toStdString();
}

}  // namespace
}  // namespace zem

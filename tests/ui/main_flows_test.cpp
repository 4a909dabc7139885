// The window's flows driven through its actions: what each asks, what it
// writes to the task file and the log, and which actions each state enables.
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <filesystem>

#include "appcore/run_dispatcher.h"
#include "appcore/grid_text.h"
#include "main_fixture.h"
#include "ui/main/task_grid_model.h"

namespace zem::test {
namespace {

using TMainWindowFlows = TMainWindowTest;

// No archiver runs in this test. It writes the state fields of one record by hand and compares the
// whole row of enabled flags, so a change in one rule shows up together with its effect on the
// other actions.
TEST_F(TMainWindowFlows, EveryActionIsEnabledByTheStateOfTheCurrentTask) {
  Start();
  const char* names[] = {
      "AAddTask",      "CopyTask",  "ChangeTask",    "DeleteTask",       "ExecuteTask",        "ChainExecute",
      "StopTask",      "PauseTask", "ExecuteAll",    "ExecuteAllActive", "ExecuteAllNoActive", "OpenDirect",
      "OpenSourceDir", "ALog",      "ALogCur",       "TaskOption",       "ExtArhAction",       "ShowList",
      "ZemHelp",       "ZemAbout",  "OnlineSupport", "ExitAction"};
  // The fields are changed below without going through a flow, so UpdateActions is called before
  // the flags are read; otherwise the string could describe the previous state. Character n
  // belongs to names[n - 1], so a new action needs a character in every expected string.
  auto states = [&] {
    window_->UpdateActions();
    std::string out;
    for (const char* n : names) out += Act(n)->isEnabled() ? '1' : '0';
    return out;
  };
  // In the order of names: add copy change delete run chain stop pause, the three run-alls, archive folder,
  // source list, log, task log, options, archivers, show, help, about, support, exit.
  EXPECT_EQ(states(), "1000000000000101111111") << "empty list, hidden window";
  TArhRecord r = NewTaskRecord(app_->Options());
  r.Number = 1001;
  // Add returns the record held by the list. The test changes that one through t, because changes
  // to the local r after this point would not be seen by the window.
  TArhRecord* t = app_->Tasks().Add(r);
  window_->SelectRow(0);
  EXPECT_EQ(states(), "1111110011111111111111") << "an idle task";
  t->IsStarted = true;
  EXPECT_EQ(states(), "1000001111111111111111") << "running";
  t->PauseTask = true;
  // Compared with the running string, characters 5 and 6 turn to 1 and character 8 to 0: run and
  // chain come back during a pause, pause itself goes off and stop stays on.
  EXPECT_EQ(states(), "1000111011111111111111") << "running and paused";
  // The pause is cleared first, so that the next string differs from the running one by
  // UseInnerZip alone.
  t->PauseTask = false;
  t->UseInnerZip = false;
  EXPECT_EQ(states(), "1000000011111111111111") << "an external archiver cannot be stopped or paused";
  t->IsStarted = false;
  app_->SetEditing(true);
  // Compared with the idle string, only characters 1 and 2 drop to 0: adding and copying wait for
  // the open dialog, while change, delete and the run actions stay on.
  EXPECT_EQ(states(), "0011110011111111111111") << "a task dialog is open";
  app_->SetEditing(false);
  // states() is not called after this, so showing the window has to refresh the action by itself.
  // SetEditing(false) comes before it to leave the dialog state first.
  window_->ShowMainWindow();
  EXPECT_FALSE(Act("ShowList")->isEnabled()) << "the window is shown already";
}

TEST_F(TMainWindowFlows, ChangeWritesTheTaskAndCancelDoesNot) {
  Start(ManualTaskSection(1001, {{"Description", "old"}}) + ManualTaskSection(1002, {}));
  TArhRecord* task = app_->Tasks().FindByNumber(1001);
  window_->SelectRow(0);
  // What the editor holds on OK reaches the file: here a text changed
  // before the editor opened, so any editor's OK carries it.
  task->Description = QStringLiteral("new");
  // Starts as false, so the test also fails when no editor opens and the handler is never run.
  bool edited_while_open = false;
  // Armed before the key press, because the modal editor holds up that call until it is closed.
  // The timer fires inside the dialog's own event loop, and the checks after the key press see the
  // finished flow.
  WhenModal([&](QWidget* editor) {
    edited_while_open =
        task->IsEdited &&
        window_->GridModel()->index(0, kColStatus).data(TTaskGridModel::kPictureRole).toInt() == kPicEdited;
    Accept(editor);
  });
  QTest::keyClick(window_->Grid(), Qt::Key_Return);
  EXPECT_TRUE(edited_while_open) << "the pencil shows while the editor is open";
  EXPECT_FALSE(task->IsEdited);
  EXPECT_EQ(TaskKey(1001, "Description"), "new");
  // FlushLog runs the pending events, so that log lines still waiting in the queue are in the file
  // before Log() reads it.
  FlushLog();
  EXPECT_NE(Log().find("[1001][I] Задание изменено"), std::string::npos);

  // The new text is in the record in memory, while TaskKey reads the file. After the rejected
  // editor the file must still hold "new" from the first round.
  task->Description = QStringLiteral("unsaved");
  WhenModal(Reject);
  Act("ChangeTask")->trigger();
  EXPECT_EQ(TaskKey(1001, "Description"), "new");
  EXPECT_FALSE(app_->Editing());

  task->IsStarted = true;
  // The change action is off for a running task, so the flow is called directly to reach its own
  // check and the box it shows.
  window_->ChangeTaskFlow();
  EXPECT_EQ(boxes_.back(), QStringLiteral("Задание находится в стадии выполнения, дождитесь завершения"));
  task->IsStarted = false;
}

TEST_F(TMainWindowFlows, DeleteAsksThenErasesTheTask) {
  Start(ManualTaskSection(1001, {}) + ManualTaskSection(1002, {}) + ManualTaskSection(1003, {}));
  window_->SelectRow(1);
  answer_ = kMsgNo;
  Act("DeleteTask")->trigger();
  // Comparing the whole list also proves that the question came once. Row 1 is the second section
  // of the file, hence number 1002.
  EXPECT_EQ(boxes_, QStringList{"Удалить задание № 1002 ?"});
  EXPECT_EQ(app_->Tasks().Count(), 3);
  answer_ = kMsgYes;
  Act("DeleteTask")->trigger();
  EXPECT_EQ(app_->Tasks().Count(), 2);
  EXPECT_EQ(window_->GridModel()->rowCount(), 2);
  // TaskKey returns "<missing>" for an absent section and for an absent key alike. Reading the
  // same key of 1003 next shows that the key is normally written and that the later task kept its
  // number.
  EXPECT_EQ(TaskKey(1002, "IsActive"), "<missing>");
  EXPECT_EQ(TaskKey(1003, "IsActive"), "0");
  FlushLog();
  EXPECT_NE(Log().find("[1002][I] Задание удалено"), std::string::npos);

  app_->Options().PromtDelete = false;
  // The two questions asked above are still in the list and would hide the result of the check
  // below.
  boxes_.clear();
  window_->SelectRow(0);
  Act("DeleteTask")->trigger();
  EXPECT_TRUE(boxes_.isEmpty()) << "no question with the option off";
  EXPECT_EQ(app_->Tasks().Count(), 1);
}

TEST_F(TMainWindowFlows, AnEmptyWindowOffersTheWizardAndTheFirstTaskTakesTheBlankRow) {
  Start();
  // Attached before the window is shown, so it counts row insertions from the first wizard to the
  // end of the test.
  QSignalSpy inserted(window_->GridModel(), &QAbstractItemModel::rowsInserted);
  // Cancelled first: the number goes back, nothing is written.
  bool offered = false;
  WhenModal([&](QWidget* wizard) {
    offered = true;
    Reject(wizard);
  });
  ShowActive();
  // Both conditions are needed: offered turns true while the wizard is still open, and Editing()
  // turns false again once the flow has ended.
  ASSERT_TRUE(Until([&] { return offered && !app_->Editing(); })) << "no wizard for an empty list";
  EXPECT_EQ(app_->Tasks().Count(), 0);
  // Start was given no task text and so wrote no file; if one exists here, the cancelled wizard
  // created it.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("home/ArhTasks.bpd")));

  // The wizard confirmed, then the editor that follows it.
  WhenModal([&](QWidget* wizard) {
    // The second handler is armed only after the wizard is accepted. A WhenModal timer acts on
    // whatever modal dialog is open, so two timers armed together could both take the wizard.
    Accept(wizard);
    WhenModal(Accept);
  });
  Act("AAddTask")->trigger();
  ASSERT_EQ(app_->Tasks().Count(), 1);
  // The first offer had already drawn a number. Had it not been given back, this task would be
  // 1002.
  EXPECT_EQ(app_->Tasks().Item(0)->Number, 1001) << "the cancelled wizard gave its number back";
  EXPECT_EQ(window_->GridModel()->rowCount(), 1);
  EXPECT_EQ(inserted.count(), 0) << "the blank row is reused";
  EXPECT_EQ(window_->CurrentTask(), app_->Tasks().Item(0));
  EXPECT_EQ(TaskKey(1001, "Description"), "Задание № 1001");
  FlushLog();
  EXPECT_NE(Log().find("[1001][I] Задание добавлено"), std::string::npos);
  EXPECT_NE(Log().find("[1001][I] Задание изменено"), std::string::npos) << "the editor follows the wizard";
}

// The wizard comes once per showing: after Cancel the window stays, says how
// to add a task and can be closed and left; deleting the last task opens
// nothing; the next showing offers it again.
TEST_F(TMainWindowFlows, ACancelledWizardLeavesTheEmptyWindowWithItsLine) {
  Start();
  // A count and not a flag, since the test has to tell one offer from two. The copies of cancel
  // handed to WhenModal all refer to this variable.
  int offered = 0;
  auto cancel = [&](QWidget* wizard) {
    ++offered;
    Reject(wizard);
  };
  WhenModal(cancel);
  ShowActive();
  ASSERT_TRUE(Until([&] { return offered == 1 && !app_->Editing(); }));
  auto* line = window_->findChild<QWidget*>(QStringLiteral("EmptyListLine"));
  auto* add = window_->findChild<QPushButton*>(QStringLiteral("EmptyListAddTask"));
  ASSERT_TRUE(line && add);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(add->text(), QStringLiteral("Добавить задание..."));
  EXPECT_GT(line->geometry().top(), window_->Grid()->rowViewportPosition(0)) << "below the blank row";
  EXPECT_GE(add->width(), add->fontMetrics().horizontalAdvance(add->text())) << "the button's text is cut";
  // Saving a picture does not create folders, so the folder comes first. The picture is only
  // written, not compared with another.
  QDir().mkpath(QStringLiteral(ZEMBREL_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(window_->grab().save(QStringLiteral(ZEMBREL_BINARY_DIR "/screenshots/main_empty_list.png")));

  // Focus back on the window, as after the wizard: no second wizard.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  // Lets a queued offer run before the check. No WhenModal timer is armed here, so offered alone
  // would not notice a second wizard.
  QApplication::processEvents();
  EXPECT_FALSE(QApplication::activeModalWidget()) << "the wizard came back";
  EXPECT_EQ(offered, 1);

  // The line's button opens it on demand; a task made there hides the line.
  WhenModal([&](QWidget* wizard) {
    Accept(wizard);
    WhenModal(Reject);
  });
  QTest::mouseClick(add, Qt::LeftButton);
  // The task stays although its editor was rejected: accepting the wizard had already added it.
  ASSERT_EQ(app_->Tasks().Count(), 1);
  EXPECT_FALSE(line->isVisible());

  // Deleting the last task: the line again, no wizard.
  app_->Options().PromtDelete = false;
  window_->SelectRow(0);
  Act("DeleteTask")->trigger();
  ASSERT_EQ(app_->Tasks().Count(), 0);
  QApplication::processEvents();
  EXPECT_FALSE(QApplication::activeModalWidget());
  EXPECT_TRUE(line->isVisible());

  // Exit works from the empty window.
  answer_ = kMsgNo;
  boxes_.clear();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  // A window shortcut works only while its window is active, hence the wait above. The answer is
  // No, so the window lives on for the rest of the test.
  QTest::keyClick(window_->Grid(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(boxes_, QStringList{"Вы уверены что хотите выгрузить Zembrel?"});

  // The wizard opened with the button is not in this count, because a different handler answered
  // it.
  EXPECT_EQ(offered, 1);

  // Shown again after hiding: offered once more.
  window_->HideToTray();
  {
    // Something else had the focus meanwhile (offscreen, a hidden window
    // keeps it).
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  }
  // A WhenModal timer stops after its first dialog, so the second offer needs a new one.
  WhenModal(cancel);
  ShowActive();
  EXPECT_TRUE(Until([&] { return offered == 2 && !app_->Editing(); }));
}

// The editor is rejected, yet the copy stays in the list and in the file: it is added and saved
// apart from the editor's OK. The next number after 1001 is 1002.
TEST_F(TMainWindowFlows, CopyMakesANewTaskAndOpensItInTheEditor) {
  Start(ManualTaskSection(1001, {{"Target", "/backup/"}}));
  window_->SelectRow(0);
  QString editor_caption;
  WhenModal([&](QWidget* editor) {
    editor_caption = editor->windowTitle();
    Reject(editor);
  });
  Act("CopyTask")->trigger();
  ASSERT_EQ(app_->Tasks().Count(), 2);
  EXPECT_EQ(window_->CurrentTask(), app_->Tasks().Item(1));
  EXPECT_TRUE(editor_caption.contains(QStringLiteral("1002"))) << editor_caption.toStdString();
  EXPECT_EQ(TaskKey(1002, "Target"), "/backup/");
}

TEST_F(TMainWindowFlows, RunAllAsksWithTheTimerStoppedAndStartsTheChosenTasks) {
  // 1001 is the inactive task and 1002 the active one. The date of 1002 lies in 2099, so that the
  // timer started below has no due run to start in the middle of the test.
  Start(ManualTaskSection(1001, {}) + TaskSection(1002, {{"IsActive", "1"},
                                                         {"ArhPeriod_PeriodID", "3"},
                                                         {"ArhPeriod_OneDate", "01.01.2099"},
                                                         {"ArhStartDate", "01.01.2000"}}));
  // Start builds the application with the timer off, so it is started by hand; otherwise the check
  // during the question would prove nothing.
  app_->Dispatcher().StartTimer();
  bool timer_ran_during_question = true;
  // hooks_answer_ takes the place of answer_ and runs while the question is being asked, the one
  // moment when the stopped timer can be observed.
  hooks_answer_ = [&](const TMessageRequest&) {
    timer_ran_during_question = app_->Dispatcher().TimerActive();
    return kMsgNo;
  };
  Act("ExecuteAllNoActive")->trigger();
  EXPECT_EQ(boxes_, QStringList{"Выполнить ВСЕ НЕAКТИВНЫЕ задания немедленно ?"});
  EXPECT_FALSE(timer_ran_during_question);
  EXPECT_TRUE(app_->Dispatcher().TimerActive()) << "the timer runs again after the question";
  EXPECT_FALSE(app_->Tasks().FindByNumber(1001)->IsStarted) << "No starts nothing";

  hooks_answer_ = [](const TMessageRequest&) { return kMsgYes; };
  Act("ExecuteAllNoActive")->trigger();
  // This begins a run that may outlast the test body; TearDown waits until no workers are left
  // before it destroys the window and the application.
  EXPECT_TRUE(app_->Tasks().FindByNumber(1001)->IsStarted);
  EXPECT_FALSE(app_->Tasks().FindByNumber(1002)->IsStarted)
      << "an active task is not among the inactive ones";
  // Stopped so that no scheduled run begins while TearDown waits for the workers.
  app_->Dispatcher().StopTimer();
}

TEST_F(TMainWindowFlows, OpenersGetTheFoldersAndFilesOfTheTask) {
  // Only src/docs is created. The folder "gone" stays absent on purpose, to get the box for a
  // folder that is not found.
  std::filesystem::create_directories(dir_.File("src/docs"));
  Start(ManualTaskSection(
            12, {{"Target", "/backup/daily/"},
                 {"FileSourceMask", dir_.File("src/docs") + "/*.odt;" + dir_.File("gone") + "/*.*"}}) +
        ManualTaskSection(123, {}));
  window_->SelectRow(0);
  Act("OpenDirect")->trigger();
  // The closing slash of the target is dropped: "/backup/daily/" is opened as "/backup/daily". The
  // opener only records the path, so the folder need not exist.
  EXPECT_EQ(explored_, QStringList{"/backup/daily"});
  Act("ALog")->trigger();
  // The numbers 12 and 123 share their first digits, so an extract that compared only the start of
  // the number would let the lines of 123 in.
  AddToLog(kLogInfo, 12, QStringLiteral("двенадцать"));
  AddToLog(kLogInfo, 123, QStringLiteral("сто двадцать три"));
  // The extract is made from the log file, so both lines have to be written before ALogCur runs.
  FlushLog();
  Act("ALogCur")->trigger();
  ASSERT_EQ(viewed_.size(), 2);
  EXPECT_EQ(viewed_[0].toStdString(), dir_.File("home/Zembrel.log"));
  EXPECT_EQ(viewed_[1].toStdString(), dir_.File("home/Zembrel.lg~"));
  const std::string extract = dir_.Read("home/Zembrel.lg~");
  EXPECT_TRUE(Contains(extract, "[12][I] двенадцать")) << extract;
  EXPECT_FALSE(Contains(extract, "[123]")) << extract;

  WhenModal([&](QWidget* list) {
    auto* box = list->findChild<QListWidget*>(QStringLiteral("ListBox"));
    auto* open = list->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    // The two masks, split at the semicolon, give two folders without their file patterns. The
    // absent one is listed too and is reported only when it is opened.
    EXPECT_EQ(box->count(), 2);
    box->setCurrentRow(0);
    open->click();
    box->setCurrentRow(1);
    open->click();
    list->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  });
  Act("OpenSourceDir")->trigger();
  // One folder comes from OpenDirect and one from row 0 of the list; row 1 gave a box instead.
  EXPECT_EQ(explored_.size(), 2);
  EXPECT_EQ(explored_.value(1).toStdString(), dir_.File("src/docs"));
  EXPECT_EQ(boxes_.value(0).toStdString(), "Директория " + dir_.File("gone") + " не найдена !");

  Act("OnlineSupport")->trigger();
  EXPECT_EQ(urls_.size(), 1);

  // No file manager or browser answers: a box and a log line with the path,
  // for each way in.
  Openers().explore = [](const QString&) { return false; };
  Openers().open_url = [](const QUrl&) { return false; };
  dir_.Write("home/ZembrelRus.html", "<html></html>");
  app_->Options().Language = 1049;
  // The box about the absent folder is removed, because the whole list is compared with expected
  // below, in the order of the three actions.
  boxes_.clear();
  Act("OpenDirect")->trigger();
  WhenModal([&](QWidget* list) {
    list->findChild<QListWidget*>(QStringLiteral("ListBox"))->setCurrentRow(0);
    list->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    list->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  });
  Act("OpenSourceDir")->trigger();
  Act("ZemHelp")->trigger();
  const QStringList expected = {
      "Не удалось открыть директорию /backup/daily: файловый менеджер не отвечает",
      "Не удалось открыть директорию " + QString::fromStdString(dir_.File("src/docs")) +
          ": файловый менеджер не отвечает",
      "Не удалось открыть " + QString::fromStdString(dir_.File("home/ZembrelRus.html")) + ": браузер не отвечает",
  };
  EXPECT_EQ(boxes_, expected);
  FlushLog();
  for (const QString& text : expected)
    EXPECT_TRUE(Contains(Log(), ": " + text.toStdString() + "\r\n")) << text.toStdString() << "\n" << Log();
}

TEST_F(TMainWindowFlows, TheAboutBoxShowsTheVersionAndTheSupportPage) {
  Start(ManualTaskSection(1001, {}));
  QString version, caption;
  // The texts are copied while the box is open, since its labels may be gone afterwards. The
  // support button leaves the box open, and the OK button then ends it.
  WhenModal([&](QWidget* about) {
    caption = about->windowTitle();
    version = about->findChild<QLabel*>(QStringLiteral("Version"))->text();
    about->findChild<QPushButton*>(QStringLiteral("SupportButton"))->click();
    about->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  });
  Act("ZemAbout")->trigger();
  EXPECT_EQ(caption, QStringLiteral("О программе..."));
  // The version is written out here, so raising the program's version means changing this line
  // too.
  EXPECT_EQ(version, QStringLiteral("v2.5.0"));
  ASSERT_EQ(urls_.size(), 1);
  Act("OnlineSupport")->trigger();
  EXPECT_EQ(urls_.value(1), urls_.value(0)) << "the box and the menu open the same page";
}

TEST_F(TMainWindowFlows, ExitAsksThenSavesTheWindowStateAndEnds) {
  Start(ManualTaskSection(1001, {}));
  // The spy records the signal, so the test can count exits.
  QSignalSpy quit(app_.get(), &TZembrelApp::Quit);
  answer_ = kMsgNo;
  Act("ExitAction")->trigger();
  EXPECT_EQ(boxes_, QStringList{"Вы уверены что хотите выгрузить Zembrel?"});
  EXPECT_EQ(quit.count(), 0);
  // With runs active the question says they will be stopped.
  app_->Tasks().Item(0)->IsStarted = true;
  Act("ExitAction")->trigger();
  // The flag was set only to get the longer question, with no worker behind it. It is cleared so
  // that the confirmed exit below has no run to stop.
  app_->Tasks().Item(0)->IsStarted = false;
  EXPECT_EQ(boxes_.back(), QStringLiteral("Вы уверены что хотите выгрузить Zembrel?\n\n"
                                          "Сейчас выполняются задания № 1001: они будут прерваны."));
  EXPECT_EQ(quit.count(), 0);
  answer_ = kMsgYes;
  Act("ExitAction")->trigger();
  EXPECT_EQ(quit.count(), 1);
  // Start was given no options text, so what this file holds was written by the program itself.
  const std::string ini = dir_.Read("home/Zembrel.ini");
  EXPECT_TRUE(Contains(ini, "[WindowState]")) << ini;
  EXPECT_TRUE(Contains(ini, "G1=21")) << ini;
  FlushLog();
  EXPECT_TRUE(Contains(Log(), "Успешное завершение программы")) << Log();
}

}  // namespace
}  // namespace zem::test

// A new task made through the windows alone: Ctrl+N in the main window opens
// the real wizard, Готово adds the task and opens the real editor, OK writes
// it; Ctrl+E then makes an archive that unzip accepts.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>

#include "main_fixture.h"
#include "ui/editor/new_task_wizard.h"

namespace zem::test {
namespace {

using TEditorEndToEnd = TMainWindowTest;

// EXPECT_NE rather than an ASSERT, since an ASSERT returns void and this function returns a
// pointer. A missing name is reported and null still goes back, and the callers use the result at
// once, so the name must exist below root.
QWidget* Named(QWidget* root, const char* name) {
  QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void Click(QWidget* root, const char* name) { qobject_cast<QPushButton*>(Named(root, name))->click(); }

TEST_F(TEditorEndToEnd, NewTaskThroughWizardAndEditorThenARealArchive) {
  // Five text files and a Makefile make six sources. The Makefile has no dot in its name, so the
  // count of 6 in the log further down also shows that the mask *.* takes names without an
  // extension.
  for (int i = 0; i < 5; ++i)
    dir_.Write("src/doc" + std::to_string(i) + ".txt", "текст " + std::to_string(i));
  dir_.Write("src/Makefile", "all:\n");
  std::filesystem::create_directories(dir_.File("out"));
  // One task already, so the window does not offer the wizard by itself.
  Start(ManualTaskSection(1001, {}));
  ShowActive();

  // Filled inside the handlers and compared after both windows have closed. An ASSERT in a handler
  // leaves just that lambda, so the two flags tell the test body whether the windows really came.
  QString editor_caption, editor_source;
  bool wizard_seen = false, editor_seen = false;
  // Armed before Ctrl+N is sent, because the key click does not return until the modal wizard has
  // been dealt with.
  WhenModal([&](QWidget* wizard) {
    wizard_seen = wizard->objectName() == QStringLiteral("NewTaskWizard");
    auto* w = qobject_cast<TNewTaskWizard*>(wizard);
    ASSERT_NE(w, nullptr);
    qobject_cast<QLineEdit*>(Named(w, "SourceMask"))
        ->setText(QString::fromStdString(dir_.File("src") + "/*.*"));
    qobject_cast<QLineEdit*>(Named(w, "targetDir"))->setText(QString::fromStdString(dir_.File("out")));
    qobject_cast<QLineEdit*>(Named(w, "TargetPrefix"))->setText(QStringLiteral("Docs_"));
    while (w->Panel() < TNewTaskWizard::kPanelCount - 1) Click(w, "BtnNext");
    // Armed before the wizard's last button is pressed, since that click is what brings up the
    // editor.
    WhenModal([&](QWidget* editor) {
      editor_seen = editor->objectName() == QStringLiteral("FormTask");
      editor_caption = editor->windowTitle();
      editor_source = qobject_cast<QLineEdit*>(Named(editor, "SourceMask"))->text();
      qobject_cast<QLineEdit*>(Named(editor, "Desk"))->setText(QStringLiteral("Документы в архив"));
      Click(editor, "BitBtn1");
    });
    Click(w, "BitBtn1");
  });
  QTest::keyClick(window_->Grid(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(wizard_seen);
  ASSERT_TRUE(editor_seen);
  EXPECT_EQ(editor_caption, QStringLiteral("Редактирование задания № 1002"));
  EXPECT_EQ(editor_source.toStdString(), dir_.File("src") + "/*.*");

  EXPECT_EQ(TaskKey(1002, "FileSourceMask"), dir_.File("src") + "/*.*");
  EXPECT_EQ(TaskKey(1002, "Target"), dir_.File("out"));
  EXPECT_EQ(TaskKey(1002, "FileMsk_Prefix"), "Docs_");
  // The prefix was typed for the first target alone; the second row, which has no folder, took it
  // over.
  EXPECT_EQ(TaskKey(1002, "FileMsk2_Prefix"), "Docs_");
  EXPECT_EQ(TaskKey(1002, "Description"), "Документы в архив");
  EXPECT_EQ(TaskKey(1002, "IsActive"), "1");
  EXPECT_EQ(TaskKey(1002, "ArhEncryption"), "1") << "a password given later encrypts with AES-256";
  EXPECT_EQ(TaskKey(1002, "Action"), "1") << "a failure puts the new task off to its next time";
  EXPECT_EQ(app_->Tasks().FindByNumber(1001)->Action, 0) << "a stored task without the key keeps its own";
  FlushLog();
  EXPECT_NE(Log().find("[1002][I] Задание добавлено"), std::string::npos) << Log();
  EXPECT_NE(Log().find("[1002][I] Задание изменено"), std::string::npos) << Log();

  TArhRecord* task = app_->Tasks().FindByNumber(1002);
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(window_->CurrentTask(), task);
  // The offscreen platform gives the window back its activation only when
  // asked, as a user's click would.
  ShowActive();
  QTest::keyClick(window_->Grid(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(boxes_.back(), QStringLiteral("Выполнить задание № 1002 немедленно ?"));
  ASSERT_TRUE(task->IsStarted);
  // The run goes on after the key click has returned: IsStarted is still true above and drops when
  // the task is done.
  ASSERT_TRUE(Until([&] { return !task->IsStarted; }));
  FlushLog();
  EXPECT_NE(Log().find("[1002][I] Задание выполнено ( 6 добавлено)"), std::string::npos) << Log();
  const auto names = SortedNames(dir_.File("out"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("Docs_", 0), 0u) << names[0];
  // With -t unzip reads the entries and compares their checksums without extracting them, so an
  // independent program confirms the archive.
  const auto check = Tool({"unzip", "-t", dir_.File("out/" + names[0])});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_TRUE(Contains(check.out, "No errors detected")) << check.out;
}

}  // namespace
}  // namespace zem::test

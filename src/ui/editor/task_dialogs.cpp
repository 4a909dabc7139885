// The two task dialogs behind the main window's calls.
#include "appcore/task_form.h"
#include "appcore/zembrel_app.h"
#include "tasks/arh_record.h"
#include "ui/dialogs.h"
#include "ui/editor/form_task.h"
#include "ui/editor/new_task_wizard.h"

namespace zem {

// Fills the caller's record only on acceptance. Cancel, Escape and the close box return false and
// leave it untouched.
bool RunNewTaskWizard(QWidget* parent, TZembrelApp& app, TArhRecord& record) {
  TNewTaskWizard wizard(TaskFormContextFor(app), parent);
  wizard.SetRecord(record);
  if (wizard.exec() != QDialog::Accepted) return false;
  record = wizard.Record();
  return true;
}

bool RunTaskEditor(QWidget* parent, TZembrelApp& app, TArhRecord& working_copy) {
  TFormTask editor(TaskFormContextFor(app), parent);
  editor.SetRecord(working_copy);
  const bool ok = editor.exec() == QDialog::Accepted;
  // The size the user gave the editor is its size next time.
  TWindowState& state = app.Options().WindowState;
  if (state.EditorWidth != editor.width() || state.EditorHeight != editor.height()) {
    state.EditorWidth = editor.width();
    state.EditorHeight = editor.height();
    app.SaveWindowStateQuietly();
  }
  if (!ok) return false;
  working_copy = editor.Record();
  return true;
}

}  // namespace zem

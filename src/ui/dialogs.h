// The modal dialogs the main window opens, each behind one call so the
// window does not depend on how a dialog is built. Every call runs on the
// main thread and returns when the dialog has closed.
#pragma once

#include <QString>

class QWidget;

namespace zem {

struct TArhRecord;
class TZembrelApp;

// The new-task wizard (TNewTaskWizard) on a fresh record that already holds
// its number; true when the user finished it, with the record filled in.
[[nodiscard]] bool RunNewTaskWizard(QWidget* parent, TZembrelApp& app, TArhRecord& record);

// The task editor (TFormTask) on a working copy of a listed task; true on OK,
// with the controls written back into the copy. Nothing is stored on Cancel.
[[nodiscard]] bool RunTaskEditor(QWidget* parent, TZembrelApp& app, TArhRecord& working_copy);

// The options dialog (TFormOptions), opened on the given page (by default the
// interface page, or the confirmations page where that one is hidden).
// Saving is the dialog's own business; the caller applies the tray setting
// afterwards.
void RunOptionsDialog(QWidget* parent, TZembrelApp& app, int page = 4);

// The external-archiver dialog (TExtArhDlg).
void RunExtArchiverDialog(QWidget* parent, TZembrelApp& app);

}  // namespace zem

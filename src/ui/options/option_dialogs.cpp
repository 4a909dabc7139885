// The options and external-archiver dialogs behind the window's calls.
#include "ui/dialogs.h"
#include "ui/options/ext_arh_dlg.h"
#include "ui/options/options_form.h"

namespace zem {

void RunOptionsDialog(QWidget* parent, TZembrelApp& app, int page) {
  TFormOptions dlg(app, parent);
  dlg.OpenPage(page);
  dlg.exec();
}

void RunExtArchiverDialog(QWidget* parent, TZembrelApp& app) {
  TExtArhDlg dlg(app, parent);
  dlg.exec();
}

}  // namespace zem

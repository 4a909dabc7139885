// Placeholder dialogs until the options and external-archiver dialogs exist.
#include <QMessageBox>

#include "ui/dialogs.h"

namespace zem {

void RunOptionsDialog(QWidget*, TZembrelApp&, int) {}

void RunExtArchiverDialog(QWidget*, TZembrelApp&) {}

}  // namespace zem

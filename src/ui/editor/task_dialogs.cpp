// Placeholder dialogs until the full editor and wizard exist: the record's
// description in a plain box, OK and Cancel.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tasks/arh_record.h"
#include "ui/dialogs.h"

namespace zem {
namespace {

bool EditDescription(QWidget* parent, TArhRecord& record, const QString& caption) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("FormTask"));
  dlg.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dlg);
  auto* edit = new QLineEdit(record.Description.str(), &dlg);
  edit->setObjectName(QStringLiteral("Description"));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  record.Description = edit->text();
  return true;
}

}  // namespace

bool RunNewTaskWizard(QWidget* parent, TZembrelApp&, TArhRecord& record) {
  return EditDescription(parent, record, QObject::tr("Мастер создания нового задания"));
}

bool RunTaskEditor(QWidget* parent, TZembrelApp&, TArhRecord& working_copy) {
  return EditDescription(parent, working_copy,
                         QObject::tr("Редактирование задания №") + QLatin1Char(' ') + QString::number(working_copy.Number));
}

}  // namespace zem

/*
 * Shows the entries it is given in a list and opens the folder of the chosen one. The button and a
 * double-click both end in OpenSelected, which turns the entry's text into a folder, checks that
 * it exists and hands it to the file manager or reports it missing. The list is filled once and
 * does not follow later changes of the task.
 */
#include "ui/main/dir_list.h"

#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "appcore/task_operations.h"
#include "ui/main/message_box.h"
#include "ui/main/openers.h"
#include "ui/main/pictures.h"

namespace zem {

TDirList::TDirList(const QStringList& entries, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DirList"));
  setWindowTitle(tr("Файлы и директории для архивирования"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setMinimumSize(457, 267);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox"));
  list_->setToolTip(tr("Список директорий которые будут включены в архив"));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->addItems(entries);
  // With the first row current, Enter on the default button has something to open; an empty list
  // has no current item.
  if (list_->count() > 0) list_->setCurrentRow(0);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* open = new QPushButton(MenuIcon(TMenuPicture::kArchiveFolder), tr("Открыть"), this);
  open->setObjectName(QStringLiteral("BitBtn1"));
  open->setToolTip(tr("Просмотреть содержимое директории"));
  open->setDefault(true);
  auto* close = new QPushButton(MenuIcon(TMenuPicture::kExit), tr("Выход"), this);
  close->setObjectName(QStringLiteral("BitBtn2"));
  close->setToolTip(tr("Закрыть окно просмотра"));
  buttons->addWidget(open);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(open, &QPushButton::clicked, this, &TDirList::OpenSelected);
  connect(list_, &QListWidget::itemDoubleClicked, this, &TDirList::OpenSelected);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(560, 300);
}

void TDirList::OpenSelected() {
  QListWidgetItem* item = list_->currentItem();
  // A current item can be deselected with Ctrl and a click, so both are tested.
  if (!item || !item->isSelected()) return;
  const QString folder = SourceEntryFolder(item->text());
  // The empty test is needed because QDir takes an empty path for the working directory, which
  // exists.
  if (!folder.isEmpty() && QDir(folder).exists()) {
    ExploreOrSay(folder);
    return;
  }
  TMessageRequest r;
  r.kind = TMsgKind::kInformation;
  r.text = tr("Директория %1 не найдена !").arg(folder);
  ShowMessage(r);
}

}  // namespace zem

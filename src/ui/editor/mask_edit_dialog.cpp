/*
 * Lets the user build a list of folder-and-mask entries by choosing a folder in a tree and a file
 * mask in a second, modal dialog. EditMaskField is the way in: it splits the field into entries,
 * runs the editor and joins the entries again after OK. While the editor is open the list widget
 * itself holds the entries, and changes of the list row or the tree folder lead to UpdateButtons,
 * which decides what can be pressed. The mask picker is built once and reused, so it must be given
 * its folder and mask before each run.
 */
#include "ui/editor/mask_edit_dialog.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "appcore/mask_entries.h"

namespace zem {
namespace {

// Pixels kept for the five stacked buttons and the gap between them; with the margin added below,
// the upper pane is at least 245 high.
constexpr int kButtonColumnHeight = 225;
// The upper area never gets lower than the button column and a margin.
constexpr int kUpperMinimum = kButtonColumnHeight + 20;

}  // namespace

// The mask field holds the state of this dialog: the "*.*" button and a click on a file only write
// into it, and its textChanged signal refills the list.
TMsk::TMsk(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Msk"));
  setWindowTitle(tr("Выбор маски"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(tr("&Введите маску для файлов в выбранной директории"), this);
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  edit_ = new QLineEdit(QStringLiteral("*.*"), this);
  edit_->setObjectName(QStringLiteral("Edit1"));
  edit_->setToolTip(tr("Выберите файл в списке файлов или нажмите на кнопку что бы выбрать все файлы"));
  label->setBuddy(edit_);
  auto* all = new QToolButton(this);
  all->setObjectName(QStringLiteral("Edit1Button"));
  all->setText(QStringLiteral("*.*"));
  all->setToolTip(edit_->toolTip());
  row->addWidget(edit_, 1);
  row->addWidget(all);
  layout->addLayout(row);
  auto* files_label = new QLabel(tr("Выбранные &файлы по маске"), this);
  layout->addWidget(files_label);
  files_ = new QListWidget(this);
  files_->setObjectName(QStringLiteral("FileListBox1"));
  files_->setToolTip(tr("Выберите файл в  директории "));
  files_label->setBuddy(files_);
  layout->addWidget(files_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("BitBtn1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Отменить"), this);
  cancel->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(420, 380);

  connect(edit_, &QLineEdit::textChanged, this, &TMsk::Refill);
  connect(all, &QToolButton::clicked, this, [this] { edit_->setText(QStringLiteral("*.*")); });
  // setText runs Refill at once, which clears the list and deletes the clicked item, so item must
  // not be used after that call.
  connect(files_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The list follows the field: naming one file leaves it as the only one.
    edit_->setText(item->text());
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The folder is stored as given; an empty one leaves the file list empty.
void TMsk::SetFolder(const QString& folder) {
  folder_ = folder;
  Refill();
}

void TMsk::SetMask(const QString& mask) {
  // setText emits textChanged only when the text differs. Asking for "*.*" while the field already
  // shows "*.*" would keep the files of the previous folder, so that case refills here.
  if (edit_->text() == mask) Refill();
  edit_->setText(mask);
}

QString TMsk::Mask() const { return edit_->text().trimmed(); }

void TMsk::Refill() {
  files_->clear();
  if (folder_.isEmpty()) return;
  // One generic icon is fetched before the loop and shared by the rows.
  const QIcon icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
  for (const QString& name : FilesMatchingMask(folder_, edit_->text()))
    files_->addItem(new QListWidgetItem(icon, name));
}

TMaskEditDialog::TMaskEditDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MaskEditDialog"));
  setWindowTitle(tr("Редактирование маски"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setMinimumSize(600, 400);

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
  // A QFileSystemModel starts reading and watching the disk only once it has a root path.
  model_->setRootPath(QStringLiteral("/"));

  auto* upper = new QWidget(this);
  auto* upper_layout = new QHBoxLayout(upper);
  upper_layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeView(upper);
  tree_->setObjectName(QStringLiteral("Dh"));
  tree_->setModel(model_);
  tree_->setRootIndex(model_->index(QStringLiteral("/")));
  // Column 0 is the name; size, type and date are hidden.
  for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
  tree_->setHeaderHidden(true);
  // A right click selects the folder under it, as a left click does.
  tree_->setContextMenuPolicy(Qt::PreventContextMenu);
  upper_layout->addWidget(tree_, 1);

  auto* column = new QVBoxLayout;
  // Buttons are appended to the column, so the order of the calls is their order from top to
  // bottom.
  auto make = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, upper);
    b->setObjectName(QString::fromLatin1(name));
    column->addWidget(b);
    return b;
  };
  QPushButton* ok = make("BitBtn4", tr("OK"));
  QPushButton* cancel = make("BitBtn5", tr("Отменить"));
  column->addSpacing(16);
  add_ = make("BitBtn1", tr("&Добавить"));
  change_ = make("BitBtn2", tr("&Изменить"));
  remove_ = make("BitBtn3", tr("&Удалить"));
  column->addStretch(1);
  // Enter opens the picker for the chosen folder instead of closing the dialog, unless another
  // push button has the focus.
  add_->setDefault(true);
  upper_layout->addLayout(column);
  upper->setMinimumHeight(kUpperMinimum);
  // What "Добавить" will take, so nothing is added from a folder the user
  // did not see chosen.
  add_folder_ = new QLabel(this);
  add_folder_->setObjectName(QStringLiteral("AddFolder"));
  add_folder_->setTextFormat(Qt::PlainText);
  add_folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* lower = new QWidget(this);
  auto* lower_layout = new QVBoxLayout(lower);
  lower_layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(tr("&Список выбранных масок"), lower);
  caption->setAutoFillBackground(true);
  caption->setBackgroundRole(QPalette::Highlight);
  caption->setForegroundRole(QPalette::HighlightedText);
  caption->setContentsMargins(4, 2, 4, 2);
  lower_layout->addWidget(caption);
  list_ = new QListWidget(lower);
  list_->setObjectName(QStringLiteral("ListBox1"));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  caption->setBuddy(list_);
  lower_layout->addWidget(list_, 1);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  splitter_->addWidget(upper);
  splitter_->addWidget(lower);
  // Neither pane can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);
  // Growing and shrinking the window changes the list, not the tree.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(add_folder_);
  layout->addWidget(splitter_);
  resize(640, 480);

  // Owned by the dialog and kept between runs, because Change falls back on the folder it showed
  // last.
  picker_ = new TMsk(this);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(add_, &QPushButton::clicked, this, &TMaskEditDialog::Add);
  connect(change_, &QPushButton::clicked, this, &TMaskEditDialog::Change);
  connect(remove_, &QPushButton::clicked, this, &TMaskEditDialog::Remove);
  connect(list_, &QListWidget::itemDoubleClicked, this, &TMaskEditDialog::Change);
  connect(list_, &QListWidget::currentRowChanged, this, &TMaskEditDialog::UpdateButtons);
  // The selection model exists only after setModel, and another setModel call would replace it and
  // lose this connection.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TMaskEditDialog::UpdateButtons);
  setTabOrder(tree_, list_);
}

// Replaces the whole list; choosing the first entry is left to showEvent.
void TMaskEditDialog::SetEntries(const QStringList& entries) {
  list_->clear();
  list_->addItems(entries);
}

// Gives the texts in list order, with duplicates kept.
QStringList TMaskEditDialog::Entries() const {
  QStringList entries;
  for (int i = 0; i < list_->count(); ++i) entries << list_->item(i)->text();
  return entries;
}

// A path the model can't resolve leaves the current folder as it is.
void TMaskEditDialog::SelectFolder(const QString& path) {
  const QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
}

// An empty string means that no folder is chosen; Add and UpdateButtons rely on that.
QString TMaskEditDialog::SelectedFolder() const {
  const QModelIndex index = tree_->currentIndex();
  return index.isValid() ? model_->filePath(index) : QString();
}

// Makes the first entry current, and picks a starting folder only if the tree has none, so a
// folder set through SelectFolder before the dialog opens is kept.
void TMaskEditDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (list_->count() > 0) list_->setCurrentRow(0);
  UpdateButtons();
  if (!tree_->currentIndex().isValid()) {
    // With an empty list the folder is empty too, isDir() fails for it and the tree starts at the
    // home folder. The same happens when the first entry's folder no longer exists.
    const QString first = list_->count() > 0 ? MaskEntryFolder(list_->item(0)->text()) : QString();
    SelectFolder(QFileInfo(first).isDir() ? first : QDir::homePath());
  }
  UpdateButtons();
}

// A new entry goes to the end of the list and becomes current; cancelling the picker adds nothing.
// Entries already present are not compared with it.
void TMaskEditDialog::Add() {
  const QString path = SelectedFolder();
  const QFileInfo info(path);
  if (!path.isEmpty() && info.isDir()) {
    picker_->SetFolder(path);
    picker_->SetMask(QStringLiteral("*.*"));
    if (picker_->exec() == QDialog::Accepted) {
      list_->addItem(MaskEntry(picker_->Folder(), picker_->Mask()));
      list_->setCurrentRow(list_->count() - 1);
    }
  } else if (!path.isEmpty() && info.isFile()) {
    // A single file is listed by its whole path, without asking for a mask.
    list_->addItem(path);
    list_->setCurrentRow(list_->count() - 1);
  }
  UpdateButtons();
}

// Reopens the picker on the current entry's own folder and mask and rewrites the text in place, so
// the entry keeps its position.
void TMaskEditDialog::Change() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  const QString folder = MaskEntryFolder(item->text());
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    picker_->SetFolder(folder);
    picker_->SetMask(MaskEntryMask(item->text()));
  } else {
    // The folder has gone: the picker stays where it was last.
    picker_->SetFolder(picker_->Folder());
    picker_->SetMask(QStringLiteral("*.*"));
  }
  // item stays valid across exec() because the picker is modal and the list can't be edited
  // meanwhile.
  if (picker_->exec() == QDialog::Accepted) item->setText(MaskEntry(picker_->Folder(), picker_->Mask()));
  UpdateButtons();
}

void TMaskEditDialog::Remove() {
  const int row = list_->currentRow();
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (row >= 0) delete list_->takeItem(row);
  // The first entry becomes current, not a neighbour: after removing row 2 of four, row 0 is
  // selected. An empty list has no current row, which turns both entry buttons off.
  if (list_->count() > 0) list_->setCurrentRow(0);
  UpdateButtons();
}

// "Изменить" and "Удалить" act on the selected entry, so they are there
// exactly while one is selected.
void TMaskEditDialog::UpdateButtons() {
  const bool selected = list_->currentRow() >= 0;
  change_->setEnabled(selected);
  remove_->setEnabled(selected);
  // Adding depends on the tree alone, so it works with an empty list as well.
  const QString folder = SelectedFolder();
  add_->setEnabled(!folder.isEmpty());
  add_folder_->setText(folder.isEmpty() ? tr("Выберите папку в дереве, затем нажмите \"Добавить\"")
                                        : tr("Добавить из: %1").arg(folder));
}

// field must point to a valid string. It is read before the dialog opens and written only after
// OK, so cancelling leaves it untouched.
bool EditMaskField(QWidget* parent, const QString& caption, QString* field) {
  TMaskEditDialog dlg(parent);
  dlg.setWindowTitle(caption);
  dlg.SetEntries(SplitMaskList(*field));
  if (dlg.exec() != QDialog::Accepted) return false;
  *field = JoinMaskList(dlg.Entries());
  return true;
}

}  // namespace zem

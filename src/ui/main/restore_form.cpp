/*
 * Lets the user choose one of a task's archives, tick entries in its tree, and restore or verify
 * them. Listing the archives selects the first one, which leads through ArchiveChosen and
 * ShowEntries to ShowTree. Long work goes to session_ or a background call and returns through
 * callbacks, while SetBusy keeps the buttons in step. Every archive job first checks that one is
 * chosen and session_ is idle, and generation_ lets late results for an earlier choice be dropped.
 * Ticks live in the source model and the view sees it through a filter, so filtering doesn't
 * change what is restored.
 */
#include "ui/main/restore_form.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "appcore/background_call.h"
#include "appcore/restore_commands.h"
#include "core/size_text.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// Carries a full path behind the visible text, in both the archive list and the entry tree. In the
// tree a folder's path ends with a slash and a file's doesn't, so a selection can tell them apart.
constexpr int kPathRole = Qt::UserRole + 1;

// The tree of an archive's entries, built on a worker thread and handed to
// the main thread: 200,000 items would hold up the window for seconds.
std::shared_ptr<QStandardItemModel> BuildTree(const std::vector<zip::TReadEntry>& entries,
                                              QThread* target) {
  // The model has no parent: an object with one can't be moved to another thread, and its life
  // belongs to the shared pointer.
  auto model = std::make_shared<QStandardItemModel>();
  model->setHorizontalHeaderLabels(
      {TRestoreForm::tr("Имя"), TRestoreForm::tr("Размер"), TRestoreForm::tr("Дата")});
  // Keyed by the full path without a closing slash. It makes each folder once, whether the archive
  // lists it before its files, after them or not at all.
  std::map<QString, QStandardItem*> folders;
  QStandardItem* root = model->invisibleRootItem();
  // Finds or makes the row for a folder, making its parents first. For "a/b" it asks itself for
  // "a", which hangs on the root, then adds "b" below it. The lambda is passed to itself because
  // it can't name itself.
  auto folder_of = [&](const QString& path, auto& self) -> QStandardItem* {
    if (path.isEmpty()) return root;
    auto it = folders.find(path);
    if (it != folders.end()) return it->second;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QStandardItem* parent = self(slash < 0 ? QString() : path.left(slash), self);
    // Without a slash the index is -1, so mid(0) takes the whole name.
    auto* item = new QStandardItem(path.mid(slash + 1));
    item->setCheckable(true);
    item->setAutoTristate(true);
    // Everything starts ticked, so an untouched tree means the whole archive.
    item->setCheckState(Qt::Checked);
    item->setEditable(false);
    item->setData(path + QLatin1Char('/'), kPathRole);
    // The two empty items fill the size and date columns of a folder's row.
    parent->appendRow({item, new QStandardItem(), new QStandardItem()});
    folders[path] = item;
    return item;
  };
  for (const zip::TReadEntry& e : entries) {
    QString name = QString::fromStdString(e.name);
    while (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('/'))) name.chop(1);
    // A name made only of slashes has nothing left to show. Otherwise the stripped form is the one
    // kept: "/a/b.txt" is stored as "a/b.txt".
    if (name.isEmpty()) continue;
    if (e.is_dir) {
      // Called only for its effect of adding the row; a folder already in the map is left as it
      // is.
      folder_of(name, folder_of);
      continue;
    }
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    QStandardItem* parent = folder_of(slash < 0 ? QString() : name.left(slash), folder_of);
    // Files aren't kept in the map, so a name that occurs twice in the archive gives two rows.
    auto* item = new QStandardItem(name.mid(slash + 1));
    item->setCheckable(true);
    item->setCheckState(Qt::Checked);
    item->setEditable(false);
    item->setData(name, kPathRole);
    auto* size = new QStandardItem(SizeText(static_cast<int64_t>(e.uncompressed_size)));
    size->setEditable(false);
    auto* date = new QStandardItem(ArchiveDateText(e.mtime));
    date->setEditable(false);
    parent->appendRow({item, size, date});
  }
  // Only the thread an object lives in may push it to another, so the worker must do this itself.
  // It comes last, since the model must not be touched here afterwards.
  model->moveToThread(target);
  return model;
}

// The largest number of rows that the form opens by itself; bigger trees stay folded until the
// user opens them.
constexpr int kOpenedRows = 5000;

// The rows below parent, all levels, counted up to limit (then more).
int RowsUpTo(const QAbstractItemModel* model, const QModelIndex& parent, int limit) {
  // The result never goes beyond limit + 1, which is enough to say "too many" without walking the
  // whole tree. Each level passes down what is left of the limit; once n is limit + 1 that is -1,
  // and the child's loop ends at once with 0.
  int n = 0;
  for (int r = 0, rows = model->rowCount(parent); r < rows && n <= limit; ++r) {
    ++n;
    const QModelIndex child = model->index(r, 0, parent);
    if (model->hasChildren(child)) n += RowsUpTo(model, child, limit - n);
  }
  return n;
}

// A ticked folder is added as one path and not entered, as its path stands for all it holds. A
// partly ticked one is entered to find the ticked rows inside, and an unticked one is skipped with
// everything below it.
void Collect(const QStandardItem* item, std::vector<std::string>* out) {
  for (int r = 0; r < item->rowCount(); ++r) {
    const QStandardItem* child = item->child(r, 0);
    if (child->checkState() == Qt::Checked)
      out->push_back(child->data(kPathRole).toString().toStdString());
    else if (child->checkState() == Qt::PartiallyChecked)
      Collect(child, out);
  }
}

// Lists only what didn't go plainly: refused, failed, kept and renamed entries, in that order. The
// text is empty when there are none, and RestoreTo then hides the details.
QString ReportText(const TRestoreReport& r) {
  QStringList lines;
  for (const TEntryProblem& p : r.refused)
    lines << TRestoreForm::tr("Отказано: %1: %2").arg(QString::fromStdString(p.name), QString::fromStdString(p.reason));
  for (const TEntryProblem& p : r.failed)
    lines << TRestoreForm::tr("Не восстановлено: %1: %2")
                 .arg(QString::fromStdString(p.name), QString::fromStdString(p.reason));
  for (const std::string& k : r.kept) lines << TRestoreForm::tr("Оставлен существующий: %1").arg(QString::fromStdString(k));
  for (const std::string& k : r.renamed) lines << TRestoreForm::tr("Сохранён как: %1").arg(QString::fromStdString(k));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

TConflictQuestion::TConflictQuestion(const std::vector<std::string>& existing, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ConflictQuestion"));
  setWindowTitle(tr("Файлы уже существуют"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(tr("Эти файлы уже есть в папке восстановления (%1):").arg(existing.size()), this));
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("ConflictFiles"));
  for (const std::string& f : existing) list->addItem(QString::fromStdString(f));
  v->addWidget(list);
  auto* box = new QDialogButtonBox(this);
  struct TButton {
    const char* name;
    QString text;
    TConflictChoice choice;
  };
  for (const TButton& b : {TButton{"KeepButton", tr("Оставить существующие"), TConflictChoice::kKeep},
                           TButton{"ReplaceButton", tr("Заменить"), TConflictChoice::kReplace},
                           TButton{"KeepBothButton", tr("Сохранить оба"), TConflictChoice::kKeepBoth}}) {
    // All three buttons have the same role, so the role can't tell them apart. The click handler
    // stores the choice first and then calls accept(), which ends exec().
    QPushButton* button = box->addButton(b.text, QDialogButtonBox::AcceptRole);
    button->setObjectName(QString::fromLatin1(b.name));
    // b belongs to the loop's temporary list, which is gone by the time of a click, so the handler
    // captures a copy of the value.
    const TConflictChoice choice = b.choice;
    connect(button, &QPushButton::clicked, this, [this, choice] {
      choice_ = choice;
      accept();
    });
  }
  v->addWidget(box);
  resize(520, 360);
}

TRestoreForm::TRestoreForm(const TArhRecord& task, const QString& home, QWidget* parent)
    : QDialog(parent), session_(task, home) {
  setObjectName(QStringLiteral("TRestoreForm"));
  setWindowTitle(tr("Восстановление: задание № %1").arg(task.Number));
  auto* v = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  archives_ = new QTreeWidget(split);
  archives_->setObjectName(QStringLiteral("ArchiveList"));
  archives_->setHeaderLabels({tr("Дата"), tr("Размер"), tr("Папка")});
  archives_->setRootIsDecorated(false);
  // A long folder shows its end, where the names differ; the whole path is
  // the tooltip.
  archives_->setTextElideMode(Qt::ElideMiddle);
  archives_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* right = new QWidget(split);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  filter_ = new QLineEdit(right);
  filter_->setObjectName(QStringLiteral("NameFilter"));
  filter_->setPlaceholderText(tr("Фильтр по имени"));
  filter_->setClearButtonEnabled(true);
  rv->addWidget(filter_);
  tree_ = new QTreeView(right);
  tree_->setObjectName(QStringLiteral("EntryTree"));
  // Lets the view measure one row and use that height for all of them, which matters with very
  // many entries.
  tree_->setUniformRowHeights(true);
  rv->addWidget(tree_);
  // The archives need three short columns; the names of the tree the rest.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 2);
  split->setSizes({330, 630});
  v->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  // Adds each button to the row as it is made, so the order of the calls is the order on screen.
  auto button = [this, buttons](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default, so without this the Enter key in the filter field
    // could press one of them and start a restore.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  restore_original_ = button("RestoreOriginal", tr("Восстановить в исходное место"));
  restore_folder_ = button("RestoreToFolder", tr("Восстановить в папку..."));
  verify_ = button("VerifyArchive", tr("Проверить архив"));
  buttons->addStretch(1);
  QPushButton* close = button("CloseButton", tr("Закрыть"));
  v->addLayout(buttons);
  auto* bottom = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("RestoreProgress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  bottom->addWidget(progress_, 1);
  cancel_ = new QPushButton(tr("Отмена"), this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setAutoDefault(false);
  bottom->addWidget(cancel_);
  v->addLayout(bottom);
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("RestoreSummary"));
  summary_->setWordWrap(true);
  v->addWidget(summary_);
  details_ = new QPlainTextEdit(this);
  details_->setObjectName(QStringLiteral("RestoreDetails"));
  details_->setReadOnly(true);
  details_->setMaximumHeight(90);
  details_->hide();
  v->addWidget(details_);
  resize(960, 600);

  filter_timer_ = new QTimer(this);
  filter_timer_->setSingleShot(true);
  filter_timer_->setInterval(250);
  // Starting a running timer begins its wait again, so the tree is rebuilt once, 250 ms after the
  // last keystroke, and not for every letter.
  connect(filter_, &QLineEdit::textChanged, filter_timer_, qOverload<>(&QTimer::start));
  connect(filter_timer_, &QTimer::timeout, this, [this] { ShowTree(); });
  // No archive has been read yet; this gives the view an empty filter model to begin with.
  ShowTree();
  connect(archives_, &QTreeWidget::currentItemChanged, this, [this] { ArchiveChosen(); });
  connect(restore_original_, &QPushButton::clicked, this, [this] {
    // With no original place known, the user is told to choose a folder and nothing is started.
    if (session_.OriginalRoot().isEmpty()) {
      QMessageBox::information(this, windowTitle(),
                               tr("Архив хранит пути относительно папок источника, исходное место по ним не "
                                  "определить: выберите папку для восстановления."));
      return;
    }
    RestoreTo(session_.OriginalRoot());
  });
  connect(restore_folder_, &QPushButton::clicked, this, [this] {
    // A choose_folder callback, if set, replaces the system dialog. An empty answer means the user
    // backed out, and nothing happens.
    const QString folder = choose_folder ? choose_folder()
                                         : QFileDialog::getExistingDirectory(this, tr("Папка для восстановления"));
    if (!folder.isEmpty()) RestoreTo(folder);
  });
  connect(verify_, &QPushButton::clicked, this, [this] { VerifyChosen(); });
  // Only asks the session to stop. The buttons come back when the running job's own callback calls
  // SetBusy(false).
  connect(cancel_, &QPushButton::clicked, this, [this] { session_.Cancel(); });
  connect(close, &QPushButton::clicked, this, &TRestoreForm::reject);
  // An ask_password callback takes precedence over the dialog. With wrong set, the text says that
  // the last password didn't fit. Cancelling returns an empty string, the same as confirming an
  // empty field.
  session_.ask_password = [this](const QString& archive, bool wrong) {
    if (ask_password) return ask_password(archive, wrong);
    QInputDialog q(this);
    q.setObjectName(QStringLiteral("PasswordQuestion"));
    q.setWindowTitle(windowTitle());
    q.setTextEchoMode(QLineEdit::Password);
    const QString name = QFileInfo(archive).fileName();
    q.setLabelText(wrong ? tr("Пароль не подходит к архиву %1. Введите пароль:").arg(name)
                         : tr("Архив %1 зашифрован. Введите пароль:").arg(name));
    return q.exec() == QDialog::Accepted ? q.textValue() : QString();
  };
  session_.progress = [this](int64_t done, int64_t total) {
    // Multiplying before dividing keeps the percentage in integers: 3 of 8 gives 37, where
    // dividing first would give 0 until the end. A total of 0 shows as finished instead of
    // dividing by zero.
    progress_->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 100);
  };

  SetBusy(true, tr("Поиск архивов..."));
  session_.ListArchives([this](std::vector<TArchiveInfo> list) {
    // No archive is current yet, so this ends the busy state but leaves the restore and verify
    // buttons disabled.
    SetBusy(false);
    for (const TArchiveInfo& a : list) {
      // Unreadable archives get no row, so they can't be chosen and aren't in the count shown
      // below.
      if (!a.readable) continue;
      auto* item = new QTreeWidgetItem(archives_);
      item->setText(0, ArchiveDateText(a.mtime));
      item->setText(1, SizeText(a.size));
      item->setText(2, a.folder);
      item->setToolTip(2, a.path);
      // ChosenArchive reads the path back from column 0.
      item->setData(0, kPathRole, a.path);
    }
    for (int c = 0; c < 2; ++c) archives_->resizeColumnToContents(c);
    summary_->setText(list.empty() ? tr("Архивы задания не найдены") : tr("Архивов: %1").arg(archives_->topLevelItemCount()));
    // Has to come last: selecting a row runs ArchiveChosen at once, which sets the busy state and
    // its own message. Done earlier, both would be overwritten by the lines above.
    if (archives_->topLevelItemCount() > 0) archives_->setCurrentItem(archives_->topLevelItem(0));
  });
}

// session_ is a member and still exists here, so a running job is told to stop before the form's
// parts are destroyed.
TRestoreForm::~TRestoreForm() { session_.Cancel(); }

// The Close button, the Escape key and closing the window all end up here. The dialog object may
// live on after it is hidden, so the job is cancelled now rather than in the destructor alone.
void TRestoreForm::reject() {
  session_.Cancel();
  QDialog::reject();
}

// Returns an empty string when no row is current, which callers take to mean that there is nothing
// to work on.
QString TRestoreForm::ChosenArchive() const {
  const QTreeWidgetItem* item = archives_->currentItem();
  return item ? item->data(0, kPathRole).toString() : QString();
}

// The action buttons need both an idle session and a chosen archive. The list is locked during a
// job so that the choice can't change under it. Ending the busy state leaves the summary alone and
// ignores what, so callers write their result afterwards.
void TRestoreForm::SetBusy(bool busy, const QString& what) {
  const bool chosen = !ChosenArchive().isEmpty();
  restore_original_->setEnabled(!busy && chosen);
  restore_folder_->setEnabled(!busy && chosen);
  verify_->setEnabled(!busy && chosen);
  archives_->setEnabled(!busy);
  cancel_->setEnabled(busy);
  if (busy) {
    progress_->setValue(0);
    summary_->setText(what);
  }
}

void TRestoreForm::ArchiveChosen() {
  const QString archive = ChosenArchive();
  if (archive.isEmpty() || session_.Busy()) return;
  // Counted only once the request is really made. The callback keeps this number and compares it
  // when the answer arrives.
  const int generation = ++generation_;
  SetBusy(true, tr("Чтение архива..."));
  session_.ReadEntries(archive, [this, archive, generation](QString error, std::vector<zip::TReadEntry> entries) {
    // A newer choice has taken over, and the busy state is now its concern, so this leaves without
    // touching anything.
    if (generation != generation_) return;
    if (!error.isEmpty()) {
      SetBusy(false);
      summary_->setText(tr("Архив не читается: %1").arg(error));
      return;
    }
    // The form stays busy here, because the tree still has to be built.
    ShowEntries(archive, std::move(entries));
  });
}

void TRestoreForm::ShowEntries(const QString& archive, std::vector<zip::TReadEntry> entries) {
  // Takes the number as it is, without raising it: building the tree belongs to the same request
  // as reading the entries.
  const int generation = generation_;
  // Read before entries is moved into the worker's lambda, after which its size can't be relied
  // on.
  const size_t count = entries.size();
  // Looked up here so that the worker gets a plain pointer and needn't touch the form.
  QThread* gui = thread();
  RunInBackground<std::shared_ptr<QStandardItemModel>>(
      this, [entries = std::move(entries), gui] { return BuildTree(entries, gui); },
      [this, generation, count, archive](std::shared_ptr<QStandardItemModel> built) {
        if (generation != generation_) return;
        model_ = built.get();
        ShowTree();
        // The old model must outlive ShowTree, since the view and the previous filter refer to it
        // until they are replaced. Assigning the holder before that call would destroy it under
        // them.
        model_holder_ = std::move(built);
        // An archive with a single top folder is shown with that folder open, if no more than
        // kOpenedRows rows lie below it. With a filter set, ShowTree has already decided what to
        // open.
        if (model_->rowCount() == 1 && filter_->text().isEmpty() &&
            RowsUpTo(proxy_, proxy_->index(0, 0), kOpenedRows) <= kOpenedRows)
          tree_->expand(proxy_->index(0, 0));
        SetBusy(false);
        summary_->setText(tr("%1: записей %2").arg(QFileInfo(archive).fileName()).arg(count));
      });
}

void TRestoreForm::ShowTree() {
  // A fresh filter each time, filled before the view sees it: refiltering
  // the one the view shows hands it the changes folder by folder, each
  // sweeping the view's own indexes, which with 200,000 entries holds the
  // window for many seconds.
  auto* proxy = new QSortFilterProxyModel(this);
  // Keeps a folder when something below it matches; otherwise a matching file in a folder of
  // another name would vanish with its folder.
  proxy->setRecursiveFilteringEnabled(true);
  proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy->setSourceModel(model_);
  proxy->setFilterFixedString(filter_->text());
  // setModel gives the view a new selection model but doesn't delete the old one, which would pile
  // up with each filter change. It is fetched before the switch and deleted after it, as is the
  // old filter once the view has let go of it.
  QItemSelectionModel* old_selection = tree_->selectionModel();
  tree_->setModel(proxy);
  delete old_selection;
  delete proxy_;
  proxy_ = proxy;
  // Without an archive the filter has no columns to size.
  if (!model_) return;
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree_->header()->setStretchLastSection(false);
  // Sized for the widest size and date there can be, not for the rows
  // shown now: a filter opens rows later, and measuring 200,000 is slow.
  const QFontMetrics metrics(tree_->font());
  const int pad = 3 * tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 12;
  // Starts from the header's own text, so the column never gets narrower than its title, and
  // widens to the longest of the samples.
  int size_width = metrics.horizontalAdvance(tree_->model()->headerData(1, Qt::Horizontal).toString());
  for (int64_t sample : {int64_t{1023}, int64_t{1023} << 10, int64_t{1023} << 30})
    size_width = std::max(size_width, metrics.horizontalAdvance(SizeText(sample)));
  tree_->setColumnWidth(1, size_width + pad);
  tree_->setColumnWidth(2, metrics.horizontalAdvance(ArchiveDateText(0)) + pad);
  // What the filter found is shown opened, unless it is so much that the
  // view would hold up the window laying it out (and again letting it go).
  if (!filter_->text().isEmpty() && RowsUpTo(proxy_, QModelIndex(), kOpenedRows) <= kOpenedRows) tree_->expandAll();
}

// An empty result stands for the whole archive. It also comes back when nothing is ticked or no
// archive is loaded, so RestoreTo tells those cases apart. With "a" ticked and "b" not, the result
// is "a/".
std::vector<std::string> TRestoreForm::CheckedPaths() const {
  std::vector<std::string> out;
  if (!model_) return out;
  const QStandardItem* root = model_->invisibleRootItem();
  bool all = true;
  // Looks at the top rows only; a row that is partly ticked already counts as not all.
  for (int r = 0; r < root->rowCount(); ++r) all = all && root->child(r, 0)->checkState() == Qt::Checked;
  if (all) return out;
  Collect(root, &out);
  return out;
}

void TRestoreForm::RestoreTo(const QString& destination) {
  const QString archive = ChosenArchive();
  if (archive.isEmpty() || session_.Busy()) return;
  std::vector<std::string> selection = CheckedPaths();
  if (selection.empty() && model_) {
    // Nothing at all checked is not "everything".
    const QStandardItem* root = model_->invisibleRootItem();
    // Starts from false for an empty tree: an archive without entries has nothing to tick and
    // isn't turned away for that.
    bool none = root->rowCount() > 0;
    for (int r = 0; r < root->rowCount(); ++r) none = none && root->child(r, 0)->checkState() == Qt::Unchecked;
    if (none) {
      summary_->setText(tr("Не отмечено ни одного файла"));
      return;
    }
  }
  SetBusy(true, tr("Восстановление в %1...").arg(destination));
  // Hides the report of the previous job, so it can't be taken for this one's.
  details_->hide();
  // One answer covers all the existing files. The dialog's exec() result is ignored, and only the
  // stored choice counts.
  auto ask = [this](const std::vector<std::string>& existing) {
    if (ask_conflict) return ask_conflict(existing);
    TConflictQuestion q(existing, this);
    q.exec();
    return q.Choice();
  };
  session_.Restore(archive, destination, std::move(selection), ask, [this, destination](TRestoreReport r) {
    SetBusy(false);
    progress_->setValue(100);
    QString text;
    // The first case that applies wins: an error hides the counts, and a cancelled run reports
    // only the files it finished.
    if (!r.error.empty())
      text = tr("Восстановление не выполнено: %1").arg(QString::fromStdString(r.error));
    else if (r.canceled)
      text = tr("Восстановление прервано: восстановлено файлов %1").arg(r.files);
    else
      text = tr("Восстановлено в %1: файлов %2, папок %3; оставлено существующих %4, отказано %5, ошибок %6")
                 .arg(destination)
                 .arg(r.files)
                 .arg(r.folders)
                 .arg(r.kept.size())
                 .arg(r.refused.size())
                 .arg(r.failed.size());
    summary_->setText(text);
    const QString details = ReportText(r);
    details_->setPlainText(details);
    details_->setVisible(!details.isEmpty());
  });
}

// Passes only the archive's path, so ticks and filter have no effect on the check.
void TRestoreForm::VerifyChosen() {
  const QString archive = ChosenArchive();
  if (archive.isEmpty() || session_.Busy()) return;
  SetBusy(true, tr("Проверка архива..."));
  details_->hide();
  session_.Verify(archive, [this](TVerifyReport r) {
    SetBusy(false);
    progress_->setValue(100);
    if (r.ok()) {
      summary_->setText(tr("Архив исправен: записей %1").arg(r.entries));
      return;
    }
    // Tested before the error and the damaged entries, so a cancelled check is never reported as a
    // bad archive.
    if (r.canceled) {
      summary_->setText(tr("Проверка прервана"));
      return;
    }
    // An error text means that the archive as a whole couldn't be read; without one, the number of
    // damaged entries is given.
    summary_->setText(!r.error.empty() ? tr("Архив не читается: %1").arg(QString::fromStdString(r.error))
                                       : tr("Архив поврежден: записей с ошибками %1").arg(r.damaged.size()));
    QStringList lines;
    for (const TEntryProblem& p : r.damaged)
      lines << QString::fromStdString(p.name) + QStringLiteral(": ") + QString::fromStdString(p.reason);
    details_->setPlainText(lines.join(QLatin1Char('\n')));
    // Stays hidden when no single entry is to blame, as the summary then says everything.
    details_->setVisible(!lines.isEmpty());
  });
}

}  // namespace zem

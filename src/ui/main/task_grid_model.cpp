#include "ui/main/task_grid_model.h"

#include <QFont>

#include "appcore/grid_text.h"
#include "core/moment.h"

namespace zem {
namespace {
// kColFill has to stay the last column, since the count is derived from it.
constexpr int kColumnCount = kColFill + 1;
// The header text is cut to 20 characters.
constexpr int kHeaderWidth = 20;
}  // namespace

TTaskGridModel::TTaskGridModel(TArhList& tasks, QObject* parent)
    : QAbstractTableModel(parent), tasks_(tasks) {
  // The snapshot is taken before observing starts, so later notifications find it matching the
  // list. The list must outlive the model, which unregisters in its destructor.
  for (int i = 0; i < tasks_.Count(); ++i) rows_.push_back(tasks_.Item(i));
  tasks_.AddObserver(this);
}

TTaskGridModel::~TTaskGridModel() { tasks_.RemoveObserver(this); }

int TTaskGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(1, tasks_.Count());
}

int TTaskGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString StatusPictureName(int picture) {
  switch (picture) {
    case kPicActive:
    case kPicActiveExternal:
    case kPicCopyMode:
      return TTaskGridModel::tr("активно");
    case kPicInactive:
      return TTaskGridModel::tr("неактивно");
    case kPicRunning:
    case kPicRunningExternal:
      return TTaskGridModel::tr("выполняется");
    case kPicPaused:
      return TTaskGridModel::tr("пауза");
    case kPicProgramsOnly:
      return TTaskGridModel::tr("только программы");
    case kPicEdited:
      return TTaskGridModel::tr("редактируется");
    default:
      return QString();
  }
}

TArhRecord* TTaskGridModel::TaskAt(int row) const { return tasks_.Item(row); }

int TTaskGridModel::RowOf(const TArhRecord* task) const { return tasks_.IndexOf(task); }

QVariant TTaskGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TArhRecord* t = TaskAt(index.row());
  if (!t) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return GridCellText(*t, column, NowMoment());
    case Qt::ToolTipRole: {
      const QString text = GridCellToolTip(*t, column, NowMoment());
      if (text.isEmpty()) return {};
      return text;
    }
    case Qt::AccessibleTextRole: {
      // A screen reader reads the pictures as words.
      const QString text = GridCellText(*t, column, NowMoment());
      if (column == kColStatus) return StatusPictureName(StatusPicture(*t));
      if (column == kColSource && text.isEmpty()) return StatusPictureName(SourcePicture(*t));
      return text;
    }
    case kPictureRole:
      if (column == kColStatus) return StatusPicture(*t);
      if (column == kColSource) return SourcePicture(*t);
      return -1;
    case kPicturesRole:
      if (column == kColTargets) {
        const auto pictures = FurtherTargetPictures(*t);
        return QVariant::fromValue(QList<int>(pictures.begin(), pictures.end()));
      }
      return {};
    case kCellColourRole:
      return static_cast<int>(CellColour(*t, column));
    case Qt::FontRole:
      if (CellBold(column)) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    default:
      return {};
  }
}

QVariant TTaskGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  switch (role) {
    case Qt::DisplayRole:
      // The title is shortened here, while the tooltip below gives it in full.
      return GridHeaderText(section).left(kHeaderWidth);
    case Qt::ToolTipRole: {
      const QString text = GridHeaderText(section);
      return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
    }
    case kPictureRole:
      return HeaderPicture(tasks_, section);
    default:
      return {};
  }
}

void TTaskGridModel::RowChanged(int row) {
  // rowCount() is at least 1, so row 0 passes for an empty list too and its blank row can be
  // repainted.
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TTaskGridModel::RefreshTimeTexts() {
  if (tasks_.Count() == 0) return;
  emit dataChanged(index(0, kColArchive), index(rowCount() - 1, kColArchive), {Qt::DisplayRole});
}

// An empty list shows one blank row: the first task takes it over and the
// last one leaves it behind, so neither adds or removes a row.
void TTaskGridModel::TaskAboutToBeAdded(int index) {
  // Count() is still the old number here. From 1 to 2 tasks a row is inserted; from 0 to 1 the
  // blank row is reused.
  if (tasks_.Count() > 0) beginInsertRows(QModelIndex(), index, index);
}

void TTaskGridModel::TaskAdded(int index) {
  rows_.insert(rows_.begin() + index, tasks_.Item(index));
  // The count now includes the new task, so "more than 1" matches the "more than 0" tested before
  // the insertion. The two tests must agree, or begin and end calls would not pair up.
  if (tasks_.Count() > 1)
    endInsertRows();
  else
    RowChanged(0);
}

void TTaskGridModel::TaskAboutToBeRemoved(int index) {
  if (tasks_.Count() > 1) beginRemoveRows(QModelIndex(), index, index);
}

void TTaskGridModel::TaskRemoved(int index) {
  if (index >= 0 && index < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + index);
  // The counterpart of the test before the removal: from 2 to 1 tasks the started removal is
  // ended, from 1 to 0 row 0 is repainted as blank.
  if (tasks_.Count() > 0)
    endRemoveRows();
  else
    RowChanged(0);
}

void TTaskGridModel::TaskRefreshed(int index) { RowChanged(index); }

void TTaskGridModel::TasksReset() {
  std::vector<const TArhRecord*> now;
  for (int i = 0; i < tasks_.Count(); ++i) now.push_back(tasks_.Item(i));
  if (now.size() != rows_.size()) {
    beginResetModel();
    rows_ = std::move(now);
    endResetModel();
    return;
  }
  // The same tasks in another order: the selection follows its task.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read after layoutAboutToBeChanged, because selection models store their state as persistent
  // indexes in answer to that signal.
  const QModelIndexList old = persistentIndexList();
  QModelIndexList moved;
  for (const QModelIndex& i : old) {
    const TArhRecord* t =
        i.row() < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(i.row())] : nullptr;
    // If rows_ held A, B, C and the list is now C, A, B, an index on A moves from row 0 to row 1.
    // An index whose task is not found, or the blank row's, stays where it is.
    const int row = t ? tasks_.IndexOf(t) : i.row();
    moved << index(row < 0 ? i.row() : row, i.column());
  }
  changePersistentIndexList(old, moved);
  // Replaced only after the mapping above, which needs the old order.
  rows_ = std::move(now);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

}  // namespace zem

// The task grid's model over the task list: one row per task, or one blank
// row for an empty list, and the eleven columns of appcore/grid_text.h. It
// follows the list through its observer, so every change of the list (from
// the window, a run, a watch) reaches the grid as exactly the rows that
// changed.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "tasks/arh_list.h"

namespace zem {

// The words a screen reader says for a status picture.
QString StatusPictureName(int picture);

class TTaskGridModel : public QAbstractTableModel, public TArhListObserver {
  Q_OBJECT
 public:
  enum TRole {
    // int: the picture drawn before the text (a TStatusPicture), or -1.
    kPictureRole = Qt::UserRole + 1,
    // QList<int>: the pictures of the further-target column.
    kPicturesRole,
    // int: a TCellColour.
    kCellColourRole,
  };

  explicit TTaskGridModel(TArhList& tasks, QObject* parent = nullptr);
  ~TTaskGridModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The task of a row; null for the blank row of an empty list.
  TArhRecord* TaskAt(int row) const;
  // The row of a task, or -1.
  int RowOf(const TArhRecord* task) const;
  // Texts that depend on the clock (the archive name) and the header's sort
  // marker are repainted.
  void RefreshTimeTexts();

  // TArhListObserver.
  void TaskAboutToBeAdded(int index) override;
  void TaskAdded(int index) override;
  void TaskAboutToBeRemoved(int index) override;
  void TaskRemoved(int index) override;
  void TaskRefreshed(int index) override;
  void TasksReset() override;

 private:
  void RowChanged(int row);

  TArhList& tasks_;
  // The records in row order as the views last saw them, to move the
  // selection with its task when the list is sorted.
  std::vector<const TArhRecord*> rows_;
};

}  // namespace zem

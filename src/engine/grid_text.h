// The texts of the task grid's cells, shared by the window and the command
// line's task list, and the grid's sort order, which compares them.
#pragma once

#include <QString>

#include "core/moment.h"
#include "tasks/arh_list.h"

namespace zem {

enum TGridColumn {
  kColStatus = 0,
  kColProgress = 1,
  kColNumber = 2,
  kColDescription = 3,
  kColSource = 4,
  kColArchive = 5,
  kColLastRun = 6,
  kColNextRun = 7,
  kColDepth = 8,
  kColTargets = 9,
  kColFill = 10,
};

// The header texts of the text columns.
QString GridHeaderText(int column);
// The cell text of a task for a column at the moment now (columns 0, 9, 10
// have none; column 1 is the run's progress or status text).
QString GridCellText(const TArhRecord& task, int column, TMoment now);

// Column order of the grid's sort: -1, 0 or 1 (negated when reverse).
int CompareGridCells(const TArhRecord& a, const TArhRecord& b, int column, bool reverse, TMoment now);
// Sorts the list by the sort state it carries (Col, SUP) when Sort is set.
void SortTaskList(TArhList& list, TMoment now);

// "Номер\tОписание\tАрхив\tПоследнее выполнение\tСледующее выполнение" and
// one line per task in list order, with the grid's texts of those columns.
QString TaskListText(const TArhList& list, TMoment now);

}  // namespace zem

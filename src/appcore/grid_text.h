// The texts of the task grid's cells, shared by the window and the command
// line's task list, and the grid's sort order, which compares them.
#pragma once

#include <QString>
#include <array>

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

// The status pictures of the grid and the task editor, by index.
enum TStatusPicture {
  kPicActive = 0,           // active, internal ZIP writer
  kPicInactive = 1,         // inactive; also "sources are deleted" in the source column
  kPicRunning = 2,          // running with the internal writer
  kPicPaused = 3,           // running and paused
  kPicProgramsOnly = 4,     // active, only the before/after programs
  kPicEdited = 5,           // open in the task editor
  kPicRunningExternal = 6,  // running with an external archiver
  kPicActiveExternal = 7,   // active, external archiver
  kPicSortUp = 8,           // sort marker, normal order
  kPicSortDown = 9,         // sort marker, reversed order
  kPicTargetSet = 10,       // further target folder set
  kPicTargetUnset = 11,     // further target (or FTP) not set
  kPicFtp = 12,             // FTP upload on
  kPicCopyMode = 13,        // active, copy mode
  kPicFailed = 14,          // the last run failed (active, or switched off by that failure)
  kPicOverdue = 15,         // no successful run for more than AlarmAfterDays
  kStatusPictureCount = 16,
};

// How a cell's text is coloured; the window maps these to colours that fit
// its palette.
enum class TCellColour { kNormal, kRed, kBlue, kGreen };

// The header texts of the text columns.
QString GridHeaderText(int column);
// The cell text of a task for a column at the moment now (columns 0, 9, 10
// have none; column 1 is the run's progress or status text).
QString GridCellText(const TArhRecord& task, int column, TMoment now);

// The picture of column 0: the first of edited, paused, running (writer or
// external), failed, overdue at now, inactive, programs only, copy mode,
// writer, external.
int StatusPicture(const TArhRecord& task, TMoment now = NowMoment());
// The tooltip of a cell: why a failed or overdue task is in trouble on its
// status and last-run cells, else the cell's text.
QString GridCellToolTip(const TArhRecord& task, int column, TMoment now);
// Column 9's four pictures: Target2, Target3, Target4, then FTP.
std::array<int, 4> FurtherTargetPictures(const TArhRecord& task);
// The picture before column 4's text (the sources are deleted after
// packing), or -1.
int SourcePicture(const TArhRecord& task);
// The picture before a header's text: the sort marker of the sort column of
// a sorted list, or -1.
int HeaderPicture(const TArhList& list, int column);
// Column 7 is red, blue for a planless at-start kind (4, 5), green for a
// planless chained one (6); column 1 is blue (and bold); column 6 is red
// while the last run failed; the rest normal.
TCellColour CellColour(const TArhRecord& task, int column);
bool CellBold(int column);

// Column order of the grid's sort: -1, 0 or 1 (negated when reverse).
int CompareGridCells(const TArhRecord& a, const TArhRecord& b, int column, bool reverse, TMoment now);
// Sorts the list by the sort state it carries (Col, SUP) when Sort is set.
void SortTaskList(TArhList& list, TMoment now);

// "Номер\tОписание\tАрхив\tПоследнее выполнение\tСледующее выполнение" and
// one line per task in list order, with the grid's texts of those columns.
QString TaskListText(const TArhList& list, TMoment now);

}  // namespace zem

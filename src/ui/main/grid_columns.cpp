/*
 * Keeps a base width for each sized column and computes the shown widths from it. A resize of the
 * viewport, a new base or a drag by the user leads to Fit, which hands out the spare width again
 * from the bases, so repeated fits do not add up. The starting bases are read from the grid, whose
 * columns must therefore have their widths before this object is made.
 */
#include "ui/main/grid_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "appcore/grid_text.h"

namespace zem {
namespace {

bool IsText(int column) { return column == kColDescription || column == kColSource || column == kColArchive; }

}  // namespace

TGridColumns::TGridColumns(QTableView* grid) : QObject(grid), grid_(grid), viewport_(grid->viewport()) {
  for (int c = 0; c < kSized; ++c) base_[static_cast<size_t>(c)] = grid_->columnWidth(c);
  viewport_->installEventFilter(this);
  // Widths set by Fit raise this signal too; without the flag they would be taken for the user's.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (!fitting_ && column < kSized) UserResized(column, width);
  });
}

void TGridColumns::SetBase(int column, int width) {
  if (column < 0 || column >= kSized || width < 0) return;
  base_[static_cast<size_t>(column)] = width;
  Fit();
}

void TGridColumns::UserResized(int column, int width) {
  base_[static_cast<size_t>(column)] = width;
  user_sized_[static_cast<size_t>(column)] = true;
  Fit();
}

void TGridColumns::Fit() {
  if (fitting_) return;
  fitting_ = true;
  int used = 0;
  int shared_base = 0;
  for (int c = 0; c < kSized; ++c) {
    used += base_[static_cast<size_t>(c)];
    if (IsText(c) && !user_sized_[static_cast<size_t>(c)]) shared_base += base_[static_cast<size_t>(c)];
  }
  // The last column keeps a sliver, as it always had.
  const int fill = grid_->horizontalHeader()->minimumSectionSize() + 6;
  // With a viewport of 900, bases of 600 and a fill of 20, 280 are free; text columns of 100, 100
  // and 200 get 70, 70 and 140 more.
  const int free = std::max(0, grid_->viewport()->width() - used - fill);
  for (int c = 0; c < kSized; ++c) {
    int width = base_[static_cast<size_t>(c)];
    if (IsText(c) && !user_sized_[static_cast<size_t>(c)] && shared_base > 0 && free > 0) {
      const int extra = static_cast<int>(static_cast<long long>(free) * width / shared_base);
      width += extra;
    }
    if (grid_->columnWidth(c) != width) grid_->setColumnWidth(c, width);
  }
  fitting_ = false;
}

bool TGridColumns::eventFilter(QObject* watched, QEvent* event) {
  // The viewport's own events still arrive while the grid is being
  // destroyed, so nothing of the grid is touched before the type is known.
  if (event->type() == QEvent::Resize && watched == viewport_) Fit();
  return QObject::eventFilter(watched, event);
}

}  // namespace zem

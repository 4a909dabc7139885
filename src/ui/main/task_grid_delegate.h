// Draws the task grid's cells: the status and further-target pictures, the
// sort marker in the header, the coloured and bold texts, and the selected
// row in the tooltip colours of the palette, so it stays readable in dark
// themes as well.
#pragma once

#include <QColor>
#include <QHeaderView>
#include <QPalette>
#include <QStyledItemDelegate>

namespace zem {

// The colour of a TCellColour on a background: the named colours as they
// are on light backgrounds, lightened on dark ones; kNormal is the palette's
// text colour.
QColor CellTextColour(int cell_colour, const QPalette& palette, const QColor& background);

class TTaskGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The grid's header: the sort marker before the sort column's text, and
// titles over two lines where one is too narrow.
class TTaskGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit TTaskGridHeader(QWidget* parent = nullptr);

  // The width of the title's longest word: narrower than that, a word of
  // the title would be cut.
  int TitleWidth(int logical_index) const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
  QSize sectionSizeFromContents(int logical_index) const override;
};

}  // namespace zem

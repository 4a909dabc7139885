#include "ui/main/task_grid_delegate.h"

#include <QApplication>
#include <QPainter>

#include "appcore/grid_text.h"
#include "ui/main/pictures.h"
#include "ui/main/task_grid_model.h"

namespace zem {
namespace {
constexpr int kPicture = 16;
// The cell is narrowed by 2 pixels left and right and 1 top and bottom.
constexpr int kPadX = 2;
constexpr int kPadY = 1;

// Centres the picture vertically: in a cell 18 pixels high it starts (18 - 16) / 2 = 1 pixel below
// the top. A negative number draws nothing; the caller advances x itself.
void DrawPicture(QPainter* painter, const QRect& cell, int x, int picture) {
  if (picture < 0) return;
  const QRect target(x, cell.top() + (cell.height() - kPicture) / 2, kPicture, kPicture);
  StatusIcon(picture).paint(painter, target);
}
}  // namespace

// A lightness below 128 counts as dark. A number that matches none of the named colours leaves the
// switch like kNormal and gets the palette's text colour.
QColor CellTextColour(int cell_colour, const QPalette& palette, const QColor& background) {
  const bool dark = background.lightness() < 128;
  switch (static_cast<TCellColour>(cell_colour)) {
    case TCellColour::kRed:
      return dark ? QColor(255, 120, 120) : QColor(200, 0, 0);
    case TCellColour::kBlue:
      return dark ? QColor(130, 170, 255) : QColor(0, 0, 210);
    case TCellColour::kGreen:
      return dark ? QColor(120, 215, 120) : QColor(0, 128, 0);
    case TCellColour::kNormal:
      break;
  }
  return palette.color(QPalette::Text);
}

void TTaskGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  painter->save();
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& pal = option.palette;
  // The selected row in the tooltip colours, which every theme makes
  // readable together.
  const QColor background = selected ? pal.color(QPalette::ToolTipBase) : pal.color(QPalette::Base);
  painter->fillRect(option.rect, background);
  const QRect cell = option.rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
  int x = cell.left();
  const QVariant pictures = index.data(TTaskGridModel::kPicturesRole);
  if (pictures.isValid()) {
    // x advances for a negative entry too, so an absent picture leaves a 16-pixel gap and the
    // later ones keep their places.
    for (int picture : pictures.value<QList<int>>()) {
      DrawPicture(painter, cell, x, picture);
      x += kPicture;
    }
  }
  const QVariant picture = index.data(TTaskGridModel::kPictureRole);
  // The blank row of an empty list gives an invalid variant, whose toInt() would be 0 and pass as
  // a picture number, hence the isValid() test.
  if (picture.isValid() && picture.toInt() >= 0) {
    DrawPicture(painter, cell, x, picture.toInt());
    x += kPicture;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    QFont font = option.font;
    const QVariant f = index.data(Qt::FontRole);
    // Just the bold flag is taken from the model's font; family and size stay those of the view.
    if (f.isValid()) font.setBold(f.value<QFont>().bold());
    painter->setFont(font);
    const QColor colour =
        selected ? pal.color(QPalette::ToolTipText)
                 : CellTextColour(index.data(TTaskGridModel::kCellColourRole).toInt(), pal, background);
    painter->setPen(colour);
    // x differs from cell.left() once something was drawn, and the text then keeps 2 pixels away
    // from the picture.
    const QRect text_rect(x + (x > cell.left() ? 2 : 0), cell.top(), cell.right() - x, cell.height());
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, text_rect.width());
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  }
  painter->restore();
}

QSize TTaskGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  // At least 16 + 2 * 1 + 2 = 20 pixels, so the picture fits even with a small font.
  s.setHeight(std::max(s.height(), kPicture + 2 * kPadY + 2));
  return s;
}

TTaskGridHeader::TTaskGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
}

void TTaskGridHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  if (!rect.isValid()) return;
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  opt.rect = rect;
  opt.section = logical_index;
  opt.position = QStyleOptionHeader::Middle;
  // The style's own arrow is turned off because the sort marker comes from the model as a picture,
  // drawn below.
  opt.sortIndicator = QStyleOptionHeader::None;
  painter->save();
  style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
  const QRect cell = rect.adjusted(kPadX + 1, kPadY, -kPadX, -kPadY);
  int x = cell.left();
  const int picture =
      model() ? model()->headerData(logical_index, Qt::Horizontal, TTaskGridModel::kPictureRole).toInt() : -1;
  if (picture >= 0) {
    DrawPicture(painter, cell, x, picture);
    x += kPicture;
  }
  const QString text = model() ? model()->headerData(logical_index, Qt::Horizontal).toString() : QString();
  if (!text.isEmpty()) {
    // Two lines at most, so a long title shows whole in a narrow column.
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setFont(font());
    const QRect text_rect(x + 1, cell.top(), cell.right() - x - 1, cell.height());
    // Wrapped text can be taller than the section; the clip keeps it out of the neighbouring area
    // until restore() lifts it.
    painter->setClipRect(rect);
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
  }
  painter->restore();
}

QSize TTaskGridHeader::sectionSizeFromContents(int logical_index) const {
  QSize s = QHeaderView::sectionSizeFromContents(logical_index);
  // Room for two text lines or one picture, whichever is taller: a font height of 15 gives max(22,
  // 2 * 15 + 6) = 36.
  s.setHeight(std::max(kPicture + 6, 2 * fontMetrics().height() + 2 * kPadY + 4));
  return s;
}

// Measures in pixels, not characters, and counts the text alone: the picture and padding are not
// included. Without a model the result is 0.
int TTaskGridHeader::TitleWidth(int logical_index) const {
  if (!model()) return 0;
  int widest = 0;
  for (const QString& word : model()
                                 ->headerData(logical_index, Qt::Horizontal)
                                 .toString()
                                 .split(QLatin1Char(' '), Qt::SkipEmptyParts))
    widest = std::max(widest, fontMetrics().horizontalAdvance(word));
  return widest;
}

}  // namespace zem

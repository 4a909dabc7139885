/*
 * Fills a combo box with colour swatches whose item data is the option's integer, and keeps
 * "Другой..." as the last item, recognised by its position. Picking that item opens the colour
 * dialog, and the result goes through SetValue like a value set by the program. last_index_
 * remembers the last real colour, so there is something to return to when the dialog is cancelled.
 */
#include "ui/options/color_combo.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace zem {
namespace {

// The option's integer (red in the low byte) as a colour and back.
QColor ToColor(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// The inverse of ToColor: pure blue becomes 0xFF0000. Alpha is dropped.
int FromColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QIcon Swatch(int value) {
  QPixmap pm(24, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(Qt::darkGray));
  p.setBrush(ToColor(value));
  // The outline pen adds one pixel to the given width and height, so the full size would lose the
  // right and bottom edges.
  p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
  return QIcon(pm);
}

constexpr int kOther = -1;  // data of the last item

}  // namespace

TColorCombo::TColorCombo(QWidget* parent) : QComboBox(parent) {
  const struct {
    int value;
    const char* name;
  } kColors[] = {
      {0x000000, QT_TR_NOOP("Чёрный")},       {0x000080, QT_TR_NOOP("Тёмно-красный")},
      {0x008000, QT_TR_NOOP("Зелёный")},      {0x008080, QT_TR_NOOP("Оливковый")},
      {0x800000, QT_TR_NOOP("Тёмно-синий")},  {0x800080, QT_TR_NOOP("Пурпурный")},
      {0x808000, QT_TR_NOOP("Сине-зелёный")}, {0x808080, QT_TR_NOOP("Серый")},
      {0xC0C0C0, QT_TR_NOOP("Серебристый")},  {0x0000FF, QT_TR_NOOP("Красный")},
      {0x00FF00, QT_TR_NOOP("Лаймовый")},     {0x00FFFF, QT_TR_NOOP("Жёлтый")},
      {0xFF0000, QT_TR_NOOP("Синий")},        {0xFF00FF, QT_TR_NOOP("Фуксия")},
      {0xFFFF00, QT_TR_NOOP("Голубой")},      {0xFFFFFF, QT_TR_NOOP("Белый")},
  };
  for (const auto& c : kColors) addItem(Swatch(c.value), tr(c.name), c.value);
  addItem(tr("Другой..."), kOther);
  // activated comes from the user's choice and not from setCurrentIndex, so SetValue cannot open
  // the dialog.
  connect(this, qOverload<int>(&QComboBox::activated), this, &TColorCombo::OnActivated);
}

int TColorCombo::ItemOf(int value) const {
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toInt() == value && i != count() - 1) return i;
  return -1;
}

int TColorCombo::Value() const {
  // While the dialog is open "Другой..." is the current item, and the last real colour is reported
  // instead.
  const int i = currentIndex() == count() - 1 ? last_index_ : currentIndex();
  return itemData(i).toInt();
}

void TColorCombo::SetValue(int value) {
  // Keeps the low 24 bits, so -1 becomes 0xFFFFFF, white.
  value &= 0xFFFFFF;
  int i = ItemOf(value);
  if (i < 0) {
    i = count() - 1;
    // Inserted before "Другой...", which must stay last. The text is the #rrggbb name: 0x123456
    // shows as #563412, since red is the low byte.
    insertItem(i, Swatch(value), ToColor(value).name(), value);
  }
  setCurrentIndex(i);
  last_index_ = i;
}

void TColorCombo::OnActivated(int index) {
  if (index != count() - 1) {
    last_index_ = index;
    return;
  }
  const QColor chosen = QColorDialog::getColor(ToColor(itemData(last_index_).toInt()), this, tr("Цвет"));
  // A cancelled dialog returns an invalid colour, and the earlier item is selected again.
  if (chosen.isValid())
    SetValue(FromColor(chosen));
  else
    setCurrentIndex(last_index_);
}

}  // namespace zem

// A colour list for colour options: the sixteen standard colours, the value
// shown when it is none of them, and "Другой..." for any colour. Values are
// the options' 24-bit integers with red in the low byte.
#pragma once

#include <QComboBox>

namespace zem {

class TColorCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorCombo(QWidget* parent = nullptr);

  int Value() const;
  // Selects the value, adding it to the list when it is not there.
  void SetValue(int value);

 private:
  void OnActivated(int index);
  int ItemOf(int value) const;

  int last_index_ = 0;
};

}  // namespace zem

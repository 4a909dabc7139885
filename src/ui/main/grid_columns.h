// The widths of the task grid's columns: the user's own widths (or the
// defaults) as the base, and the width the window has beyond them shared by
// the text columns (description, source, archive), so a wide window shows
// longer texts instead of an empty last column. The pictures, numbers and
// dates keep their widths. A column the user sizes keeps the user's width.
#pragma once

#include <QObject>
#include <array>

class QTableView;

namespace zem {

class TGridColumns : public QObject {
 public:
  static constexpr int kSized = 10;  // the columns with a stored width; the last one fills

  explicit TGridColumns(QTableView* grid);

  // The base widths: the defaults, then the stored ones.
  void SetBase(int column, int width);
  int Base(int column) const { return base_[static_cast<size_t>(column)]; }
  // Shares the free width out again; called when the grid's width changes.
  void Fit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UserResized(int column, int width);

  QTableView* grid_;
  QObject* viewport_;  // compared only, never used through
  std::array<int, kSized> base_{};
  std::array<bool, kSized> user_sized_{};
  bool fitting_ = false;
};

}  // namespace zem

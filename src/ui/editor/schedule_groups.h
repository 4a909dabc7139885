// The groups of a schedule kind: every N days, weeks with weekdays, a day of
// chosen months, once, the delay, the task to follow, the change filters.
// One widget, used by both the task editor and the new-task wizard; a kind
// shows exactly its own groups.
#pragma once

#include <QWidget>
#include <array>

#include "appcore/task_form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QSpinBox;
class QStackedLayout;
class QTimeEdit;

namespace zem {

class TScheduleGroups : public QWidget {
  Q_OBJECT
 public:
  explicit TScheduleGroups(QWidget* parent = nullptr);

  void SetKind(int kind);
  // The numbers "Задания №" offers, and the number it must not name.
  void SetTaskNumbers(const QList<int>& numbers);
  void SetOwnNumber(int number) { own_number_ = number; }

  void SetValues(const TScheduleGroupValues& v);
  TScheduleGroupValues Values() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckSelfReference();

  QStackedLayout* main_stack_;
  QStackedLayout* delay_stack_;
  QWidget* no_main_;
  QWidget* no_delay_;
  QGroupBox* day_;
  QGroupBox* week_;
  QGroupBox* month_;
  QGroupBox* once_;
  QGroupBox* delay_;
  QGroupBox* after_;
  QGroupBox* change_;
  QSpinBox* what_day_;
  QSpinBox* what_week_;
  std::array<QCheckBox*, 7> w_{};
  QSpinBox* what_month_;
  std::array<QCheckBox*, 12> m_{};
  QDateEdit* one_moment_;
  QTimeEdit* timeout_;
  QComboBox* execute_after_;
  QComboBox* execute_after_kind_;
  std::array<QCheckBox*, 8> fn_{};
  int own_number_ = 0;
  bool checking_ = false;
};

}  // namespace zem

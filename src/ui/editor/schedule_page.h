// The editor's schedule page: the kind of schedule with its group, the
// start time and dates, the repetition, the answer to a failed run and to a
// run missed while the program was not running.
#pragma once

#include "ui/editor/editor_page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QSpinBox;
class QTimeEdit;

namespace zem {

class TScheduleGroups;

class TSchedulePage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TSchedulePage(QWidget* parent = nullptr);

  void SetValues(const TTaskFormValues& v) override;
  void GetValues(TTaskFormValues& v) const override;
  void ApplyRules() override;
  TScheduleGroups* Groups() const { return groups_; }

 private:
  void KindRule();
  void RepeatRule();
  void EndDateRule();
  void ErrorActionRule();

  QComboBox* kind_;
  QTimeEdit* begin_time_;
  QCheckBox* is_end_;
  QDateEdit* end_date_;
  QDateEdit* start_date_;
  TScheduleGroups* groups_;
  QCheckBox* check_repeat_;
  QGroupBox* repeat_group_;
  QSpinBox* every_count_;
  QComboBox* combo_time_;
  QSpinBox* hour_long_;
  QSpinBox* min_long_;
  QButtonGroup* if_error_;
  QSpinBox* repeat_min_;
  QGroupBox* if_not_arh_box_;
  QButtonGroup* if_not_arh_;
};

}  // namespace zem

// The new-task wizard (TNewTaskWizard): seven panels that lead through what a
// task cannot do without (description, archive or copy, sources, target and
// archive name, schedule). It writes into the record only when Готово passes
// its checks; the add flow then opens the full editor on it.
#pragma once

#include <QDialog>
#include <array>

#include "appcore/task_form.h"
#include "tasks/arh_record.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace zem {

class TPathEdit;
class TScheduleGroups;

class TNewTaskWizard : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPanelCount = 7;

  TNewTaskWizard(const TTaskFormContext& context, QWidget* parent = nullptr);

  void SetRecord(const TArhRecord& record);
  const TArhRecord& Record() const { return record_; }

  TWizardValues Values() const;
  // 0 to 6.
  int Panel() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* NewPanel(int index);
  void BuildPanels();
  void GoTo(int panel);
  void Next();
  void Prev();
  void UpdateNext();
  void KindRule();
  void PrefixRule();
  void Preview();
  void SourceWarningRule();
  // The target panel speaks of archives or of copy folders.
  void ModeTexts();
  void UpdateSummary();
  bool Copying() const;
  void Finish();

  TTaskFormContext context_;
  TArhRecord record_;
  QStackedWidget* panels_;
  QPushButton* prev_;
  QPushButton* next_;
  QPushButton* cancel_;
  QPushButton* finish_;
  QLabel* label_num_;
  QLineEdit* desk_;
  QButtonGroup* archive_or_copy_;
  TPathEdit* source_mask_;
  TPathEdit* source_exclude_mask_;
  QCheckBox* include_sub_folders_;
  TPathEdit* target_dir_;
  QLineEdit* target_prefix_;
  QComboBox* file_msk_;
  QLabel* lexample_;
  QSpinBox* arhiv_deep_;
  QComboBox* kind_;
  QTimeEdit* begin_time_;
  QDateEdit* start_date_;
  TScheduleGroups* groups_;
  QLabel* source_warning_;
  QLabel* target_text_;
  QLabel* name_text_;
  QLabel* depth_text_;
  QLabel* summary_;
};

}  // namespace zem

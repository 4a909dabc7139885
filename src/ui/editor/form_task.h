// The task editor (TFormTask): every setting of one task on twelve pages
// under a header panel, the pages listed on the left. It is filled from a
// record (SetRecord), keeps the enabling rules while the user edits, and on
// OK checks and stores the controls into a copy that Record() gives back;
// Cancel leaves nothing. Each page owns its controls and its rules; the
// dialog holds the header, the rules that reach across pages and OK.
// Conversions, checks and rules are those of appcore/task_form.h.
#pragma once

#include <QDialog>
#include <array>

#include "appcore/task_form.h"
#include "tasks/arh_record.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zem {

class TEditorPage;
class TPageList;
class TProgramPage;
class TReportsPage;
class TSchedulePage;
class TSourcePage;
class TStatisticsPage;
class TTargetsPage;

class TFormTask : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTask(const TTaskFormContext& context, QWidget* parent = nullptr);

  // Fills the controls from the record and applies the rules once.
  void SetRecord(const TArhRecord& record);
  // The record as OK stored it (the one given to SetRecord before OK).
  const TArhRecord& Record() const { return record_; }

  TTaskFormValues Values() const;
  TPageList* Pages() const { return pages_; }
  // Whether the dial-up connections have been read.
  bool DialEntriesRead() const;
  // Sizes the dialog for a screen's free area: the saved size when there is
  // one, else what the pages ask for, never more than the area.
  void FitInto(const QRect& available);

 protected:
  // Qt can call this more than once for one dialog, for instance when a minimized window is
  // restored, so work meant to happen once needs its own flag.
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildHeader();
  void ApplyAllRules();
  void IsActiveRule();
  void ExecuteZipRule();
  void ArchivingRule(bool archiving);
  void Ok();

  TTaskFormContext context_;
  TArhRecord record_;
  bool fitted_ = false;

  // Header.
  QLabel* image_enable_;
  QCheckBox* is_active_;
  QCheckBox* execute_zip_;
  QLabel* label_num_;
  QLineEdit* desk_;
  QWidget* header_;

  TPageList* pages_;
  std::array<TEditorPage*, kTaskPageCount> page_{};
  TSourcePage* source_;
  TSchedulePage* schedule_;
  TTargetsPage* targets_;
  TProgramPage* before_;
  TStatisticsPage* statistics_;
  TReportsPage* reports_;

  // Buttons.
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zem

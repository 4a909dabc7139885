// The editor's statistics page: the last and the next run, buttons that open
// the target folders, and the task's own lines of the log, read in the
// background the first time the page is shown.
#pragma once

#include <functional>

#include "ui/editor/editor_page.h"

class QLabel;
class QLineEdit;
class QStackedLayout;
class QTextEdit;

namespace zem {

class TStatisticsPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  // folder(row) gives the folder field of target row 0 (main) to 3.
  TStatisticsPage(const TTaskFormContext& context, std::function<QLineEdit*(int)> folder,
                  QWidget* parent = nullptr);

  void SetRecord(const TArhRecord& record);
  // Reads the log unless it has been read.
  void ScanLog();

 private:
  void OpenTarget(QLineEdit* folder);

  TTaskFormContext context_;
  std::function<QLineEdit*(int)> folder_;
  int task_ = 0;
  bool scan_started_ = false;
  QLabel* last_arh_;
  QLabel* next_arh_;
  QStackedLayout* log_stack_;
  QTextEdit* rich_log_;
  QLabel* scan_label_;
};

}  // namespace zem

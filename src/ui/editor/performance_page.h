// The editor's performance page: the packing thread's priority, pauses that
// leave the machine to others, and a stop while the processor is busy.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace zem {

class TPerformancePage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TPerformancePage(QWidget* parent = nullptr);

  void ApplyRules() override;

 private:
  void CpuLoadRule();
  void CpuPercentColourRule();

  QComboBox* combo_priority_;
  QSpinBox* stop_on_percent_;
  QSpinBox* stop_on_after_file_;
  QCheckBox* stop_only_cpu_load_;
  QSpinBox* stop_cpu_percent_;
};

}  // namespace zem

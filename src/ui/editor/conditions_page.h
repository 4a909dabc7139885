// The editor's conditions page: the task runs only when one file exists
// and another does not.
#pragma once

#include "ui/editor/editor_page.h"

namespace zem {

class TPathEdit;

class TConditionsPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TConditionsPage(QWidget* parent = nullptr);

 private:
  TPathEdit* run_if_exists_;
  TPathEdit* run_if_not_exists_;
};

}  // namespace zem

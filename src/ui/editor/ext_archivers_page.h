// The editor's external archiver page: whether an external archiver packs
// the task, and which of the definitions found.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QListWidget;

namespace zem {

class TExtArchiversPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TExtArchiversPage(const QStringList& names, QWidget* parent = nullptr);

  void SetValues(const TTaskFormValues& v) override;
  void GetValues(TTaskFormValues& v) const override;
  void ApplyRules() override;

 private:
  QCheckBox* use_ext_arh_;
  QListWidget* ext_arh_list_;
};

}  // namespace zem

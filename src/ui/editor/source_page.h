// The editor's source page: what goes into the archive, how it is packed,
// the network login for the sources and the answer to busy files.
#pragma once

#include <functional>

#include "ui/editor/editor_page.h"

class QButtonGroup;
class QComboBox;

namespace zem {

class TPathEdit;

class TSourcePage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TSourcePage(QWidget* parent = nullptr);

  void ApplyRules() override;
  // Packing, not copying: the other pages' archive settings apply.
  bool Archiving() const;
  // Called when the choice between packing and copying changes.
  std::function<void(bool archiving)> on_archiving_changed;

 private:
  void EditMasks(TPathEdit* field, const QString& caption);

  TPathEdit* source_mask_;
  TPathEdit* source_exclude_mask_;
  QComboBox* combo_compress_;
  QButtonGroup* archive_or_copy_;
};

}  // namespace zem

// The editor's targets page: the archive's name with its preview, its
// password, the main folder and three more with their depths, and what to
// do when an archive of that name is already there.
#pragma once

#include <array>

#include "ui/editor/editor_page.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zem {

class TPathEdit;

class TTargetsPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  TTargetsPage(bool disable_deep_when_no_prefix, QWidget* parent = nullptr);

  void SetValues(const TTaskFormValues& v) override;
  void GetValues(TTaskFormValues& v) const override;
  void ApplyRules() override;
  // The password is for archives only, not for copies.
  void SetArchiving(bool archiving);
  // The folder field of row 0 (main) to 3.
  QLineEdit* Folder(int row) const;

 private:
  struct TRowControls {
    TPathEdit* path;
    QSpinBox* deep;
    QComboBox* what_deep;
    QLineEdit* prefix;
    QComboBox* date_format;
  };

  void ExistingArchiveRule();
  void PrefixRule();
  void DepthRule(int row);
  void DateFormatRule();
  void Preview();

  bool disable_deep_when_no_prefix_;
  std::array<TRowControls, 4> rows_{};
  QPushButton* button4_;
  QLabel* lexample_;
  QGroupBox* arh_password_group_;
  QLineEdit* arh_password1_;
  QLineEdit* arh_password2_;
  QButtonGroup* existing_;
  QComboBox* combo_if_error_;
};

}  // namespace zem

// The editor's notice page: how long before a run the user is told, by a
// pop-up window or a NET SEND message.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace zem {

class TNoticePage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TNoticePage(QWidget* parent = nullptr);

  void ApplyRules() override;

 private:
  QSpinBox* notice_befor_period_;
  QComboBox* what_nbp_;
  QCheckBox* nb_show_window_;
  QGroupBox* show_window_group_;
  QLineEdit* nb_show_window_str_;
  QCheckBox* nb_netsend_;
  QGroupBox* netsend_group_;
  QLineEdit* nb_netsend_str_;
  QLineEdit* nb_netsend_user_;
};

}  // namespace zem

// The editor's reports page: an e-mail after the run, with the log or the
// archive attached, and a NET SEND message.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace zem {

class TReportsPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  explicit TReportsPage(QWidget* parent = nullptr);

  void ApplyRules() override;
  // Only an archive can be attached, not a copy.
  void SetArchiving(bool archiving);

 private:
  QCheckBox* send_email_;
  QGroupBox* mail_group_;
  QComboBox* se_when_;
  QLineEdit* send_address_;
  QLineEdit* send_subj_;
  QPlainTextEdit* send_body_;
  QCheckBox* send_log_;
  QCheckBox* send_zip_;
  QCheckBox* send_net_;
  QGroupBox* net_group_;
  QComboBox* ns_when_;
  QLineEdit* net_send_user_;
};

}  // namespace zem

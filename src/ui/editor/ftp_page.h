// The editor's FTP page: the server the archive is copied to, its folder and
// name there, the login, a proxy and the depth kept on the server.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zem {

class TFtpPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  TFtpPage(bool disable_deep_when_no_prefix, QWidget* parent = nullptr);

  void ApplyRules() override;

 private:
  void FtpRule();
  void ProxyRule();
  void FtpDepthRule();
  // The protocol and its protection: which of their fields apply, and, when
  // the user changed them, the port that goes with them while the port
  // still is another's default.
  void ProtocolRule(bool changed);
  void CheckConnection();
  void CheckFinished(bool ok, const QString& text, const QString& fingerprint, bool untrusted);

  bool disable_deep_when_no_prefix_;
  QCheckBox* copy_to_ftp_;
  QGroupBox* ftp_group_;
  QLineEdit* host_txt_;
  QLineEdit* port_txt_;
  QLineEdit* dir_txt_;
  QLineEdit* target_prefix5_;
  QComboBox* file_msk5_;
  QLineEdit* user_txt_;
  QLineEdit* pass_txt_;
  QCheckBox* use_proxy_;
  QLineEdit* proxy_server_;
  QLabel* proxy_port_label_;
  QLineEdit* proxy_port_;
  QSpinBox* deep_ftp_;
  QComboBox* what_deep_ftp_;
  QCheckBox* ftp_passive_;
  QComboBox* ftp_protocol_;
  QComboBox* ftp_security_;
  QLineEdit* ftp_cert_sha256_;
  QLineEdit* ftp_ca_file_;
  QLineEdit* ftp_key_file_;
  QLineEdit* ftp_key_passphrase_;
  QLineEdit* ftp_host_key_sha256_;
  QPushButton* ftp_check_;
  class TFtpCheckRun* ftp_check_run_;
};

}  // namespace zem

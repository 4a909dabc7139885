// The options dialog: seven pages over the program options in memory, saved
// to Zembrel.ini by "Сохранить"; besides it clears the log, tests the SMTP
// settings (on a helper thread, the dialog disabled meanwhile) and installs
// or removes the systemd service.
#pragma once

#include <QDialog>

#include "appcore/options_apply.h"
#include "core/options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zem {

class TColorCombo;
class TSmtpTestRun;
class TZembrelApp;

class TFormOptions : public QDialog {
  Q_OBJECT
 public:
  enum TPage { kArchivePage, kLogPage, kGeneralPage, kServicePage, kInterfacePage, kConfirmPage, kMailPage };

  TFormOptions(TZembrelApp& app, QWidget* parent = nullptr);
  ~TFormOptions() override;

  // Shows the page; the hidden interface page gives the confirmations page.
  void OpenPage(int page);
  // The controls' values over the options in memory.
  TOptions EditedOptions() const;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildArchivePage();
  QWidget* BuildLogPage();
  QWidget* BuildGeneralPage();
  QWidget* BuildServicePage();
  QWidget* BuildInterfacePage();
  QWidget* BuildConfirmPage();
  QWidget* BuildMailPage();
  void Load(const TOptions& o);
  void ShowServiceState(TServiceState state);
  void ShowServiceMessage(TServiceMessage message);
  void Message(bool error, const QString& text);

  void BitBtn1Click();  // save
  void BitBtn3Click();  // clear log
  void BitBtn4Click();  // SMTP test
  void Button1Click();  // install the service
  void Button2Click();  // remove the service
  void ChooseTempFolder();
  void SmtpTestFinished(bool ok, const QString& text, const QString& fingerprint);

  TZembrelApp& app_;
  TSmtpTestRun* smtp_test_;
  QTabWidget* pages_;

  QLineEdit* tmp_dir_;
  QComboBox* combo_compress_;
  QComboBox* combo_priority_;
  QSpinBox* zip_threads_;
  int zip_threads_loaded_ = 0;  // the field as loaded: unchanged, the option stays as it was
  QCheckBox* enable_sound_;
  QCheckBox* notify_on_error_;
  QCheckBox* notify_on_success_;

  QCheckBox* check_error_;
  QCheckBox* check_warning_;
  QCheckBox* check_info_;
  TColorCombo* color_error_;
  TColorCombo* color_warning_;
  TColorCombo* color_info_;
  QSpinBox* max_log_count_;
  QSpinBox* max_log_;

  QCheckBox* run_on_startup_;
  QCheckBox* exit_if_no_tasks_;
  QCheckBox* exit_if_today_no_tasks_;
  QCheckBox* show_logo_;
  QCheckBox* exit_without_dlg_;
  QCheckBox* delete_in_bin_;
  QCheckBox* disable_deep_;
  QLineEdit* password_;
  QLineEdit* password2_;
  QCheckBox* show_tray_icon_;

  QLabel* service_title_;
  QPushButton* install_service_;
  QPushButton* remove_service_;

  QComboBox* language_;
  QWidget* language_box_;  // the language choice and its note, hidden in a build of one language

  QCheckBox* promt_delete_;
  QCheckBox* promt_execute_;
  QCheckBox* promt_interrupt_;
  QCheckBox* promt_all_execute_;
  QCheckBox* promt_share_;
  QComboBox* ps_default_action_;

  QLineEdit* smtp_host_;
  QLineEdit* smtp_port_;
  QLineEdit* smtp_user_;
  QLineEdit* smtp_password_;
  QCheckBox* smtp_use_proxy_;
  QLineEdit* smtp_proxy_;
  QLineEdit* smtp_proxy_port_;
  QComboBox* smtp_security_;
  QLineEdit* smtp_ca_file_;
  QLineEdit* smtp_cert_sha256_;
  QLineEdit* smtp_user_name_;
  QLineEdit* smtp_user_address_;
  QPushButton* smtp_test_button_;
};

}  // namespace zem

// The task editor (TFormTask): every setting of one task on twelve pages
// under a header panel. It is filled from a record (SetRecord), keeps the
// enabling rules while the user edits, and on OK checks and stores the
// controls into a copy that Record() gives back; Cancel leaves nothing.
// Conversions, checks and rules are those of appcore/task_form.h.
#pragma once

#include <QDialog>
#include <array>

#include "appcore/task_form.h"
#include "tasks/arh_record.h"

// Forward declarations are enough here because the class holds these widgets by pointer; code that
// uses a member of one must include that widget's own header.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedLayout;
class QTabWidget;
class QTextEdit;
class QTimeEdit;

namespace zem {

// These two stay inside zem: declared outside, they would name different types, and the pointers
// below would no longer match the definitions.
class TPathEdit;
class TScheduleGroups;

// Most widget members below have no initializer, so they hold indeterminate values until the
// constructor assigns them. A new rule or slot must not run before the page owning its controls is
// built.
class TFormTask : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTask(const TTaskFormContext& context, QWidget* parent = nullptr);

  // Fills the controls from the record and applies the rules once.
  void SetRecord(const TArhRecord& record);
  // The record as OK stored it (the one given to SetRecord before OK).
  const TArhRecord& Record() const { return record_; }

  // Returns the values as an object of its own, so a result taken earlier does not follow later
  // edits in the controls.
  TTaskFormValues Values() const;
  QTabWidget* Pages() const { return pages_; }
  // Whether the dial-up connections have been read.
  bool DialEntriesRead() const { return dial_read_; }

 protected:
  // Qt can call this more than once for one dialog, for instance when a minimized window is
  // restored, so work meant to happen once needs its own flag.
  void showEvent(QShowEvent* event) override;

 private:
  // One set of controls serves both program pages: before_ and after_ are two instances of it.
  // Both are value-initialized, so their pointers are null until assigned.
  struct TProgramControls {
    TPathEdit* run;
    QPushButton* edit;
    QLineEdit* param;
    TPathEdit* dir;
    QComboBox* window;
    QSpinBox* wait;
    QComboBox* wait_unit;
    QSpinBox* waiting;
    QComboBox* waiting_unit;
  };
  // One target row; rows_ holds four of them, value-initialized to null pointers. The FTP target
  // has similar controls as separate members, so a loop over rows_ does not reach them.
  struct TRowControls {
    TPathEdit* path;
    QSpinBox* deep;
    QComboBox* what_deep;
    QLineEdit* prefix;
    QComboBox* date_format;
  };

  QWidget* BuildHeader();
  QWidget* BuildSourcePage();
  QWidget* BuildSchedulePage();
  QWidget* BuildTargetsPage();
  QWidget* BuildFtpPage();
  // Called with true or false to tell the two program pages apart, so a change to the layout here
  // shows on both.
  QWidget* BuildProgramPage(bool before);
  QWidget* BuildStatisticsPage();
  QWidget* BuildExtArchiversPage();
  QWidget* BuildConditionsPage();
  QWidget* BuildPerformancePage();
  QWidget* BuildReportsPage();
  QWidget* BuildNoticePage();
  void Connect();

  // The counterpart of Values(): a setting added to one needs adding to the other, or it is lost
  // between loading and storing.
  void SetValues(const TTaskFormValues& v);
  void ApplyAllRules();

  // The enabling rules, one per trigger.
  void IsActiveRule();
  void ExecuteZipRule();
  void KindRule();
  void RepeatRule();
  void EndDateRule();
  void ErrorActionRule();
  void ExistingArchiveRule();
  void ArchiveOrCopyRule();
  void ExtArchiverRule();
  void CpuLoadRule();
  void CpuPercentColourRule();
  void FtpRule();
  void ProxyRule();
  void DialRule();
  void MailRule();
  void NetRule();
  void NoticeWindowRule();
  void NoticeNetRule();
  // The flag tells the two program pages apart, as in BuildProgramPage.
  void ProgramFileRule(bool before);
  void PrefixRule();
  // The row is an index into rows_, so 0 to 3 are valid; operator[] of std::array does not check
  // it.
  void DepthRule(int row);
  // Takes no row because deep_ftp_ and what_deep_ftp_ lie outside rows_.
  void FtpDepthRule();
  void DateFormatRule();
  void Preview();

  void EditMasks(TPathEdit* field, const QString& caption);
  void OpenTarget(QLineEdit* folder);
  void ScanLog();
  void DialEntriesArrived(const QStringList& entries);
  void Ok();

  TTaskFormContext context_;
  // Record() returns a reference to this member, so the caller must copy the record if it is to
  // outlive the dialog, and sees later changes through it.
  TArhRecord record_;
  bool loading_ = false;
  bool dial_read_ = false;
  bool check_dial_loaded_ = false;
  QString dial_name_loaded_;
  bool scan_started_ = false;

  QTabWidget* pages_;
  // Header.
  QLabel* image_enable_;
  QCheckBox* is_active_;
  QCheckBox* execute_zip_;
  QLabel* label_num_;
  QLineEdit* desk_;
  // Page 0.
  TPathEdit* source_mask_;
  TPathEdit* source_exclude_mask_;
  QComboBox* combo_compress_;
  QCheckBox* skip_if_archive_bit_not_set_;
  QCheckBox* reset_archive_bit_on_zip_;
  QCheckBox* include_sub_folders_;
  QCheckBox* delete_file_after_zip_;
  QCheckBox* save_path_;
  QCheckBox* store_empty_folders_;
  QCheckBox* copy_access_rights_;
  QCheckBox* store_full_path_on_copy_;
  QCheckBox* continue_after_long_file_;
  QCheckBox* oem_convert_;
  QLineEdit* user_name_;
  QLineEdit* password_;
  QLineEdit* password2_;
  // A button group is not a widget and draws nothing. No pointers to its single buttons are kept
  // here, so the choice is read and set through the group, whose checkedId() is -1 when none is
  // checked.
  QButtonGroup* archive_or_copy_;
  QCheckBox* promt_share_;
  QComboBox* ps_default_action_;
  // Page 1.
  QComboBox* kind_;
  QTimeEdit* begin_time_;
  QCheckBox* is_end_;
  QDateEdit* end_date_;
  QDateEdit* start_date_;
  TScheduleGroups* groups_;
  QCheckBox* check_repeat_;
  QGroupBox* repeat_group_;
  QSpinBox* every_count_;
  QComboBox* combo_time_;
  QSpinBox* hour_long_;
  QSpinBox* min_long_;
  QButtonGroup* if_error_;
  QSpinBox* repeat_min_;
  QGroupBox* if_not_arh_box_;
  QButtonGroup* if_not_arh_;
  // Page 2.
  std::array<TRowControls, 4> rows_{};
  QPushButton* button4_;
  QLabel* lexample_;
  QGroupBox* arh_password_group_;
  QLineEdit* arh_password1_;
  QLineEdit* arh_password2_;
  QButtonGroup* existing_;
  QComboBox* combo_if_error_;
  // Page 3.
  QCheckBox* copy_to_ftp_;
  QGroupBox* ftp_group_;
  QLineEdit* host_txt_;
  // A line edit gives text and has no numeric range of its own, unlike the spin boxes.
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
  // Pages 4 and 5.
  TProgramControls before_{};
  TProgramControls after_{};
  QCheckBox* check_dial_;
  QGroupBox* panel_dial_;
  QComboBox* ras_dial_;
  QCheckBox* ras_hang_up_;
  // Page 6.
  QLabel* last_arh_;
  QLabel* next_arh_;
  // A stacked layout shows one of its widgets at a time; the others stay alive while hidden.
  QStackedLayout* log_stack_;
  QTextEdit* rich_log_;
  QLabel* scan_label_;
  // Page 7.
  QCheckBox* use_ext_arh_;
  QListWidget* ext_arh_list_;
  // Page 8.
  TPathEdit* run_if_exists_;
  TPathEdit* run_if_not_exists_;
  // Page 9.
  QComboBox* combo_priority_;
  QSpinBox* stop_on_percent_;
  QSpinBox* stop_on_after_file_;
  QCheckBox* stop_only_cpu_load_;
  QSpinBox* stop_cpu_percent_;
  // Page 10.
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
  // Page 11.
  QSpinBox* notice_befor_period_;
  QComboBox* what_nbp_;
  QCheckBox* nb_show_window_;
  QGroupBox* show_window_group_;
  QLineEdit* nb_show_window_str_;
  QCheckBox* nb_netsend_;
  QGroupBox* netsend_group_;
  QLineEdit* nb_netsend_str_;
  QLineEdit* nb_netsend_user_;
  // Buttons.
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace zem

// The editor's pages of the programs run before and after the task (one
// class, shown twice): the program with its parameters, folder and window,
// how long to wait for it and to pause after it. The page before the task
// also opens a dial-up connection, whose list is read in the background.
#pragma once

#include "ui/editor/editor_page.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zem {

class TPathEdit;

class TProgramPage : public TEditorPage {
  Q_DECLARE_TR_FUNCTIONS(zem::TFormTask)

 public:
  TProgramPage(bool before, QWidget* parent = nullptr);

  void GetValues(TTaskFormValues& v) const override;
  void ApplyRules() override;

  // The connection the task stores, chosen once the list is there.
  void SetStoredConnection(bool check_dial, const QString& name);
  // The connections, read in the background.
  void ConnectionsArrived(const QStringList& entries);
  bool ConnectionsRead() const { return dial_read_; }

 private:
  void ProgramFileRule();
  void DialRule();

  TPathEdit* run_;
  QPushButton* edit_;
  QLineEdit* param_;
  TPathEdit* dir_;
  QComboBox* window_;
  QSpinBox* wait_;
  QComboBox* wait_unit_;
  QSpinBox* waiting_;
  QComboBox* waiting_unit_;
  // Before the task only.
  QCheckBox* check_dial_ = nullptr;
  QGroupBox* panel_dial_ = nullptr;
  QComboBox* ras_dial_ = nullptr;
  QCheckBox* ras_hang_up_ = nullptr;
  bool dial_read_ = false;
  bool check_dial_loaded_ = false;
  QString dial_name_loaded_;
};

}  // namespace zem

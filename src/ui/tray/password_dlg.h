// The password the tray asks before it shows the hidden window or opens its
// menu. The dialog only takes the text; CheckTrayPassword decides.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zem {

class TPasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLineEdit* Password;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

// The entered text against the option, both in upper case.
bool PasswordMatches(const QString& entered, const QString& option);

// True when no password is set, or when the user typed the right one. Cancel
// or a wrong text give false without a word: nothing is shown or logged.
bool CheckTrayPassword(const QString& option);

}  // namespace zem

// Small controls the task editor and the wizard share: path fields with a
// browse button, spins with or without typing, date and time fields over
// moments, and the boxes of their checks.
#pragma once

#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "core/moment.h"

class QComboBox;
class QGridLayout;
class QLabel;

namespace zem {

// A line edit with a button beside it. The edit carries the control's
// objectName; the button is named after it with "Button" appended.
class TPathEdit : public QWidget {
  Q_OBJECT
 public:
  enum class TKind {
    kFolder,    // the button chooses a folder, starting in the current one
    kFile,      // the button chooses a file, starting in its folder
    kEllipsis,  // the button runs the caller's action
  };
  TPathEdit(const QString& name, TKind kind, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QToolButton* button() const { return button_; }
  QString text() const { return edit_->text(); }
  void setText(const QString& text) { edit_->setText(text); }
  void SetDialogCaption(const QString& caption) { caption_ = caption; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  void SetAction(std::function<void()> action) { action_ = std::move(action); }

 private:
  void Browse();

  TKind kind_;
  QLineEdit* edit_;
  QToolButton* button_;
  QString caption_;
  QString filter_;
  std::function<void()> action_;
};

// A spin box whose value changes only by its arrows and keys.
class TArrowSpin : public QSpinBox {
 public:
  TArrowSpin(int min, int max, QWidget* parent = nullptr);
};

QSpinBox* NewSpin(const QString& name, int min, int max, QWidget* parent, int step = 1);

// Moments in the platform's date and time fields.
QDate MomentDate(TMoment m);
QTime MomentTime(TMoment m);
TMoment DateMoment(const QDate& d);
TMoment TimeMoment(const QTime& t);
QDateEdit* NewDateEdit(const QString& name, QWidget* parent);
QTimeEdit* NewTimeEdit(const QString& name, QWidget* parent);

QComboBox* NewCombo(const QString& name, const QStringList& items, QWidget* parent, bool editable = false);

// The error box of a failed check (OK only) and the plain message box.
void ShowCheckError(QWidget* parent, const QString& text);
void ShowPlainMessage(QWidget* parent, const QString& text);

// The page of a tab or stack that holds w, or -1.
int PageOf(const QWidget* w, const QWidget* pages_owner);

// Texts keep their Windows line breaks ("\r\n") in the translation sources;
// on screen a line break is "\n". Applied to every label, button and hint
// below root.
void ShowLineBreaks(QWidget* root);

// Gives every control below root that Tab reaches and that has no name for
// screen readers the text of its label (a label anywhere below root whose
// buddy it is), else the first line of its hint.
void NameControlsForScreenReaders(QWidget* root);

}  // namespace zem

// The pop-up notice before a planned run: a small window, always on top,
// that closes itself once the run's moment has come. Each notice is a window
// of its own; nobody keeps a list of them, and closing one frees it.
#pragma once

#include <QTimer>
#include <QWidget>

#include "core/moment.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zem {

class TNotifyForm : public QWidget {
  Q_OBJECT
 public:
  // closing: the moment the window closes by itself (the task's NextArh when
  // the notice was given); shown: when the notice was given, as text.
  TNotifyForm(TMoment closing, const QString& shown, const QString& text);

  // Creates the window, shows it without waiting and starts its timer.
  static TNotifyForm* ShowNotice(TMoment closing, const QString& shown, const QString& text);

  TMoment ClosingMoment() const { return closing_; }

 private:
  void Timer1Timer();

  TMoment closing_;
  QTimer Timer1;
  QTimer animation_;
  int frame_ = 0;
  QLabel* picture_;
  QPlainTextEdit* Memo1;
  QPushButton* Button1;
};

}  // namespace zem

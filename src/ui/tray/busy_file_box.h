// The question about a source file another program holds open for writing:
// an error box with six answers that closes itself with the task's default
// answer when nobody answers in time. Main thread only; the workers reach it
// through the busy-file hook (desktop_parts.cpp).
#pragma once

#include <QMessageBox>
#include <QTimer>

namespace zem {

// How long the box waits before the default answer; tests shorten it.
inline constexpr int kBusyFileBoxTimeoutMs = 30000;
void SetBusyFileBoxTimeout(int ms);
int BusyFileBoxTimeout();

class TBusyFileBox : public QMessageBox {
  Q_OBJECT
 public:
  // default_choice: the task's PSDefaultAction, the answer when the close
  // timer fires first.
  TBusyFileBox(const QString& file, int default_choice, int timeout_ms = BusyFileBoxTimeout());

  // Shows the box and waits for the answer: a TBusyChoice. Escape and the
  // close box answer No: the file is skipped and the run goes on.
  int Ask();
  bool TimedOut() const { return timed_out_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnCloseTimer();

  QTimer close_timer_;  // TCloseTimer
  int default_choice_;
  bool timed_out_ = false;
};

}  // namespace zem

// Desktop notices: freedesktop notifications on the session bus, or the
// tray's balloon where no notification service answers, or nothing at all
// headless (the log holds every line anyway). Clicking a notice asks for
// the main window on its task. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace zem {

struct TNotice {
  QString title;
  QString body;  // one line
  int task = 0;
  bool error = false;  // a failure (critical urgency) rather than news
};

class TDesktopNotifier : public QObject {
  Q_OBJECT
 public:
  explicit TDesktopNotifier(QObject* parent = nullptr);

  // Where a notice goes when the bus has no notification service: the
  // tray's own message (the desktop lends it); empty headless.
  void SetFallback(std::function<void(const TNotice&)> fallback) { fallback_ = std::move(fallback); }

  void Show(const TNotice& notice);

 signals:
  // The user clicked the notice of this task.
  void TaskActivated(int task);

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnClosed(uint id, uint reason);

 private:
  void Fallback(const TNotice& notice);

  std::function<void(const TNotice&)> fallback_;
  QHash<uint, int> tasks_by_id_;  // notices still on screen and their tasks
  bool connected_ = false;
};

}  // namespace zem

// SIGTERM, SIGINT and SIGHUP are the end of the session. They are turned into
// a Qt signal on the main thread (a self-pipe), so the ending runs there and
// not inside an asynchronous signal handler.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace zem {

class TSessionSignals : public QObject {
  Q_OBJECT
 public:
  explicit TSessionSignals(QObject* parent = nullptr);
  ~TSessionSignals() override;

 signals:
  void SessionEnd(int signo);

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zem

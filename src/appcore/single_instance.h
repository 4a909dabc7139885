// One running instance per user and home folder.
//
// A first start takes an exclusive lock on Zembrel.lock in the home folder
// (in the runtime folder only when the home folder cannot hold it) at once (before anything else is
// built) and, once its start-up is complete, listens on a local socket named
// after "Zembrel_CHECKEXIST", the user id and the home folder. A second start
// finds the lock taken: when the socket answers it sends
// "Zembrel_ShowMainWindow" and ends; while the first instance is still
// starting nobody answers, and it ends without waking anyone. `zembrel
// reload` sends "Zembrel_ReloadTasks" on the same socket and waits for the
// one line the first instance answers with.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace zem {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(const QString& home_folder, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the instance lock; false when another instance holds it.
  bool TryLock();
  // True when another process holds the lock (the lock is not taken).
  bool OtherInstanceRunning() const;
  // Second start: wakes the first instance; false when it does not answer.
  bool WakeFirstInstance() const;
  // Asks the first instance to read the task file again and waits for its
  // answer (at most timeout_ms); false when nobody answers.
  bool AskFirstInstanceToReload(QString* reply, int timeout_ms = 60000) const;
  // First start, once ready: accepts wake-up messages.
  bool Listen();
  // What the first instance does for a reload request; its result is the
  // answer. Without a handler the answer says there is none.
  void SetReloadHandler(std::function<QString()> handler) { reload_handler_ = std::move(handler); }

  QString ServerName() const { return server_name_; }
  QString LockPath() const { return lock_path_; }

 signals:
  void ShowMainWindowRequested();

 private:
  void OnNewConnection();

  QString home_;
  QString lock_path_;
  QString fallback_lock_path_;
  QString server_name_;
  int lock_fd_ = -1;
  std::unique_ptr<QLocalServer> server_;
  std::function<QString()> reload_handler_;
};

}  // namespace zem

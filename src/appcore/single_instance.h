// One running instance per user and home folder.
//
// A first start takes an exclusive lock on Zembrel.lock in the home folder
// (in the private runtime folder only when the home folder cannot hold it)
// at once, before anything else is built: the lock alone decides who runs
// the tasks. Once its start-up is complete it listens on a local socket at a
// full path: in $XDG_RUNTIME_DIR when that is the user's own folder with no
// access for others, else beside the lock as Zembrel.socket; never a bare
// name, which Qt would put in /tmp where another user can create it first.
// A socket that is not the user's own is never connected to. A second start
// finds the lock taken and sends "Zembrel_ShowMainWindow"; `zembrel reload`
// sends "Zembrel_ReloadTasks" and waits for the one line the first instance
// answers with.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <functional>

#include "appcore/outcome.h"
#include "platform/instance_lock.h"

namespace zem {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(const QString& home_folder, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the instance lock; false when another instance holds it.
  [[nodiscard]] bool TryLock();
  // True when another process holds the lock (the lock is not taken).
  bool OtherInstanceRunning() const;
  // Second start: wakes the first instance; false when it does not answer.
  bool WakeFirstInstance() const;
  // The same, waiting up to timeout_ms for a first instance that is still
  // starting. kFree: the lock came free meanwhile and is now ours.
  enum class TWake { kWoken, kNoAnswer, kFree };
  TWake WakeFirstInstanceWhenReady(int timeout_ms);
  // Asks the first instance to read the task file again and waits for its
  // answer (at most timeout_ms); false when nobody answers.
  bool AskFirstInstanceToReload(QString* reply, int timeout_ms = 60000) const;
  // First start, once ready: accepts wake-up messages. Fails when nobody
  // can reach it, saying why.
  TOutcome Listen();
  // What the first instance does for a reload request; its result is the
  // answer. Without a handler the answer says there is none.
  void SetReloadHandler(std::function<QString()> handler) { reload_handler_ = std::move(handler); }

  // The socket's full path.
  QString ServerName() const { return server_name_; }
  QString LockPath() const { return lock_path_; }

 signals:
  void ShowMainWindowRequested();

 private:
  void OnNewConnection();
  // Connects only to a socket of this user's own.
  bool Connect(QLocalSocket* socket) const;

  QString home_;
  QString lock_path_;
  QString fallback_lock_path_;
  QString server_name_;
  platform::InstanceLock lock_;
  QLocalServer* server_ = nullptr;  // a child: its connections are children of it
  std::function<QString()> reload_handler_;
};

}  // namespace zem

#include "appcore/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <memory>

namespace zem {
namespace {
constexpr const char kShowMessage[] = "Zembrel_ShowMainWindow";
constexpr const char kReloadMessage[] = "Zembrel_ReloadTasks";
constexpr const char kLockFileName[] = "Zembrel.lock";
constexpr const char kSocketFileName[] = "Zembrel.socket";
// How often a second start looks again for a first one that is starting.
constexpr int kWakePollMs = 50;

// $XDG_RUNTIME_DIR when it is this user's own folder that nobody else may
// enter; empty otherwise (unset, missing, someone else's, open to others).
QString PrivateRuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !platform::IsPrivateFolder(runtime.toStdString())) return {};
  return QDir(runtime).absolutePath();
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& home_folder, QObject* parent)
    : QObject(parent), home_(QDir(home_folder).absolutePath()) {
  // The lock sits with the tasks it guards: a service and a desktop session
  // on the same home folder have different runtime folders, but must never
  // both run the tasks.
  lock_path_ = QDir(home_).filePath(QString::fromLatin1(kLockFileName));
  const QString runtime = PrivateRuntimeFolder();
  if (runtime.isEmpty()) {
    server_name_ = QDir(home_).filePath(QString::fromLatin1(kSocketFileName));
    return;
  }
  // One runtime folder serves every home folder of the user.
  const QByteArray hash = QCryptographicHash::hash(home_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString id = QStringLiteral("Zembrel_CHECKEXIST_%1").arg(QString::fromLatin1(hash));
  server_name_ = runtime + QLatin1Char('/') + id;
  // A home folder that cannot hold the lock still gets one instance per
  // home folder through the runtime folder.
  fallback_lock_path_ = server_name_ + QStringLiteral(".lock");
}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
}

bool TSingleInstance::TryLock() {
  using Attempt = platform::InstanceLock::Attempt;
  Attempt attempt = lock_.TryLock(lock_path_.toStdString());
  if (attempt == Attempt::kNoFile && !fallback_lock_path_.isEmpty())
    attempt = lock_.TryLock(fallback_lock_path_.toStdString(), false);
  // No lock possible at all: behave as the only instance.
  return attempt != Attempt::kHeld;
}

bool TSingleInstance::OtherInstanceRunning() const {
  if (lock_.held()) return false;
  for (const QString& path : {lock_path_, fallback_lock_path_})
    if (!path.isEmpty() && platform::InstanceLock::HeldElsewhere(path.toStdString())) return true;
  return false;
}

bool TSingleInstance::Connect(QLocalSocket* socket) const {
  if (!platform::IsOwnSocket(server_name_.toStdString())) return false;
  socket->connectToServer(server_name_);
  return socket->waitForConnected(1000);
}

bool TSingleInstance::WakeFirstInstance() const {
  QLocalSocket socket;
  if (!Connect(&socket)) return false;
  socket.write(kShowMessage);
  socket.flush();
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

TSingleInstance::TWake TSingleInstance::WakeFirstInstanceWhenReady(int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  for (;;) {
    if (WakeFirstInstance()) return TWake::kWoken;
    // The first one may have ended (or failed) instead of getting ready.
    if (TryLock()) return TWake::kFree;
    if (deadline.hasExpired()) return TWake::kNoAnswer;
    QThread::msleep(kWakePollMs);
  }
}

bool TSingleInstance::AskFirstInstanceToReload(QString* reply, int timeout_ms) const {
  QLocalSocket socket;
  if (!Connect(&socket)) return false;
  socket.write(kReloadMessage);
  socket.write("\n");
  socket.flush();
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(timeout_ms)) answer += socket.readAll();
  socket.disconnectFromServer();
  if (!answer.contains('\n')) return false;
  *reply = QString::fromUtf8(answer.left(answer.indexOf('\n')));
  return true;
}

TOutcome TSingleInstance::Listen() {
  delete server_;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a killed instance would block the path; we hold the
  // lock, so whatever is there is stale.
  QLocalServer::removeServer(server_name_);
  if (!server_->listen(server_name_))
    return TOutcome::Failed(server_name_ + QStringLiteral(": ") + server_->errorString());
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  return TOutcome::Done();
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // A message may come in pieces: what has come so far is kept.
    auto received = std::make_shared<QByteArray>();
    // The requests are served from the event loop, never inside the read
    // handler: showing the window may ask the tray password, whose loop
    // outlives the caller's connection and with it this handler.
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
      *received += socket->readAll();
      if (received->contains(kShowMessage)) {
        received->clear();
        QMetaObject::invokeMethod(
            this, [this] { emit ShowMainWindowRequested(); }, Qt::QueuedConnection);
      }
      if (received->contains(kReloadMessage)) {
        received->clear();
        QMetaObject::invokeMethod(
            this,
            [this, peer = QPointer<QLocalSocket>(socket)] {
              const QString answer = reload_handler_ ? reload_handler_() : QStringLiteral("no reload here");
              if (!peer) return;  // the asker gave up waiting
              peer->write(answer.toUtf8() + '\n');
              peer->flush();
            },
            Qt::QueuedConnection);
      }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace zem

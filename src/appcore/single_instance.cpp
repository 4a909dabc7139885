#include "appcore/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <memory>

namespace zem {
namespace {
constexpr const char kShowMessage[] = "Zembrel_ShowMainWindow";
constexpr const char kReloadMessage[] = "Zembrel_ReloadTasks";
constexpr const char kLockFileName[] = "Zembrel.lock";

QString RuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}

int OpenLockFile(const QString& path, int flags) {
  // O_NOFOLLOW: a link planted in place of the lock must not be followed.
  return open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& home_folder, QObject* parent)
    : QObject(parent), home_(QDir(home_folder).absolutePath()) {
  const QByteArray hash = QCryptographicHash::hash(home_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString id = QStringLiteral("Zembrel_CHECKEXIST_%1_%2").arg(getuid()).arg(QString::fromLatin1(hash));
  server_name_ = id;
  // The lock sits with the tasks it guards: a service and a desktop session
  // on the same home folder have different runtime folders, but must never
  // both run the tasks.
  lock_path_ = QDir(home_).filePath(QString::fromLatin1(kLockFileName));
  // A home folder that cannot hold the lock still gets one instance per user
  // and home folder through the runtime folder.
  fallback_lock_path_ = RuntimeFolder() + QLatin1Char('/') + id + QStringLiteral(".lock");
}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool TSingleInstance::TryLock() {
  if (lock_fd_ >= 0) return true;
  int fd = OpenLockFile(lock_path_, O_RDWR | O_CREAT);
  if (fd < 0) fd = OpenLockFile(lock_path_, O_RDONLY);  // flock needs no write access
  if (fd < 0) fd = OpenLockFile(fallback_lock_path_, O_RDWR | O_CREAT);
  if (fd < 0) return true;  // no lock possible: behave as the only instance
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

bool TSingleInstance::OtherInstanceRunning() const {
  if (lock_fd_ >= 0) return false;
  for (const QString& path : {lock_path_, fallback_lock_path_}) {
    const int fd = OpenLockFile(path, O_RDONLY);
    if (fd < 0) continue;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    if (held) return true;
  }
  return false;
}

bool TSingleInstance::WakeFirstInstance() const {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(1000)) return false;
  socket.write(kShowMessage);
  socket.flush();
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

bool TSingleInstance::AskFirstInstanceToReload(QString* reply, int timeout_ms) const {
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(1000)) return false;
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

bool TSingleInstance::Listen() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a killed instance would block the name; we hold the lock,
  // so whatever is there is stale.
  QLocalServer::removeServer(server_name_);
  if (!server_->listen(server_name_)) return false;
  connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  return true;
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // A message may come in pieces: what has come so far is kept.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
      *received += socket->readAll();
      if (received->contains(kShowMessage)) {
        received->clear();
        emit ShowMainWindowRequested();
      }
      if (received->contains(kReloadMessage)) {
        received->clear();
        const QString answer = reload_handler_ ? reload_handler_() : QStringLiteral("no reload here");
        socket->write(answer.toUtf8() + '\n');
        socket->flush();
      }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace zem

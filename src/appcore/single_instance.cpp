#include "appcore/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zem {
namespace {
constexpr const char kShowMessage[] = "Zembrel_ShowMainWindow";

QString RuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
  return QDir::tempPath();
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& home_folder, QObject* parent)
    : QObject(parent), home_(QDir(home_folder).absolutePath()) {
  const QByteArray hash =
      QCryptographicHash::hash(home_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString id = QStringLiteral("Zembrel_CHECKEXIST_%1_%2").arg(getuid()).arg(QString::fromLatin1(hash));
  server_name_ = id;
  lock_path_ = RuntimeFolder() + QLatin1Char('/') + id + QStringLiteral(".lock");
}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool TSingleInstance::TryLock() {
  if (lock_fd_ >= 0) return true;
  // O_NOFOLLOW: the lock lives in a shared folder when there is no runtime dir.
  const int fd = open(QFile::encodeName(lock_path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  const int fd = open(QFile::encodeName(lock_path_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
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
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray data = socket->readAll();
      if (data.contains(kShowMessage)) emit ShowMainWindowRequested();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace zem

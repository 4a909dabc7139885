#include "appcore/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

namespace zem {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {}

void TDesktopNotifier::Show(const TNotice& notice) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    Fallback(notice);
    return;
  }
  if (!connected_) {
    connected_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnClosed(uint, uint)));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints;
  // Urgency: 1 normal, 2 critical (stays until the user dismisses it).
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.error ? 2 : 1)));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zembrel"));
  // A task has one notice on the screen: a task that fails every few
  // minutes replaces its notice instead of piling up critical ones.
  uint replaces = 0;
  for (auto it = tasks_by_id_.constBegin(); it != tasks_by_id_.constEnd(); ++it)
    if (notice.task > 0 && it.value() == notice.task) replaces = it.key();
  call << QStringLiteral("Zembrel") << replaces << QStringLiteral("zembrel") << notice.title << notice.body
       << QStringList{QStringLiteral("default"), tr("Показать")} << hints << int(-1);
  // Asynchronous: a slow or hung notification service must not hold up the
  // scheduler; where none answers, the tray shows the notice instead.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice] {
    QDBusPendingReply<uint> reply = *watcher;
    watcher->deleteLater();
    if (reply.isError()) {
      Fallback(notice);
      return;
    }
    if (notice.task > 0) tasks_by_id_.insert(reply.value(), notice.task);
  });
}

void TDesktopNotifier::Fallback(const TNotice& notice) {
  if (fallback_) {
    fallback_(notice);
    return;
  }
  // The start's own check comes before the desktop has put up its tray:
  // the notice waits for the event loop, which begins once the tray is
  // there (headless, nobody takes it).
  QTimer::singleShot(0, this, [this, notice] {
    if (fallback_) fallback_(notice);
  });
}

void TDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
  const auto it = tasks_by_id_.constFind(id);
  if (it == tasks_by_id_.constEnd()) return;  // another program's notice
  if (action == QLatin1String("default")) emit TaskActivated(it.value());
}

void TDesktopNotifier::OnClosed(uint id, uint) { tasks_by_id_.remove(id); }

}  // namespace zem

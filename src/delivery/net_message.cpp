#include "delivery/net_message.h"

#include "delivery/child_process.h"
#include "delivery/delivery_settings.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {
// smbclient gives up on an unreachable host on its own; this only bounds a
// hung one.
constexpr int kMessageTimeoutMs = 60000;
}  // namespace

void NetSendMessage(const QString& user, bool failed, const QString& text) {
  (void)failed;
  if (user.trimmed().isEmpty()) return;
  const TDeliverySettings settings = DeliverySettings();
  // -N: never ask for a password, standard input carries the text. The
  // addressee is the value of -M, one argument, so it cannot add options.
  std::vector<std::string> argv = {settings.smbclient_program.toStdString(), "-N", "-M", user.toStdString()};
  RunChildDetached(std::move(argv), text.toStdString(), kMessageTimeoutMs);
}

void SendNoticeMessage(const TArhRecord& task) {
  if (!task.NB_NETSEND) return;
  NetSendMessage(task.NB_NetSend_User, false, task.NB_NetSend_Str);
}

}  // namespace zem

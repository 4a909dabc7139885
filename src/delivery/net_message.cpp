#include "delivery/net_message.h"

#include "delivery/delivery_settings.h"
#include "platform/process.h"
#include "tasks/arh_record.h"

namespace zem {
void NetSendMessage(const QString& user, bool failed, const QString& text) {
  (void)failed;
  if (user.trimmed().isEmpty()) return;
  const TDeliverySettings settings = DeliverySettings();
  // -N: never ask for a password, standard input carries the text. The
  // addressee is the value of -M, one argument, so it cannot add options.
  std::vector<std::string> argv = {settings.smbclient_program.toStdString(), "-N"};
  for (const QString& a : settings.smbclient_arguments) argv.push_back(a.toStdString());
  if (!settings.smbclient_dos_charset.isEmpty())
    argv.push_back("--option=dos charset=" + settings.smbclient_dos_charset.toStdString());
  argv.push_back("-M");
  argv.push_back(user.toStdString());
  platform::TProcessOptions options;
  options.input = text.toStdString();
  // Not waited for: the process object lets it run on and reaps it.
  platform::TProcess process;
  // A message that cannot be sent (no smbclient) is lost silently.
  (void)process.Start(argv, options);
}

void SendNoticeMessage(const TArhRecord& task) {
  if (!task.NB_NETSEND) return;
  NetSendMessage(task.NB_NetSend_User, false, task.NB_NetSend_Str);
}

}  // namespace zem

// Network messages: a short text shown on a named user's or computer's
// screen, sent with Samba's "smbclient -M" (the pop-up message protocol).
#pragma once

#include <QString>

namespace zem {

struct TArhRecord;

// Sends text to user and returns at once. failed (whether the run failed)
// changes nothing. A missing smbclient, an unknown addressee or a stopped
// messenger lose the message silently; an empty addressee sends nothing.
void NetSendMessage(const QString& user, bool failed, const QString& text);

// The message that precedes a scheduled run: NB_NetSend_Str to
// NB_NetSend_User, when NB_NETSEND is set.
void SendNoticeMessage(const TArhRecord& task);

}  // namespace zem

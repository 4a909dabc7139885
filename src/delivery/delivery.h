// Delivery and notification: the finished archive goes to an FTP server, the
// run is reported by e-mail and by a network message, and a dial-up
// connection can be opened before a run and closed after it.
//
// Every step returns a success flag and writes its own log lines; none of
// them throws. The FTP upload and the dial-up run on the task's worker
// thread; the e-mail report and network messages run on the main thread.
#pragma once

#include "delivery/delivery_settings.h"
#include "delivery/dial_up.h"
#include "delivery/ftp_upload.h"
#include "delivery/mail_report.h"
#include "delivery/net_message.h"

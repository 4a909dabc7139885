// The run-end e-mail leaves the main thread free: while a server keeps the
// report waiting, the main thread's events are served, the grid's mail text
// is shown, and a stop from the window ends the wait.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "core/options.h"
#include "delivery/mail_report.h"
#include "delivery_test_util.h"
#include "support/event_loop.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

TEST(MailReportThread, TheMainThreadServesEventsWhileTheReportWaits) {
  test::App();
  test::TTempDir tmp;
  setenv("ZEMBREL_HOME", tmp.path().c_str(), 1);
  test::TLogCapture log;
  test::TSilentListener server;
  ASSERT_NE(server.port(), 0);
  TOptions options;
  options.SMTPHost = QStringLiteral("127.0.0.1");
  options.SMTPPort = QString::number(server.port());
  options.SMTPUserAddress = QStringLiteral("backup@example.org");
  TArhRecord task;
  task.Number = 1007;
  task.SendEMail = true;
  task.SE_When = 2;
  task.SendAddress = QStringLiteral("admin@example.org");

  // The window's part while the report waits: it sees the mail text in the
  // grid's column and then stops the task.
  QString shown_text, shown_ftp_text;
  int ticks = 0;
  QTimer window;
  window.setInterval(20);
  QObject::connect(&window, &QTimer::timeout, [&] {
    ++ticks;
    if (shown_text.isEmpty()) {
      shown_text = task.MailStatusText.get();
      shown_ftp_text = task.FtpStatusText.get();
    }
    if (ticks == 5) task.StopTask = true;
  });
  window.start();
  NotifyRunEnd(false, QStringLiteral("line"), QString(), task, options);
  window.stop();
  unsetenv("ZEMBREL_HOME");

  EXPECT_GE(ticks, 5) << "the main thread was blocked while the report was sent";
  EXPECT_EQ(shown_text, QStringLiteral("SMTP send: ..."));
  EXPECT_TRUE(shown_ftp_text.isEmpty()) << "the mail's progress belongs in the mail text";
  EXPECT_EQ(log.Matching(QStringLiteral("Начало отсылки E-mail")).size(), 1) << log.All().toStdString();
  ASSERT_EQ(log.Matching(QStringLiteral("Ошибка отсылки E-mail")).size(), 1) << log.All().toStdString();
  EXPECT_TRUE(
      log.Matching(QStringLiteral("Ошибка отсылки E-mail"))[0].contains(QStringLiteral("Operation aborted")))
      << log.All().toStdString();
}

}  // namespace
}  // namespace zem

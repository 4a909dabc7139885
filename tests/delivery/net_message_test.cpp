// Network messages through a stand-in smbclient that records its arguments
// and standard input (no Samba daemon is needed for what this code does: it
// only has to start the client correctly).
#include "delivery/net_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/options.h"
#include "delivery/mail_report.h"
#include "delivery_test_util.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

using test::TTempDir;

// Each test runs against a shell script that takes smbclient's place in the delivery settings. The
// script leaves its arguments and standard input as files in the test's own directory, and Calls()
// reads them back.
class NetMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DeliverySettings();
    // $$ is the script's process id, so each run writes its own callN files. Since .done is
    // created after .args and .stdin are complete, whoever sees it can read both in full.
    const std::string script = tmp_.File("smbclient");
    // Each argument on a line of its own, then the text; .done last.
    tmp_.Write("smbclient", "#!/bin/sh\nout=" + tmp_.path() +
                                "/call$$\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.args\"\n"
                                "cat > \"$out.stdin\"\ntouch \"$out.done\"\n");
    chmod(script.c_str(), 0755);
    // Only the program is replaced; the other settings keep the values they had, and the tests
    // expect CP1251 among the arguments.
    TDeliverySettings s = saved_;
    s.smbclient_program = QString::fromStdString(script);
    SetDeliverySettings(s);
  }
  // The settings outlive the fixture, so without this a later test would start a script whose
  // directory belongs to a finished one.
  void TearDown() override { SetDeliverySettings(saved_); }

  // Waits for the calls of the stand-in; returns args and stdin of each.
  std::vector<std::pair<std::string, std::string>> Calls(size_t expected) {
    // At the deadline the calls found so far are returned, perhaps none, so a test has to check
    // the size itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::pair<std::string, std::string>> calls;
    while (std::chrono::steady_clock::now() < deadline) {
      // Every pass scans the whole directory again; without clearing, a call found earlier would
      // be counted twice.
      calls.clear();
      for (const auto& e : std::filesystem::directory_iterator(tmp_.path())) {
        const std::string p = e.path().string();
        // The size check keeps the start position from wrapping below zero for short names. A path
        // ending in call71.done gives a base ending in call71.
        if (p.size() > 5 && p.compare(p.size() - 5, 5, ".done") == 0) {
          const std::string base = p.substr(0, p.size() - 5);
          calls.emplace_back(tmp_.Read(std::filesystem::path(base + ".args").filename().string()),
                             tmp_.Read(std::filesystem::path(base + ".stdin").filename().string()));
        }
      }
      if (calls.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return calls;
  }

  TTempDir tmp_;
  TDeliverySettings saved_;
};

// Recipient and text stay one argument and the text, whatever they hold.
TEST_F(NetMessageTest, SendsTextOnStandardInputWithoutShell) {
  const QString text = QStringLiteral("Архив \"D:\\x y.zip\"; $(rm -rf /) `id` 'q'");
  // The addressee starts like an option and holds a shell separator, yet must arrive as the single
  // argument after -M.
  NetSendMessage(QStringLiteral("-c; touch pwned"), true, text);
  const auto calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "-N\n--option=dos charset=CP1251\n-M\n-c; touch pwned\n");
  EXPECT_EQ(calls[0].second, text.toStdString());
  EXPECT_FALSE(platform::PathExists("pwned"));
}

// With NS_When at 1 the successful run sends nothing and the failed one sends its error line
// behind a fixed prefix.
TEST_F(NetMessageTest, EndOfRunMessageFollowsNsWhen) {
  TOptions options;
  TArhRecord task;
  task.Number = 1001;
  task.SendNet = true;
  task.NetSend_user = QStringLiteral("OFFICE-PC");
  task.NS_When = 1;
  NotifyRunEnd(false, QStringLiteral("ok line"), QString(), task, options);  // success: not wanted
  NotifyRunEnd(true, QStringLiteral("05.02.2005 10:00:00:[1001][E] fail"), QString(), task, options);
  const auto calls = Calls(1);
  // Calls(1) returns at the first finished call, so a message wrongly sent for the successful run
  // could still be on its way. The pause gives it time to show up in the second count.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Calls(1).size(), 1u);
  EXPECT_EQ(calls[0].first, "-N\n--option=dos charset=CP1251\n-M\nOFFICE-PC\n");
  EXPECT_EQ(calls[0].second, "ZEMBREL NOTIFICATION:05.02.2005 10:00:00:[1001][E] fail");
}

// Unlike the end-of-run message, the notice carries the task's text with no prefix.
TEST_F(NetMessageTest, NoticeBeforeRunSendsTaskText) {
  TArhRecord task;
  task.NB_NETSEND = true;
  task.NB_NetSend_User = QStringLiteral("boss");
  task.NB_NetSend_Str = QStringLiteral("Скоро резервное копирование");
  SendNoticeMessage(task);
  const auto calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "-N\n--option=dos charset=CP1251\n-M\nboss\n");
  EXPECT_EQ(calls[0].second, task.NB_NetSend_Str.toStdString());
}

// Neither a client program that does not exist nor an empty addressee may put a line in the log.
TEST_F(NetMessageTest, MissingClientLosesMessageSilently) {
  TDeliverySettings s = DeliverySettings();
  s.smbclient_program = QString::fromStdString(tmp_.File("no-such-smbclient"));
  SetDeliverySettings(s);
  test::TLogCapture log;
  NetSendMessage(QStringLiteral("user"), false, QStringLiteral("text"));
  NetSendMessage(QString(), false, QStringLiteral("no addressee"));
  EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
}  // namespace zem

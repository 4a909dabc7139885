// Network messages delivered to a real Samba smbd on 127.0.0.1. smbclient is
// started through a small wrapper that records the arguments it got and
// then runs the real client with the same standard input, so a test sees
// both what was on the command line and what arrived.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "delivery/delivery_settings.h"
#include "delivery/net_message.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "support/missing_tool.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

std::string Which(const std::string& program) {
  const platform::TRunOutcome r = platform::RunToEnd({"sh", "-c", "command -v " + program}, {}, 10000);
  return r.exit_code == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

struct TClientCall {
  std::string args;  // one argument a line
  std::string exit_code;
  std::string output;
};

class NetMessageSambaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "smbd needs root";
    if (test::TSambaServer::Program().empty()) ZEM_SKIP_FOR_MISSING("smbd is not installed (Debian package samba)");
    const std::string smbclient = Which("smbclient");
    if (smbclient.empty()) ZEM_SKIP_FOR_MISSING("smbclient is not installed (Debian package smbclient)");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;

    const std::string wrapper = tmp_.File("smbclient");
    tmp_.Write("smbclient", "#!/bin/sh\nout=" + tmp_.path() +
                                "/call$$\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.args\"\n" +
                                smbclient +
                                " \"$@\" > \"$out.out\" 2>&1\n"
                                "echo $? > \"$out.tmp\" && mv \"$out.tmp\" \"$out.rc\"\n");
    chmod(wrapper.c_str(), 0755);
    saved_ = DeliverySettings();
    TDeliverySettings s = saved_;
    s.smbclient_program = QString::fromStdString(wrapper);
    s.smbclient_arguments = {QStringLiteral("-I"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                             QString::number(server_.port())};
    s.smbclient_dos_charset = QStringLiteral("CP1251");
    SetDeliverySettings(s);
    settings_changed_ = true;
  }

  void TearDown() override {
    if (settings_changed_) SetDeliverySettings(saved_);
    if (server_.pid() < 0) return;
    server_.Stop();
    std::string left;
    for (int pid : server_.RunningProcesses()) {
      std::string cmdline;
      (void)platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline", &cmdline);  // gone: empty
      left += " " + std::to_string(pid) + ":" + cmdline.c_str();
    }
    EXPECT_EQ(left, "") << "processes of the server still running";
  }

  // Waits until expected runs of smbclient have ended.
  std::vector<TClientCall> Calls(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::vector<TClientCall> calls;
    while (std::chrono::steady_clock::now() < deadline) {
      calls.clear();
      for (const auto& e : std::filesystem::directory_iterator(tmp_.path())) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".rc") continue;
        const std::string base = name.substr(0, name.size() - 3);
        calls.push_back({tmp_.Read(base + ".args"), tmp_.Read(name), tmp_.Read(base + ".out")});
      }
      if (calls.size() >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return calls;
  }

  // Waits for expected messages at the server.
  std::vector<std::string> Messages(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> got = server_.Messages();
    while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      got = server_.Messages();
    }
    return got;
  }

  test::TTempDir tmp_;
  test::TSambaServer server_;
  TDeliverySettings saved_;
  bool settings_changed_ = false;
};

// Cyrillic text in several lines, quotes and shell characters arrives as it
// was given, and none of it is on smbclient's command line.
TEST_F(NetMessageSambaTest, CyrillicTextArrivesIntactThroughStandardInput) {
  const std::string first_line = "ZEMBREL NOTIFICATION:05.02.2005 10:00:00:[1001][E] Ошибка упаковки";
  const std::string text = first_line +
                           "\nАрхив \"/srv/Бэкап/arh 05.02.2005.zip\"; $(touch pwned) `id` 'q' & | > <\n"
                           "Ёё Юю Щщ №";
  NetSendMessage(QStringLiteral("BACKUP-PC"), true, QString::fromStdString(text));

  const auto calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].exit_code, "0\n") << calls[0].output;
  const std::string args = calls[0].args;
  EXPECT_EQ(args, "-N\n-I\n127.0.0.1\n-p\n" + std::to_string(server_.port()) +
                      "\n--option=dos charset=CP1251\n-M\nBACKUP-PC\n");
  EXPECT_EQ(args.find("Ошибка"), std::string::npos);

  EXPECT_EQ(Messages(1), std::vector<std::string>{text}) << server_.Log();
  EXPECT_EQ(server_.Recipients(), std::vector<std::string>{"BACKUP-PC"});
  EXPECT_FALSE(platform::PathExists("pwned"));
  EXPECT_FALSE(platform::PathExists(tmp_.File("pwned")));
}

// An addressee full of shell and option characters reaches the server as
// the one name it is, and the message with it.
TEST_F(NetMessageSambaTest, RecipientWithShellCharactersStaysOneArgument) {
  const std::vector<std::string> recipients = {
      "PC-1; touch pwned",
      "$(touch pwned) `touch pwned`",
      "a|b & c > d < e",
      "-c ls",  // looks like an option: still the value of -M
      "'q' \"dq\" \\ *",
  };
  for (size_t i = 0; i < recipients.size(); ++i) {
    NetSendMessage(QString::fromStdString(recipients[i]), false, QStringLiteral("Сообщение %1").arg(i));
    // One at a time, so the server's order is the order sent.
    ASSERT_EQ(Calls(i + 1).size(), i + 1) << recipients[i];
  }
  const auto calls = Calls(recipients.size());
  for (const auto& c : calls) EXPECT_EQ(c.exit_code, "0\n") << c.args << c.output;
  EXPECT_EQ(server_.Recipients(), recipients) << server_.Log();
  const auto texts = Messages(recipients.size());
  ASSERT_EQ(texts.size(), recipients.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], "Сообщение " + std::to_string(i));
  EXPECT_FALSE(platform::PathExists("pwned"));
  EXPECT_FALSE(platform::PathExists(tmp_.File("pwned")));
}

// The notice that precedes a scheduled run goes the same way.
TEST_F(NetMessageSambaTest, NoticeBeforeRunReachesTheServer) {
  TArhRecord task;
  task.NB_NETSEND = true;
  task.NB_NetSend_User = QStringLiteral("Бухгалтерия");
  task.NB_NetSend_Str = QStringLiteral("Через 5 минут начнётся резервное копирование");
  SendNoticeMessage(task);
  ASSERT_EQ(Calls(1).size(), 1u);
  EXPECT_EQ(Messages(1), std::vector<std::string>{task.NB_NetSend_Str.toStdString()}) << server_.Log();
  EXPECT_EQ(server_.Recipients(), std::vector<std::string>{task.NB_NetSend_User.toStdString()});
}

}  // namespace
}  // namespace zem

// Dial-up over nmcli. NetworkManager cannot run on the build machines, so a
// stand-in nmcli script plays it: it keeps the known and the active
// connections in files and answers "connection up" as told (ok, fail or
// hang), the way the real one answers.
#include "delivery/dial_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "delivery_test_util.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

using test::TTempDir;

// The state files sit beside the script, which finds them through its own path, so a test steers
// it by writing "mode" or "active" and reads "calls" afterwards. The two listings are matched on
// the whole argument string. After that a leading --wait and its value are dropped, so that the
// connection name is always $4. The hang mode uses exec so that sleep takes over the shell's
// process: killing the started child then ends the wait and leaves no orphan sleep behind.
constexpr char kStandIn[] = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$@" >> "$dir/calls"
case "$*" in
  "-t -f NAME connection show") cat "$dir/entries"; exit 0 ;;
  "-t -f NAME connection show --active") cat "$dir/active" 2>/dev/null; exit 0 ;;
esac
if [ "$1" = "--wait" ]; then shift 2; fi
if [ "$1 $2 $3" = "connection up id" ]; then
  mode=$(cat "$dir/mode")
  case "$mode" in
    ok) echo "$4" >> "$dir/active"; echo "Connection successfully activated"; exit 0 ;;
    fail) echo "Error: Connection activation failed: No carrier" >&2; exit 4 ;;
    hang) exec sleep 600 ;;
  esac
fi
if [ "$1 $2 $3" = "connection down id" ]; then
  grep -vxF "$4" "$dir/active" > "$dir/active.new"; mv "$dir/active.new" "$dir/active"; exit 0
fi
echo "Error: unexpected arguments" >&2; exit 2
)";

// Gives each test its own folder with the script and state files, a task that names a listed
// connection, and a log capture. The delivery settings are shared by the whole process, so SetUp
// keeps the old ones and TearDown puts them back.
class DialUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DeliverySettings();
    tmp_.Write("nmcli", kStandIn);
    chmod(tmp_.File("nmcli").c_str(), 0755);
    // nmcli's terse output writes a colon inside a value as \: and the entry list has to turn it
    // back into a plain one.
    tmp_.Write("entries", "Office VPN\nModem\\: Beeline\n");
    tmp_.Write("active", "");
    tmp_.Write("mode", "ok");
    TDeliverySettings s = saved_;
    s.nmcli_program = QString::fromStdString(tmp_.File("nmcli"));
    // Bounds the hang case, and appears in the recorded call as "--wait 2".
    s.dial_timeout_s = 2;
    SetDeliverySettings(s);
    task_.Number = 1001;
    task_.CheckDial = true;
    task_.RASDial = QStringLiteral("Office VPN");
  }
  void TearDown() override { SetDeliverySettings(saved_); }

  TTempDir tmp_;
  TDeliverySettings saved_;
  TArhRecord task_;
  test::TLogCapture log_;
};

TEST_F(DialUpTest, DialsAndHangsUp) {
  EXPECT_TRUE(DialUp(task_));
  EXPECT_EQ(tmp_.Read("active"), "Office VPN\n");
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Начало набора номера... Соединение:Office VPN")));
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешное подключение Office VPN")));
  HangUpDial(task_);
  EXPECT_EQ(tmp_.Read("active"), "");
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешное отключение Office VPN")));
  // The first hang-up emptied the active list, so this one finds nothing to disconnect and only
  // logs that.
  HangUpDial(task_);
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Интерфейс уже отключен")));
  // The name is one argument after "id", never an option.
  EXPECT_NE(tmp_.Read("calls").find("--wait 2 connection up id Office VPN\n"), std::string::npos);
}

TEST_F(DialUpTest, EntryListIsUnescapedAndMatchedWithoutCase) {
  TmsRas ras;
  EXPECT_EQ(ras.Entries(), (QStringList{QStringLiteral("Office VPN"), QStringLiteral("Modem: Beeline")}));
  ras.SetEntryName(QStringLiteral("office vpn"));
  // The name is kept in the spelling of the list, not as the caller typed it.
  EXPECT_EQ(ras.EntryName(), QStringLiteral("Office VPN"));
  try {
    ras.SetEntryName(QStringLiteral("Deleted"));
    FAIL() << "unknown name accepted";
  } catch (const EmsRASError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid service name"));
  }
}

// The connection is active beforehand, so DialUp returns true without ever asking for "connection
// up".
TEST_F(DialUpTest, AlreadyConnectedIsLoggedAsErrorButSucceeds) {
  tmp_.Write("active", "Office VPN\n");
  EXPECT_TRUE(DialUp(task_));
  EXPECT_TRUE(log_.Has(QStringLiteral("[E] Интерфейс уже подключен")));
  EXPECT_EQ(tmp_.Read("calls").find("connection up"), std::string::npos);
}

// Each failure: the line, false, and the connection left down.
TEST_F(DialUpTest, FailuresAreLogged) {
  struct TCase {
    const char* name;
    const char* mode;
    QString entry;
    const char* line;  // nullptr: no line of DialUp's own
  };
  const TCase cases[] = {
      {"nmcli_error", "fail", QStringLiteral("Office VPN"),
       "[E] Ошибка RAS: Error: Connection activation failed: No carrier"},
      {"no_answer", "hang", QStringLiteral("Office VPN"), "[E] Ошибка RAS: Operation timed out"},
      {"empty_name", "ok", QString(), "[E] Сервис неизвестен"},
      {"deleted_entry", "ok", QStringLiteral("Deleted"), nullptr},
  };
  for (const TCase& c : cases) {
    tmp_.Write("mode", c.mode);
    task_.RASDial = c.entry;
    // The capture keeps the lines of all earlier cases; counting from here leaves only those of
    // this one.
    const qsizetype before = log_.Lines().size();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DialUp(task_)) << c.name;
    // In the hang case the script would sleep for 600 seconds, so only the 2-second limit can end
    // it in time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
    const QStringList lines = log_.Lines().mid(before);
    ASSERT_FALSE(lines.isEmpty()) << c.name;
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[I] Начало набора номера... Соединение:") + c.entry))
        << c.name;
    if (c.line) {
      ASSERT_EQ(lines.size(), 2) << c.name << lines.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(c.line))) << c.name << ": " << lines[1].toStdString();
    } else {
      // A name absent from the entry list yields false with just the start line, unlike an empty
      // name, which gets an error line.
      EXPECT_EQ(lines.size(), 1) << c.name;
    }
    EXPECT_EQ(tmp_.Read("active"), "") << c.name;
  }
}

TEST_F(DialUpTest, StopCancelsDial) {
  tmp_.Write("mode", "hang");
  TDeliverySettings s = DeliverySettings();
  // With the limit at 120 seconds, an end within 10 can only come from StopTask, not from the
  // time-out.
  s.dial_timeout_s = 120;
  SetDeliverySettings(s);
  // DialUp blocks the test's thread, so the stop has to come from another one, half a second
  // later, to reach a dial already waiting.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    task_.StopTask = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(DialUp(task_));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(log_.Has(QStringLiteral("[E] Ошибка RAS: Operation has been canceled")));
}

TEST_F(DialUpTest, MissingNmcliAbandonsQuietly) {
  TDeliverySettings s = DeliverySettings();
  s.nmcli_program = QString::fromStdString(tmp_.File("no-nmcli"));
  SetDeliverySettings(s);
  EXPECT_FALSE(DialUp(task_));
  EXPECT_EQ(log_.Lines().size(), 1);  // only the start line; the run logs its abandon line
}

}  // namespace
}  // namespace zem

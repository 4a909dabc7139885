// Failures and overdue tasks reach the user from the service itself: a
// desktop notice on the session bus (watched by dbus-monitor on a private
// bus) and, for an overdue task that reports by e-mail, one mail a day on a
// real SMTP server.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/loopback_servers.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

// Runs the service as a separate process and judges it by the traffic it causes on a bus and a
// mail server that belong to the test. Each test starts TSessionBus first, hands its address to
// the service through the environment, writes the task file and only then starts the service.
// Notices arrive asynchronously, so the tests poll with WaitUntil, which checks the condition at
// least once and then every 20 ms until the limit. Exact counts are taken only after the service
// has been stopped, when it can send nothing more.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A private session bus (dbus-daemon with a configuration of its own, no
// services to start) and a dbus-monitor on it that records every Notify
// call; both ended by PID.
class TSessionBus {
 public:
  // Brings up the daemon, then the monitor, each confirmed by its own output before the next step.
  // On failure it fills why and returns false; whatever was already started is left to the
  // destructor.
  bool Start(const TTempDir& dir, std::string* why) {
    const std::string socket = dir.File("bus");
    // The eavesdrop rules let the monitor receive calls addressed to other names. The socket lies
    // in the test's own folder, so tests do not meet on one bus.
    dir.Write("bus.conf",
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:path=" +
                  socket +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    address_ = "unix:path=" + socket;
    platform::TProcessOptions o;
    o.output = platform::TChildOutput::kCapture;
    daemon_ = std::make_unique<platform::TProcess>();
    // It prints its address once it accepts connections (the socket file
    // exists a little earlier).
    platform::Status s = daemon_->Start(
        {"dbus-daemon", "--nofork", "--print-address=1", "--config-file=" + dir.File("bus.conf")}, o);
    // s.ok() comes first, so a daemon that could not be launched fails at once instead of after
    // the 15 second wait.
    if (!s.ok() || !WaitUntil([&] { return Contains(daemon_->output(), "unix:"); })) {
      *why = "dbus-daemon: " + s.message() + daemon_->error_output();
      return false;
    }
    monitor_ = std::make_unique<platform::TProcess>();
    // The match rule keeps other traffic out of the output, so "member=Notify" can be counted as
    // one per notice. NameLost still shows up because a connection that turns into a monitor gives
    // up its bus name.
    s = monitor_->Start({"dbus-monitor", "--address", address_,
                         "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"},
                        o);
    // The monitor is listening once it has told the bus so.
    if (!s.ok() || !WaitUntil([&] { return Contains(monitor_->output(), "NameLost"); })) {
      *why = "dbus-monitor: " + s.message() + monitor_->output() + monitor_->error_output();
      return false;
    }
    return true;
  }
  // The monitor is a client of the daemon, so it is stopped first. Either pointer is null when
  // Start was not called or failed before reaching it.
  ~TSessionBus() {
    if (monitor_) monitor_->Stop(1000);
    if (daemon_) daemon_->Stop(1000);
  }
  const std::string& address() const { return address_; }
  // Returns all output since the monitor started, not just what is new, so counts add up over
  // several service runs on the same bus.
  std::string Calls() const { return monitor_->output(); }

 private:
  std::string address_;
  std::unique_ptr<platform::TProcess> daemon_;
  std::unique_ptr<platform::TProcess> monitor_;
};

// Counts occurrences of part by restarting the search one character after each hit, so overlapping
// ones count too: "aa" is found three times in "aaaa".
size_t Count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// One failing and one succeeding task run side by side, so the same output proves both that the
// failure is told and that the success is not.
TEST(Notices, AFailedScheduledRunReachesTheSessionBusWithTheTaskAndTheReason) {
  TProgramHome home;
  TSessionBus bus;
  std::string why;
  ASSERT_TRUE(bus.Start(home.dir(), &why)) << why;
  home.AddEnvironment("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
  // The clock is set one second before the 9:30:00 start time, so both runs fall due almost at
  // once instead of at a real time of day.
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 09:29:59");
  // 1001 fails at 9:30 and is switched off; 1002 succeeds, which says
  // nothing (NotifyOnSuccess is off).
  home.dir().Write("src/a.txt", "alpha");
  // The two tasks share a target folder; the number in the prefix keeps their archive names apart.
  const auto task = [&](int number, const std::string& description, const std::string& source) {
    return TaskSection(number, {{"Description", description},
                                {"IsActive", "1"},
                                {"ArhPeriod_PeriodID", "0"},
                                {"ArhPeriod_BeginTime", "9:30:00"},
                                {"LastArh", "04.01.2026 9:30:00"},
                                {"FileSourceMask", source + "/*.*"},
                                {"Target", home.dir().File("out") + "/"},
                                {"FileMsk_Prefix", "T" + std::to_string(number) + "_"},
                                {"Action", "0"}});
  };
  home.dir().Write("home/ArhTasks.bpd",
                   task(1001, "Архив фото", home.dir().File("missing")) + task(1002, "Документы", home.dir().File("src")));
  auto service = home.Start({"service"});
  ASSERT_TRUE(service);
  // Both outcomes must be in the log before the service is stopped. Otherwise a missing notice for
  // 1002 could merely mean that 1002 had not run yet.
  ASSERT_TRUE(home.WaitForLog("[1001][E] Задание дезактивировано [", 20000)) << home.Log();
  ASSERT_TRUE(home.WaitForLog("[1002][I] Задание выполнено", 20000)) << home.Log();
  ASSERT_TRUE(WaitUntil([&] { return Contains(bus.Calls(), "ошибка, задание дезактивировано"); })) << bus.Calls();
  kill(service->pid(), SIGTERM);
  ASSERT_TRUE(service->Wait(15000));
  const std::string calls = bus.Calls();
  EXPECT_TRUE(Contains(calls, "string \"Задание 1001 (Архив фото): ошибка, задание дезактивировано\"")) << calls;
  // The expected text is read from the task's LastError key, so the test checks that notice and
  // task file give the same reason without fixing its wording. It must not be empty, or the search
  // below would look for a bare pair of quotes, which proves nothing.
  const std::string reason = TaskKey(home, 1001, "LastError");
  ASSERT_FALSE(reason.empty());
  EXPECT_TRUE(Contains(calls, "string \"" + reason + "\"")) << reason << "\n" << calls;
  // Urgency travels as a byte hint in the notification protocol, where 2 stands for critical.
  EXPECT_TRUE(Contains(calls, "byte 2")) << "a failure is critical\n" << calls;
  EXPECT_FALSE(Contains(calls, "Документы")) << calls;
  EXPECT_EQ(Count(calls, "member=Notify"), 1u) << calls;
}

// Every case gets a fresh home and a fresh bus, so neither options nor counted notices carry over
// from the case before.
TEST(Notices, TheOptionsChooseFailuresSuccessesOrBoth) {
  struct Case {
    const char* name;
    const char* options;
    bool failure, success;
  } cases[] = {
      {"defaults: failures only", "", true, false},
      {"successes only", "NotifyOnError=0\nNotifyOnSuccess=1\n", false, true},
      {"both", "NotifyOnSuccess=1\n", true, true},
  };
  for (const auto& c : cases) {
    TProgramHome home;
    TSessionBus bus;
    std::string why;
    ASSERT_TRUE(bus.Start(home.dir(), &why)) << why;
    home.AddEnvironment("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
    home.dir().Write("src/a.txt", "alpha");
    home.dir().Write("home/Zembrel.ini", std::string("[Options]\n") + c.options);
    // Both run at start: 1001 fails, 1002 succeeds.
    const auto task = [&](int number, const std::string& source) {
      return TaskSection(number, {{"Description", "Задача " + std::to_string(number)},
                                  {"IsActive", "1"},
                                  {"ArhPeriod_PeriodID", "4"},
                                  {"FileSourceMask", source + "/*.*"},
                                  {"Target", home.dir().File("out") + "/"},
                                  {"FileMsk_Prefix", "T" + std::to_string(number) + "_"},
                                  {"Action", "1"}});
    };
    home.dir().Write("home/ArhTasks.bpd", task(1001, home.dir().File("missing")) + task(1002, home.dir().File("src")));
    auto service = home.Start({"service"});
    ASSERT_TRUE(service) << c.name;
    ASSERT_TRUE(home.WaitForLog("[1001][E] Задание будет отложено по расписанию", 20000)) << c.name << home.Log();
    ASSERT_TRUE(home.WaitForLog("[1002][I] Задание выполнено", 20000)) << c.name << home.Log();
    // One notice per enabled kind: 1 for each of the first two cases, 2 for "both".
    const size_t expected = (c.failure ? 1u : 0u) + (c.success ? 1u : 0u);
    // The notices go out as the runs are booked, before the log is written.
    ASSERT_TRUE(WaitUntil([&] { return Count(bus.Calls(), "member=Notify") >= expected; })) << c.name << bus.Calls();
    // The wait above accepts more notices than expected, so a surplus does not run into the
    // timeout; the exact comparison after the stop catches it.
    kill(service->pid(), SIGTERM);
    ASSERT_TRUE(service->Wait(15000)) << c.name;
    const std::string calls = bus.Calls();
    EXPECT_EQ(Count(calls, "member=Notify"), expected) << c.name << calls;
    // The closing quote is part of the pattern: a task that is only postponed must end its title
    // at "ошибка", without the addition about deactivation seen in the test above.
    EXPECT_EQ(Contains(calls, "string \"Задание 1001 (Задача 1001): ошибка\""), c.failure) << c.name << calls;
    EXPECT_EQ(Contains(calls, "string \"Задание 1002 (Задача 1002): выполнено\""), c.success) << c.name << calls;
  }
}

// Starts the service three times on one home: twice on 5 January and once on 6 January. Two
// notices and two mails are expected in total, so the memory of a given warning has to outlive the
// process.
TEST(Notices, AnOverdueTaskWarnsOnceADayByNoticeAndByMail) {
  TProgramHome home;
  TSessionBus bus;
  std::string why;
  ASSERT_TRUE(bus.Start(home.dir(), &why)) << why;
  TSmtpServer smtp;
  // Puts a file into the mail folder so that the folder exists before the server is pointed at it.
  home.dir().Write("mail/.keep", "");
  ASSERT_TRUE(smtp.Start(home.dir().File("mail"), "", false, &why)) << why;
  home.AddEnvironment("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
  // The port is asked from the running server, so this file can only be written after smtp.Start.
  home.dir().Write("home/Zembrel.ini", "[Options]\nSMTPHost=127.0.0.1\nSMTPPort=" + std::to_string(smtp.port()) +
                                           "\nSMTPUserAddress=backup@example.org\nSMTPSecurity=3\n");
  // 1001 last succeeded three days back and warns after two; 1002 within
  // its days; both report by e-mail.
  const auto task = [&](int number, const std::string& days) {
    // From 2 January 11:00 to the first start on 5 January 12:00 is three days and an hour: over
    // the limit of 2 for task 1001, under the limit of 5 for task 1002.
    return TaskSection(number, {{"Description", "Сервер " + std::to_string(number)},
                                {"IsActive", "1"},
                                {"ArhPeriod_PeriodID", "0"},
                                {"ArhPeriod_BeginTime", "21:00:00"},
                                {"LastArh", "02.01.2026 11:00:00"},
                                {"AlarmAfterDays", days},
                                {"Target", home.dir().File("out") + "/"},
                                {"SendEMail", "1"},
                                {"SendAddress", "admin@example.org"}});
  };
  home.dir().Write("home/ArhTasks.bpd", task(1001, "2") + task(1002, "5"));
  // Starts the service at a given fake time and returns once its first check is over. It uses
  // EXPECT because ASSERT needs a function returning void. The variable is added again on each
  // call, so the newest value has to win.
  const auto start_on = [&](const std::string& now) {
    TProgramHome& h = home;
    h.AddEnvironment("ZEMBREL_FAKE_NOW=" + now);
    auto p = h.Start({"service"});
    EXPECT_TRUE(p);
    // The first check is done when the service says how it runs.
    EXPECT_TRUE(WaitUntil([&] { return Contains(p->error_output(), "zembrel: end it with"); })) << p->error_output();
    return p;
  };

  auto first = start_on("2026-01-05 12:00:00");
  ASSERT_TRUE(WaitUntil([&] { return smtp.Messages().size() == 1; })) << home.Log();
  ASSERT_TRUE(home.WaitForLog("[1001][I] Успешное завершение отсылки E-mail на:")) << home.Log();
  ASSERT_TRUE(WaitUntil([&] { return Contains(bus.Calls(), "нет успешного архива 3 дн."); })) << bus.Calls();
  kill(first->pid(), SIGTERM);
  ASSERT_TRUE(first->Wait(15000));
  EXPECT_TRUE(home.WaitForLog("[1001][W] Нет успешного архива более 3 дн.: последний успешный архив 02.01.2026 11:00:00"))
      << home.Log();
  const auto mails = smtp.Messages();
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"admin@example.org"});
  home.dir().Write("mail1.eml", mails[0].data);
  // Subject and body are compared in decoded form: the script parses the raw message and prints it
  // as JSON, so the test does not depend on how the Cyrillic text was encoded for transport.
  const auto parsed = Tool({"/usr/bin/python3", ServerScript("parse_mail.py"), home.dir().File("mail1.eml")});
  const QJsonObject mail = QJsonDocument::fromJson(QByteArray::fromStdString(parsed.out)).object();
  EXPECT_EQ(mail["subject"].toString(), QStringLiteral("Zembrel: Задание 1001 (Сервер 1001): нет успешного архива 3 дн."));
  EXPECT_TRUE(mail["body"].toString().contains(QStringLiteral("последний успешный архив 02.01.2026 11:00:00")))
      << mail["body"].toString().toStdString();
  // This stored date is what the second start, on the same day, has to respect.
  EXPECT_EQ(TaskKey(home, 1001, "AlarmGiven"), "05.01.2026");

  // The same day again: nothing new.
  auto again = start_on("2026-01-05 18:00:00");
  // Can be stopped right away: start_on has already waited for the first check, the point at which
  // a repeated warning would have gone out. The totals at the end would show it.
  kill(again->pid(), SIGTERM);
  ASSERT_TRUE(again->Wait(15000));
  // The next day: the next one.
  auto next_day = start_on("2026-01-06 12:00:00");
  // On 6 January at 12:00 the last success is four days and an hour old, hence "4 дн." in the
  // notice below.
  ASSERT_TRUE(WaitUntil([&] { return smtp.Messages().size() == 2; })) << home.Log();
  ASSERT_TRUE(WaitUntil([&] { return Contains(bus.Calls(), "нет успешного архива 4 дн."); })) << bus.Calls();
  kill(next_day->pid(), SIGTERM);
  ASSERT_TRUE(next_day->Wait(15000));
  // Checked again after the last stop, because the wait above only shows that the count was 2 at
  // one moment.
  EXPECT_EQ(smtp.Messages().size(), 2u);
  const std::string calls = bus.Calls();
  EXPECT_EQ(Count(calls, "member=Notify"), 2u) << calls;
  EXPECT_FALSE(Contains(calls, "1002")) << "within its days\n" << calls;
  EXPECT_FALSE(Contains(home.Log(), "[1002][W]")) << home.Log();
}

}  // namespace
}  // namespace zem::test

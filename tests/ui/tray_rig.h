// The program core in a home folder of its own, with the desktop's hooks
// installed as the desktop start installs them, for the tray tests: real
// tasks, real runs, real windows (offscreen). The process's HOME and XDG
// folders point into the temporary folder, so nothing reaches the user's.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appcore/desktop_hooks.h"
#include "appcore/run_dispatcher.h"
#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "engine/zip_thread.h"
#include "support/event_loop.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "ui/tray/desktop_parts.h"

namespace zem::test {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The visible top-level widget with this objectName, or null.
template <typename W = QWidget>
W* VisibleWindow(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible())
      if (auto* typed = qobject_cast<W*>(w)) return typed;
  return nullptr;
}

inline int CountVisible(const QString& name) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) ++n;
  return n;
}

// Waits for the window to show up (at most timeout_ms).
template <typename W = QWidget>
W* WaitForWindow(const QString& name, int timeout_ms = 15000) {
  W* found = nullptr;
  Until([&] { return (found = VisibleWindow<W>(name)) != nullptr; }, timeout_ms);
  return found;
}

// Clicks the button of a visible window once the event loop runs (for
// modal windows, whose exec() does not return to the caller before).
inline void ClickLater(const QString& window, const QString& button) {
  QTimer::singleShot(0, [window, button] {
    QWidget* w = WaitForWindow(window);
    ASSERT_NE(w, nullptr) << window.toStdString() << " did not show up";
    auto* b = w->findChild<QAbstractButton*>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    b->click();
  });
}

class TTrayRig {
 public:
  // The folders and the environment; the core starts with Start().
  TTrayRig() {
    App();
    for (const char* d : {"home", "xdg-config", "xdg-data", "xdg-runtime", "tmp", "out", "src"})
      std::filesystem::create_directories(dir_.File(d));
    std::filesystem::permissions(dir_.File("xdg-runtime"), std::filesystem::perms::owner_all);
    SetEnv("HOME", dir_.path());
    SetEnv("XDG_CONFIG_HOME", dir_.File("xdg-config"));
    SetEnv("XDG_DATA_HOME", dir_.File("xdg-data"));
    SetEnv("XDG_RUNTIME_DIR", dir_.File("xdg-runtime"));
    SetEnv("TMPDIR", dir_.File("tmp"));
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_ << line;
    });
  }

  ~TTrayRig() {
    if (app_) {
      EXPECT_TRUE(Until([this] { return app_->Engine().RunningWorkers() == 0; }))
          << "a worker was left behind";
      app_.reset();
    }
    SetLogEcho({});
    ShutdownLog();
    for (const auto& [name, value] : saved_env_) {
      if (value)
        qputenv(name.c_str(), *value);
      else
        qunsetenv(name.c_str());
    }
  }

  void WriteTasks(const std::string& text) { dir_.Write("home/ArhTasks.bpd", text); }

  // The start-up as the desktop makes it: the hooks, then FormCreate.
  // options: lines for section "Options"; the splash is off unless they
  // switch it on.
  bool Start(const std::string& options = {}, bool start_timer = false) {
    dir_.Write("home/Zembrel.ini", "[Options]\nShowLogo=0\n" + options);
    app_ = std::make_unique<TZembrelApp>(Q(home()), /*service=*/false, /*write_files=*/true);
    TDesktopHooks hooks;
    InstallDesktopHooks(*app_, hooks);
    app_->SetDesktopHooks(std::move(hooks));
    const bool created = app_->FormCreate(start_timer) == TZembrelApp::TCreateResult::kRunning;
    QObject::connect(&app_->Dispatcher(), &TRunDispatcher::RunFinished, &app_->Dispatcher(),
                     [this](TArhRecord* t, bool ok) {
                       finished_ << t->Number;
                       if (!ok) ++failures_;
                     });
    return created;
  }

  TZembrelApp& app() { return *app_; }
  const TTempDir& dir() const { return dir_; }
  std::string home() const { return dir_.File("home"); }
  std::string out() const { return dir_.File("out"); }

  TArhRecord& Task(int number) {
    TArhRecord* t = app_->Tasks().FindByNumber(number);
    EXPECT_NE(t, nullptr) << "no task " << number;
    return *t;
  }
  void Run(int number) { app_->Dispatcher().RunNow(Task(number)); }
  bool WaitFinished(int count, int timeout_ms = 30000) {
    return Until([&] { return finished_.size() >= count; }, timeout_ms);
  }
  const QList<int>& finished() const { return finished_; }
  int failures() const { return failures_; }

  QStringList Log() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_;
  }
  bool LogHas(const QString& part) {
    for (const QString& line : Log())
      if (line.contains(part)) return true;
    return false;
  }
  QString LogText() { return Log().join(QLatin1Char('\n')); }

 private:
  void SetEnv(const std::string& name, const std::string& value) {
    if (qEnvironmentVariableIsSet(name.c_str()))
      saved_env_.emplace_back(name, qgetenv(name.c_str()));
    else
      saved_env_.emplace_back(name, std::nullopt);
    qputenv(name.c_str(), QByteArray::fromStdString(value));
  }

  std::vector<std::pair<std::string, std::optional<QByteArray>>> saved_env_;
  TTempDir dir_;
  std::unique_ptr<TZembrelApp> app_;
  std::mutex log_mutex_;
  QStringList log_;
  QList<int> finished_;
  int failures_ = 0;
};

// A packing task that is only run by hand: the files of folder source into
// out/<prefix>.zip.
inline std::string PackingTask(int number, const std::string& source, const std::string& out,
                               const std::string& prefix, const TKeys& more = {}) {
  TKeys keys = {{"Target", out + "/"},
                {"FileMsk_Prefix", prefix},
                {"FileMsk_ArhDateFormat", ""},
                {"FileSourceMask", source + "/*.*"}};
  keys.insert(keys.end(), more.begin(), more.end());
  return ManualTaskSection(number, keys);
}

// The names in a ZIP archive, as unzip lists them.
inline std::string UnzipList(const std::string& archive) {
  const auto r = Tool({"unzip", "-l", archive});
  EXPECT_EQ(r.exit_code, 0) << archive << ": " << r.out << r.err;
  return r.out;
}

}  // namespace zem::test

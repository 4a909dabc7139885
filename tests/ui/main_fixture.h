// The main window on a real application core in a home folder of its own:
// message boxes answered by the test, openers that record what they would
// open, modal dialogs answered from a timer.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_flags.h"
#include "engine/zip_thread.h"
#include "support/event_loop.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "ui/main/main_form.h"
#include "ui/main/openers.h"

namespace zem::test {

// Answers for WhenModal.
inline void Accept(QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); }
inline void Reject(QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); }

class TMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.File("home");
    QDir().mkpath(QString::fromStdString(home_));
    for (const char* d : {"config", "data", "runtime"}) QDir().mkpath(QString::fromStdString(dir_.File(d)));
    // The start-up entry and the trash live below these: never the real ones.
    qputenv("ZEMBREL_HOME", QByteArray::fromStdString(home_));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.File("config")));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir_.File("data")));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir_.File("runtime")));
    saved_openers_ = Openers();
    Openers().explore = [this](const QString& folder) {
      explored_ << folder;
      return true;
    };
    Openers().notepad = [this](const QString& file, QWidget*) { viewed_ << file; };
    Openers().open_url = [this](const QUrl& url) {
      urls_ << url.toString();
      return true;
    };
  }

  void TearDown() override {
    for (QTimer* t : modal_timers_.findChildren<QTimer*>()) delete t;
    // No worker may outlive the task records.
    if (app_) {
      EXPECT_TRUE(Until([this] { return app_->Engine().RunningWorkers() == 0; })) << "a run was left behind";
    }
    window_.reset();
    app_.reset();
    ShutdownLog();
    SetMessagePresenter({});
    Openers() = saved_openers_;
    ProgramFlags().exiting = false;
  }

  // Writes the files, runs the start-up work without the timer and builds
  // the window (not shown).
  void Start(const std::string& task_file = {}, const std::string& options_file = {}) {
    if (!task_file.empty()) dir_.Write("home/ArhTasks.bpd", task_file);
    if (!options_file.empty()) dir_.Write("home/Zembrel.ini", options_file);
    app_ = std::make_unique<TZembrelApp>(QString::fromStdString(home_), false, true);
    TDesktopHooks hooks;
    hooks.message_presenter = [this](const TMessageRequest& r) {
      boxes_ << r.text;
      if (hooks_answer_) return hooks_answer_(r);
      return (r.buttons & answer_) ? answer_ : r.default_answer;
    };
    hooks.window_visible = [this] { return window_ && window_->isVisible(); };
    app_->SetDesktopHooks(hooks);
    ASSERT_EQ(app_->FormCreate(/*start_timer=*/false), TZembrelApp::TCreateResult::kRunning);
    window_ = std::make_unique<TZembrel_MainForm>(*app_);
  }

  // Shows the window and waits until it is the active one.
  void ShowActive() {
    window_->ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Runs act on the next modal dialog as soon as it is open.
  void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(&modal_timers_);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        timer->stop();
        timer->deleteLater();
        act(modal);
      }
    });
    timer->start();
  }

  QAction* Act(const char* name) const { return window_->Action(QString::fromLatin1(name)); }
  std::string Log() const { return dir_.Read("home/Zembrel.log"); }
  // A key of a task's section as the task file holds it, or "<missing>".
  std::string TaskKey(int number, const std::string& key) const {
    const std::string file = dir_.Read("home/ArhTasks.bpd");
    bool inside = false;
    size_t start = 0;
    while (start <= file.size()) {
      size_t end = file.find('\n', start);
      if (end == std::string::npos) end = file.size();
      std::string line = file.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[')
        inside = line == "[" + std::to_string(number) + "]";
      else if (inside && line.rfind(key + "=", 0) == 0)
        return line.substr(key.size() + 1);
      start = end + 1;
    }
    return "<missing>";
  }
  void FlushLog() const { QCoreApplication::processEvents(); }

  TTempDir dir_;
  std::string home_;
  std::unique_ptr<TZembrelApp> app_;
  std::unique_ptr<TZembrel_MainForm> window_;
  QStringList boxes_;
  int answer_ = kMsgYes;
  // When set, answers every box instead of answer_.
  std::function<int(const TMessageRequest&)> hooks_answer_;
  QStringList explored_, viewed_, urls_;
  TOpeners saved_openers_;
  QObject modal_timers_;  // the WhenModal timers of this test only
};

}  // namespace zem::test

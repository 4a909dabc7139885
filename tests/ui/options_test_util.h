// Shared pieces of the options and external-archiver dialog tests: a
// program home of the test's own with the application core started in it,
// and a driver that answers the modal windows the dialogs open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "support/event_loop.h"
#include "support/service_stand_in.h"
#include "support/temp_dir.h"

namespace zem::test {

// An environment variable set for the test's life.
class TEnvVar {
 public:
  TEnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvVar() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

// The program home, the XDG folders and the service settings of the test;
// the application core is created on the first App() call, after the test
// wrote the files it starts from.
class TOptionsHome {
 public:
  TOptionsHome()
      : zembrel_home_("ZEMBREL_HOME", dir_.File("home")),
        config_("XDG_CONFIG_HOME", dir_.File("config")),
        data_("XDG_DATA_HOME", dir_.File("data")),
        home_("HOME", dir_.File("user")) {
    dir_.Write("home/.keep", "");
  }
  ~TOptionsHome() {
    app_.reset();
    ShutdownLog();
  }

  TZembrelApp& App() {
    if (!app_) {
      app_ = std::make_unique<TZembrelApp>(QString::fromStdString(dir_.File("home")), false, true);
      app_->FormCreate(false);
    }
    return *app_;
  }
  const TTempDir& dir() const { return dir_; }
  std::string Home(const std::string& name) const { return dir_.File("home/" + name); }
  std::string AutostartEntry() const { return dir_.File("config/autostart/Zembrel.desktop"); }
  TServiceStandIn& systemctl() { return systemctl_; }

 private:
  TTempDir dir_;
  TEnvVar zembrel_home_, config_, data_, home_;
  TServiceStandIn systemctl_;
  std::unique_ptr<TZembrelApp> app_;
};

// Answers modal windows as they open: a message box is recorded and closed
// with the next queued answer (else its default or only button), a file
// dialog takes the next queued path (an empty one cancels it), a colour
// dialog the next queued colour.
class TModalDriver {
 public:
  TModalDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }

  void QueueAnswer(QMessageBox::StandardButton answer) { answers_.enqueue(answer); }
  void QueuePath(const QString& path) { paths_.enqueue(path); }
  void QueueColor(const QColor& color) { colors_.enqueue(color); }

  // Texts of the message boxes so far.
  const QStringList& Texts() const { return texts_; }
  QString Last() const { return texts_.isEmpty() ? QString() : texts_.back(); }
  qsizetype Boxes() const { return texts_.size(); }
  // Icons of the boxes, in the same order.
  const QList<QMessageBox::Icon>& Icons() const { return icons_; }
  // Waits until n boxes have been answered.
  bool WaitForBoxes(int n, int timeout_ms = 20000) const {
    return Until([&] { return Boxes() >= n; }, timeout_ms);
  }

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w == handled_) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      handled_ = w;
      texts_ << box->text();
      icons_ << box->icon();
      QAbstractButton* b = nullptr;
      if (!answers_.isEmpty()) b = box->button(answers_.dequeue());
      if (!b) b = box->defaultButton();
      if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
      if (b) b->click();
    } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      handled_ = w;
      const QString path = paths_.isEmpty() ? QString() : paths_.dequeue();
      if (path.isEmpty()) {
        fd->reject();
        return;
      }
      fd->selectFile(path);
      // QFileDialog's own accept (checks, overwrite question) is protected.
      static_cast<QDialog*>(fd)->accept();
    } else if (auto* cd = qobject_cast<QColorDialog*>(w)) {
      handled_ = w;
      if (colors_.isEmpty()) {
        cd->reject();
        return;
      }
      cd->setCurrentColor(colors_.dequeue());
      static_cast<QDialog*>(cd)->accept();
    }
  }

  QTimer timer_;
  QPointer<QWidget> handled_;
  QQueue<QMessageBox::StandardButton> answers_;
  QQueue<QString> paths_;
  QQueue<QColor> colors_;
  QStringList texts_;
  QList<QMessageBox::Icon> icons_;
};

template <typename W>
W* Find(QWidget* root, const char* name) {
  W* w = root->findChild<W*>(QLatin1String(name));
  EXPECT_NE(w, nullptr) << "no control " << name;
  return w;
}

}  // namespace zem::test

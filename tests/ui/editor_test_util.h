// Helpers for the tests of the task editor, the wizard and the mask editor:
// a home folder with a stand-in nmcli and a fixed clock, answering the
// dialogs a dialog opens, and every stored key of a record as text.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "appcore/task_form.h"
#include "core/moment.h"
#include "core/options.h"
#include "delivery/delivery_settings.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "tasks/password_scramble.h"
#include "tasks/task_keys.h"

namespace zem::test {

// Every stored key of the record, in plain text (passwords unscrambled).
QMap<QString, QString> StoredKeys(const TArhRecord& r);
// The keys whose values differ, "key: expected != actual" each.
QStringList KeyDifferences(const TArhRecord& expected, const TArhRecord& actual);

// Processes events until done() or the deadline; true when done.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 15000);

template <typename T>
T* Find(QObject* root, const QString& name) {
  T* w = root->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << "no " << name.toStdString();
  return w;
}

// While it lives, every message box that opens is read and closed with OK
// (the answer of an error box, the only one the dialogs give).
class TBoxAnswerer {
 public:
  TBoxAnswerer();
  ~TBoxAnswerer();
  const QStringList& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  QTimer timer_;
  QStringList texts_;
};

// Runs action on the first visible top-level widget named name (a modal
// dialog another one opens with exec), once, as soon as it shows.
class TWhenShown {
 public:
  TWhenShown(const QString& name, std::function<void(QWidget*)> action);
  ~TWhenShown();
  bool Done() const { return done_; }

 private:
  QTimer timer_;
  bool done_ = false;
};

// A home folder for the dialogs, a stand-in nmcli listing two connections
// (the network manager cannot run here), and the clock at 15.03.2024
// 14:05:00 local time.
class TEditorFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A task that passes every check and that the dialog gives back unchanged:
  // daily, with source, target, prefix and template, and the defaults a
  // dialog stores for the groups of other kinds.
  TArhRecord BaseTask() const;

  TTempDir home_;
  TTaskFormContext context_;
  TDeliverySettings saved_delivery_;
};

namespace editor_detail {

struct TKeyDump {
  using R = TArhRecord;
  const R& r;
  QMap<QString, QString> out;

  template <typename F>
  void Text(const char* k, F f) {
    out[QString::fromLatin1(k)] = QString(r.*f);
  }
  template <typename F, typename G>
  void TextOr(const char* k, F f, G) {
    Text(k, f);
  }
  template <typename F>
  void Protected(const char* k, F f) {
    Text(k, f);
  }
  template <typename F>
  void Flag(const char* k, F f) {
    out[QString::fromLatin1(k)] = static_cast<bool>(r.*f) ? QStringLiteral("1") : QStringLiteral("0");
  }
  template <typename F>
  void Int(const char* k, F f) {
    out[QString::fromLatin1(k)] = QString::number(static_cast<int>(r.*f));
  }
  template <typename F>
  void Priority(const char* k, F f) {
    Int(k, f);
  }
  template <typename F>
  void Date(const char* k, F f) {
    out[QString::fromLatin1(k)] = DateToStr(r.*f);
  }
  template <typename F>
  void DateTime(const char* k, F f) {
    out[QString::fromLatin1(k)] = DateTimeToStr(r.*f);
  }
  template <typename F>
  void Time(const char* k, F f) {
    out[QString::fromLatin1(k)] = TimeToStr(r.*f);
  }
  template <typename F>
  void FlagString(const char* k, F f) {
    QString s;
    for (bool b : r.*f) s += b ? QLatin1Char('1') : QLatin1Char('0');
    out[QString::fromLatin1(k)] = s;
  }
  void Scrambled(const char* k, TScrambledField field) {
    switch (field) {
      case TScrambledField::kUserName:
        out[QString::fromLatin1(k)] = r.UserName;
        break;
      case TScrambledField::kUserPassword:
        out[QString::fromLatin1(k)] = r.UserPassword;
        break;
      case TScrambledField::kPassword:
        out[QString::fromLatin1(k)] = r.Password;
        break;
    }
  }
};

inline constexpr char kNmcli[] = R"(#!/bin/sh
dir=$(dirname "$0")
# A listing waits while the test holds it back.
while [ -e "$dir/hold" ]; do sleep 0.05; done
case "$*" in
  "-t -f NAME connection show") printf 'Office VPN\nModem\n'; exit 0 ;;
esac
exit 2
)";

}  // namespace editor_detail

inline QMap<QString, QString> StoredKeys(const TArhRecord& r) {
  editor_detail::TKeyDump dump{r, {}};
  ForEachTaskKey(dump);
  return dump.out;
}

inline QStringList KeyDifferences(const TArhRecord& expected, const TArhRecord& actual) {
  const QMap<QString, QString> e = StoredKeys(expected), a = StoredKeys(actual);
  QStringList diffs;
  for (auto it = e.begin(); it != e.end(); ++it)
    if (a.value(it.key()) != it.value())
      diffs << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" != ") + a.value(it.key());
  return diffs;
}

inline bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline TBoxAnswerer::TBoxAnswerer() {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      texts_ << box->text();
      if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
      else
        box->reject();
    }
  });
  timer_.start();
}

inline TBoxAnswerer::~TBoxAnswerer() { timer_.stop(); }

inline TWhenShown::TWhenShown(const QString& name, std::function<void(QWidget*)> action) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this, name, action] {
    if (done_) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != name || !w->isVisible()) continue;
      done_ = true;
      timer_.stop();
      action(w);
      return;
    }
  });
  timer_.start();
}

inline TWhenShown::~TWhenShown() { timer_.stop(); }

inline void TEditorFixture::SetUp() {
  context_.home_folder = QString::fromStdString(home_.path());
  context_.task_numbers = {1001, 1005, 1010};
  context_.ext_archivers = {QStringLiteral("zip"), QStringLiteral("7z")};
  home_.Write("nmcli", editor_detail::kNmcli);
  chmod(home_.File("nmcli").c_str(), 0755);
  saved_delivery_ = DeliverySettings();
  TDeliverySettings s = saved_delivery_;
  s.nmcli_program = QString::fromStdString(home_.File("nmcli"));
  SetDeliverySettings(s);
  const auto fixed = TimePointFromMoment(EncodeDateTime(2024, 3, 15, 14, 5, 0));
  platform::SetClockForTests([fixed] { return fixed; });
}

inline void TEditorFixture::TearDown() {
  // Background listings of dialogs already closed end before the stand-in
  // goes away with the folder.
  QApplication::processEvents();
  platform::SetClockForTests({});
  SetDeliverySettings(saved_delivery_);
}

inline TArhRecord TEditorFixture::BaseTask() const {
  TArhRecord r = NewTaskRecord(TOptions());
  r.Number = 1005;
  r.IsActive = true;
  r.Description = QStringLiteral("Документы");
  r.FileSourceMask = QStringLiteral("/home/user/docs/*.*");
  r.Target = QStringLiteral("/backup");
  r.FileMsk_Prefix = r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = QStringLiteral("docs_");
  r.FileMsk_ArhDateFormat = r.FileMsk2_ArhDateFormat = r.FileMsk3_ArhDateFormat = r.FileMsk4_ArhDateFormat =
      QStringLiteral("YYYYMMDD");
  r.ArhPeriod_PeriodID = 0;
  r.ArhPeriod_BeginTime = EncodeTime(10, 30, 0);
  r.ArhStartDate = EncodeDate(2024, 1, 10);
  r.ArhEndDate = EncodeDate(2024, 12, 31);
  r.ArhPeriod_OneDate = EncodeDate(2024, 3, 15);  // the dialog's today
  r.DayOfWeek = {false, true, false, false, false, false, false};
  r.MonthOfYear.fill(true);
  r.RepeatMin = 0;
  r.StopCPUPercent = 0;
  r.PortTxt = QStringLiteral("21");
  r.HostTxt = r.UserTxt = r.PassTxt = QString();
  r.LastArh = EncodeDateTime(2024, 3, 14, 10, 30, 0);
  return r;
}

}  // namespace zem::test

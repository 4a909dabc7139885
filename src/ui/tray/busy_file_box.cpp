/*
 * Builds the question from a table of answers and turns its outcome into the matching choice code.
 * The constructor makes one button per row, and Ask looks the pressed button up in the same rows
 * once the dialog has ended. The close timer, started by Ask, ends the dialog through
 * OnCloseTimer, which leaves a flag that outranks any button.
 */
#include "ui/tray/busy_file_box.h"

#include <QAbstractButton>
#include <QShowEvent>
#include <atomic>

#include "appcore/desktop_hooks.h"
#include "core/log.h"

namespace zem {
namespace {

// Read by the constructor's default argument at each call, so a new value reaches boxes created
// later, not one already open.
std::atomic<int> g_timeout_ms{kBusyFileBoxTimeoutMs};

struct TAnswer {
  QMessageBox::StandardButton button;
  const char* name;  // objectName of the button
  const char* text;
  int choice;
};

// In the order the box has always shown them.
const TAnswer kAnswers[] = {
    {QMessageBox::Yes, "Yes", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Да"), kBusyYes},
    {QMessageBox::No, "No", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Нет"), kBusyNo},
    {QMessageBox::Abort, "Abort", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Прервать"), kBusyAbort},
    {QMessageBox::Retry, "Retry", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Повтор"), kBusyRetry},
    {QMessageBox::NoToAll, "NoToAll", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Нет для всех"), kBusyNoToAll},
    {QMessageBox::YesToAll, "YesToAll", QT_TRANSLATE_NOOP("zem::TBusyFileBox", "Да для всех"), kBusyYesToAll},
};

}  // namespace

void SetBusyFileBoxTimeout(int ms) { g_timeout_ms = ms; }
int BusyFileBoxTimeout() { return g_timeout_ms; }

TBusyFileBox::TBusyFileBox(const QString& file, int default_choice, int timeout_ms)
    : default_choice_(default_choice) {
  setObjectName(QStringLiteral("BusyFileBox"));
  setWindowTitle(QStringLiteral("Zembrel"));
  setIcon(QMessageBox::Critical);
  // The worker waits for this box while the window may be hidden or a
  // dialog may be open: it must come up above everything.
  // (exec() makes it application-modal; setting the modality here would
  // reset the flags.)
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setText(tr("ВНИМАНИЕ: Файл %1 занят другим приложением \n\r Архивировать файл все равно \n\r (окно будет "
             "закрыто через 30 секунд и все такие файлы будут упакованы)")
              .arg(file)
              .remove(QLatin1Char('\r')));
  // The table only marks its texts for translation; tr looks them up here, under the class name
  // given as context there.
  for (const TAnswer& a : kAnswers) {
    addButton(a.button);
    QAbstractButton* b = button(a.button);
    b->setText(tr(a.text));
    b->setObjectName(QString::fromLatin1(a.name));
  }
  setDefaultButton(QMessageBox::Yes);
  setEscapeButton(QMessageBox::No);
  close_timer_.setSingleShot(true);
  close_timer_.setInterval(timeout_ms);
  connect(&close_timer_, &QTimer::timeout, this, &TBusyFileBox::OnCloseTimer);
}

int TBusyFileBox::Ask() {
  // Started before exec, which blocks in its own event loop, where the timer can still fire.
  close_timer_.start();
  exec();
  close_timer_.stop();
  // Checked first: done(0) presses no button, so the lookup below would end in No instead of the
  // default.
  if (timed_out_) return default_choice_;
  QAbstractButton* clicked = clickedButton();
  for (const TAnswer& a : kAnswers)
    if (clicked && clicked == button(a.button)) return a.choice;
  return kBusyNo;
}

void TBusyFileBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);
  raise();
  activateWindow();
}

void TBusyFileBox::OnCloseTimer() {
  // A timeout that finds the box already closed must not override the user's answer.
  if (!isVisible()) return;
  timed_out_ = true;
  AddToLog(kLogWarning, 0,
           tr("Истек период ожидания ответа пользователя - БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ "));
  done(0);
}

}  // namespace zem

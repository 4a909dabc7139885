/*
 * Turns a message request into a modal QMessageBox and turns the button pressed back into the
 * program's own answer code. AskYesNo and ShowErrorBox only fill in a request and pass it to
 * ShowMessage, not to the presenter directly. One table of button pairs serves both directions of
 * the translation.
 */
#include "ui/main/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zem {
namespace {

// A modal dialog is preferred to the active window, so a box raised from inside a dialog belongs
// to that dialog. Null gives a box without a parent.
QWidget* BoxParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return nullptr;
}

}  // namespace

int PresentMessageBox(const TMessageRequest& request) {
  QMessageBox box(BoxParent());
  box.setObjectName(QStringLiteral("MessageBox"));
  switch (request.kind) {
    case TMsgKind::kInformation:
      box.setIcon(QMessageBox::Information);
      box.setWindowTitle(QObject::tr("Информация"));
      break;
    case TMsgKind::kWarning:
      box.setIcon(QMessageBox::Warning);
      box.setWindowTitle(QObject::tr("Предупреждение"));
      break;
    case TMsgKind::kError:
      box.setIcon(QMessageBox::Critical);
      box.setWindowTitle(QObject::tr("Ошибка"));
      break;
    case TMsgKind::kQuestion:
      box.setIcon(QMessageBox::Question);
      box.setWindowTitle(QObject::tr("Подтверждение"));
      break;
  }
  box.setText(request.text);
  // The order matters: the first entry present becomes the default button. For OK with Cancel, OK
  // is the default while Escape gives Cancel.
  const std::pair<int, QMessageBox::StandardButton> map[] = {{kMsgYes, QMessageBox::Yes},
                                                             {kMsgNo, QMessageBox::No},
                                                             {kMsgOk, QMessageBox::Ok},
                                                             {kMsgCancel, QMessageBox::Cancel}};
  QMessageBox::StandardButtons buttons;
  for (const auto& [ours, qt] : map)
    if (request.buttons & ours) buttons |= qt;
  // A request with none of the four bits set would otherwise offer no choice.
  if (!buttons) buttons = QMessageBox::Ok;
  box.setStandardButtons(buttons);
  // The first button is the default, as the program's boxes always had it;
  // Escape is the safe answer.
  for (const auto& [ours, qt] : map) {
    if (buttons & qt) {
      box.setDefaultButton(qt);
      break;
    }
  }
  for (QMessageBox::StandardButton safe : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
    if (buttons & safe) {
      box.setEscapeButton(safe);
      break;
    }
  }
  const int answer = box.exec();
  for (const auto& [ours, qt] : map)
    if (answer == qt) return ours;
  // An answer that matches no table entry falls back in the same order as the Escape button.
  if (buttons & QMessageBox::No) return kMsgNo;
  if (buttons & QMessageBox::Cancel) return kMsgCancel;
  return kMsgOk;
}

// Any answer other than Yes counts as a refusal.
bool AskYesNo(const QString& text) {
  TMessageRequest r;
  r.kind = TMsgKind::kQuestion;
  r.text = text;
  r.buttons = kMsgYes | kMsgNo;
  r.default_answer = kMsgNo;
  return ShowMessage(r) == kMsgYes;
}

void ShowErrorBox(const QString& text) {
  TMessageRequest r;
  r.kind = TMsgKind::kError;
  r.text = text;
  ShowMessage(r);
}

}  // namespace zem

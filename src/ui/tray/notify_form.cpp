/*
 * Shows a notice that animates a picture beside the text and closes itself by polling the clock.
 * The constructor builds the window and sets up both timers but starts neither; ShowNotice centres
 * the window, starts them and returns without waiting. From then on the main event loop drives it,
 * until the button, the title bar or Timer1Timer closes it.
 */
#include "ui/tray/notify_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/tray/tray_pictures.h"

namespace zem {
namespace {

constexpr int kPictureSize = 64;

}  // namespace

TNotifyForm::TNotifyForm(TMoment closing, const QString& shown, const QString& text)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      closing_(closing) {
  setObjectName(QStringLiteral("NotifyForm"));
  // Closing deletes the object, so it has to be created with new, and a pointer from ShowNotice is
  // invalid once the window has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Zembrel notification") + QLatin1Char(' ') + shown);
  setWindowIcon(StillTrayIcon());

  picture_ = new QLabel(this);
  picture_->setObjectName(QStringLiteral("RxGIFAnimator2"));
  picture_->setFixedSize(kPictureSize, kPictureSize);
  picture_->setAlignment(Qt::AlignCenter);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  // Without focus on the text, the keyboard stays with the button.
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText(text);
  QFont bold = Memo1->font();
  bold.setBold(true);
  Memo1->setFont(bold);
  // Read-only but never greyed: the text is the message. Window colours, so
  // a dark theme stays readable.
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Window));
  pal.setColor(QPalette::Text, pal.color(QPalette::WindowText));
  Memo1->setPalette(pal);

  Button1 = new QPushButton(tr("Закрыть"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setFont(bold);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);

  auto* top = new QHBoxLayout;
  top->addWidget(picture_, 0, Qt::AlignTop);
  top->addWidget(Memo1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top, 1);
  layout->addWidget(Button1);
  resize(429, 129);

  // Draws frame_ and advances it. The picture is 64 - 8 = 56 pixels, leaving a 4-pixel rim in the
  // label; the pixel ratio is read on each frame, so a move to another screen is followed.
  const auto next_frame = [this] {
    const qreal dpr = devicePixelRatioF();
    picture_->setPixmap(NoticeFrame(frame_++, kPictureSize - 8, dpr));
  };
  // Gives the label its first picture before the animation timer has ticked.
  next_frame();
  animation_.setInterval(120);
  connect(&animation_, &QTimer::timeout, this, next_frame);

  Timer1.setInterval(2000);
  connect(&Timer1, &QTimer::timeout, this, &TNotifyForm::Timer1Timer);
}

TNotifyForm* TNotifyForm::ShowNotice(TMoment closing, const QString& shown, const QString& text) {
  auto* form = new TNotifyForm(closing, shown, text);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = form->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    form->move(r.topLeft());
  }
  form->Timer1.start();
  form->animation_.start();
  form->show();
  form->raise();
  return form;
}

// Runs every 2 seconds, so the window closes at the first tick at or after closing_: with 12:00:00
// and ticks at 11:59:59 and 12:00:01, the second one closes it. A moment already past still leaves
// the notice up until the first tick.
void TNotifyForm::Timer1Timer() {
  if (NowMoment() < closing_) return;
  Timer1.stop();
  close();
}

}  // namespace zem

/*
 * Paints the start-up splash and holds it on screen for a given time. ShowLogoWhenAsked reads the
 * option and hands over to ShowLogoFor, which keeps the window on its stack and runs a local event
 * loop until a timer quits it. The caller is therefore blocked for the whole time, and the window
 * is gone when it goes on.
 */
#include "ui/tray/logo_form.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "core/options_io.h"
#include "ui/tray/tray_pictures.h"

namespace zem {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 170;
constexpr int kPicture = 96;

QString VersionText() {
  return QStringLiteral("v" ZEMBREL_VERSION_TEXT ".") + QString::number(ZEMBREL_VERSION_RELEASE);
}

}  // namespace

TLogoForm::TLogoForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("LogoForm"));
  setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r(QPoint(0, 0), size());
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

void TLogoForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel pen on pixel centres, so the border stays sharp under
  // antialiasing.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient bg(frame.topLeft(), frame.bottomLeft());
  bg.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
  bg.setColorAt(1, QColor(0xd9, 0xe6, 0xf3));
  p.setBrush(bg);
  p.setPen(QPen(QColor(0x2f, 0x6f, 0xb3), 1));
  p.drawRect(frame);
  // Centres the picture vertically: (170 - 96) / 2 = 37.
  const int top = (height() - kPicture) / 2;
  p.drawPixmap(QPoint(28, top), ProgramPicture(kPicture, devicePixelRatioF()));
  // Starts 20 pixels right of the picture, at 28 + 96 + 20 = 144, and is 360 - 96 - 68 = 196 wide,
  // which leaves 20 pixels at the right edge.
  const QRect texts(28 + kPicture + 20, top, width() - kPicture - 68, kPicture);
  QFont name = font();
  name.setPointSizeF(name.pointSizeF() * 2.2);
  name.setBold(true);
  p.setFont(name);
  p.setPen(QColor(0x1d, 0x3f, 0x66));
  p.drawText(texts, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Zembrel"));
  // Shown before the language is switched: no words, only the name and the
  // version.
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 1.2);
  p.setFont(small);
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.drawText(texts.adjusted(0, 0, 0, -8), Qt::AlignLeft | Qt::AlignBottom, VersionText());
}

void ShowLogoFor(int ms) {
  TLogoForm logo;
  logo.show();
  logo.raise();
  // Paints at once instead of waiting for the loop below to deliver a paint event.
  logo.repaint();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  logo.hide();
}

void ShowLogoWhenAsked(const QString& home_folder) {
  if (!ReadShowLogo(QDir(home_folder).filePath(QString::fromLatin1(kOptionsFileName)))) return;
  ShowLogoFor(3000);
}

}  // namespace zem

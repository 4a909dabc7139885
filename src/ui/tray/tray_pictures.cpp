#include "ui/tray/tray_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zem {
namespace {

const QColor kBoxBlue(0x2f, 0x6f, 0xb3);
const QColor kRunGreen(0x2e, 0x9d, 0x48);
constexpr int kRunningFrames = 4;
// The sizes a tray host asks for, from a 16-pixel panel to a large dock.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

// The picture on a 64-unit grid: the box with its tab, the white opening and
// the arrow. arrow_shift moves the arrow down (clipped to the opening), so
// successive shifts make it flow into the box.
void PaintProgram(QPainter& p, const QRectF& target, qreal arrow_shift, const QColor& arrow) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(target.topLeft());
  p.scale(target.width() / 64.0, target.height() / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kBoxBlue);
  p.drawRoundedRect(QRectF(6, 10, 24, 10), 3, 3);
  p.drawRoundedRect(QRectF(6, 14, 52, 40), 6, 6);
  p.setBrush(Qt::white);
  const QRectF opening(12, 22, 40, 26);
  p.drawRoundedRect(opening, 3, 3);
  p.setClipRect(opening.adjusted(1, 1, -1, -1));
  QPen pen(arrow, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.translate(0, arrow_shift);
  p.drawLine(QPointF(32, 26), QPointF(32, 40));
  QPainterPath head;
  head.moveTo(24, 33);
  head.lineTo(32, 41);
  head.lineTo(40, 33);
  p.drawPath(head);
  p.restore();
}

QPixmap Painted(int size, qreal dpr, qreal arrow_shift, const QColor& arrow) {
  QPixmap pm(qRound(size * dpr), qRound(size * dpr));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  PaintProgram(p, QRectF(0, 0, size, size), arrow_shift, arrow);
  return pm;
}

QIcon IconOf(qreal arrow_shift, const QColor& arrow) {
  QIcon icon;
  for (int s : kIconSizes) {
    icon.addPixmap(Painted(s, 1.0, arrow_shift, arrow));
    icon.addPixmap(Painted(s, 2.0, arrow_shift, arrow));
  }
  return icon;
}

}  // namespace

QIcon WarningTrayIcon() {
  static const QIcon icon = [] {
    QIcon result;
    for (int s : kIconSizes)
      for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pm = Painted(s, dpr, 0, kBoxBlue);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(s / 64.0, s / 64.0);
        // The badge sits over the box's lower right corner, large enough to
        // read on a 16-pixel panel.
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0xd3, 0x2f, 0x2f));
        p.drawEllipse(QPointF(44, 42), 19, 19);
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(44, 31), QPointF(44, 44));
        p.drawPoint(QPointF(44, 53));
        result.addPixmap(pm);
      }
    return result;
  }();
  return icon;
}

QIcon StillTrayIcon() {
  static const QIcon icon = IconOf(0, kBoxBlue);
  return icon;
}

const QVector<QIcon>& RunningTrayFrames() {
  // The arrow enters from the top of the opening and leaves at its bottom.
  static const QVector<QIcon> frames = [] {
    QVector<QIcon> v;
    for (int i = 0; i < kRunningFrames; ++i) v << IconOf(-12 + i * 8, kRunGreen);
    return v;
  }();
  return frames;
}

QPixmap ProgramPicture(int size, qreal device_pixel_ratio) {
  return Painted(size, device_pixel_ratio, 0, kBoxBlue);
}

QPixmap NoticeFrame(int index, int size, qreal dpr) {
  QPixmap pm(qRound(size * dpr), qRound(size * dpr));
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  // A clock whose hand goes round: the run is coming.
  p.setPen(QPen(kBoxBlue, 4));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(32, 34), 24, 24);
  p.setPen(QPen(kBoxBlue, 3, Qt::SolidLine, Qt::RoundCap));
  for (int h = 0; h < 12; ++h) {
    const qreal a = h * M_PI / 6;
    p.drawLine(QPointF(32 + 19 * qSin(a), 34 - 19 * qCos(a)), QPointF(32 + 21 * qSin(a), 34 - 21 * qCos(a)));
  }
  p.setBrush(kBoxBlue);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(26, 4, 12, 6), 2, 2);
  const qreal a = (index % kNoticeFrameCount) * 2 * M_PI / kNoticeFrameCount;
  p.setPen(QPen(kRunGreen, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 34), QPointF(32 + 16 * qSin(a), 34 - 16 * qCos(a)));
  p.setPen(QPen(kBoxBlue, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 34), QPointF(32, 22));
  p.setBrush(kBoxBlue);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(32, 34), 3, 3);
  return pm;
}

}  // namespace zem

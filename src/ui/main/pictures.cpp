/*
 * Builds each icon from drawing code instead of image data. StatusPaint and MenuPaint turn an id
 * into a closure that draws on the grid with the shared shape helpers. TPaintedIconEngine keeps
 * that closure and runs it when Qt asks for a picture, and the public functions at the end wrap
 * the engine in a QIcon. Shapes cover one another in call order, so the order of calls inside a
 * closure is part of the picture. Most helpers leave their pen and brush set on the painter, so
 * code after them must set its own or knowingly reuse theirs.
 */
#include "ui/main/pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <functional>

#include "appcore/grid_text.h"

namespace zem {
namespace {

using TPaint = std::function<void(QPainter&)>;

// One palette for the whole set, so the pictures read as one family.
const QColor kGreen(0x2e, 0x9d, 0x44);
const QColor kGreenDark(0x1d, 0x6e, 0x2e);
const QColor kRed(0xd3, 0x3a, 0x2c);
const QColor kOrange(0xe8, 0x90, 0x2a);
const QColor kOrangeDark(0xa8, 0x5f, 0x12);
const QColor kBlue(0x2f, 0x6f, 0xb3);
const QColor kBlueDark(0x1f, 0x4c, 0x80);
const QColor kYellow(0xf2, 0xc1, 0x4e);
const QColor kYellowDark(0xb8, 0x86, 0x1c);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kInk(0x4a, 0x4f, 0x57);
const QColor kGrey(0x8a, 0x90, 0x99);

// Pictures are drawn on a 16 by 16 grid; the engine scales the grid to the
// size asked for, so every line stays sharp at any resolution.
class TPaintedIconEngine : public QIconEngine {
 public:
  explicit TPaintedIconEngine(TPaint paint) : paint_(std::move(paint)) {}

  // The normal look is painted as vectors straight into the caller's painter. The disabled look
  // needs its pixels changed after drawing, so it takes a detour through Render.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    if (mode == QIcon::Disabled) {
      // The pixmap is made at the device's own pixel ratio: a 16 by 16 rect on a screen of ratio 2
      // gets a 32 by 32 image, one image pixel for each screen pixel. A painter without a device
      // counts as ratio 1.
      const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
      painter->drawPixmap(rect, Render(rect.size(), dpr, mode));
      return;
    }
    PaintAt(*painter, QRectF(rect));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return Render(size, 1.0, mode);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // size is already in device pixels here.
    QPixmap p = Render(size, 1.0, mode);
    // This only labels the pixels and resizes nothing: a 32 by 32 pixmap with scale 2 is laid out
    // as 16 by 16.
    p.setDevicePixelRatio(scale);
    return p;
  }

  // Vectors can be drawn at any size, so the size asked for is the size given, with no list of
  // stored sizes to choose from.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  // QIcon takes over the copy and deletes it. The drawing closures here capture nothing, so a
  // clone shares no state with its source.
  QIconEngine* clone() const override { return new TPaintedIconEngine(paint_); }
  // The key names the kind of engine, not the picture, so it is the same for every icon made here.
  QString key() const override { return QStringLiteral("zembrel-painted"); }

 private:
  // Centres the square grid in r. A rect of 24 by 16 at the origin gives side 16, a shift of 4 to
  // the right and a scale of 1. The save and restore pair keeps the closure's pen, brush and
  // transform from leaking into the caller's painter.
  void PaintAt(QPainter& p, const QRectF& r) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(r.width(), r.height());
    // The shift comes before the scale because it is in the caller's units; after the scale it
    // would be multiplied by side / 16 as well.
    p.translate(r.x() + (r.width() - side) / 2, r.y() + (r.height() - side) / 2);
    p.scale(side / 16.0, side / 16.0);
    paint_(p);
    p.restore();
  }

  // Draws into an image measured in device pixels, greys it if the icon is disabled, and labels
  // the result with dpr so that Qt lays it out at the logical size.
  QPixmap Render(const QSize& size, qreal dpr, QIcon::Mode mode) const {
    // A size of 16 at ratio 1.25 becomes 20 pixels. The floor of 1 matters for empty sizes, since
    // an image with a zero side is null and can't be painted on.
    const QSize device(qMax(1, qRound(size.width() * dpr)), qMax(1, qRound(size.height() * dpr)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background must be cleared before anything is
    // drawn over it.
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter, and with it the drawing, before the pixels are read and
      // rewritten below.
      QPainter p(&image);
      PaintAt(p, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    if (mode == QIcon::Disabled) {
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          // The stored channels are already multiplied by alpha. They are divided back first, or
          // the half-transparent pixels of smoothed edges would turn out too dark a grey.
          const QColor c = QColor::fromRgba(qUnpremultiply(line[x]));
          const int g = qGray(c.rgb());
          // Opacity falls to 40 percent: alpha 255 becomes 102, and a fully transparent pixel
          // stays at 0. Multiplying by 4 first keeps the integer division from losing the value.
          line[x] = qPremultiply(qRgba(g, g, g, c.alpha() * 4 / 10));
        }
      }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
  }

  // Draws in grid units and may run many times, so it must not count on anything left by an
  // earlier run. It must also hold a callable, since PaintAt calls it without a check.
  TPaint paint_;
};

// Widths are in grid units and grow with the icon: 0.8 is 1.6 pixels in a 32 pixel picture. The
// round cap is also what lets a single point show as a round dot.
QPen Pen(const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The highlight sits up and to the left of the centre, as if lit from there. For a radius of 6 at
// (8, 8) the gradient starts at (6, 6) and reaches the plain fill 8.4 away; beyond that the fill
// colour simply continues.
void Disc(QPainter& p, QPointF centre, qreal radius, const QColor& fill, const QColor& rim) {
  QRadialGradient g(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
  g.setColorAt(0, fill.lighter(135));
  g.setColorAt(1, fill);
  p.setPen(Pen(rim, 0.8));
  p.setBrush(g);
  p.drawEllipse(centre, radius, radius);
}

// Callers that want an outlined cross call this twice, first wide in the outline colour, then
// narrower in the main one. Widths 3.4 and 2.2 leave 0.6 of outline on each side.
void Cross(QPainter& p, QRectF r, const QColor& c, qreal width) {
  p.setPen(Pen(c, width));
  p.drawLine(r.topLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomLeft());
}

void Tick(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& colour, qreal width) {
  p.setPen(Pen(colour, width));
  // drawPath also fills an open path, so a brush left by an earlier shape such as Box would turn
  // the tick into a solid triangle.
  p.setBrush(Qt::NoBrush);
  QPainterPath path(a);
  path.lineTo(b);
  path.lineTo(c);
  p.drawPath(path);
}

// The corners may come in either direction, and drawPolygon joins the last to the first by itself.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill, const QColor& rim) {
  p.setPen(Pen(rim, 0.8));
  p.setBrush(fill);
  p.drawPolygon(QPolygonF({a, b, c}));
}

// The top right corner is cut by fold, and two short lines inside the cut make it look turned
// down.
void Sheet(QPainter& p, QRectF r, bool lines = true) {
  const qreal fold = 3;
  QPainterPath path(r.topLeft());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
  if (!lines) return;
  p.setPen(Pen(kGrey, 0.7));
  // The first text line lies 4 below the top, clear of the fold of 3, and the last stays more than
  // 1 above the bottom. A sheet from 1 to 14.5 gets lines at 5, 7.2, 9.4 and 11.6.
  for (qreal y = r.top() + 4; y < r.bottom() - 1; y += 2.2)
    p.drawLine(QPointF(r.left() + 1.8, y), QPointF(r.right() - 1.8, y));
}

void Window(QPainter& p, QRectF r, const QColor& title) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawRoundedRect(r, 1, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(title);
  // The title band is set in by 0.4, half the width of the frame's pen, so that it doesn't paint
  // over the frame's inner edge.
  p.drawRoundedRect(QRectF(r.left() + 0.4, r.top() + 0.4, r.width() - 0.8, 2.6), 0.8, 0.8);
}

// The pencil is drawn lying along the x axis with its point at the origin, then moved to tip and
// turned. As y grows downwards, -45 degrees makes it rise to the right: tip (6.5, 14) with length
// 10.5 ends near (13.9, 6.6).
void Pencil(QPainter& p, QPointF tip, qreal length) {
  p.save();
  p.translate(tip);
  p.rotate(-45);
  p.setPen(Pen(kInk, 0.6));
  p.setBrush(kYellow);
  p.drawRect(QRectF(2, -1.2, length - 2, 2.4));
  p.setBrush(kRed);
  // Lies on top of the last 1.2 of the yellow shaft, so it adds nothing to the length and must be
  // drawn after it.
  p.drawRect(QRectF(length - 1.2, -1.2, 1.2, 2.4));
  p.setBrush(QColor(0xe8, 0xc9, 0x9b));
  p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(2, -1.2), QPointF(2, 1.2)}));
  p.restore();
}

void Box(QPainter& p, QRectF r) {
  p.setPen(Pen(kOrangeDark, 0.8));
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, kOrange.lighter(120));
  g.setColorAt(1, kOrange);
  p.setBrush(g);
  p.drawRoundedRect(r, 1, 1);
  p.drawLine(QPointF(r.left(), r.top() + 3), QPointF(r.right(), r.top() + 3));
}

// The back with its tab comes first, then the front panel from 4.5 below the top covers its lower
// part. Only the tab and a strip of the back stay visible.
void Folder(QPainter& p, QRectF r) {
  p.setPen(Pen(kYellowDark, 0.8));
  p.setBrush(kYellow.darker(108));
  QPainterPath back(QPointF(r.left(), r.top() + 1));
  back.lineTo(r.left() + 4.5, r.top() + 1);
  back.lineTo(r.left() + 6, r.top() + 2.5);
  back.lineTo(r.right(), r.top() + 2.5);
  back.lineTo(r.bottomRight());
  back.lineTo(r.bottomLeft());
  back.closeSubpath();
  p.drawPath(back);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, kYellow.lighter(115));
  g.setColorAt(1, kYellow);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(r.left(), r.top() + 4.5, r.width(), r.height() - 4.5), 0.8, 0.8);
}

void PlayArrow(QPainter& p, QRectF r, const QColor& fill, const QColor& rim) {
  Triangle(p, r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft(), fill, rim);
}

// The head takes the right half of r at full height, the shaft 0.4 of the height. In a rect from
// (1, 2.5) of 14 by 11 the head starts at x 8 and the shaft runs from y 5.8 to 10.2.
void BlockArrow(QPainter& p, QRectF r, const QColor& fill, const QColor& rim) {
  const qreal mid = r.center().y(), h = r.height(), head = r.left() + r.width() * 0.5;
  QPolygonF arrow({QPointF(r.left(), mid - h * 0.2), QPointF(head, mid - h * 0.2), QPointF(head, r.top()),
                   QPointF(r.right(), mid), QPointF(head, r.bottom()), QPointF(head, mid + h * 0.2),
                   QPointF(r.left(), mid + h * 0.2)});
  p.setPen(Pen(rim, 0.8));
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, fill.lighter(130));
  g.setColorAt(1, fill);
  p.setBrush(g);
  p.drawPolygon(arrow);
}

void Hourglass(QPainter& p, QRectF r) {
  p.setPen(Pen(kInk, 0.8));
  p.setBrush(QColor(0xd8, 0xe6, 0xf3));
  const QPointF c = r.center();
  // The outline passes through the centre twice, which makes one polygon look like two triangles
  // meeting at their points.
  p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), c, r.bottomRight(), r.bottomLeft(), c}));
  p.setPen(Qt::NoPen);
  p.setBrush(kOrange);
  p.drawPolygon(QPolygonF({QPointF(c.x() - r.width() * 0.3, r.bottom() - 0.5),
                           QPointF(c.x() + r.width() * 0.3, r.bottom() - 0.5),
                           QPointF(c.x(), c.y() + r.height() * 0.18)}));
  p.setPen(Pen(kInk, 1.1));
  p.drawLine(QPointF(r.left() - 0.5, r.top()), QPointF(r.right() + 0.5, r.top()));
  p.drawLine(QPointF(r.left() - 0.5, r.bottom()), QPointF(r.right() + 0.5, r.bottom()));
}

void Globe(QPainter& p, QPointF c, qreal radius) {
  Disc(p, c, radius, kBlue, kBlueDark);
  p.setPen(Pen(QColor(255, 255, 255, 200), 0.6));
  // Disc leaves its gradient as the brush, and the ellipse here is meant as a bare line.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, radius * 0.45, radius);
  p.drawLine(QPointF(c.x() - radius, c.y()), QPointF(c.x() + radius, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - radius), QPointF(c.x(), c.y() + radius));
}

void Diskette(QPainter& p, QRectF r) {
  p.setPen(Pen(kInk, 0.7));
  p.setBrush(QColor(0x44, 0x4c, 0x5a));
  p.drawRoundedRect(r, 0.6, 0.6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xdd, 0xe2, 0xe8));
  p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + 0.6, r.width() * 0.5, r.height() * 0.35));
  p.setBrush(kPaper);
  p.drawRect(QRectF(r.left() + 1, r.top() + r.height() * 0.55, r.width() - 2, r.height() * 0.4));
}

// Walks once round the circle in 16 steps of 22.5 degrees, alternating between outer and 0.74 of
// it. An outer of 7 gives teeth at 7, gaps at 5.18 and a hole of radius 2.24.
void Gear(QPainter& p, QPointF c, qreal outer, const QColor& colour) {
  QPainterPath path;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    // The extra 90 / teeth turns everything back by half a step, 11.25 degrees, so that the first
    // tooth is centred on the x axis and the gear is symmetrical.
    const qreal a0 = (i * 180.0 / teeth - 90.0 / teeth) * M_PI / 180,
                a1 = ((i + 1) * 180.0 / teeth - 90.0 / teeth) * M_PI / 180;
    const qreal r = (i % 2 == 0) ? outer : outer * 0.74;
    const QPointF q0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
    const QPointF q1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
    // The first point has to open the path; a line there would start from the path's default
    // origin at (0, 0). The later lines to q0 draw the flanks between tooth and gap.
    if (i == 0)
      path.moveTo(q0);
    else
      path.lineTo(q0);
    path.lineTo(q1);
  }
  path.closeSubpath();
  path.addEllipse(c, outer * 0.32, outer * 0.32);
  // With odd-even filling the inner circle is a hole whichever way it runs; winding could fill it
  // in.
  path.setFillRule(Qt::OddEvenFill);
  p.setPen(Pen(colour.darker(140), 0.6));
  p.setBrush(colour);
  p.drawPath(path);
}

void Letter(QPainter& p, QPointF c, qreal radius, const QString& text) {
  Disc(p, c, radius, kBlue, kBlueDark);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // A font's pixel size is a whole number, too coarse for the grid: radius 7 wants 10.5. The text
  // is therefore set ten times larger, at 105, and the painter is scaled down by ten.
  f.setPixelSize(qRound(radius * 1.5 * 10));
  p.save();
  p.translate(c);
  p.scale(0.1, 0.1);
  p.setFont(f);
  p.setPen(Qt::white);
  const QRectF box(-radius * 10, -radius * 10, radius * 20, radius * 20);
  p.drawText(box, Qt::AlignCenter, text);
  p.restore();
}

// Both dark bars are drawn before both bright ones. Finishing one bar at a time would lay the
// second dark bar across the first bright one.
void Plus(QPainter& p, QPointF c, qreal half, const QColor& colour) {
  p.setPen(Pen(colour.darker(130), 3.2));
  p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
  p.setPen(Pen(colour, 1.8));
  p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// The white rim sets the dot apart from the picture it is laid over.
void Dot(QPainter& p, QPointF c, qreal radius, const QColor& colour) {
  p.setPen(Pen(Qt::white, 0.8));
  p.setBrush(colour);
  p.drawEllipse(c, radius, radius);
}

void Magnifier(QPainter& p, QPointF c, qreal radius) {
  p.setPen(Pen(kInk, 1.8));
  // The handle starts at 0.7 of the radius in both directions, which is almost exactly on the rim,
  // and the lens drawn afterwards covers its inner end.
  p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.9, radius * 1.9));
  p.setPen(Pen(kInk, 1.0));
  p.setBrush(QColor(0xd8, 0xe6, 0xf3, 220));
  p.drawEllipse(c, radius, radius);
}

// An index with no case gets a picture that draws nothing, so its icon is transparent but still
// valid. MenuPaint borrows two of these drawings.
TPaint StatusPaint(int index) {
  switch (index) {
    case kPicActive:
      return [](QPainter& p) { Disc(p, {8, 8}, 6, kGreen, kGreenDark); };
    case kPicInactive:
      return [](QPainter& p) {
        Cross(p, QRectF(3.5, 3.5, 9, 9), kRed.darker(130), 3.4);
        Cross(p, QRectF(3.5, 3.5, 9, 9), kRed, 2.2);
      };
    case kPicRunning:
      return [](QPainter& p) {
        Disc(p, {8, 8}, 6.5, kGreen, kGreenDark);
        // The left edge is 1.8 from the disc's centre and the tip 3.2, which brings the triangle's
        // centre of mass to about x 7.9, so it looks centred.
        Triangle(p, {6.2, 4.6}, {11.2, 8}, {6.2, 11.4}, Qt::white, Qt::white);
      };
    case kPicPaused:
      return [](QPainter& p) {
        Window(p, QRectF(0.8, 1.5, 12, 10), kBlue);
        Hourglass(p, QRectF(8.5, 7, 5.5, 8));
      };
    case kPicProgramsOnly:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(QColor(0x26, 0x2a, 0x30));
        p.drawRoundedRect(QRectF(1, 2.5, 14, 11), 1.2, 1.2);
        p.setPen(Pen(QColor(0xd8, 0xe6, 0xf3), 1.2));
        Tick(p, {3.5, 6}, {6, 8}, {3.5, 10}, QColor(0xd8, 0xe6, 0xf3), 1.2);
        // Uses the pen that Tick has just left set.
        p.drawLine(QPointF(7.5, 10.5), QPointF(11.5, 10.5));
      };
    case kPicEdited:
      return [](QPainter& p) {
        Sheet(p, QRectF(1.5, 1, 10, 13.5));
        Pencil(p, {6.5, 14}, 10.5);
      };
    case kPicRunningExternal:
      return [](QPainter& p) { BlockArrow(p, QRectF(1, 2.5, 14, 11), kGreen, kGreenDark); };
    case kPicActiveExternal:
      // The same arrow as for the running state but smaller, 9 by 7 instead of 14 by 11, so the
      // size alone tells the two apart.
      return [](QPainter& p) { BlockArrow(p, QRectF(3.5, 4.5, 9, 7), kGreen, kGreenDark); };
    case kPicSortUp:
      return [](QPainter& p) { Triangle(p, {8, 3.5}, {13, 11.5}, {3, 11.5}, kGreen, kGreenDark); };
    case kPicSortDown:
      return [](QPainter& p) { Triangle(p, {3, 4.5}, {13, 4.5}, {8, 12.5}, kGreen, kGreenDark); };
    case kPicTargetSet:
      return [](QPainter& p) {
        Box(p, QRectF(1.5, 3, 13, 11));
        // The wider white tick lies under the blue one and leaves 0.65 of white on each side,
        // which keeps it readable on the orange box.
        Tick(p, {4.5, 9}, {7, 11.5}, {12, 5.5}, Qt::white, 3.2);
        Tick(p, {4.5, 9}, {7, 11.5}, {12, 5.5}, kBlue, 1.9);
      };
    case kPicTargetUnset:
      return [](QPainter& p) {
        Box(p, QRectF(1.5, 3, 13, 11));
        Cross(p, QRectF(5, 6.5, 6, 5.5), Qt::white, 3.0);
        Cross(p, QRectF(5, 6.5, 6, 5.5), kRed, 1.7);
      };
    case kPicFtp:
      return [](QPainter& p) {
        Globe(p, {7, 7}, 6);
        Diskette(p, QRectF(8.5, 8.5, 7, 7));
      };
    case kPicCopyMode:
      return [](QPainter& p) {
        Sheet(p, QRectF(1, 1, 9, 11));
        Sheet(p, QRectF(5.5, 4, 9, 11));
      };
    case kPicFailed:
      // A red disc with an exclamation mark: unlike anything a healthy
      // task shows.
      return [](QPainter& p) {
        Disc(p, {8, 8}, 6.8, kRed, kRed.darker(150));
        p.setPen(Pen(Qt::white, 2.2));
        p.drawLine(QPointF(8, 4.3), QPointF(8, 8.8));
        // A point drawn with this pen is a disc 2.2 across. It begins at 10.5, while the bar's
        // round end stops at 9.9, so a gap remains between them.
        p.drawPoint(QPointF(8, 11.6));
      };
    case kPicOverdue:
      // An orange clock: no success for too long.
      return [](QPainter& p) {
        Disc(p, {8, 8}, 6.8, kOrange, kOrangeDark);
        p.setPen(Pen(Qt::white, 1.7));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.8));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.6));
      };
    default:
      // An empty lambda rather than an empty std::function, since calling the latter throws
      // std::bad_function_call.
      return [](QPainter&) {};
  }
}

// There is no default label, so a compiler that warns about unhandled enumerators points out a new
// picture that has no drawing yet.
TPaint MenuPaint(TMenuPicture picture) {
  switch (picture) {
    case TMenuPicture::kAdd:
      return [](QPainter& p) {
        Sheet(p, QRectF(1.5, 1, 10, 13.5));
        Plus(p, {11.5, 11.5}, 3.2, kGreen);
      };
    case TMenuPicture::kCopy:
      return StatusPaint(kPicCopyMode);
    case TMenuPicture::kChange:
      return StatusPaint(kPicEdited);
    case TMenuPicture::kDelete:
      return [](QPainter& p) {
        Sheet(p, QRectF(1.5, 1, 10, 13.5));
        Cross(p, QRectF(8.5, 8.5, 6, 6), Qt::white, 3.6);
        Cross(p, QRectF(8.5, 8.5, 6, 6), kRed, 2.0);
      };
    case TMenuPicture::kExecute:
      return [](QPainter& p) { PlayArrow(p, QRectF(3.5, 2, 10, 12), kGreen, kGreenDark); };
    case TMenuPicture::kChain:
      return [](QPainter& p) {
        PlayArrow(p, QRectF(1, 3, 7, 10), kGreen, kGreenDark);
        PlayArrow(p, QRectF(8, 3, 7, 10), kGreen.lighter(125), kGreenDark);
        p.setPen(Pen(kGreenDark, 1.2));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
      };
    case TMenuPicture::kStop:
      return [](QPainter& p) {
        p.setPen(Pen(kRed.darker(140), 0.8));
        // Gradient points are grid coordinates, not fractions of the shape, so 3 and 13 must
        // follow the square's top and bottom if it is moved.
        QLinearGradient g(QPointF(0, 3), QPointF(0, 13));
        g.setColorAt(0, kRed.lighter(125));
        g.setColorAt(1, kRed);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(3, 3, 10, 10), 1.5, 1.5);
      };
    case TMenuPicture::kPause:
      return [](QPainter& p) {
        p.setPen(Pen(kBlueDark, 0.8));
        p.setBrush(kBlue);
        // The two bars span 3.5 to 6.8 and 9.2 to 12.5, mirrored about the grid's middle at 8.
        p.drawRoundedRect(QRectF(3.5, 2.5, 3.3, 11), 0.8, 0.8);
        p.drawRoundedRect(QRectF(9.2, 2.5, 3.3, 11), 0.8, 0.8);
      };
    case TMenuPicture::kExecuteAll:
      return [](QPainter& p) {
        PlayArrow(p, QRectF(1, 3, 7, 10), kGreen, kGreenDark);
        PlayArrow(p, QRectF(7.5, 3, 7, 10), kGreen, kGreenDark);
      };
    case TMenuPicture::kExecuteActive:
      return [](QPainter& p) {
        PlayArrow(p, QRectF(1, 2, 9, 11), kGreen, kGreenDark);
        Dot(p, {12, 12}, 3, kGreen.lighter(115));
      };
    case TMenuPicture::kExecuteInactive:
      return [](QPainter& p) {
        PlayArrow(p, QRectF(1, 2, 9, 11), kGreen, kGreenDark);
        Dot(p, {12, 12}, 3, kRed);
      };
    case TMenuPicture::kArchiveFolder:
      return [](QPainter& p) {
        Folder(p, QRectF(0.8, 2, 14.4, 12));
        p.setPen(Pen(kBlue, 1.6));
        p.drawLine(QPointF(8, 8), QPointF(8, 12.5));
        Tick(p, {6, 10.8}, {8, 12.8}, {10, 10.8}, kBlue, 1.6);
      };
    case TMenuPicture::kSourceFolders:
      return [](QPainter& p) {
        Folder(p, QRectF(0.8, 2, 14.4, 12));
        p.setPen(Pen(kYellowDark, 1.0));
        for (qreal y : {9.0, 11.5}) p.drawLine(QPointF(4, y), QPointF(12, y));
      };
    case TMenuPicture::kLog:
      return [](QPainter& p) { Sheet(p, QRectF(2.5, 1, 11, 14)); };
    case TMenuPicture::kTaskLog:
      return [](QPainter& p) {
        Sheet(p, QRectF(1.5, 1, 10.5, 13.5));
        Magnifier(p, {9.8, 9.8}, 3);
      };
    case TMenuPicture::kOptions:
      return [](QPainter& p) { Gear(p, {8, 8}, 7, kGrey); };
    case TMenuPicture::kExtArchivers:
      return [](QPainter& p) {
        Box(p, QRectF(1, 4, 11, 10));
        Gear(p, {11.5, 5}, 4.3, kGrey);
      };
    case TMenuPicture::kShowList:
      return [](QPainter& p) {
        Window(p, QRectF(1, 2, 14, 12), kBlue);
        p.setPen(Pen(kGrey, 0.7));
        // The title band ends at 5, so the rows start below it and the column line begins at 5.5.
        for (qreal y : {7.0, 9.5, 12.0}) p.drawLine(QPointF(2.5, y), QPointF(13.5, y));
        p.drawLine(QPointF(5.5, 5.5), QPointF(5.5, 13.5));
      };
    case TMenuPicture::kHelp:
      return [](QPainter& p) { Letter(p, {8, 8}, 7, QStringLiteral("?")); };
    case TMenuPicture::kAbout:
      return [](QPainter& p) { Letter(p, {8, 8}, 7, QStringLiteral("i")); };
    case TMenuPicture::kExit:
      return [](QPainter& p) {
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(QColor(0xa8, 0x74, 0x4a));
        p.drawRect(QRectF(2, 1.5, 8, 13));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(8.3, 8.5), 0.8, 0.8);
        p.setBrush(Qt::NoBrush);
        BlockArrow(p, QRectF(7.5, 5, 8, 7), kRed, kRed.darker(140));
      };
    // Only marks the end of the list; it falls through to the empty drawing below.
    case TMenuPicture::kCount:
      break;
  }
  return [](QPainter&) {};
}

}  // namespace

// The QIcon owns the engine from here on. Nothing is painted yet; the closure first runs when the
// icon is shown or asked for a pixmap.
QIcon StatusIcon(int index) { return QIcon(new TPaintedIconEngine(StatusPaint(index))); }

QIcon MenuIcon(TMenuPicture picture) { return QIcon(new TPaintedIconEngine(MenuPaint(picture))); }

QIcon ProgramIcon() {
  return QIcon(new TPaintedIconEngine([](QPainter& p) {
    // A blue box with a white window and a down arrow: archives going in.
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // Drawn before the body, which starts 1 lower and covers the rest, so that only a narrow tab
    // shows above it.
    p.drawRoundedRect(QRectF(1.5, 2.5, 7, 3), 0.8, 0.8);
    QLinearGradient g(QPointF(0, 3.5), QPointF(0, 14.5));
    g.setColorAt(0, kBlue.lighter(120));
    g.setColorAt(1, kBlueDark);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 11), 1.6, 1.6);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 5.5, 10, 7), 0.8, 0.8);
    p.setPen(Pen(kBlue, 1.3));
    p.drawLine(QPointF(8, 6.5), QPointF(8, 10.5));
    Tick(p, {6.2, 8.8}, {8, 10.6}, {9.8, 8.8}, kBlue, 1.3);
  }));
}

}  // namespace zem

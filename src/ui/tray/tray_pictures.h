// The pictures of the tray icon, the notice window, the splash and the about
// box, painted here so they stay crisp at any size and device pixel ratio.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QVector>

namespace zem {

// The program's picture: a box with an arrow into it.
QIcon StillTrayIcon();
// The picture while a task failed or is overdue: the box with a red
// exclamation badge.
QIcon WarningTrayIcon();
// The frames shown in turn while a task runs: the arrow, green, moving down
// into the box.
const QVector<QIcon>& RunningTrayFrames();

// The program's picture at a size in device-independent pixels, painted for
// the given device pixel ratio.
QPixmap ProgramPicture(int size, qreal device_pixel_ratio = 1.0);

// Frames of the notice window's animated clock.
inline constexpr int kNoticeFrameCount = 12;
QPixmap NoticeFrame(int index, int size, qreal device_pixel_ratio = 1.0);

}  // namespace zem

// The splash window (TLogoForm): borderless, the program's picture, name and
// version, shown at start while ShowLogo is set.
#pragma once

#include <QWidget>

namespace zem {

class TLogoForm : public QWidget {
  Q_OBJECT
 public:
  TLogoForm();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Shows the splash, paints it and keeps it up for ms (timers and painting go
// on, user input waits), then releases it.
void ShowLogoFor(int ms);

// Shows the splash for 3000 ms when ShowLogo is set in the home folder's
// options, or when they cannot be read.
void ShowLogoWhenAsked(const QString& home_folder);

}  // namespace zem

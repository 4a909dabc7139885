// The about box (TAboutBox) and the program's version text.
#pragma once

#include <QDialog>
#include <QUrl>

namespace zem {

// "v" + major + "." + minor + "." + release.
QString ProgramVersionText();
// "Zembrel v" + major + "." + minor: the main window's caption.
QString MainWindowCaption();
// The support forum's page for the interface language option.
QUrl SupportPage(int language);

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // support: the page its button opens; empty, the button is disabled.
  TAboutBox(const QUrl& support, QWidget* parent = nullptr);
};

}  // namespace zem

// The program's own pictures, painted as vectors: the grid's status
// pictures, the actions' pictures and the window icon. Each icon paints
// itself at the size and device pixel ratio asked for, so it stays crisp on
// any screen.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zem {

// The actions' pictures (menu, toolbar, popups).
enum class TMenuPicture {
  kAdd,
  kCopy,
  kChange,
  kDelete,
  kExecute,
  kChain,
  kStop,
  kPause,
  kExecuteAll,
  kExecuteActive,
  kExecuteInactive,
  kArchiveFolder,
  kSourceFolders,
  kLog,
  kTaskLog,
  kOptions,
  kExtArchivers,
  kShowList,
  kHelp,
  kAbout,
  kExit,
  kCount,
};

// index: a TStatusPicture of appcore/grid_text.h.
QIcon StatusIcon(int index);
QIcon MenuIcon(TMenuPicture picture);
// The window and program icon.
QIcon ProgramIcon();

}  // namespace zem

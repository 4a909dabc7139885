// The folder list (TDirList): a task's source entries, and a button that
// opens the folder of the selected entry in the file manager.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace zem {

class TDirList : public QDialog {
  Q_OBJECT
 public:
  TDirList(const QStringList& entries, QWidget* parent = nullptr);

  // "Открыть": the folder of the selected entry, or the "not found" box.
  void OpenSelected();

 private:
  QListWidget* list_;
};

}  // namespace zem

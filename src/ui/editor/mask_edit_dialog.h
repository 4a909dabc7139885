// The mask editor (TMaskEditDialog), which edits a list of source or
// exclusion entries (folder, "/", file mask) over a folder tree, and the mask
// picker (TMsk) it opens to choose the file mask for one folder.
#pragma once

#include <QDialog>
#include <QStringList>

class QFileSystemModel;
class QLineEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTreeView;

namespace zem {

class TMsk : public QDialog {
  Q_OBJECT
 public:
  explicit TMsk(QWidget* parent = nullptr);

  // Lists the folder's files matching the current mask.
  void SetFolder(const QString& folder);
  QString Folder() const { return folder_; }
  void SetMask(const QString& mask);
  // The mask as the list uses it: the field without surrounding blanks.
  QString Mask() const;

 private:
  void Refill();

  QString folder_;
  QLineEdit* edit_;
  QListWidget* files_;
};

class TMaskEditDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TMaskEditDialog(QWidget* parent = nullptr);

  void SetEntries(const QStringList& entries);
  QStringList Entries() const;
  // Selects the folder in the tree (and opens the tree down to it).
  void SelectFolder(const QString& path);
  QString SelectedFolder() const;
  TMsk* Picker() const { return picker_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Add();
  void Change();
  void Remove();
  void UpdateButtons();

  QFileSystemModel* model_;
  QTreeView* tree_;
  QListWidget* list_;
  QSplitter* splitter_;
  QLabel* add_folder_;
  QPushButton* add_;
  QPushButton* change_;
  QPushButton* remove_;
  TMsk* picker_;
};

// The mask editor over a ";"-separated field; true on OK, with field
// replaced by the edited list.
bool EditMaskField(QWidget* parent, const QString& caption, QString* field);

}  // namespace zem

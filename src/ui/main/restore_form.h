// "Восстановление: задание № N": the task's archives on the left, the tree
// of the chosen one on the right with a name filter and check boxes, and
// restoring to the original place or a folder, or checking the archive.
// The window only drives a TRestoreSession: listing, reading, checking and
// extracting all run off the main thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcore/restore_session.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace zem {

class TRestoreForm : public QDialog {
  Q_OBJECT
 public:
  TRestoreForm(const TArhRecord& task, const QString& home, QWidget* parent = nullptr);
  ~TRestoreForm() override;

  // The folder "Восстановить в папку..." restores into; empty cancels. A
  // folder dialog unless a test sets another.
  std::function<QString()> choose_folder;
  // The answer to existing files; the conflict question unless set.
  std::function<TConflictChoice(const std::vector<std::string>&)> ask_conflict;
  // The password of an archive the task's password does not open; the
  // password question unless set. Empty gives up.
  std::function<QString(const QString& archive, bool wrong)> ask_password;

  // The stored paths checked in the tree (empty when all are).
  std::vector<std::string> CheckedPaths() const;

 protected:
  void reject() override;

 private:
  void ArchiveChosen();
  void ShowEntries(const QString& archive, std::vector<zip::TReadEntry> entries);
  void ShowTree();  // model_ through the current name filter
  void RestoreTo(const QString& destination);
  void VerifyChosen();
  void SetBusy(bool busy, const QString& what = QString());
  QString ChosenArchive() const;

  TRestoreSession session_;
  QTreeWidget* archives_;
  QLineEdit* filter_;
  QTreeView* tree_;
  std::shared_ptr<QStandardItemModel> model_holder_;  // made on a worker, owned here
  QStandardItemModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;  // of the shown tree; replaced by each filter
  QTimer* filter_timer_;
  QPushButton* restore_original_;
  QPushButton* restore_folder_;
  QPushButton* verify_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* summary_;
  QPlainTextEdit* details_;
  int generation_ = 0;  // of the tree: a late model of an earlier choice is dropped
};

// The question for files that exist: keep, replace, or keep both.
class TConflictQuestion : public QDialog {
  Q_OBJECT
 public:
  TConflictQuestion(const std::vector<std::string>& existing, QWidget* parent = nullptr);
  TConflictChoice Choice() const { return choice_; }

 private:
  TConflictChoice choice_ = TConflictChoice::kKeep;
};

}  // namespace zem

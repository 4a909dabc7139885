// The main window (TZembrel_MainForm): the task grid, the toolbar, the main
// menu, the grid's popup, the log pane and the status bar. Every action is a
// QAction found by its objectName (the tray menu reuses them); every flow
// asks its questions here and leaves the work to the application core's
// task operations and dispatcher.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

#include "appcore/run_dispatcher.h"
#include "appcore/task_operations.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;

namespace zem {

class TGridColumns;
class TZembrelApp;
class TTaskGridModel;
class TTaskGridHeader;
class TLogPaneModel;
struct TArhRecord;

class TZembrel_MainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TZembrel_MainForm(TZembrelApp& app, QWidget* parent = nullptr);
  ~TZembrel_MainForm() override;

  // An action by its name (AAddTask ... ExitAction); null for another name.
  QAction* Action(const QString& name) const;
  // The support page the menu and the about box open; an empty address
  // disables both. Until set: the built-in page for the interface language.
  void SetSupportAddress(const QUrl& address);
  QTableView* Grid() const { return grid_; }
  TTaskGridModel* GridModel() const { return model_; }
  QMenu* GridPopup() const { return popup_; }
  TTaskOperations& Operations() { return ops_; }

  // The task of the selected row; null for an empty list.
  TArhRecord* CurrentTask() const;
  void SelectRow(int row);

  // Shows, raises and activates the window (the tray asks its password
  // before it gets here).
  void ShowMainWindow();
  // Hides the window to the tray (close box, minimising, the tray).
  void HideToTray();
  // Section "WindowState" of the options: applied at start, captured before
  // it is saved at the end.
  void ApplyWindowState();
  void CaptureWindowState();

  // Recomputes the enabled state of every action.
  void UpdateActions();

  // The flows.
  void AddTaskFlow();
  void CopyTaskFlow();
  void ChangeTaskFlow();
  void DeleteTaskFlow();
  void ExecuteTaskFlow(bool chain);
  // The same for a task of the list, not the selected one (the tray).
  void ExecuteTaskFlow(TArhRecord* task, bool chain);
  void StopTaskFlow();
  void PauseTaskFlow();
  void ExecuteAllFlow(TRunDispatcher::TWhich which);
  void OpenArchiveFolderFlow();
  void SourceFolderListFlow();
  void LogFlow();
  void RestoreFlow();
  void TaskLogFlow();
  void OptionsFlow();
  void ExtArchiversFlow();
  void HelpFlow();
  void AboutFlow();
  void OnlineSupportFlow();
  void ExitFlow();

 signals:
  // The options dialog closed (by either button): the tray follows
  // ShowTryIcon.
  void OptionsDialogClosed();
  // The window was shown or hidden.
  void VisibilityChanged(bool visible);
  // The user sent the window to the tray (close box, minimising, the tray),
  // not the program's end.
  void HiddenToTray();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateCentre();
  // Returns the sum of the widths.
  int SetDefaultColumnWidths(TTaskGridHeader* header);
  void FitToolBar(QToolBar* bar);
  void WireApp();
  struct TActionRow;
  QAction* MakeAction(const TActionRow& row);
  // The wizard, once per showing of the window with an empty list.
  void OfferWizardWhenEmpty();
  // The line over an empty grid that says how to add a task.
  void CreateEmptyListLine();
  void UpdateEmptyListLine();
  void ApplyLogPaneHeight();
  // The log pane's share of the height, as the user left it, while the
  // window changes size.
  void KeepLogShare();
  QString HelpFilePath() const;

  TZembrelApp& app_;
  TTaskOperations ops_;
  std::map<QString, QAction*> actions_;
  std::optional<QUrl> support_address_;
  TTaskGridModel* model_ = nullptr;
  TLogPaneModel* log_model_ = nullptr;
  QTableView* grid_ = nullptr;
  TGridColumns* columns_ = nullptr;
  QListView* log_pane_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QLabel* status_panel_ = nullptr;
  QMenu* popup_ = nullptr;
  QTimer backstop_;
  bool extracting_ = false;
  // The log pane's height, applied once the window has a layout.
  int log_pane_height_ = 109;
  double log_share_ = -1;  // the pane's part of the splitter's height; -1 until laid out
  bool laid_out_ = false;
  int default_columns_width_ = 0;
  bool wizard_offered_ = false;  // since the window was last shown
  QWidget* empty_line_ = nullptr;
  QPushButton* empty_add_ = nullptr;
};

}  // namespace zem

/*
 * Builds the main window and turns its actions into operations on the tasks. The actions are made
 * first in one table and looked up by objectName for the menus, the toolbar and the enabling
 * rules. A triggered action runs a flow, which takes the current task from the grid, asks where
 * the options want it, calls the task operations or the dispatcher and then refreshes the actions.
 * Signals from the dispatcher and the grid's model lead to the same refresh, with a timer behind
 * them. Closing or minimising hides the window, and the exit flow is what ends the program.
 */
#include "ui/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "appcore/grid_text.h"
#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/log_pane_model.h"
#include "core/log_writer.h"
#include "core/program_flags.h"
#include "ui/dialogs.h"
#include "ui/main/about_box.h"
#include "ui/main/dir_list.h"
#include "ui/main/grid_columns.h"
#include "ui/main/message_box.h"
#include "ui/main/openers.h"
#include "ui/main/pictures.h"
#include "ui/main/task_grid_delegate.h"
#include "ui/main/task_grid_model.h"
#include "ui/main/restore_form.h"
#include "ui/tray/tray_controller.h"

namespace zem {
namespace {

constexpr int kFirstWidth = 759;
constexpr int kFirstHeight = 460;
constexpr int kMinWidth = 759;
constexpr int kMinHeight = 264;
// One width for each grid column: the first ten are those TGridColumns manages, and the last is
// stretched by the header.
constexpr int kColumnWidths[] = {21, 60, 35, 81, 85, 82, 110, 130, 46, 66, 6};
// The enabling rules are recomputed on every change; this catches what no
// signal reports (a run's flags changing on its worker).
constexpr int kBackstopMs = 500;

QString RunningText() { return QObject::tr("Задание находится в стадии выполнения, дождитесь завершения"); }

// The log pane shows each line in its own colour.
class TLogColours : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The source model gives the colour as a name under a role of its own; the view asks for the
  // foreground role, so the name is turned into a colour here. Other roles pass through unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      return QColor(QIdentityProxyModel::data(index, TLogPaneModel::kColourNameRole).toString());
    return QIdentityProxyModel::data(index, role);
  }
};

// A toolbar button with a caption of its own (the action's caption is
// longer or differs); the action still drives its state and its click.
class TCaptionButton : public QToolButton {
 public:
  TCaptionButton(QAction* action, const QString& caption, const QString& hint, QWidget* parent)
      : QToolButton(parent), caption_(caption), hint_(hint) {
    // Taking the action as default copies its text and tooltip into the button, so the button's
    // own are put on afterwards.
    setDefaultAction(action);
    Apply();
  }

 protected:
  // When the action changes, even if only its enabled state, the base class copies the action's
  // texts again. Apply must follow it, or the short caption would be lost at the first change.
  void actionEvent(QActionEvent* event) override {
    QToolButton::actionEvent(event);
    Apply();
  }

 private:
  // An empty caption or hint means that the action's own stays in place.
  void Apply() {
    if (!caption_.isEmpty()) setText(caption_);
    if (!hint_.isEmpty()) setToolTip(hint_);
  }
  QString caption_;
  QString hint_;
};

}  // namespace

// The order matters: the menus and the toolbar look up actions that must exist by then, and the
// first width needs the column total that CreateCentre leaves in default_columns_width_. The
// stored window state is applied after the default size and position, so that it overrides them.
TZembrel_MainForm::TZembrel_MainForm(TZembrelApp& app, QWidget* parent)
    : QMainWindow(parent), app_(app), ops_(app) {
  setObjectName(QStringLiteral("Zembrel_MainForm"));
  setWindowTitle(MainWindowCaption());
  setWindowIcon(ProgramIcon());
  setMinimumSize(kMinWidth, kMinHeight);
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateCentre();
  // The first start: wide enough for the grid's columns in this font, and
  // centred on the desktop.
  int first_width = kFirstWidth;
  // The classic widths add up to 722; with a frame of 1 this gives 732, and the window stays at
  // 759. If a wide font brings the columns to 1000, the result is 1010, which a screen 1024 wide
  // then cuts to 921, nine tenths of it.
  const int grid_width = default_columns_width_ + 2 * grid_->frameWidth() + 8;
  if (grid_width > first_width) first_width = grid_width;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    first_width = std::min(first_width, std::max(kFirstWidth, screen->availableGeometry().width() * 9 / 10));
  resize(first_width, kFirstHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  WireApp();
  ApplyWindowState();
  backstop_.setInterval(kBackstopMs);
  // The time texts are refreshed here as well, since they can change with the clock while the
  // tasks themselves do not.
  connect(&backstop_, &QTimer::timeout, this, [this] {
    UpdateActions();
    model_->RefreshTimeTexts();
  });
  backstop_.start();
  UpdateActions();
}

TZembrel_MainForm::~TZembrel_MainForm() {
  // The log writer must not keep a pointer to the model, which is deleted with this window. A pane
  // that somebody else has set since is left alone.
  if (LogWriter() && LogWriter()->Pane() == log_model_) LogWriter()->SetPane(nullptr);
  // The grid's viewport still has events while the children go: none may
  // reach the empty-list line through a half-destroyed grid.
  grid_->viewport()->removeEventFilter(this);
  empty_line_ = nullptr;
}

// One action of the window: its objectName, text, hint (tooltip and status
// line), keys, picture and what it does. Every action is made from one.
struct TZembrel_MainForm::TActionRow {
  const char* name;
  QString caption;
  QString hint;
  QKeySequence keys;
  std::optional<TMenuPicture> picture;
  std::function<void()> run;
};

// Makes the action, owned by the window, and files it in actions_ under its objectName, where
// Action finds it. A row's empty fields leave Qt's defaults, for example a tooltip derived from
// the caption.
QAction* TZembrel_MainForm::MakeAction(const TActionRow& row) {
  auto* a = new QAction(row.caption, this);
  a->setObjectName(QString::fromLatin1(row.name));
  if (!row.hint.isEmpty()) {
    a->setToolTip(row.hint);
    a->setStatusTip(row.hint);
  }
  if (!row.keys.isEmpty()) {
    a->setShortcut(row.keys);
    // The shortcuts work wherever the focus is in the window, also in the
    // grid, whose own keys would take Ctrl+Del otherwise.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  if (row.picture) a->setIcon(MenuIcon(*row.picture));
  connect(a, &QAction::triggered, this, row.run);
  // A shortcut works only for an action that belongs to a widget; adding it to the window makes it
  // work even if it stands in no menu.
  addAction(a);
  actions_[a->objectName()] = a;
  return a;
}

void TZembrel_MainForm::CreateActions() {
  using P = TMenuPicture;
  using K = QKeySequence;
  using W = TRunDispatcher::TWhich;
  // Wraps a member function without arguments as a callable for the table. Flows that need an
  // argument are written as lambdas in their rows.
  auto flow = [this](void (TZembrel_MainForm::*f)()) { return [this, f] { (this->*f)(); }; };
  // The first field is the key by which the menus, the toolbar, UpdateActions and
  // SetSupportAddress find the action. A renamed row must be renamed there too: UpdateActions
  // skips a name it does not find, and the action would then keep its last state.
  const TActionRow rows[] = {
      {"AAddTask", tr("Добавить "), tr("Добавить задание"), K(Qt::CTRL | Qt::Key_N), P::kAdd,
       flow(&TZembrel_MainForm::AddTaskFlow)},
      {"CopyTask", tr("Создать копию"), tr("Создать задание на основе текущего"), K(Qt::Key_F5), P::kCopy,
       flow(&TZembrel_MainForm::CopyTaskFlow)},
      {"ChangeTask", tr("Изменить"), tr("Редактировать задание"), {}, P::kChange,
       flow(&TZembrel_MainForm::ChangeTaskFlow)},
      {"DeleteTask", tr("Удалить"), tr("Удалить задание"), K(Qt::CTRL | Qt::Key_Delete), P::kDelete,
       flow(&TZembrel_MainForm::DeleteTaskFlow)},
      {"ExecuteTask", tr("Выполнить"), tr("Выполнить задание"), K(Qt::CTRL | Qt::Key_E), P::kExecute,
       [this] { ExecuteTaskFlow(false); }},
      {"ChainExecute", tr("Выполнить цепочку"), tr("Выполнить задание и все задания которые ссылаются на него"),
       K(Qt::CTRL | Qt::ALT | Qt::Key_E), P::kChain, [this] { ExecuteTaskFlow(true); }},
      {"StopTask", tr("Прервать"), tr("Прервать выполнение задания"), K(Qt::CTRL | Qt::Key_S), P::kStop,
       flow(&TZembrel_MainForm::StopTaskFlow)},
      {"PauseTask", tr("Пауза"), tr("Приостановить архивацию"), K(Qt::CTRL | Qt::Key_P), P::kPause,
       flow(&TZembrel_MainForm::PauseTaskFlow)},
      {"ExecuteAll", tr("Выполнить все задания"), {}, {}, P::kExecuteAll, [this] { ExecuteAllFlow(W::kAll); }},
      {"ExecuteAllActive", tr("Выполнить все активные задания"), {}, {}, P::kExecuteActive,
       [this] { ExecuteAllFlow(W::kActive); }},
      {"ExecuteAllNoActive", tr("Выполнить все неактивные задания"), {}, {}, P::kExecuteInactive,
       [this] { ExecuteAllFlow(W::kInactive); }},
      {"RestoreTask", tr("Восстановить..."), tr("Восстановить файлы из архива задания"), K(Qt::CTRL | Qt::Key_R),
       P::kArchiveFolder, flow(&TZembrel_MainForm::RestoreFlow)},
      {"OpenDirect", tr("Открыть директорию архива"), tr("Открыть директорию основного архива текущего задания"),
       K(Qt::CTRL | Qt::Key_D), P::kArchiveFolder, flow(&TZembrel_MainForm::OpenArchiveFolderFlow)},
      {"OpenSourceDir", tr("Архивируемые директории"), {}, K(Qt::CTRL | Qt::Key_I), P::kSourceFolders,
       flow(&TZembrel_MainForm::SourceFolderListFlow)},
      {"ALog", tr("Просмотреть лог файл"), tr("Просмотреть лог файл"), K(Qt::CTRL | Qt::Key_L), P::kLog,
       flow(&TZembrel_MainForm::LogFlow)},
      {"ALogCur", tr("Лог для текущего задания"), tr("Просмотреть лог файл"), K(Qt::CTRL | Qt::Key_K),
       P::kTaskLog, flow(&TZembrel_MainForm::TaskLogFlow)},
      {"TaskOption", tr("Опции..."), tr("Настройка "), K(Qt::CTRL | Qt::Key_O), P::kOptions,
       flow(&TZembrel_MainForm::OptionsFlow)},
      {"ExtArhAction", tr("Настройка внешних архиваторов"), {}, {}, P::kExtArchivers,
       flow(&TZembrel_MainForm::ExtArchiversFlow)},
      {"ShowList", tr("Показать задания"), tr("Показать список заданий"), {}, P::kShowList,
       [this] { ShowMainWindow(); }},
      {"ZemHelp", tr("Помощь..."), tr("Помощь"), {}, P::kHelp, flow(&TZembrel_MainForm::HelpFlow)},
      {"ZemAbout", tr("О программе..."), tr("О программе"), {}, P::kAbout, flow(&TZembrel_MainForm::AboutFlow)},
      {"OnlineSupport", tr("Поддержка через Интернет"), {}, {}, std::nullopt,
       flow(&TZembrel_MainForm::OnlineSupportFlow)},
      {"ExitAction", tr("Выход"), {}, K(Qt::CTRL | Qt::Key_Q), P::kExit, flow(&TZembrel_MainForm::ExitFlow)},
  };
  for (const TActionRow& row : rows) MakeAction(row);
}

// Gives null for an unknown name. The menus and the toolbar use the result as it is, so the names
// they list must be in the table of CreateActions.
QAction* TZembrel_MainForm::Action(const QString& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TZembrel_MainForm::CreateMenus() {
  // An empty name in the list stands for a separator.
  auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (!*n)
        menu->addSeparator();
      else
        menu->addAction(Action(QString::fromLatin1(n)));
    }
  };
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* tasks = bar->addMenu(tr("Задания"));
  tasks->setObjectName(QStringLiteral("TasksMenu"));
  add(tasks, {"AAddTask", "CopyTask", "ChangeTask", "DeleteTask", ""});
  // The menu's own entry for the archive folder carries its own hint.
  QAction* open_direct = Action(QStringLiteral("OpenDirect"));
  tasks->addAction(open_direct);
  add(tasks, {"OpenSourceDir", "", "RestoreTask"});
  QMenu* actions = bar->addMenu(tr("Действия"));
  actions->setObjectName(QStringLiteral("ActionsMenu"));
  add(actions, {"ExecuteTask", "StopTask", "PauseTask", "", "ChainExecute", "", "ExecuteAll",
                "ExecuteAllActive", "ExecuteAllNoActive"});
  QMenu* settings = bar->addMenu(tr("Настройки"));
  settings->setObjectName(QStringLiteral("SettingsMenu"));
  add(settings, {"TaskOption", "ExtArhAction", "", "ALog", "ALogCur"});
  QMenu* help = bar->addMenu(tr("Помощь"));
  help->setObjectName(QStringLiteral("HelpMenu"));
  add(help, {"OnlineSupport", "ZemHelp", "", "ZemAbout"});
  // The menu bar shows a picture instead of the text of an action that has
  // one: its own entry for the exit, with the text only.
  auto* exit_item = new QAction(Action(QStringLiteral("ExitAction"))->text(), bar);
  exit_item->setObjectName(QStringLiteral("ExitMenuItem"));
  connect(exit_item, &QAction::triggered, this, [this] { ExitFlow(); });
  bar->addAction(exit_item);
  for (QMenu* m : {tasks, actions, settings, help}) m->setToolTipsVisible(true);

  // The context menu shares its actions with the menu bar, so their enabled state needs no care of
  // its own.
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  add(popup_, {"ChangeTask", "CopyTask", "DeleteTask", "", "OpenDirect", "OpenSourceDir", "RestoreTask", "",
               "ExecuteTask", "ChainExecute", "PauseTask", "StopTask", "", "ALogCur"});
}

void TZembrel_MainForm::CreateToolBar() {
  QToolBar* bar = addToolBar(tr("Панель инструментов"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->toggleViewAction()->setVisible(false);
  // QMainWindow would otherwise offer its own context menu with which the toolbar can be hidden.
  setContextMenuPolicy(Qt::NoContextMenu);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  struct TButton {
    const char* action;
    QString caption;
    QString hint;
    int width;
  };
  // A null action is a separator. An empty caption or hint leaves the action's text, and the
  // number is the button's least width before FitToolBar scales it.
  const TButton buttons[] = {
      {"AAddTask", tr("Добавить"), {}, 65},
      {"ChangeTask", {}, {}, 65},
      {"DeleteTask", {}, {}, 65},
      {nullptr, {}, {}, 0},
      {"ExecuteTask", {}, {}, 65},
      {"StopTask", {}, {}, 65},
      {"PauseTask", {}, {}, 65},
      {nullptr, {}, {}, 0},
      {"OpenDirect", tr("Архив"), tr("Открыть директорию основного архива \r\nдля текущего задания"), 65},
      {"RestoreTask", tr("Восстановить"), {}, 86},
      {"TaskOption", {}, {}, 65},
      {"ZemHelp", {}, {}, 65},
      {"ZemAbout", tr("О программе"), {}, 72},
      {nullptr, {}, {}, 0},
      {"ExitAction", {}, {}, 68},
  };
  for (const TButton& b : buttons) {
    if (!b.action) {
      bar->addSeparator();
      continue;
    }
    auto* button = new TCaptionButton(Action(QString::fromLatin1(b.action)), b.caption, b.hint, bar);
    button->setObjectName(QStringLiteral("ToolButton_") + QString::fromLatin1(b.action));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // At least the classic width; a longer caption widens the button rather
    // than being cut.
    button->setMinimumWidth(b.width);
    button->setMinimumHeight(43);
    bar->addWidget(button);
  }
  FitToolBar(bar);
}

void TZembrel_MainForm::FitToolBar(QToolBar* bar) {
  // Every button must show at the window's smallest width: a font whose
  // captions are wider than the classic ones is stepped down a little, with
  // the buttons' widths, rather than sending buttons behind the toolbar's
  // extension arrow.
  std::vector<std::pair<QToolButton*, int>> buttons;
  // The name prefix keeps Qt's own extension button out. The widths are remembered unscaled,
  // because each step below starts again from them.
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->objectName().startsWith(QLatin1String("ToolButton_"))) buttons.emplace_back(b, b->minimumWidth());
  QFont font = bar->font();
  const qreal base = font.pointSizeF();
  // Each round first measures what the round before has set, so a toolbar that fits at once is not
  // touched. The steps do not build on each other: a width of 65 becomes 62 at 0.95 and 59 at 0.9.
  // The loop ends near three quarters of the font size even if the bar is still too wide, to keep
  // the captions readable.
  for (qreal scale = 0.95; scale >= 0.75; scale -= 0.05) {
    bar->layout()->invalidate();
    if (bar->sizeHint().width() <= kMinWidth - 8) return;
    font.setPointSizeF(base * scale);
    for (auto& [button, width] : buttons) {
      button->setFont(font);
      button->setMinimumWidth(qRound(width * scale));
    }
  }
}

// Builds the grid above the log pane, the status line and the line for an empty list. The steps
// depend on each other: the header and the model must be in place before widths are set, the
// widths before TGridColumns reads them, and the grid and its model before the empty line, which
// sits in the viewport and listens to the model.
void TZembrel_MainForm::CreateCentre() {
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);

  grid_ = new QTableView(splitter_);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setAccessibleName(tr("Задания"));
  model_ = new TTaskGridModel(app_.Tasks(), this);
  auto* header = new TTaskGridHeader(grid_);
  grid_->setHorizontalHeader(header);
  grid_->setModel(model_);
  grid_->setItemDelegate(new TTaskGridDelegate(grid_));
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setWordWrap(false);
  grid_->setShowGrid(true);
  grid_->setTabKeyNavigation(false);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A row is at least 20 pixels high and grows with the font: text 18 high gives rows of 24.
  grid_->verticalHeader()->setDefaultSectionSize(std::max(20, grid_->fontMetrics().height() + 6));
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The last column takes what is left of the width.
  header->setStretchLastSection(true);
  // Must come before TGridColumns is made, which takes the widths it finds as its bases.
  default_columns_width_ = SetDefaultColumnWidths(header);
  columns_ = new TGridColumns(grid_);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  grid_->setCurrentIndex(model_->index(0, 0));
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // Sorting moves the tasks between rows, so the record is remembered instead of the row number
    // and selected again where it ends up.
    TArhRecord* current = CurrentTask();
    (void)ops_.SortClick(column);  // a file that could not be written is logged, the order holds
    if (current) SelectRow(model_->RowOf(current));
  });
  connect(grid_, &QTableView::doubleClicked, this, [this] { ChangeTaskFlow(); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // A right click first makes the row under the pointer current, because the menu's flows act on
    // the current task. A click beside the rows leaves the current task as it is.
    const QModelIndex index = grid_->indexAt(pos);
    if (index.isValid()) grid_->setCurrentIndex(index);
    // The states are brought up to date before the menu opens, so it does not offer what was
    // possible up to half a second ago.
    UpdateActions();
    popup_->exec(grid_->viewport()->mapToGlobal(pos));
  });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });

  log_pane_ = new QListView(splitter_);
  log_pane_->setObjectName(QStringLiteral("RichEdit1"));
  log_pane_->setAccessibleName(tr("Журнал"));
  log_model_ = new TLogPaneModel(this);
  log_model_->SetMaxLogCount(app_.Options().MaxLogCount);
  auto* colours = new TLogColours(this);
  colours->setSourceModel(log_model_);
  log_pane_->setModel(colours);
  log_pane_->setWordWrap(false);
  // One line per row: no row has to be measured when lines arrive.
  log_pane_->setUniformItemSizes(true);
  log_pane_->setTextElideMode(Qt::ElideNone);
  log_pane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  log_pane_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  log_pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  log_pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The pane is white: its lines carry the colours of the options, made for
  // a white page.
  QPalette pal = log_pane_->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  log_pane_->setPalette(pal);
  // From here on the writer has the pane's model; the destructor takes it away again.
  if (LogWriter()) LogWriter()->SetPane(log_model_);

  splitter_->addWidget(grid_);
  splitter_->addWidget(log_pane_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  // A rough division for a window without a real height yet. ApplyLogPaneHeight sets the exact one
  // at the first showing.
  splitter_->setSizes({kFirstHeight, log_pane_height_});
  splitter_->installEventFilter(this);
  // Qt sends this signal when the handle is moved, not for setSizes. The share thus records what
  // the user chose and not what KeepLogShare had to settle for: 300 above and 100 below is a share
  // of 0.25.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.size() == 2 && total > 0) log_share_ = static_cast<double>(sizes[1]) / total;
  });
  setCentralWidget(splitter_);

  status_panel_ = new QLabel(this);
  status_panel_->setObjectName(QStringLiteral("StatusPanel"));
  status_panel_->setMinimumWidth(100);
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(status_panel_);
  CreateEmptyListLine();
}

// Sets the width of each column and returns their sum, from which the constructor derives the
// first window width. A column is widened but never made narrower than its classic width: a date
// and time 120 pixels wide asks for 128.
int TZembrel_MainForm::SetDefaultColumnWidths(TTaskGridHeader* header) {
  // The classic widths, widened where this font would cut a word of a title,
  // a task number or a date and time; the first start's window grows with
  // them instead of cutting them.
  const QFontMetrics fm = grid_->fontMetrics();
  const int date_time = fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00"));
  int total = 0;
  for (int c = 0; c < static_cast<int>(std::size(kColumnWidths)); ++c) {
    int width = kColumnWidths[c];
    if (c >= kColNumber && c <= kColTargets) width = std::max(width, header->TitleWidth(c) + 8);
    if (c == kColNumber) width = std::max(width, fm.horizontalAdvance(QStringLiteral("00000")) + 8);
    if (c == kColLastRun || c == kColNextRun) width = std::max(width, date_time + 8);
    grid_->setColumnWidth(c, width);
    total += width;
  }
  return total;
}

void TZembrel_MainForm::WireApp() {
  TRunDispatcher& d = app_.Dispatcher();
  connect(&d, &TRunDispatcher::StatusTextChanged, status_panel_, &QLabel::setText);
  // The signal reports changes only, so the text that already stands is fetched once.
  status_panel_->setText(d.StatusText());
  connect(&d, &TRunDispatcher::RunningChanged, this, [this] { UpdateActions(); });
  connect(&d, &TRunDispatcher::RunFinished, this, [this] { UpdateActions(); });
  connect(&app_, &TZembrelApp::WorkersChanged, this, [this] { UpdateActions(); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateActions(); });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActions(); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { UpdateActions(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // A model reset clears the view's current index, and the flows would be left without a visible
    // selection.
    if (!grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(0, 0));
    UpdateActions();
  });
}

// Without a valid index the first row counts as current. The result can be null, for which the
// flows test before they use it.
TArhRecord* TZembrel_MainForm::CurrentTask() const {
  const QModelIndex i = grid_->currentIndex();
  return model_->TaskAt(i.isValid() ? i.row() : 0);
}

// A row outside the model is ignored, so callers may pass the negative result of RowOf for a task
// that is no longer listed. The current column is kept, so the grid does not jump sideways.
void TZembrel_MainForm::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
  grid_->setCurrentIndex(model_->index(row, column));
  grid_->scrollTo(model_->index(row, column));
}

// Asks ActionStates for the rules' result and carries it over to the actions. It is cheap to call
// and may be called at any time, also twice in a row. Actions missing from the table, such as the
// options or the exit, are not governed by these rules.
void TZembrel_MainForm::UpdateActions() {
  const TActionStates s = ActionStates(app_.Tasks(), CurrentTask(), app_.Editing(), isVisible());
  const std::pair<const char*, bool> states[] = {
      {"AAddTask", s.add},
      {"CopyTask", s.copy},
      {"ChangeTask", s.change},
      {"DeleteTask", s.remove},
      {"ExecuteTask", s.execute},
      {"ChainExecute", s.chain},
      {"StopTask", s.stop},
      {"PauseTask", s.pause},
      {"ExecuteAll", s.execute_all},
      {"ExecuteAllActive", s.execute_all},
      {"ExecuteAllNoActive", s.execute_all},
      {"OpenDirect", s.open_archive_folder},
      {"OpenSourceDir", s.open_source_list},
      {"RestoreTask", s.restore},
      {"ALogCur", s.task_log},
      {"ShowList", s.show_list},
  };
  // An action is touched only if its state differs. This runs at least twice a second, and each
  // needless change would be passed on to the menus and buttons.
  for (const auto& [name, on] : states)
    if (QAction* a = Action(QString::fromLatin1(name)); a && a->isEnabled() != on) a->setEnabled(on);
  // The button of the empty list is made late in CreateCentre, after signals that lead here have
  // been connected, hence the null test.
  if (empty_add_ && empty_add_->isEnabled() != s.add) empty_add_->setEnabled(s.add);
}

// ---- Window and tray ---------------------------------------------------

void TZembrel_MainForm::ShowMainWindow() {
  // The minimised state is taken away first, or show would bring the window up as a minimised one.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  UpdateActions();
}

void TZembrel_MainForm::HideToTray() {
  // Remembered before hiding, so that HiddenToTray is sent only when a visible window really went
  // away and not for a second call.
  const bool was_visible = isVisible();
  hide();
  UpdateActions();
  if (was_visible) emit HiddenToTray();
}

void TZembrel_MainForm::closeEvent(QCloseEvent* event) {
  // The close box hides the window; the program lives on in the tray. It
  // really closes only while the program is ending.
  if (!ProgramFlags().exiting && isVisible()) {
    // Ignoring the event keeps Qt from closing the window itself; HideToTray then hides it and
    // sends its signal.
    event->ignore();
    HideToTray();
    return;
  }
  event->accept();
}

void TZembrel_MainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The hiding is queued, so that the window state is not changed again from inside the event that
  // reports its change.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !ProgramFlags().exiting) {
    // Minimising hides to the tray as well; the window comes back normal.
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      HideToTray();
    });
  }
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) OfferWizardWhenEmpty();
}

void TZembrel_MainForm::OfferWizardWhenEmpty() {
  // At the first activation of each showing, not at every one: a cancelled
  // wizard gives the focus back to the window, which must not open it again
  // (the user could neither close nor leave the program), and neither may
  // deleting the last task. The empty grid's line offers it from then on.
  // Queued: the activation must end first.
  if (wizard_offered_ || app_.Tasks().Count() > 0) return;
  // Set before the queued call, so that a second activation in the meantime does not queue a
  // second wizard.
  wizard_offered_ = true;
  QTimer::singleShot(0, this, [this] {
    // Tested again because time has passed since the call was queued: a task may have been added,
    // a dialog opened, the window hidden or the exit begun.
    if (app_.Tasks().Count() == 0 && !app_.Editing() && isVisible() && !QApplication::activeModalWidget() &&
        !ProgramFlags().exiting)
      AddTaskFlow();
  });
}

// Lays a text and a button over the grid as a child of its viewport. A viewport does not lay out
// its children, so UpdateEmptyListLine places the line by hand whenever the model changes or the
// viewport is resized.
void TZembrel_MainForm::CreateEmptyListLine() {
  empty_line_ = new QWidget(grid_->viewport());
  empty_line_->setObjectName(QStringLiteral("EmptyListLine"));
  auto* layout = new QHBoxLayout(empty_line_);
  layout->setContentsMargins(6, 6, 6, 6);
  auto* text = new QLabel(tr("Заданий пока нет."), empty_line_);
  text->setObjectName(QStringLiteral("EmptyListText"));
  layout->addWidget(text);
  empty_add_ = new QPushButton(tr("Добавить задание..."), empty_line_);
  empty_add_->setObjectName(QStringLiteral("EmptyListAddTask"));
  empty_add_->setIcon(MenuIcon(TMenuPicture::kAdd));
  connect(empty_add_, &QPushButton::clicked, this, [this] { AddTaskFlow(); });
  layout->addWidget(empty_add_);
  layout->addStretch(1);
  grid_->viewport()->installEventFilter(this);
  auto update = [this] { UpdateEmptyListLine(); };
  connect(model_, &QAbstractItemModel::rowsInserted, this, update);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, update);
  connect(model_, &QAbstractItemModel::dataChanged, this, update);
  connect(model_, &QAbstractItemModel::modelReset, this, update);
  UpdateEmptyListLine();
}

void TZembrel_MainForm::UpdateEmptyListLine() {
  const bool empty = app_.Tasks().Count() == 0;
  // isHidden tells whether the line itself was hidden. isVisible would be false whenever the main
  // window is hidden, and the comparison would then be wrong in the tray.
  if (empty_line_->isHidden() == empty) empty_line_->setVisible(empty);
  if (!empty) return;
  // Below the blank row, across the grid.
  const int top = grid_->rowViewportPosition(0) + grid_->rowHeight(0) + 4;
  const QSize hint = empty_line_->sizeHint();
  empty_line_->setGeometry(0, std::max(0, top), std::max(hint.width(), grid_->viewport()->width()),
                           hint.height());
}

// Turns the wanted height in pixels into the splitter's sizes and into the share that later
// resizes keep. With 400 to divide and a height of 100, the grid gets 300 and the share is 0.25.
// Without a height to divide it does nothing.
void TZembrel_MainForm::ApplyLogPaneHeight() {
  const int total = splitter_->height() - splitter_->handleWidth();
  if (total <= 0) return;
  // Each part keeps at least one pixel, even if the stored height comes from a larger window.
  const int pane = std::clamp(log_pane_height_, 1, std::max(1, total - 1));
  splitter_->setSizes({total - pane, pane});
  log_share_ = static_cast<double>(pane) / total;
  KeepLogShare();
}

// Divides the splitter's height again by the log's share, which is negative until one has been
// set. Where the window is too low for the share, only the sizes give way and the share stays, so
// the old division returns when the window grows.
void TZembrel_MainForm::KeepLogShare() {
  const int total = splitter_->height() - splitter_->handleWidth();
  if (total <= 0 || log_share_ < 0) return;
  int pane = static_cast<int>(log_share_ * total + 0.5);
  // The grid keeps its title and three rows while the window has room for
  // them and a line of the log.
  const int rows = grid_->horizontalHeader()->height() + 3 * grid_->verticalHeader()->defaultSectionSize() +
                   2 * grid_->frameWidth();
  const int one_line = log_pane_->fontMetrics().lineSpacing() + 2 * log_pane_->frameWidth();
  // Take a total of 100, a share of 0.25, 86 for the title and three rows, and 18 for a log line.
  // The pane's 25 would leave the grid 75, so the pane is cut; 14 would be left for it, and the
  // log line raises that to 18.
  if (total - pane < rows) pane = std::max(one_line, total - rows);
  pane = std::clamp(pane, 1, std::max(1, total - 1));
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() == 2 && sizes[1] == pane) return;
  splitter_->setSizes({total - pane, pane});
}

void TZembrel_MainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Once for the window's life: before the first showing the splitter has no real height. The
  // layout is activated first so that ApplyLogPaneHeight finds the final one, and the flag lets
  // the resize filter work from then on.
  if (!laid_out_) {
    if (layout()) layout()->activate();
    laid_out_ = true;
    ApplyLogPaneHeight();
  }
  // However the window comes up (a start, a second start, the tray), Enter
  // opens the current task at once.
  if (app_.Tasks().Count() > 0) {
    if (!grid_->currentIndex().isValid()) grid_->setCurrentIndex(model_->index(0, 0));
    grid_->setFocus(Qt::ActiveWindowFocusReason);
  }
  UpdateActions();
  // A window that comes back already active gets no activation change.
  QTimer::singleShot(0, this, [this] {
    if (isActiveWindow()) OfferWizardWhenEmpty();
  });
  emit VisibilityChanged(true);
}

void TZembrel_MainForm::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  // Each showing may offer the wizard once, so hiding arms the offer again.
  wizard_offered_ = false;
  UpdateActions();
  emit VisibilityChanged(false);
}

// Watches three objects: the viewport for the empty line, the splitter for the log's share and the
// grid for Enter. The null test of the empty line comes first because the destructor clears that
// pointer before the children go.
bool TZembrel_MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (empty_line_ && watched == grid_->viewport() && event->type() == QEvent::Resize) UpdateEmptyListLine();
  if (watched == splitter_ && event->type() == QEvent::Resize && laid_out_) KeepLogShare();
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      ChangeTaskFlow();
      // The key is used up here; otherwise the table would handle it as well. With Shift, Ctrl or
      // another modifier, Enter goes to the grid; the keypad's Enter carries a modifier of its own
      // and goes there too.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Applies the stored geometry from the options. A negative value means that nothing is stored, and
// what the constructor has set then stays. Sizes below the minimum are raised to it: a stored
// width of 500 becomes 759.
void TZembrel_MainForm::ApplyWindowState() {
  const TWindowState& w = app_.Options().WindowState;
  QSize size = this->size();
  if (w.Width >= 0) size.setWidth(std::max(w.Width, kMinWidth));
  if (w.Height >= 0) size.setHeight(std::max(w.Height, kMinHeight));
  resize(size);
  // Without a stored left edge the window is centred with its new size, which is why the size is
  // set before. A stored top still counts in that case.
  if (w.Left >= 0)
    move(w.Left, std::max(0, w.Top));
  else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.left(), w.Top >= 0 ? w.Top : frame.top());
  }
  // A hidden window has no layout yet: the pane's height is applied when
  // the window is first shown.
  if (w.SPos >= 0) log_pane_height_ = w.SPos;
  if (laid_out_) ApplyLogPaneHeight();
  // The number matches CaptureWindowState, which writes 2 for maximised. A minimised state,
  // written as 1, is not restored.
  if (w.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
  // The stored widths become bases, and TGridColumns adds the free width on top. A column without
  // a stored width keeps its default base.
  const int widths[] = {w.G1, w.G2, w.G3, w.G4, w.G5, w.G6, w.G7, w.G8, w.G9, w.G10};
  for (int c = 0; c < 10; ++c)
    if (widths[c] >= 0) columns_->SetBase(c, widths[c]);
}

// Writes the window's geometry into the options' window state in the form that ApplyWindowState
// reads; it changes the options in memory and saves nothing itself.
void TZembrel_MainForm::CaptureWindowState() {
  TWindowState& w = app_.Options().WindowState;
  // For a maximised window the normal geometry is stored, so that it has a sensible size when it
  // is restored later. The position otherwise comes from pos, which includes the frame as move
  // expects, and the size from geometry, which leaves the frame out as resize expects.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  const QPoint frame_pos = isMaximized() ? normal.topLeft() : pos();
  w.Left = frame_pos.x();
  w.Top = frame_pos.y();
  w.Width = normal.width();
  w.Height = normal.height();
  w.State = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  // A window that was never shown has no real splitter sizes. It hands on the height it was loaded
  // with instead of overwriting it.
  if (laid_out_) {
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 2) log_pane_height_ = sizes[1];
  }
  w.SPos = log_pane_height_;
  int* widths[] = {&w.G1, &w.G2, &w.G3, &w.G4, &w.G5, &w.G6, &w.G7, &w.G8, &w.G9, &w.G10};
  // The user's widths, not what a wide window added to them.
  for (int c = 0; c < 10; ++c) *widths[c] = columns_->Base(c);
}

// ---- Flows ------------------------------------------------------------

void TZembrel_MainForm::AddTaskFlow() {
  if (app_.Editing()) return;
  TEditingScope editing(app_);
  std::unique_ptr<TArhRecord> record = ops_.NewTask();
  if (!RunNewTaskWizard(this, app_, *record)) {
    ops_.DiscardNewTask(std::move(record));
    return;
  }
  const TListedTask added = ops_.AddNewTask(std::move(record));
  // The failure is shown, but the flow goes on: the task is in the list and can still be edited.
  if (added.outcome.failed()) ShowErrorBox(added.outcome.text());
  SelectRow(model_->RowOf(added.task));
  ChangeTaskFlow();
}

void TZembrel_MainForm::CopyTaskFlow() {
  TArhRecord* source = CurrentTask();
  if (!source || source->IsStarted || app_.Editing()) return;
  // The scope marks the program as editing until the function returns, so it also covers the
  // editor opened at the end.
  TEditingScope editing(app_);
  const TListedTask copy = ops_.CopyTask(*source);
  if (copy.outcome.failed()) ShowErrorBox(copy.outcome.text());
  SelectRow(model_->RowOf(copy.task));
  ChangeTaskFlow();
}

// Edits a copy of the current task and commits or cancels it afterwards. It does not test Editing
// itself, because the add and copy flows call it while their own scope is open. Once BeginEdit has
// succeeded, each way out must pass EndEdit.
void TZembrel_MainForm::ChangeTaskFlow() {
  TEditingScope editing(app_);
  TArhRecord* task = CurrentTask();
  if (!task) return;
  TArhRecord working_copy;
  // A running task is not edited; the message is shown and nothing has to be undone.
  if (ops_.BeginEdit(*task, &working_copy).result() == TOutcome::TResult::kRunning) {
    ShowErrorBox(RunningText());
    return;
  }
  UpdateActions();
  QString error;
  bool confirmed = false;
  // An exception from the editor counts as a cancel: confirmed stays false, and the edit is still
  // ended properly. Its text is shown at the end.
  try {
    confirmed = RunTaskEditor(this, app_, working_copy);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  const TOutcome saved = confirmed ? ops_.CommitEdit(*task, working_copy) : ops_.CancelEdit(*task);
  // An error while saving or cancelling replaces the editor's own, since one message is shown.
  if (saved.failed()) error = saved.text();
  ops_.EndEdit(task);
  // The row is looked up again, because the commit may have changed the task's place in the list.
  if (const int row = model_->RowOf(task); row >= 0) SelectRow(row);
  if (!error.isEmpty()) ShowErrorBox(error);
  UpdateActions();
}

void TZembrel_MainForm::DeleteTaskFlow() {
  TArhRecord* task = CurrentTask();
  if (!task) return;
  // Tested before the question, so that the user is not asked about something that cannot be done.
  if (task->IsStarted) {
    ShowErrorBox(RunningText());
    return;
  }
  if (app_.Options().PromtDelete && !AskYesNo(tr("Удалить задание № %1 ?").arg(task->Number))) return;
  // The question took a while: the task may have started meanwhile.
  if (model_->RowOf(task) < 0) return;
  // The operation checks for a running task itself and reports kRunning, which covers a start
  // while the question was open.
  const TOutcome deleted = ops_.DeleteTask(*task);
  switch (deleted.result()) {
    case TOutcome::TResult::kRunning:
      ShowErrorBox(RunningText());
      break;
    case TOutcome::TResult::kFailed:
      ShowErrorBox(deleted.text());
      break;
    case TOutcome::TResult::kDone:
      break;
  }
  UpdateActions();
}

void TZembrel_MainForm::ExecuteTaskFlow(bool chain) { ExecuteTaskFlow(CurrentTask(), chain); }

// Runs one task, or with chain also the tasks that refer to it. RunNowStep decides the case: a
// resume goes ahead without a question, while a new start asks first if the options want it.
void TZembrel_MainForm::ExecuteTaskFlow(TArhRecord* task, bool chain) {
  TRunDispatcher& d = app_.Dispatcher();
  switch (RunNowStep(task)) {
    case TRunNowStep::kNothing:
      if (task && chain) app_.Tasks().RefreshTask(*task);
      return;
    case TRunNowStep::kResume:
      if (chain)
        d.RunChain(*task);
      else
        d.RunNow(*task);
      break;
    case TRunNowStep::kStart:
      if (app_.Options().PromtExecute &&
          !AskYesNo(tr("Выполнить задание № %1 немедленно ?").arg(task->Number)))
        return;
      // Events are handled while the question is open, so the task may have been deleted. Its
      // pointer is only compared in the list before it is used again.
      if (model_->RowOf(task) < 0) return;
      if (chain)
        d.RunChain(*task);
      else
        d.RunNow(*task);
      break;
  }
  UpdateActions();
}

void TZembrel_MainForm::StopTaskFlow() {
  TArhRecord* task = CurrentTask();
  if (!task || !task->IsStarted) return;
  if (app_.Options().PromtInterrupt && !AskYesNo(tr("Прервать выполнение задания № %1 ?").arg(task->Number)))
    return;
  // Looked up again after the question, for the task may have left the list by then. Whether it is
  // still running is not tested here.
  if (model_->RowOf(task) >= 0) app_.Dispatcher().Stop(*task);
  UpdateActions();
}

void TZembrel_MainForm::PauseTaskFlow() {
  TArhRecord* task = CurrentTask();
  if (!task || !task->IsStarted) return;
  app_.Dispatcher().Pause(*task);
  UpdateActions();
}

void TZembrel_MainForm::ExecuteAllFlow(TRunDispatcher::TWhich which) {
  TRunDispatcher& d = app_.Dispatcher();
  // No tick starts anything while the question is open.
  const bool was_active = d.TimerActive();
  d.StopTimer();
  // The destructor restarts the timer on each way out, also when the user answers no or something
  // throws.
  struct TRestart {
    TRunDispatcher& d;
    bool on;
    ~TRestart() {
      if (on) d.StartTimer();
    }
  } restart{d, was_active};
  if (app_.Options().PromtAllexecute) {
    QString question;
    switch (which) {
      case TRunDispatcher::TWhich::kAll:
        question = tr("Выполнить ВСЕ задания немедленно ?");
        break;
      case TRunDispatcher::TWhich::kActive:
        question = tr("Выполнить ВСЕ AКТИВНЫЕ задания немедленно ?");
        break;
      case TRunDispatcher::TWhich::kInactive:
        question = tr("Выполнить ВСЕ НЕAКТИВНЫЕ задания немедленно ?");
        break;
    }
    if (!AskYesNo(question)) return;
  }
  d.RunAll(which);
  UpdateActions();
}

void TZembrel_MainForm::OpenArchiveFolderFlow() {
  TArhRecord* task = CurrentTask();
  if (!task) return;
  // Trailing slashes are cut, but a lone one stays: "/backup//" becomes "/backup", and "/" is left
  // as it is.
  QString folder = task->Target;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  ExploreOrSay(folder);
}

void TZembrel_MainForm::SourceFolderListFlow() {
  TArhRecord* task = CurrentTask();
  if (!task || task->IsEdited) return;
  TDirList dialog(SourceFolderEntries(*task), this);
  dialog.exec();
}

void TZembrel_MainForm::LogFlow() {
  if (Openers().notepad) Openers().notepad(ops_.LogFilePath(), this);
}

void TZembrel_MainForm::TaskLogFlow() {
  TArhRecord* task = CurrentTask();
  // The extract handles events while it is written, so this action can be triggered again in the
  // middle. The flag turns such a second call away.
  if (!task || extracting_) return;
  extracting_ = true;
  // The task's number is passed by value and the record is not touched afterwards, so it does not
  // matter here if the list changes during the extract.
  const QString path = ops_.WriteTaskLogExtract(task->Number, [] { QCoreApplication::processEvents(); });
  extracting_ = false;
  if (Openers().notepad) Openers().notepad(path, this);
}

void TZembrel_MainForm::RestoreFlow() {
  TArhRecord* task = CurrentTask();
  if (!task || app_.Editing()) return;
  auto* form = new TRestoreForm(*task, app_.HomeFolder(), this);
  // The form is shown without blocking the window, so nobody waits for it here; it deletes itself
  // when it is closed.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->show();
}

void TZembrel_MainForm::OptionsFlow() {
  RunOptionsDialog(this, app_);
  // The pane has its own copy of the limit, which has to be set again after the options may have
  // changed.
  log_model_->SetMaxLogCount(app_.Options().MaxLogCount);
  // Either button: the tray icon follows ShowTryIcon.
  if (auto* tray = findChild<TTrayController*>()) tray->ApplyShowTrayIcon();
  emit OptionsDialogClosed();
}

void TZembrel_MainForm::ExtArchiversFlow() { RunExtArchiverDialog(this, app_); }

// Looks in the home folder, beside the program and in the shared folder, in this order, and takes
// the first file found. If there is none, the path in the home folder is returned, so that
// HelpFlow has a name to show in its message.
QString TZembrel_MainForm::HelpFilePath() const {
  const QString name =
      app_.Options().Language == 1049 ? QStringLiteral("ZembrelRus.html") : QStringLiteral("ZembrelEng.html");
  const QString exe_dir = QCoreApplication::applicationDirPath();
  for (const QString& folder : {app_.HomeFolder(), exe_dir, exe_dir + QStringLiteral("/../share/zembrel")}) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo::exists(path)) return QFileInfo(path).absoluteFilePath();
  }
  return QDir(app_.HomeFolder()).filePath(name);
}

void TZembrel_MainForm::HelpFlow() {
  const QString path = HelpFilePath();
  if (!QFileInfo::exists(path)) {
    TMessageRequest r;
    r.kind = TMsgKind::kInformation;
    r.text = tr("Файл помощи %1 не найден").arg(path);
    ShowMessage(r);
    return;
  }
  OpenUrlOrSay(QUrl::fromLocalFile(path));
}

void TZembrel_MainForm::AboutFlow() {
  // An address that was set wins even if it is empty, in which case the box disables its button.
  // The page for the language is used only as long as none was set.
  TAboutBox box(support_address_.value_or(SupportPage(app_.Options().Language)), this);
  box.exec();
}

void TZembrel_MainForm::OnlineSupportFlow() {
  const QUrl address = support_address_.value_or(SupportPage(app_.Options().Language));
  if (!address.isEmpty()) OpenUrlOrSay(address);
}

// An empty address switches online support off, in the menu at once and in the about box when it
// next opens. UpdateActions leaves this action alone, so the state holds.
void TZembrel_MainForm::SetSupportAddress(const QUrl& address) {
  support_address_ = address;
  Action(QStringLiteral("OnlineSupport"))->setEnabled(!address.isEmpty());
}

// Asks, records the window's state and then ends the program. With ExitWithoutDlg set there is no
// question, not even when tasks are running.
void TZembrel_MainForm::ExitFlow() {
  QString question = tr("Вы уверены что хотите выгрузить Zembrel?");
  // Ending stops the runs: the question says which.
  QStringList running;
  for (int i = 0; i < app_.Tasks().Count(); ++i)
    if (app_.Tasks().Item(i)->IsStarted) running << QString::number(app_.Tasks().Item(i)->Number);
  if (!running.isEmpty())
    question += QStringLiteral("\n\n") +
                tr("Сейчас выполняются задания № %1: они будут прерваны.").arg(running.join(QStringLiteral(", ")));
  if (!app_.Options().ExitWithoutDlg && !AskYesNo(question)) return;
  // Captured before the exit begins, while the window still has its real size, position and
  // visibility.
  CaptureWindowState();
  app_.ExitAction();
}

}  // namespace zem

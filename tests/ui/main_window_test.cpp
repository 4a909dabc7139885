// The main window's frame: caption, actions with their keys, menus and
// toolbar, and the grid's rows over the task list.
#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "appcore/grid_text.h"
#include "core/options_io.h"
#include "main_fixture.h"
#include "ui/main/desktop.h"
#include "ui/main/pictures.h"
#include "ui/main/task_grid_delegate.h"
#include "ui/main/task_grid_model.h"

namespace zem::test {
namespace {

using TMainWindow = TMainWindowTest;

// Checks the main window from the outside: each test builds it with Start, usually from task
// sections written as text, then acts through actions, mouse, keys or resizing and reads back
// widgets, the grid model, the options or files on disk. The application's task list feeds the
// grid model, and the model feeds the view, so many checks change a task and look for the result
// in a model role. Tests that need real geometry or focus call ShowActive first, and those that
// resize let the event loop run before they measure.
TEST_F(TMainWindow, CaptionSizeAndEveryActionByName) {
  Start();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Zembrel v2.5"));
  EXPECT_EQ(window_->minimumSize(), QSize(759, 264));
  EXPECT_EQ(window_->size(), QSize(759, 460));
  struct TCase {
    const char* name;
    const char* caption;
    const char* keys;
  };
  // Captions are compared exactly, including the blank at the end of the first one. An empty key
  // text demands that the action has no shortcut, because an empty key sequence turns into an
  // empty string.
  const TCase cases[] = {
      {"AAddTask", "Добавить ", "Ctrl+N"},
      {"CopyTask", "Создать копию", "F5"},
      {"ChangeTask", "Изменить", ""},
      {"DeleteTask", "Удалить", "Ctrl+Del"},
      {"ExecuteTask", "Выполнить", "Ctrl+E"},
      {"ChainExecute", "Выполнить цепочку", "Ctrl+Alt+E"},
      {"StopTask", "Прервать", "Ctrl+S"},
      {"PauseTask", "Пауза", "Ctrl+P"},
      {"ExecuteAll", "Выполнить все задания", ""},
      {"ExecuteAllActive", "Выполнить все активные задания", ""},
      {"ExecuteAllNoActive", "Выполнить все неактивные задания", ""},
      {"OpenDirect", "Открыть директорию архива", "Ctrl+D"},
      {"OpenSourceDir", "Архивируемые директории", "Ctrl+I"},
      {"RestoreTask", "Восстановить...", "Ctrl+R"},
      {"ALog", "Просмотреть лог файл", "Ctrl+L"},
      {"ALogCur", "Лог для текущего задания", "Ctrl+K"},
      {"TaskOption", "Опции...", "Ctrl+O"},
      {"ExtArhAction", "Настройка внешних архиваторов", ""},
      {"ShowList", "Показать задания", ""},
      {"ZemHelp", "Помощь...", ""},
      {"ZemAbout", "О программе...", ""},
      {"OnlineSupport", "Поддержка через Интернет", ""},
      {"ExitAction", "Выход", "Ctrl+Q"},
  };
  for (const TCase& c : cases) {
    QAction* a = window_->findChild<QAction*>(QString::fromLatin1(c.name));
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.keys)) << c.name;
    // Only OnlineSupport may lack an icon; for another name a null icon makes the whole condition
    // true and fails the check.
    EXPECT_FALSE(a->icon().isNull() && std::string(c.name) != "OnlineSupport") << c.name << " has no picture";
  }
  QStringList menus;
  for (QAction* a : window_->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Задания", "Действия", "Настройки", "Помощь", "Выход"}));
  QStringList popup;
  // Separators have no name to compare, so each becomes a dash. The list below then fixes the
  // grouping as well as the order.
  for (QAction* a : window_->GridPopup()->actions())
    popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(popup,
            (QStringList{"ChangeTask", "CopyTask", "DeleteTask", "-", "OpenDirect", "OpenSourceDir", "RestoreTask", "-",
                         "ExecuteTask", "ChainExecute", "PauseTask", "StopTask", "-", "ALogCur"}));
  auto* archive = window_->findChild<QToolButton*>(QStringLiteral("ToolButton_OpenDirect"));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->text(), QStringLiteral("Архив"));
  Act("OpenDirect")->setEnabled(true);  // an action change must not bring the action's caption back
  EXPECT_EQ(archive->text(), QStringLiteral("Архив"));
}

TEST_F(TMainWindow, TheRussianTextsFitAtTheSmallestWidth) {
  Start(ManualTaskSection(1001, {{"LastArh", "28.12.2026 23:59:59"}}));
  ShowActive();
  window_->resize(window_->minimumSize());
  // Layout work after a resize is partly posted as events. Without this call the widths below
  // could be those from before the resize.
  QApplication::processEvents();
  auto* toolbar = window_->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  for (QToolButton* b : toolbar->findChildren<QToolButton*>()) {
    // QToolBar owns this button and shows it when its other buttons do not fit. findChildren
    // returns it too, so it needs the opposite check: hidden means that everything fits.
    if (b->objectName() == QLatin1String("qt_toolbar_ext_button")) {
      EXPECT_FALSE(b->isVisible()) << "buttons went behind the extension arrow";
      continue;
    }
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    // The advance is the bare width of the caption in the button's own font, so this is a lower
    // bound that leaves out margins.
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
  }
  // The cast is unchecked: it holds only while the window gives its grid a TTaskGridHeader.
  auto* header = static_cast<TTaskGridHeader*>(window_->Grid()->horizontalHeader());
  for (int c = kColNumber; c <= kColTargets; ++c)
    EXPECT_GE(window_->Grid()->columnWidth(c), header->TitleWidth(c))
        << "a word of the title of column " << c << " is cut";
  // The date set at the start is a full one with two digits in each short field, so the column is
  // measured with a long text, not an empty cell.
  const QString last_run = window_->GridModel()->index(0, kColLastRun).data().toString();
  EXPECT_GE(window_->Grid()->columnWidth(kColLastRun),
            window_->Grid()->fontMetrics().horizontalAdvance(last_run));
}

TEST_F(TMainWindow, GridRowsShowTheCellTextsAndAnEmptyListOneBlankRow) {
  Start(ManualTaskSection(1001, {{"Description", "Документы"},
                                 {"FileSourceMask", "/data/*.*;/etc/hosts"},
                                 {"Target", "/backup/"},
                                 {"FileMsk_Prefix", "Doc_"},
                                 {"DeleteWhenArhivMoreThan", "7"}}) +
        ManualTaskSection(1002, {{"Description", "Почта"}}));
  TTaskGridModel* model = window_->GridModel();
  // The tester listens to the model until the test ends, so the deletions, additions and the sort
  // below are checked too. In Fatal mode the first broken rule aborts the program.
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model->rowCount(), 2);
  ASSERT_EQ(model->columnCount(), 11);
  // The expected text comes from GridCellText itself, so this loop shows that the model hands that
  // text on unchanged. The literals after it check the wording.
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < 11; ++c)
      EXPECT_EQ(model->index(row, c).data().toString(),
                GridCellText(*app_->Tasks().Item(row), c, NowMoment()))
          << "row " << row << " column " << c;
  EXPECT_EQ(model->index(0, kColDescription).data().toString(), QStringLiteral("Документы"));
  EXPECT_EQ(model->index(0, kColDepth).data().toString(), QStringLiteral("7"));
  EXPECT_EQ(model->headerData(kColNextRun, Qt::Horizontal).toString(),
            QStringLiteral("Следующее выполнение"));

  answer_ = kMsgYes;
  // Row 0 is taken both times: once the first task is gone, the second has moved up into its
  // place.
  for (int i = 0; i < 2; ++i) {
    window_->SelectRow(0);
    Act("DeleteTask")->trigger();
  }
  EXPECT_EQ(app_->Tasks().Count(), 0);
  EXPECT_EQ(model->rowCount(), 1) << "an empty list keeps one blank row";
  EXPECT_EQ(model->index(0, kColNumber).data().toString(), QString());
  EXPECT_EQ(window_->CurrentTask(), nullptr);

  // The blank row taken by a first task, a second one added, the list
  // sorted: the tester checks every signal on the way.
  for (int number : {1003, 1004}) {
    TArhRecord r = NewTaskRecord(app_->Options());
    r.Number = number;
    app_->Tasks().Add(r);
  }
  // Two tasks must give two rows, not three: the blank row is replaced by the first task and does
  // not stay beside it.
  EXPECT_EQ(model->rowCount(), 2);
  // The signal is emitted directly, since the window is not shown here and the header has no
  // reliable place to click. One click sorts in reverse, which puts 1004 above 1003.
  emit window_->Grid()->horizontalHeader()->sectionClicked(kColNumber);
  EXPECT_EQ(model->index(0, kColNumber).data().toString(), QStringLiteral("1004"));
}

TEST_F(TMainWindow, HeaderClicksSortAsTextAndWriteTheKeysEveryTime) {
  Start(ManualTaskSection(999, {}) + ManualTaskSection(1000, {}) + ManualTaskSection(1001, {}));
  ShowActive();
  QHeaderView* header = window_->Grid()->horizontalHeader();
  // Clicks the middle of the section, away from its edges, where a press would take hold of the
  // resize handle. The position is in viewport coordinates, so the click goes to the viewport and
  // not to the header.
  auto click = [&](int column) {
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  auto numbers = [&] {
    QStringList out;
    for (int r = 0; r < window_->GridModel()->rowCount(); ++r)
      out << window_->GridModel()->index(r, kColNumber).data().toString();
    return out;
  };
  auto marker = [&](int column) {
    return window_->GridModel()->headerData(column, Qt::Horizontal, TTaskGridModel::kPictureRole).toInt();
  };
  window_->SelectRow(0);  // task 999
  click(kColNumber);
  // Numbers are compared as text, character by character: "9" is greater than "1", so 999 leads in
  // reverse order, and "1001" comes before "1000" because of the last digit.
  EXPECT_EQ(numbers(), (QStringList{"999", "1001", "1000"})) << "a first click sorts in reverse";
  EXPECT_EQ(marker(kColNumber), kPicSortDown);
  EXPECT_EQ(window_->CurrentTask()->Number, 999) << "the selection stays with its task";
  click(kColNumber);
  EXPECT_EQ(numbers(), (QStringList{"1000", "1001", "999"})) << "\"1000\" before \"999\"";
  EXPECT_EQ(marker(kColNumber), kPicSortUp);
  // With the file gone, the keys read below can only come from the next click. That click changes
  // no order but must still write them.
  QFile::remove(QString::fromStdString(dir_.File("home/Zembrel.ini")));
  click(kColTargets);
  EXPECT_EQ(numbers(), (QStringList{"1000", "1001", "999"})) << "column 9 does not sort";
  const std::string ini = dir_.Read("home/Zembrel.ini");
  // The keys describe the sort still in force: Col=2 is the number column, not the column 9 just
  // clicked.
  EXPECT_TRUE(Contains(ini, "Sort=1") && Contains(ini, "Col=2") && Contains(ini, "Sup=0")) << ini;
}

TEST_F(TMainWindow, PicturesAndColoursFollowTheTaskState) {
  Start(ManualTaskSection(1001, {{"Target2", "/mnt/a"}, {"CopyToFtp", "1"}, {"DeleteFileAfterZip", "1"}}) +
        TaskSection(1002, {{"IsActive", "1"}, {"ArhPeriod_PeriodID", "6"}, {"ExecuteAfter", "1001"}}));
  TTaskGridModel* m = window_->GridModel();
  auto picture = [&](int row, int column) {
    return m->index(row, column).data(TTaskGridModel::kPictureRole).toInt();
  };
  EXPECT_EQ(picture(0, kColStatus), kPicInactive);
  EXPECT_EQ(picture(1, kColStatus), kPicActive);
  EXPECT_EQ(picture(0, kColSource), kPicInactive) << "the sources are deleted after packing";
  // One cell carries several pictures, so this role gives a list in drawing order. Here one target
  // is set, two are not, and the FTP picture closes the row.
  EXPECT_EQ(m->index(0, kColTargets).data(TTaskGridModel::kPicturesRole).value<QList<int>>(),
            (QList<int>{kPicTargetSet, kPicTargetUnset, kPicTargetUnset, kPicFtp}));
  EXPECT_EQ(m->index(1, kColNextRun).data().toString(), QStringLiteral("после задания 1001"));
  EXPECT_EQ(m->index(1, kColNextRun).data(TTaskGridModel::kCellColourRole).toInt(), int(TCellColour::kGreen));
  EXPECT_TRUE(m->index(0, kColProgress).data(Qt::FontRole).value<QFont>().bold());

  // A run's state reaches the row through the list, without a reload.
  QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
  TArhRecord* t = app_->Tasks().Item(0);
  // No run stands behind these flags; they are set by hand on the list's own record. With both set
  // the paused picture must win over the running one.
  t->IsStarted = true;
  t->PauseTask = true;
  app_->Tasks().RefreshTask(*t);
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(picture(0, kColStatus), kPicPaused);
  // The flags are put back so that the task does not count as running while the window is shown
  // and later destroyed.
  t->IsStarted = false;
  t->PauseTask = false;

  // Drawn: the selected row in the tooltip colours of the palette.
  ShowActive();
  window_->SelectRow(1);
  QTableView* grid = window_->Grid();
  // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole grid. The
  // pixel positions match only at a device pixel ratio of 1.
  const QImage shot = grid->viewport()->grab().toImage();
  const QRect selected = grid->visualRect(m->index(1, kColDescription));
  const QRect other = grid->visualRect(m->index(0, kColDescription));
  // The sample lies 3 pixels inside the right edge at mid height, to meet the background and not a
  // letter or the grid line. A description filling the cell would upset it.
  EXPECT_EQ(shot.pixelColor(selected.right() - 3, selected.center().y()),
            grid->palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(shot.pixelColor(other.right() - 3, other.center().y()), grid->palette().color(QPalette::Base));
}

TEST_F(TMainWindow, DarkBackgroundsGetLighterTextColours) {
  QPalette pal;
  // Lightness runs from 0 to 255. Each colour must fall in the dark half on white and rise above
  // 150 on the near-black background, so one fixed shade cannot pass both checks.
  for (int c : {int(TCellColour::kRed), int(TCellColour::kBlue), int(TCellColour::kGreen)}) {
    EXPECT_LT(CellTextColour(c, pal, Qt::white).lightness(), 128) << c;
    EXPECT_GT(CellTextColour(c, pal, QColor(30, 30, 30)).lightness(), 150) << c;
  }
  // Normal text is not adjusted: the palette's own text colour must come back exactly, even on a
  // dark background.
  pal.setColor(QPalette::Text, QColor(220, 220, 220));
  EXPECT_EQ(CellTextColour(int(TCellColour::kNormal), pal, QColor(30, 30, 30)), QColor(220, 220, 220));
}

TEST_F(TMainWindow, RightClickSelectsTheRowUnderThePointer) {
  Start(ManualTaskSection(1001, {}) + ManualTaskSection(1002, {}));
  ShowActive();
  window_->SelectRow(0);
  QTableView* grid = window_->Grid();
  bool popup_shown_for_1002 = false;
  // The popup runs its own event loop inside sendEvent, so the check has to be queued beforehand.
  // It must also close the popup, or sendEvent would not return.
  QTimer::singleShot(0, [&] {
    popup_shown_for_1002 = window_->GridPopup()->isVisible() && window_->CurrentTask()->Number == 1002;
    window_->GridPopup()->close();
  });
  const QRect cell = grid->visualRect(window_->GridModel()->index(1, kColDescription));
  QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                          grid->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(grid->viewport(), &event);
  EXPECT_TRUE(popup_shown_for_1002);
}

TEST_F(TMainWindow, TheWindowStateRoundTrips) {
  Start(ManualTaskSection(1001, {}));
  ShowActive();
  window_->resize(900, 500);
  window_->move(40, 30);
  window_->Grid()->setColumnWidth(kColDescription, 140);
  window_->findChild<QSplitter*>(QStringLiteral("Splitter1"))->setSizes({300, 150});
  // Saving takes two steps: the capture copies the live geometry into the options, and
  // SaveWindowState writes those to the file. Without the capture the old values would be written.
  window_->CaptureWindowState();
  ASSERT_TRUE(SaveWindowState(&app_->OptionsFile(), app_->Options().WindowState).ok());
  const TWindowState saved = app_->Options().WindowState;
  EXPECT_EQ(saved.Width, 900);
  EXPECT_EQ(saved.Height, 500);
  EXPECT_EQ(saved.G4, 140);
  EXPECT_EQ(saved.SPos, 150);
  EXPECT_EQ(saved.State, 0);

  // The window goes first because it works on the application's tasks and options. After the log
  // is shut down, Start builds everything again from the same home folder, as a restart would.
  window_.reset();
  app_.reset();
  ShutdownLog();
  Start();
  EXPECT_EQ(window_->size(), QSize(900, 500));
  EXPECT_EQ(window_->pos(), QPoint(40, 30));
  EXPECT_EQ(window_->Grid()->columnWidth(kColDescription), 140);
  EXPECT_EQ(window_->Grid()->columnWidth(kColNumber), saved.G3);
  // Before the first show the splitter has no real layout to measure. The capture must keep the
  // 150 read from the file, or closing an unshown window would lose it.
  window_->CaptureWindowState();
  EXPECT_EQ(app_->Options().WindowState.SPos, 150) << "a window never shown keeps what it read";
  ShowActive();
  EXPECT_EQ(window_->findChild<QSplitter*>(QStringLiteral("Splitter1"))->sizes().value(1), 150);
}

TEST_F(TMainWindow, CloseAndMinimiseHideTheWindowAndTheTickGoesOn) {
  Start(ManualTaskSection(1001, {}));
  ShowActive();
  // QWidget::close returns false when the close event is refused, so the window is hidden but not
  // closed.
  EXPECT_FALSE(window_->close()) << "the close box only hides";
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(Act("ShowList")->isEnabled());
  // The status text changes on a tick, which makes its signal a usable sign of one. wait runs the
  // event loop and returns at the first signal, or fails after 5 seconds.
  QSignalSpy ticks(&app_->Dispatcher(), &TRunDispatcher::StatusTextChanged);
  app_->Dispatcher().StartTimer();
  EXPECT_TRUE(ticks.wait(5000)) << "no tick while the window is hidden";
  EXPECT_TRUE(window_->findChild<QLabel*>(QStringLiteral("StatusPanel"))->text().startsWith(" Cpu Usage ["));
  app_->Dispatcher().StopTimer();

  Act("ShowList")->trigger();
  EXPECT_TRUE(window_->isVisible());
  window_->showMinimized();
  // The hiding may follow the state change only after more events, hence the polling. The
  // minimised state must be cleared as well, so that a later show brings up a normal window.
  EXPECT_TRUE(Until([&] { return !window_->isVisible(); })) << "minimising hides to the tray";
  EXPECT_FALSE(window_->isMinimized());
}

TEST(MainWindowPictures, EveryPictureIsPaintedSharpAtTwiceTheResolution) {
  for (int i = 0; i < kStatusPictureCount; ++i) {
    // A size of 16 by 16 at ratio 2.0 must give 32 by 32 real pixels that still count as 16 by 16
    // in layouts.
    const QPixmap big = StatusIcon(i).pixmap(QSize(16, 16), 2.0);
    ASSERT_EQ(big.deviceIndependentSize().toSize(), QSize(16, 16)) << i;
    ASSERT_EQ(big.size(), QSize(32, 32)) << "picture " << i << " is not drawn for the device pixels";
    const QImage fine = big.toImage();
    // By default scaled only repeats pixels, here each one as a 2 by 2 block. An icon that merely
    // enlarged its small picture in this way would give the same image.
    const QImage coarse = StatusIcon(i).pixmap(QSize(16, 16), 1.0).toImage().scaled(32, 32);
    EXPECT_NE(fine, coarse) << "picture " << i << " is a blown-up small one";
    int painted = 0;
    // Counts the pixels that are not fully transparent; more than 40 of the 1024 are required.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) painted += qAlpha(fine.pixel(x, y)) > 0;
    EXPECT_GT(painted, 40) << "picture " << i << " is (nearly) empty";
  }
  for (int i = 0; i < int(TMenuPicture::kCount); ++i)
    EXPECT_FALSE(MenuIcon(TMenuPicture(i)).pixmap(QSize(24, 24)).toImage().isNull()) << i;
  EXPECT_EQ(ProgramIcon().pixmap(QSize(64, 64), 2.0).size(), QSize(128, 128));
}

TEST_F(TMainWindow, StandardButtonsAreRussian) {
  Start();  // the start-up puts Qt's own texts into the built-in language
  // A standard button gets its text when it is created, so the box must be built after Start. The
  // ampersands that mark access keys are removed below because they are not part of the wording.
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
  EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

}  // namespace
// The first half compares column widths before and after widening the window; the second half does
// the same for the split between grid and log as the height shrinks.
TEST_F(TMainWindow, TextColumnsShareTheWidthAndTheGridKeepsThreeRows) {
  Start(ManualTaskSection(1001, {}));
  ShowActive();
  QTableView* grid = window_->Grid();
  auto widths = [&] {
    std::vector<int> w;
    for (int c = 0; c <= kColFill; ++c) w.push_back(grid->columnWidth(c));
    return w;
  };
  window_->resize(1000, 600);
  QApplication::processEvents();
  const std::vector<int> narrow = widths();
  window_->resize(1600, 600);
  QApplication::processEvents();
  const std::vector<int> wide = widths();
  // The window grows by 600 pixels. Shared evenly, that is 200 for each of the three text columns,
  // so a gain above 100 leaves room for an uneven split while the other columns stay as they were.
  for (int c : {kColDescription, kColSource, kColArchive}) EXPECT_GT(wide[c], narrow[c] + 100) << c;
  for (int c : {kColStatus, kColProgress, kColNumber, kColLastRun, kColNextRun, kColDepth, kColTargets})
    EXPECT_EQ(wide[c], narrow[c]) << c;
  EXPECT_LT(wide[kColFill], 40) << "no wide empty last column";

  // A column the user sizes keeps that width, and the file gets the user's
  // widths, not what the window added.
  grid->horizontalHeader()->resizeSection(kColSource, 150);
  QApplication::processEvents();
  EXPECT_EQ(grid->columnWidth(kColSource), 150);
  window_->CaptureWindowState();
  EXPECT_EQ(app_->Options().WindowState.G5, 150);
  // The description column is still stretched on screen. The stored width must be the smaller one
  // from before, or each save and restart would make the column wider.
  EXPECT_LT(app_->Options().WindowState.G4, wide[kColDescription]);

  // Shrinking keeps the log's share while the grid has three rows; below
  // that the log gives way.
  auto* splitter = window_->findChild<QSplitter*>(QStringLiteral("Splitter1"));
  splitter->setSizes({300, 150});
  QApplication::processEvents();
  // The share is taken from the real total, which need not be 450. With a total of 500 it is 0.3,
  // so after losing 100 pixels the log should have about 120 of 400.
  const double share = 150.0 / (splitter->sizes()[0] + splitter->sizes()[1]);
  window_->resize(1600, 500);
  QApplication::processEvents();
  QList<int> sizes = splitter->sizes();
  EXPECT_NEAR(static_cast<double>(sizes[1]) / (sizes[0] + sizes[1]), share, 0.02);
  window_->resize(1600, window_->minimumHeight());
  QApplication::processEvents();
  sizes = splitter->sizes();
  // The height needed is the header plus three default rows. At the minimum window height the grid
  // must still get it, while the log shrinks but does not vanish.
  const int three_rows =
      grid->horizontalHeader()->height() + 3 * grid->verticalHeader()->defaultSectionSize();
  EXPECT_GE(sizes[0], three_rows) << sizes[0] << " / " << sizes[1];
  EXPECT_GT(sizes[1], 0);
}

TEST_F(TMainWindow, ShownFromAnywhereTheGridHasTheFocusAndEnterOpensTheTask) {
  Start(ManualTaskSection(1001, {}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first show" : "shown again, as from the tray or a second start");
    ShowActive();
    EXPECT_EQ(QApplication::focusWidget(), window_->Grid());
    bool opened = false;
    // The handler is set up before the key press because the dialog is modal and has to be
    // rejected from within. It writes to a local of this round, so the round waits for it before
    // going on.
    WhenModal([&](QWidget* dialog) {
      opened = dialog->objectName() == QStringLiteral("FormTask");
      Reject(dialog);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(Until([&] { return opened; }));
    // Hiding the window here is what makes the second round a repeated show and not a first one.
    window_->HideToTray();
  }
}

}  // namespace zem::test

namespace zem::test {
namespace {

// Hundreds of runs logging at once: the backlog reaches the pane in pieces
// between which the window keeps answering (its timers fire), not in one
// change per line that holds the event loop until the last one, and the pane
// ends on the newest line.
TEST_F(TMainWindow, TheLogPaneKeepsUpWithABurstOfLines) {
  Start(ManualTaskSection(1001, {}));  // an empty list would offer the wizard
  window_->show();
  auto* pane = window_->findChild<QListView*>(QStringLiteral("RichEdit1"));
  ASSERT_NE(pane, nullptr);
  // Counts insertions into the pane's model, not lines: a batch of many lines adds only one.
  QSignalSpy inserted(pane->model(), &QAbstractItemModel::rowsInserted);
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) AddToLog(kLogInfo, 1001 + t, QStringLiteral("Обработан файл %1").arg(i));
    });
  // The main thread waits here, so its event loop delivers nothing and a backlog builds up.
  // Joining before the closing line is logged also makes that line the newest of all.
  for (std::thread& w : workers) w.join();
  AddToLog(kLogInfo, 0, QStringLiteral("конец"));

  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  // A zero interval fires on each pass of the event loop, so the count shows how often the window
  // could answer while the lines were being written.
  tick.start(0);
  // The newest line sits in row 0. Only its end is compared, because a prefix stands before the
  // text.
  const auto newest = [&] {
    return pane->model()->index(0, 0).data().toString().endsWith(QStringLiteral(": конец"));
  };
  ASSERT_TRUE(Until(newest, 60000)) << pane->model()->index(0, 0).data().toString().toStdString();
  EXPECT_GE(ticks, 10) << "the window answered only " << ticks << " times while the backlog was written";
  // The limit is 4 * 5000 / 100 = 200 insertions for 20001 lines, so a change must carry about 100
  // lines on average.
  EXPECT_LT(inserted.count(), kThreads * kLines / 100) << inserted.count() << " pane changes";
  // Every line reached the file (the log may have been rotated on the way).
  std::string log = dir_.Read("home/Zembrel.log");
  // The rotated part is appended after the current one, out of time order. That does no harm,
  // since each search below looks for a single line, the last one of its thread.
  if (std::filesystem::exists(dir_.File("home/Zembrel.lbk"))) log += dir_.Read("home/Zembrel.lbk");
  for (int t = 0; t < kThreads; ++t)
    EXPECT_NE(log.find("[" + std::to_string(1001 + t) + "][I] Обработан файл 4999"), std::string::npos) << t;
}

}  // namespace
}  // namespace zem::test

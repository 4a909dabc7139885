// The main window's frame: caption, actions with their keys, menus and
// toolbar, and the grid's rows over the task list.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>

#include "engine/grid_text.h"
#include "main_fixture.h"
#include "ui/main/task_grid_model.h"

namespace zem::test {
namespace {

using TMainWindow = TMainWindowTest;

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
    EXPECT_FALSE(a->icon().isNull() && std::string(c.name) != "OnlineSupport") << c.name << " has no picture";
  }
  QStringList menus;
  for (QAction* a : window_->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Задания", "Действия", "Настройки", "Помощь", "Выход"}));
  QStringList popup;
  for (QAction* a : window_->GridPopup()->actions())
    popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(popup,
            (QStringList{"ChangeTask", "CopyTask", "DeleteTask", "-", "OpenDirect", "OpenSourceDir", "-",
                         "ExecuteTask", "ChainExecute", "PauseTask", "StopTask", "-", "ALogCur"}));
  auto* archive = window_->findChild<QToolButton*>(QStringLiteral("ToolButton_OpenDirect"));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->text(), QStringLiteral("Архив"));
  Act("OpenDirect")->setEnabled(true);  // an action change must not bring the action's caption back
  EXPECT_EQ(archive->text(), QStringLiteral("Архив"));
}

TEST_F(TMainWindow, GridRowsShowTheCellTextsAndAnEmptyListOneBlankRow) {
  Start(ManualTaskSection(1001, {{"Description", "Документы"},
                                 {"FileSourceMask", "/data/*.*;/etc/hosts"},
                                 {"Target", "/backup/"},
                                 {"FileMsk_Prefix", "Doc_"},
                                 {"DeleteWhenArhivMoreThan", "7"}}) +
        ManualTaskSection(1002, {{"Description", "Почта"}}));
  TTaskGridModel* model = window_->GridModel();
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
  ASSERT_EQ(model->rowCount(), 2);
  ASSERT_EQ(model->columnCount(), 11);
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
  for (int i = 0; i < 2; ++i) {
    window_->SelectRow(0);
    Act("DeleteTask")->trigger();
  }
  EXPECT_EQ(app_->Tasks().Count(), 0);
  EXPECT_EQ(model->rowCount(), 1) << "an empty list keeps one blank row";
  EXPECT_EQ(model->index(0, kColNumber).data().toString(), QString());
  EXPECT_EQ(window_->CurrentTask(), nullptr);
}

}  // namespace
}  // namespace zem::test

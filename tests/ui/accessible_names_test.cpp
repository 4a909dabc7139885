// Screen readers: every control a user can reach with Tab in the task
// editor, the wizard and the main window has a name to read, and the grid's
// cells read as their texts, pictures included.
#include <QAccessible>
#include <QApplication>
#include <QTableView>

#include "appcore/grid_text.h"
#include "editor_test_util.h"
#include "main_fixture.h"
#include "ui/editor/form_task.h"
#include "ui/editor/new_task_wizard.h"
#include "ui/main/task_grid_model.h"

namespace zem {
namespace {

// The reachable controls below root that a screen reader could not name.
QStringList Unnamed(QWidget* root) {
  QStringList unnamed;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // A list's popup is read through its list.
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != root->window()) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
      unnamed << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
  }
  return unnamed;
}

class AccessibleNamesTest : public test::TEditorFixture {};

TEST_F(AccessibleNamesTest, EveryControlOfTheDialogsHasAName) {
  TFormTask editor(context_);
  editor.SetRecord(BaseTask());
  EXPECT_EQ(Unnamed(&editor).join(QStringLiteral(", ")).toStdString(), "") << "editor";
  TNewTaskWizard wizard(context_);
  wizard.SetRecord(BaseTask());
  EXPECT_EQ(Unnamed(&wizard).join(QStringLiteral(", ")).toStdString(), "") << "wizard";
}

class AccessibleGridTest : public test::TMainWindowTest {};

TEST_F(AccessibleGridTest, GridCellsReadAsTheirTexts) {
  Start(test::ManualTaskSection(1001, {{"Description", "Почта"}}));
  EXPECT_EQ(Unnamed(window_.get()).join(QStringLiteral(", ")).toStdString(), "");
  const QModelIndex status = window_->GridModel()->index(0, kColStatus);
  EXPECT_FALSE(status.data(Qt::AccessibleTextRole).toString().isEmpty()) << "the status picture";
  EXPECT_EQ(window_->GridModel()->index(0, kColDescription).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Почта"));
}

}  // namespace
}  // namespace zem

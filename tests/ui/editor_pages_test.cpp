// The editor's pages as a list: every page reachable on small and scaled
// screens with OK and Cancel in sight, the page keys, and the size the user
// gave the dialog kept for the next time.
#include <QCheckBox>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "appcore/zembrel_app.h"
#include "editor_test_util.h"
#include "ui/editor/form_task.h"
#include "ui/editor/page_list.h"

namespace zem {
namespace {

using test::Find;

class EditorPagesTest : public test::TEditorFixture {};

// The area a dialog may take: the screen in logical pixels (its size divided
// by the scale) less a panel.
QRect FreeArea(int width, int height, double scale) {
  return QRect(0, 0, static_cast<int>(width / scale), static_cast<int>(height / scale) - 40);
}

TEST_F(EditorPagesTest, EveryPageFitsCommonScreensWithOkAndCancelInSight) {
  struct TScreen {
    const char* name;
    QRect area;
  };
  const TScreen screens[] = {
      {"1366x768 at 100%", FreeArea(1366, 768, 1.0)},
      {"1366x768 at 125%", FreeArea(1366, 768, 1.25)},
      {"1600x1000 at 200%", FreeArea(1600, 1000, 2.0)},
  };
  for (const TScreen& s : screens) {
    SCOPED_TRACE(s.name);
    TFormTask dlg(context_);
    dlg.SetRecord(BaseTask());
    dlg.show();
    dlg.FitInto(s.area);
    QApplication::processEvents();
    EXPECT_LE(dlg.width(), s.area.width());
    EXPECT_LE(dlg.height(), s.area.height());
    for (const char* button : {"BitBtn1", "BitBtn2"}) {
      auto* b = Find<QPushButton>(&dlg, QString::fromLatin1(button));
      const QRect in_dialog(b->mapTo(&dlg, QPoint(0, 0)), b->size());
      EXPECT_TRUE(dlg.rect().contains(in_dialog)) << button;
    }
    for (int page = 0; page < kTaskPageCount; ++page) {
      dlg.Pages()->SetCurrent(page);
      QApplication::processEvents();
      QWidget* sheet = dlg.Pages()->Page(page);
      EXPECT_TRUE(sheet->isVisible()) << page;
      // A page smaller than it needs scrolls; it is never squeezed.
      EXPECT_GE(sheet->width(), sheet->minimumSizeHint().width()) << page;
      EXPECT_GE(sheet->height(), sheet->minimumSizeHint().height()) << page;
      auto* scroll = qobject_cast<QScrollArea*>(sheet->parentWidget()->parentWidget());
      ASSERT_NE(scroll, nullptr) << page;
      EXPECT_GT(scroll->viewport()->height(), 0) << page;
    }
  }
}

TEST_F(EditorPagesTest, PageKeysWalkTheOpenablePages) {
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QWidget* desk = Find<QWidget>(&dlg, QStringLiteral("Desk"));
  desk->setFocus();
  TPageList* pages = dlg.Pages();
  ASSERT_EQ(pages->Current(), kPageSource);
  QTest::keyClick(desk, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->Current(), kPageSchedule);
  QTest::keyClick(desk, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(pages->Current(), kPageTargets);
  QTest::keyClick(desk, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(pages->Current(), kPageSchedule);
  // Round the ends, past the pages that are hidden.
  Find<QCheckBox>(&dlg, QStringLiteral("ExecuteZip"))->setChecked(true);
  pages->SetCurrent(kPageNotice);
  QTest::keyClick(desk, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->Current(), kPageSchedule) << "the source page is hidden";
  // A mnemonic of the list opens its page, once the page is there.
  QTest::keyClick(desk, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(pages->Current(), kPageSchedule);
  Find<QCheckBox>(&dlg, QStringLiteral("ExecuteZip"))->setChecked(false);
  QTest::keyClick(desk, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(pages->Current(), kPageFtp);
}

TEST_F(EditorPagesTest, TheSizeTheUserGaveIsTheSizeNextTime) {
  context_.editor_size = QSize(700, 480);
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  dlg.FitInto(FreeArea(1366, 768, 1.0));
  EXPECT_EQ(dlg.size(), QSize(700, 480));
  // Never larger than the screen, whatever was saved.
  context_.editor_size = QSize(1900, 1200);
  TFormTask big(context_);
  big.show();
  big.FitInto(FreeArea(1600, 1000, 2.0));
  EXPECT_LE(big.width(), 800);
  EXPECT_LE(big.height(), 460);
}

}  // namespace
}  // namespace zem

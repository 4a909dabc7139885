// The pop-up notice before a planned run, given by the real scheduler tick:
// a window of its own per task, on top, that closes itself once the run's
// moment has come.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "core/moment.h"
#include "tray_rig.h"
#include "ui/tray/notify_form.h"

namespace zem::test {
namespace {

const QString kNotice = QStringLiteral("NotifyForm");

// An active task that does nothing when it runs, with a notice 2 s before.
std::string NoticeTask(int number, const std::string& text) {
  return TaskSection(number, {{"IsActive", "1"},
                              {"ArhPeriod_PeriodID", "3"},
                              {"ExecuteZip", "0"},
                              {"NB_ShowWindow", "1"},
                              {"NB_ShowWindow_Str", text},
                              {"NoticeBeforPeriod", "2"}});
}

QList<TNotifyForm*> VisibleNotices() {
  QList<TNotifyForm*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TNotifyForm*>(w); f && f->isVisible()) out << f;
  return out;
}

}  // namespace

// Two tasks due in 3 s: two windows with the caption and each task's text,
// each closing by itself after its run's moment, not before.
TEST(TrayNotice, WindowsBeforeTheRunCloseThemselvesAtItsMoment) {
  TTrayRig rig;
  rig.WriteTasks(NoticeTask(1001, "Сейчас начнётся архивация документов") +
                 NoticeTask(1002, "Второе задание"));
  ASSERT_TRUE(rig.Start({}, /*start_timer=*/true));
  const TMoment due = NowMoment() + 3.0 / 86400;
  for (int n : {1001, 1002}) rig.Task(n).NextArh = due;

  ASSERT_TRUE(Until([] { return VisibleNotices().size() == 2; }, 15000)) << rig.LogText().toStdString();
  QStringList texts;
  QList<QPointer<TNotifyForm>> forms;
  QList<TMoment> closed_at;
  for (TNotifyForm* f : VisibleNotices()) {
    EXPECT_TRUE(f->isWindow());
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("Zembrel notification ")))
        << f->windowTitle().toStdString();
    TMoment shown = 0;
    EXPECT_TRUE(TryStrToDateTime(f->windowTitle().mid(21), &shown)) << f->windowTitle().toStdString();
    EXPECT_DOUBLE_EQ(f->ClosingMoment(), due);
    auto* memo = f->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    texts << memo->toPlainText();
    // The text is read-only but not greyed out.
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(memo->font().bold());
    auto* close = f->findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
    forms << f;
    QObject::connect(f, &QObject::destroyed, [&closed_at] { closed_at << NowMoment(); });
  }
  texts.sort();
  EXPECT_EQ(texts, QStringList({QStringLiteral("Второе задание"),
                                QStringLiteral("Сейчас начнётся архивация документов")}));
  ASSERT_TRUE(Until([&] { return closed_at.size() == 2; }, 15000));
  for (TMoment m : closed_at) EXPECT_GE(m, due);
}

// The button closes the window at once, long before its moment.
TEST(TrayNotice, ButtonClosesTheWindow) {
  QPointer<TNotifyForm> form = TNotifyForm::ShowNotice(
      NowMoment() + 1.0 / 24, QStringLiteral("1.01.2026 9:00:00"), QStringLiteral("Текст"));
  ASSERT_TRUE(form && form->isVisible());
  form->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  EXPECT_TRUE(Until([&] { return form.isNull(); }));
}

}  // namespace zem::test

// The layout of the options dialog's seven pages and of the external-archiver
// dialog: every text fits its control and no two controls overlap. With
// ZEMBREL_SCREENSHOT_DIR set (the Xvfb run) each page is saved there as a
// picture to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "options_test_util.h"
#include "ui/options/ext_arh_dlg.h"
#include "ui/options/options_form.h"

namespace zem {
namespace {

using test::TOptionsHome;

// The visible controls of root whose text must be readable in full.
std::vector<QWidget*> TextControls(QWidget* root) {
  std::vector<QWidget*> out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Parts Qt draws inside a control (a spin box's field) are the control's.
    if (!w->isVisibleTo(root) || w->window() != root || w->objectName().startsWith(QLatin1String("qt_")))
      continue;
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))
      out.push_back(w);
  }
  return out;
}

QString Describe(QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) text = s->text();
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

// Each text control gets at least the size it asks for, lies inside its
// parent, and overlaps none of its visible siblings; what does not.
QStringList ReadabilityFaults(QWidget* root) {
  QStringList faults;
  for (QWidget* w : TextControls(root)) {
    // A field's width is a layout choice; its text scrolls.
    const QSize hint = qobject_cast<QLineEdit*>(w) ? w->minimumSizeHint() : w->sizeHint();
    auto* label = qobject_cast<QLabel*>(w);
    int height = hint.height();
    if (label && label->wordWrap())
      height = label->heightForWidth(w->width());
    else if (w->width() < hint.width())
      faults << QStringLiteral("clipped ") + Describe(w);
    if (w->height() < height) faults << QStringLiteral("cut off ") + Describe(w);
    QWidget* parent = w->parentWidget();
    if (!parent) continue;
    if (!parent->rect().contains(w->geometry()))
      faults << QStringLiteral("outside its parent ") + Describe(w);
    for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (sibling == w || !sibling->isVisibleTo(root) || sibling->isWindow()) continue;
      if (sibling < w) continue;  // each pair once
      if (w->geometry().intersects(sibling->geometry()))
        faults << Describe(w) + QStringLiteral(" overlaps ") + Describe(sibling);
    }
  }
  return faults;
}

// Checked once the window has settled: under a window manager a window is
// laid out again when the manager's answer comes, later on a busy machine.
void ExpectReadable(QWidget* root, const QString& what) {
  QStringList faults;
  (void)QTest::qWaitFor(
      [&] {
        faults = ReadabilityFaults(root);
        return faults.isEmpty();
      },
      5000);
  EXPECT_TRUE(faults.isEmpty()) << what.toStdString() << ":\n"
                                << faults.join(QLatin1Char('\n')).toStdString();
}

void Save(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("ZEMBREL_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

TEST(OptionsScreenshots, SevenOptionsPagesReadable) {
  TOptionsHome home;
  home.dir().Write("home/Zembrel.ini",
                   "[Options]\nSMTPHost=smtp.example.org\nSMTPUserName=Служба резервного копирования\n"
                   "TempPath=/var/tmp/zembrel\nColorInfo=1193046\n");
  TFormOptions dlg(home.App());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  auto* pages = dlg.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  ASSERT_TRUE(pages);
  const char* names[] = {"archive", "log", "general", "service", "interface", "confirmations", "email"};
  for (int i = 0; i < pages->count(); ++i) {
    dlg.OpenPage(i);
    QCoreApplication::processEvents();
    const QString what = QStringLiteral("options_%1_%2").arg(i).arg(QLatin1String(names[i]));
    ExpectReadable(&dlg, what);
    Save(&dlg, what);
  }
}

TEST(OptionsScreenshots, ExternalArchiverDialogReadable) {
  TOptionsHome home;
  TExtArhDlg dlg(home.App());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QCoreApplication::processEvents();
  ExpectReadable(&dlg, QStringLiteral("ext_archiver"));
  Save(&dlg, QStringLiteral("ext_archiver"));
}

}  // namespace
}  // namespace zem

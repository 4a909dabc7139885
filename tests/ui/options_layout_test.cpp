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

#include "layout_check.h"
#include "options_test_util.h"
#include "ui/options/ext_arh_dlg.h"
#include "ui/options/options_form.h"

namespace zem {
namespace {

using test::ExpectReadable;
using test::TOptionsHome;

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

// Every page of the task editor and every panel of the wizard, laid out as
// the user sees them: no text cut off, no control over another, in Russian
// and with texts a third longer (as translations may be). With
// ZEMBREL_SCREENSHOT_DIR set to a folder, each page is also saved there as a
// picture (the X server test does this under a window manager).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTranslator>

#include "editor_test_util.h"
#include "ui/editor/form_task.h"
#include "ui/editor/mask_edit_dialog.h"
#include "ui/editor/new_task_wizard.h"
#include "ui/editor/page_list.h"

namespace zem {
namespace {

using test::WaitFor;

// Lengthens every text of the program's own windows by a third.
class TLongerTexts : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (!QByteArray(context).startsWith("zem::")) return QString();
    const QString s = QString::fromUtf8(source);
    if (s.isEmpty() || s.contains(QLatin1Char('\n'))) return QString();
    return s + QString(s.size() / 3, QLatin1Char('x'));
  }
};

bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w);
}

// Parts of composite controls (a spin's edit, a combo's list) are not laid
// out by us.
bool InsideControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if ((IsControl(p) && !qobject_cast<const QGroupBox*>(p)) || qobject_cast<const QTabBar*>(p) ||
        (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)))
      return true;
  return false;
}

QString Name(const QWidget* w) {
  QString text;
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
         QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
}

// What is wrong with the page as shown: texts narrower than they need, and
// controls that overlap their neighbours or leave the window.
std::string LayoutFaults(QWidget* window) {
  QStringList faults;
  QList<QWidget*> shown;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !IsControl(w) || InsideControl(w, window)) continue;
    shown << w;
    const QSize need = w->minimumSizeHint();
    const bool wraps = qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap();
    if (!wraps && (w->width() < need.width() || w->height() < need.height()))
      faults << Name(w) + QStringLiteral(" cut: %1x%2 < %3x%4")
                              .arg(w->width())
                              .arg(w->height())
                              .arg(need.width())
                              .arg(need.height());
    const QRect in_window(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!window->rect().contains(in_window)) faults << Name(w) + QStringLiteral(" leaves the window");
    // A page in a scroll area shows whole at the dialog's own size.
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
        const QRect in_view(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        if (!scroll->viewport()->rect().contains(in_view))
          faults << Name(w) + QStringLiteral(" needs scrolling");
      }
  }
  for (int i = 0; i < shown.size(); ++i)
    for (int j = i + 1; j < shown.size(); ++j) {
      if (shown[i]->parentWidget() != shown[j]->parentWidget()) continue;
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        faults << Name(shown[i]) + QStringLiteral(" overlaps ") + Name(shown[j]);
    }
  return faults.join(QLatin1Char('\n')).toStdString();
}

// The faults once the window has settled: under a window manager a new
// or changed window is laid out again when the manager's answer comes,
// which takes longer on a busy machine.
std::string SettledFaults(QWidget* window) {
  std::string faults;
  WaitFor(
      [&] {
        faults = LayoutFaults(window);
        return faults.empty();
      },
      5000);
  return faults;
}

void Save(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("ZEMBREL_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))))
      << name.toStdString();
}

class EditorScreensTest : public test::TEditorFixture {
 protected:
  TArhRecord Task() const {
    TArhRecord r = BaseTask();
    r.FileSourceExcludeMask = QStringLiteral("/home/user/docs/tmp/*.*");
    r.Target2 = QStringLiteral("/mnt/usb/backup");
    r.CopyToFtp = true;
    r.HostTxt = QStringLiteral("ftp.example.com");
    r.SendEMail = true;
    r.SendAddress = QStringLiteral("admin@example.com");
    r.BeforeRun = QStringLiteral("/usr/local/bin/before.sh");
    return r;
  }

  // screen: the free area of the smallest screen that shows every page
  // whole (a panel takes the rest of its height).
  void CheckEditor(const QString& prefix, const QSize& screen = QSize(1024, 740)) {
    TFormTask dlg(context_);
    dlg.SetRecord(Task());
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
    dlg.FitInto(QRect(QPoint(0, 0), screen));
    for (int page = 0; page < kTaskPageCount; ++page) {
      dlg.Pages()->SetCurrent(page);
      if (page == kPageStatistics)
        WaitFor(
            [&] { return dlg.findChild<QWidget*>(QStringLiteral("RichLog"))->property("scanned").toBool(); });
      QApplication::processEvents();
      EXPECT_EQ(SettledFaults(&dlg), "") << prefix.toStdString() << " page " << page;
      Save(&dlg, prefix + QStringLiteral("editor_page%1").arg(page, 2, 10, QLatin1Char('0')));
    }
    // Each schedule kind, as its groups change the schedule page.
    dlg.Pages()->SetCurrent(kPageSchedule);
    auto* kind = dlg.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int k = 0; k < 8; ++k) {
      kind->setCurrentIndex(k);
      QApplication::processEvents();
      EXPECT_EQ(SettledFaults(&dlg), "") << prefix.toStdString() << " kind " << k;
      Save(&dlg, prefix + QStringLiteral("editor_kind%1").arg(k));
    }
    EXPECT_LE(dlg.frameGeometry().width(), screen.width());
    EXPECT_LE(dlg.frameGeometry().height(), screen.height());
  }

  void CheckWizard(const QString& prefix) {
    TNewTaskWizard wizard(context_);
    TArhRecord r = NewTaskRecord(TOptions());
    r.Number = 1011;
    wizard.SetRecord(r);
    wizard.show();
    wizard.findChild<QLineEdit*>(QStringLiteral("SourceMask"))
        ->setText(QStringLiteral("/home/user/docs/*.*"));
    wizard.findChild<QLineEdit*>(QStringLiteral("targetDir"))->setText(QStringLiteral("/backup"));
    for (int p = 0; p < TNewTaskWizard::kPanelCount; ++p) {
      if (p > 0) wizard.findChild<QPushButton*>(QStringLiteral("BtnNext"))->click();
      ASSERT_EQ(wizard.Panel(), p);
      QApplication::processEvents();
      EXPECT_EQ(SettledFaults(&wizard), "") << prefix.toStdString() << " panel " << p;
      Save(&wizard, prefix + QStringLiteral("wizard_panel%1").arg(p + 1));
    }
    EXPECT_LE(wizard.frameGeometry().width(), 1024);
    EXPECT_LE(wizard.frameGeometry().height(), 740);
  }

  void CheckMaskDialogs(const QString& prefix) {
    TMaskEditDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Включать в архив"));
    dlg.SetEntries({QStringLiteral("/home/user/docs/*.*"), QStringLiteral("/etc/*.conf")});
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(SettledFaults(&dlg), "") << prefix.toStdString() << " mask editor";
    Save(&dlg, prefix + QStringLiteral("mask_editor"));
    TMsk* picker = dlg.Picker();
    picker->SetFolder(QString::fromStdString(home_.path()));
    picker->show();
    QApplication::processEvents();
    EXPECT_EQ(SettledFaults(picker), "") << prefix.toStdString() << " mask picker";
    Save(picker, prefix + QStringLiteral("mask_picker"));
  }
};

TEST_F(EditorScreensTest, RussianTextsFit) {
  CheckEditor(QString());
  CheckWizard(QString());
  CheckMaskDialogs(QString());
}

TEST_F(EditorScreensTest, EnglishTextsFit) {
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(ZEMBREL_BINARY_DIR "/zembrel.ENG")));
  QCoreApplication::installTranslator(&english);
  {
    TFormTask dlg(context_);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Task")) << "the editor is translated";
  }
  CheckEditor(QStringLiteral("en_"));
  CheckWizard(QStringLiteral("en_"));
  CheckMaskDialogs(QStringLiteral("en_"));
  QCoreApplication::removeTranslator(&english);
}

TEST_F(EditorScreensTest, LongerTranslationsFit) {
  TLongerTexts longer;
  QCoreApplication::installTranslator(&longer);
  // The list of pages takes its share of the width: a third more text needs
  // the 1366 pixels of the usual laptop screen.
  CheckEditor(QStringLiteral("long_"), QSize(1366, 740));
  CheckWizard(QStringLiteral("long_"));
  CheckMaskDialogs(QStringLiteral("long_"));
  QCoreApplication::removeTranslator(&longer);
}

}  // namespace
}  // namespace zem

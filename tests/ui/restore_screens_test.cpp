// The restore window and its questions laid out with long Russian names:
// every text fits and nothing overlaps. With ZEMBREL_SCREENSHOT_DIR set (the
// Xvfb run) each is saved there as a picture to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>

#include "layout_check.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "ui/main/restore_form.h"
#include "zip/vcl_zip.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Both tests build a TArchives, open the form on its task and wait for the tree's three root rows
// before measuring anything. Each state of the window is then passed to ExpectReadable for its
// layout and to Save for a picture, which does nothing when the variable is unset. ClippedCells
// covers the item views by comparing the width of each shown text with its cell. The first test
// also goes through the password question and the conflict question; the second repeats the window
// with the English translation installed.
void Save(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("ZEMBREL_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

void Pack(const TTempDir& tmp, const std::string& name, const std::string& password) {
  zip::TArhVCLZip z;
  z.SetZipName(tmp.File(name));
  z.TempPath = tmp.path();
  z.SourceFolders = {tmp.File("src") + "/"};
  z.SetStorePaths(true);
  z.Recurse = true;
  z.OEMConvert = false;
  z.Password = password;
  z.FilesList = {tmp.File("src") + "/*.*"};
  // The four files under src must be written before this is called. A failure here ends only Pack,
  // and the caller carries on.
  ASSERT_EQ(z.Zip(), 4);
}

// The texts of the shown rows that their cells in those columns cut.
QStringList ClippedCells(QTreeView* view, std::initializer_list<int> columns) {
  QStringList out;
  const QFontMetrics metrics(view->font());
  // Qt's item delegate keeps the style's focus margin plus one pixel free on each side of a text.
  // With a margin of 2 that is 2 * (2 + 1) = 6 pixels on top of the text's own width.
  const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  // indexBelow follows the rows as laid out and enters only opened folders, so rows in a closed
  // folder are not measured. An empty model gives an invalid first index and an empty result.
  for (QModelIndex row = view->model()->index(0, 0); row.isValid(); row = view->indexBelow(row))
    for (int c : columns) {
      const QModelIndex cell = row.siblingAtColumn(c);
      const QString text = cell.data().toString();
      if (metrics.horizontalAdvance(text) + margins > view->visualRect(cell).width()) out << text;
    }
  return out;
}

// Two archives of a task with long Russian names, the newer one under a
// password the task no longer has.
struct TArchives {
  TArchives();
  TTempDir tmp;
  TArhRecord task;
};

TArchives::TArchives() {
  // The sizes run from 12 bytes to 300000, so the size column has short and long texts to fit.
  tmp.Write("src/Отчёты за 2026 год/Квартальный отчёт по продажам и закупкам.xlsx", std::string(300000, 'x'));
  tmp.Write("src/Отчёты за 2026 год/Пояснительная записка.docx", std::string(70000, 'y'));
  tmp.Write("src/Договоры/Договор поставки оборудования № 17.pdf", std::string(563, 'z'));
  tmp.Write("src/Список сотрудников.txt", "Иванов");
  fs::create_directories(tmp.File("Резервные копии/Бухгалтерия"));
  Pack(tmp, "Резервные копии/Бухгалтерия/Документы_2025.zip", "");
  Pack(tmp, "Резервные копии/Бухгалтерия/Документы_2026.zip", "секрет");
  // Both archives are packed within moments of each other. Setting one a day back makes their
  // order by time certain and the same as by year.
  fs::last_write_time(tmp.File("Резервные копии/Бухгалтерия/Документы_2025.zip"),
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  task.Number = 1001;
  task.Target = QString::fromStdString(tmp.File("Резервные копии/Бухгалтерия") + "/");
  task.FileMsk_Prefix = QStringLiteral("Документы_");
  task.FileMsk_ArhDateFormat = QStringLiteral("yyyy");
  task.Password = QStringLiteral("старый");
}

TEST(RestoreScreens, WindowAndQuestionsReadable) {
  const TArchives a;
  TRestoreForm form(a.task, QString::fromStdString(a.tmp.path()));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* tree = form.findChild<QTreeView*>(QStringLiteral("EntryTree"));
  auto* summary = form.findChild<QLabel*>(QStringLiteral("RestoreSummary"));
  // Two folders and one text file. Nothing answers a password question yet: ZIP encryption leaves
  // the entry names readable, so the tree fills without one.
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 3; }));
  ExpectReadable(&form, QStringLiteral("restore_window"));
  Save(&form, QStringLiteral("restore_window"));

  form.findChild<QLineEdit*>(QStringLiteral("NameFilter"))->setText(QStringLiteral("отчёт"));
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 1; }));
  ExpectReadable(&form, QStringLiteral("restore_filter"));
  // The cells of the rows the filter opened fit their columns.
  EXPECT_EQ(ClippedCells(tree, {1, 2}).join(QStringLiteral(", ")).toStdString(), "");
  EXPECT_EQ(ClippedCells(form.findChild<QTreeWidget*>(QStringLiteral("ArchiveList")), {0, 1})
                .join(QStringLiteral(", "))
                .toStdString(),
            "");
  Save(&form, QStringLiteral("restore_filter"));

  // The newest archive's password is not the task's: the real question.
  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* q = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    // QInputDialog is a general class, so the object name makes sure that this is the password
    // question.
    if (!q || q->objectName() != QStringLiteral("PasswordQuestion")) return;
    answer.stop();
    asked = true;
    ExpectReadable(q, QStringLiteral("restore_password"));
    Save(q, QStringLiteral("restore_password"));
    q->setTextValue(QStringLiteral("секрет"));
    q->accept();
  });
  answer.start(20);
  form.findChild<QPushButton*>(QStringLiteral("VerifyArchive"))->click();
  ASSERT_TRUE(Until([&] { return summary->text().startsWith(QStringLiteral("Архив исправен")); }))
      << summary->text().toStdString();
  // Shows that the good result came by way of the question and not with the task's own password.
  EXPECT_TRUE(asked);
  ExpectReadable(&form, QStringLiteral("restore_verified"));
  Save(&form, QStringLiteral("restore_verified"));

  // Built directly, with no restore behind it, and shown without exec() so that the test keeps
  // control. It is declared after its parent form and so destroyed first; otherwise the form would
  // delete an object on the stack.
  TConflictQuestion question({"Отчёты за 2026 год/Квартальный отчёт по продажам и закупкам.xlsx",
                              "Договоры/Договор поставки оборудования № 17.pdf"},
                             &form);
  question.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
  ExpectReadable(&question, QStringLiteral("restore_conflict"));
  Save(&question, QStringLiteral("restore_conflict"));
}

// The English module's texts fit as well.
TEST(RestoreScreens, EnglishWindowReadable) {
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(ZEMBREL_BINARY_DIR "/zembrel.ENG")));
  // Installed before the form is built, so its texts are English from the start. The inner block
  // destroys the form before the translator is removed again.
  QCoreApplication::installTranslator(&english);
  {
    const TArchives a;
    TRestoreForm form(a.task, QString::fromStdString(a.tmp.path()));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("EntryTree"));
    ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 3; }));
    // Proves that the translation is in use; without this the layout checks could pass on Russian
    // texts.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("RestoreToFolder"))->text().toStdString(),
              "Restore to a folder...");
    // No filter has opened the folders here, and ClippedCells sees only opened rows.
    tree->expandAll();
    EXPECT_EQ(ClippedCells(tree, {1, 2}).join(QStringLiteral(", ")).toStdString(), "");
    ExpectReadable(&form, QStringLiteral("restore_window_en"));
    Save(&form, QStringLiteral("restore_window_en"));
  }
  // Other tests in the same process compare Russian texts.
  QCoreApplication::removeTranslator(&english);
}

}  // namespace
}  // namespace zem::test

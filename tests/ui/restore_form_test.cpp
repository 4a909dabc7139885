// The restore window offscreen: the task's archives, the tree of the chosen
// one, the name filter, a restore of the checked files into a folder with
// the conflict question, and a check that finds damage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "support/event_loop.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "ui/main/restore_form.h"
#include "zip/vcl_zip.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Each fixture test starts from a real three-file zip and a task record that describes it. Open()
// shows the form and waits until its tree is filled, so a test body always begins with a loaded
// window. Widgets are reached by object name through Find, and every result that arrives later is
// awaited with Until, which turns the event loop. Questions are answered by a timer started before
// the click that raises them, since that click may not return until the question is closed. The
// large-archive test stands outside the fixture and has its own folder, task and generated zip.
template <typename T>
T* Find(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// grab() renders the widget itself, so no visible screen is needed. The name goes into
// restore_<name>.png, and a later run overwrites the picture.
void Screenshot(QWidget& w, const char* name) {
  const QString folder = QStringLiteral(ZEMBREL_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/restore_%1.png").arg(QString::fromLatin1(name))));
}

class RestoreFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("src/Отчёты/январь.txt", "январь");
    tmp_.Write("src/Отчёты/февраль.txt", "февраль");
    tmp_.Write("src/photo.jpg", std::string(70000, 'p'));
    fs::create_directories(tmp_.File("backup"));
    archive_ = tmp_.File("backup/Docs_2026.zip");
    zip::TArhVCLZip z;
    z.SetZipName(archive_);
    z.TempPath = tmp_.path();
    // Names are stored relative to this folder, as in "Отчёты/январь.txt" and "photo.jpg". The
    // expected paths in the tests depend on that.
    z.SourceFolders = {tmp_.File("src") + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.OEMConvert = false;
    z.StoreUnixModes = true;
    z.FilesList = {tmp_.File("src") + "/*.*"};
    // Only the three files count, not the folder that holds two of them. A fatal failure in SetUp
    // also keeps the test body from running.
    ASSERT_EQ(z.Zip(), 3);
    task_.Number = 1001;
    task_.Target = QString::fromStdString(tmp_.File("backup") + "/");
    // Prefix and date format together describe the archive's name: "Docs_" followed by the year
    // gives Docs_2026.zip. Rename the archive and these must change with it.
    task_.FileMsk_Prefix = QStringLiteral("Docs_");
    task_.FileMsk_ArhDateFormat = QStringLiteral("yyyy");
    task_.StoreFullPathOnCopy = false;
  }
  // The form with its archive listed and its tree read.
  std::unique_ptr<TRestoreForm> Open() {
    auto form = std::make_unique<TRestoreForm>(task_, QString::fromStdString(tmp_.path()));
    form->show();
    auto* tree = Find<QTreeView>(form.get(), "EntryTree");
    // The two root rows are the folder "Отчёты" and photo.jpg. This is EXPECT because the ASSERT
    // macros return void and cannot stand in a function that returns the form.
    EXPECT_TRUE(Until([&] { return tree->model()->rowCount() == 2; })) << "the tree is read off the main thread";
    return form;
  }
  TTempDir tmp_;
  std::string archive_;
  TArhRecord task_;
};

TEST_F(RestoreFormTest, ListsFiltersAndRestoresTheCheckedFilesWithTheConflictQuestion) {
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Восстановление: задание № 1001"));
  auto* list = Find<QTreeWidget>(form.get(), "ArchiveList");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // The folder is shown without the trailing slash that the task's Target carries.
  EXPECT_EQ(list->topLevelItem(0)->text(2), QString::fromStdString(tmp_.File("backup")));
  auto* tree = Find<QTreeView>(form.get(), "EntryTree");
  Screenshot(*form, "window");

  // The filter keeps matching files and the folders that lead to them.
  Find<QLineEdit>(form.get(), "NameFilter")->setText(QStringLiteral("январь"));
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 1; }));
  EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("Отчёты"));
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 1);
  Find<QLineEdit>(form.get(), "NameFilter")->clear();
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 2; }));

  // Unchecking the photo leaves the folder of reports, whole.
  auto* proxy = qobject_cast<QSortFilterProxyModel*>(tree->model());
  // Check states live in the source model. Its rows do not depend on the filter, and the photo is
  // found by its text, so no row order is assumed.
  auto* model = qobject_cast<QStandardItemModel*>(proxy->sourceModel());
  ASSERT_NE(model, nullptr);
  for (int r = 0; r < model->rowCount(); ++r)
    if (model->item(r, 0)->text() == QStringLiteral("photo.jpg")) {
      // 70000 / 1024 = 68.36, shown with one decimal and a decimal comma.
      EXPECT_EQ(model->item(r, 1)->text(), QStringLiteral("68,4 КБ")) << "sizes in the interface language";
      model->item(r, 0)->setCheckState(Qt::Unchecked);
    }
  // A folder that is checked as a whole comes back as one path ending in a slash, not as its two
  // files.
  EXPECT_EQ(form->CheckedPaths(), std::vector<std::string>{"Отчёты/"});

  const std::string to = tmp_.File("to");
  fs::create_directories(to + "/Отчёты");
  // Only one of the two reports exists beforehand, so exactly one conflict must be listed. The
  // temporary stream closes at the end of this statement, which puts "mine" on disk before the
  // restore starts.
  std::ofstream(to + "/Отчёты/январь.txt") << "mine";
  form->choose_folder = [&] { return QString::fromStdString(to); };
  // The real question, answered "keep both" once it lists the file.
  QStringList listed;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    // Until the question is up, the cast gives null and the next tick tries again.
    auto* q = qobject_cast<TConflictQuestion*>(QApplication::activeModalWidget());
    if (!q) return;
    // Stopped before anything else, so no further tick can answer a second time.
    answer.stop();
    auto* files = q->findChild<QListWidget*>(QStringLiteral("ConflictFiles"));
    // The names are copied out before the click, because the question may be gone after it.
    for (int i = 0; i < files->count(); ++i) listed << files->item(i)->text();
    Screenshot(*q, "conflict");
    q->findChild<QPushButton*>(QStringLiteral("KeepBothButton"))->click();
  });
  answer.start(20);
  Find<QPushButton>(form.get(), "RestoreToFolder")->click();
  auto* summary = Find<QLabel>(form.get(), "RestoreSummary");
  ASSERT_TRUE(Until([&] { return summary->text().startsWith(QStringLiteral("Восстановлено в")); }))
      << summary->text().toStdString();
  EXPECT_EQ(listed, QStringList{QStringLiteral("Отчёты/январь.txt")});
  EXPECT_EQ(tmp_.Read("to/Отчёты/январь.txt"), "mine");
  // Keeping both leaves the existing file alone and gives the restored one a number: "январь.txt"
  // becomes "январь (2).txt".
  EXPECT_EQ(tmp_.Read("to/Отчёты/январь (2).txt"), "январь");
  EXPECT_EQ(tmp_.Read("to/Отчёты/февраль.txt"), "февраль");
  EXPECT_FALSE(fs::exists(to + "/photo.jpg"));
  EXPECT_TRUE(Find<QPushButton>(form.get(), "RestoreToFolder")->isEnabled());
  Screenshot(*form, "done");
}

TEST_F(RestoreFormTest, CheckFindsDamageAndOriginalPlaceNeedsFullPaths) {
  {
    // Opening with in as well as out keeps the existing contents; out alone would truncate the
    // archive. The end of the block closes the stream, so the changed byte is written before the
    // form reads the file.
    std::fstream f(archive_, std::ios::in | std::ios::out | std::ios::binary);
    zip::TZipReader reader;
    ASSERT_TRUE(reader.Open(archive_).ok());
    for (const auto& e : reader.Entries())
      if (e.name == "photo.jpg") {
        // Skips the 30 fixed bytes of a ZIP local header and the name, then goes on by half the
        // compressed size. The central directory is untouched, so the archive still opens and
        // lists both root rows.
        const auto at = static_cast<std::streamoff>(e.local_offset + 30 + e.name.size() + e.compressed_size / 2);
        f.seekp(at);
        f.put('\x7f');
      }
  }
  auto form = Open();
  Find<QPushButton>(form.get(), "VerifyArchive")->click();
  auto* summary = Find<QLabel>(form.get(), "RestoreSummary");
  ASSERT_TRUE(Until([&] { return summary->text().startsWith(QStringLiteral("Архив поврежден")); }))
      << summary->text().toStdString();
  EXPECT_TRUE(Find<QPlainTextEdit>(form.get(), "RestoreDetails")->toPlainText().startsWith("photo.jpg: "));
  Screenshot(*form, "damaged");

  // Paths below the source folder say nothing of the original place.
  QTimer answer;
  bool told = false;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      answer.stop();
      told = true;
      qobject_cast<QDialog*>(box)->accept();
    }
  });
  answer.start(20);
  Find<QPushButton>(form.get(), "RestoreOriginal")->click();
  // Checked right after the click with no wait, so the message has to be shown and closed inside
  // click().
  EXPECT_TRUE(told);
}

// 200,000 entries in 200 folders: the window answers while it reads them,
// and the name filter opens only what it can show at once.
TEST(RestoreFormBig, TwoHundredThousandEntriesKeepTheWindowAnswering) {
  TTempDir tmp;
  fs::create_directories(tmp.File("backup"));
  // 200 folders of 1000 files each make the 200,000 entries that the summary must report below.
  const auto made = Tool({"/usr/bin/python3", ZEMBREL_SOURCE_DIR "/tests/ui/many_entries_zip.py",
                          tmp.File("backup/Docs_2026.zip"), "200", "1000"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  TArhRecord task;
  task.Number = 1001;
  task.Target = QString::fromStdString(tmp.File("backup") + "/");
  task.FileMsk_Prefix = QStringLiteral("Docs_");
  task.FileMsk_ArhDateFormat = QStringLiteral("yyyy");
  TRestoreForm form(task, QString::fromStdString(tmp.path()));
  form.show();
  auto* summary = Find<QLabel>(&form, "RestoreSummary");
  auto* tree = Find<QTreeView>(&form, "EntryTree");
  // Turns of the event loop while the archive is read: none if the reading
  // held the main thread.
  int turns_while_reading = 0;
  QTimer idle;
  QObject::connect(&idle, &QTimer::timeout, [&] {
    if (summary->text() == QStringLiteral("Чтение архива...")) ++turns_while_reading;
  });
  // A zero interval fires whenever the loop has nothing else to do, so the count shows how often
  // the main thread was free during the reading.
  idle.start(0);
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 200; }, 60000));
  idle.stop();
  EXPECT_GT(turns_while_reading, 10);
  EXPECT_EQ(summary->text(), QStringLiteral("Docs_2026.zip: записей 200000"));

  auto* filter = Find<QLineEdit>(&form, "NameFilter");
  filter->setText(QStringLiteral("файл 0999"));
  // The root count is 200 both before and after this filter, since every folder holds one match.
  // Only the child count, falling from 1000 to 1, shows that the filter has been applied.
  ASSERT_TRUE(Until([&] {
    return tree->model()->rowCount() == 200 && tree->model()->rowCount(tree->model()->index(0, 0)) == 1;
  }));
  // The last folder is looked at, so the opening must have reached the end of the list.
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(199, 0))) << "a few matches are shown opened";
  // Everything matches: too much to lay out opened (a view holding 200,000
  // opened rows takes half a minute to let them go at the next filter).
  filter->setText(QStringLiteral(".txt"));
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount(tree->model()->index(0, 0)) == 1000; }));
  EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0)));
  filter->setText(QStringLiteral(".txt!"));
  ASSERT_TRUE(Until([&] { return tree->model()->rowCount() == 0; }));
}

}  // namespace
}  // namespace zem::test

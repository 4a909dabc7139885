// The mask editor and the mask picker on a temporary tree: entries made from
// the folder tree, the picker's list by the writer's own mask rule, editing
// and deleting entries, and the limits of the splitter.
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

#include "editor_test_util.h"
#include "ui/editor/mask_edit_dialog.h"

namespace zem {
namespace {

using test::Find;
using test::TWhenShown;

// The mask dialogs are driven here as a user would drive them: widgets are looked up by object
// name, buttons clicked, and the resulting entries read back. Pickers that open on a click are
// answered by a TWhenShown handler, which has to exist before that click. An entry is a folder and
// a mask joined by a slash; the picker edits the two parts, and the dialog keeps the joined text
// in its list. The helper reads a list in row order, so comparisons with its result check the
// sorting too.
QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// googletest builds a new fixture for each test, so entries and files changed in one test cannot
// show up in another.
class EditorMaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names cover the cases the mask rule has to tell apart: an upper-case extension, no dot,
    // a leading dot, and files one folder deeper, which the picker must leave out of the list for
    // src.
    for (const char* f : {"src/a.txt", "src/B.TXT", "src/Makefile", "src/.profile", "src/notes.md",
                          "src/sub/deep.txt", "src/.hidden_dir/x.txt"})
      tmp_.Write(f, "x");
    src_ = QString::fromStdString(tmp_.File("src"));
  }

  test::TTempDir tmp_;
  QString src_;
};

TEST_F(EditorMaskTest, PickerListsTheFilesTheWritersMaskTakes) {
  TMsk picker;
  picker.SetFolder(src_);
  auto* list = Find<QListWidget>(&picker, QStringLiteral("FileListBox1"));
  auto* edit = Find<QLineEdit>(&picker, QStringLiteral("Edit1"));
  // The expected names are in order without regard to case, so B.TXT stands between a.txt and
  // Makefile. Blanks round a mask are dropped and case is ignored: "  *.TXT  " finds the same two
  // files as "*.txt". "<ab>" stands for one character out of the set, so "<ab>.*" takes a.txt and
  // B.TXT but not notes.md.
  struct {
    const char* mask;
    QStringList names;
  } const cases[] = {
      // "*.*" takes names without a dot too, and hidden files.
      {"*.*", {".profile", "a.txt", "B.TXT", "Makefile", "notes.md"}},
      {"*.txt", {"a.txt", "B.TXT"}},
      {"  *.TXT  ", {"a.txt", "B.TXT"}},
      {"?akefile", {"Makefile"}},
      {"<ab>.*", {"a.txt", "B.TXT"}},
      {"*.zip", {}},
  };
  for (const auto& c : cases) {
    // Setting the text is enough to refill the list; no key press or button is needed, so the
    // check can follow at once.
    edit->setText(QString::fromLatin1(c.mask));
    EXPECT_EQ(Items(list), c.names) << c.mask;
  }
  // The loop leaves its last mask in the field, and Mask() reports it even though it matches no
  // file.
  EXPECT_EQ(picker.Mask(), QStringLiteral("*.zip"));
  // A file clicked in the list becomes the mask; the button takes all again.
  edit->setText(QStringLiteral("*.*"));
  // Rows count from 0, so row 3 of .profile, a.txt, B.TXT, Makefile, notes.md is Makefile. This
  // relies on "*.*" having just refilled the list; under the loop's last mask it was empty.
  emit list->itemClicked(list->item(3));
  EXPECT_EQ(edit->text(), QStringLiteral("Makefile"));
  // The clicked name is applied as a mask like any other, so the list shrinks to that one file.
  EXPECT_EQ(Items(list), QStringList{QStringLiteral("Makefile")});
  Find<QToolButton>(&picker, QStringLiteral("Edit1Button"))->click();
  EXPECT_EQ(edit->text(), QStringLiteral("*.*"));
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Выбор маски"));
}

TEST_F(EditorMaskTest, AddingFoldersMakesEntries) {
  TMaskEditDialog dlg;
  dlg.show();
  auto* list = Find<QListWidget>(&dlg, QStringLiteral("ListBox1"));
  auto* change = Find<QPushButton>(&dlg, QStringLiteral("BitBtn2"));
  auto* remove = Find<QPushButton>(&dlg, QStringLiteral("BitBtn3"));
  // With an empty list there is no entry to change or delete, so both buttons start disabled.
  EXPECT_FALSE(change->isEnabled());
  EXPECT_FALSE(remove->isEnabled());

  // The picker unchanged: the folder with "*.*".
  dlg.SelectFolder(src_);
  // The entry is built from the selected folder, so a failed selection stops the test here instead
  // of showing up later as a wrong entry.
  ASSERT_EQ(dlg.SelectedFolder(), src_);
  {
    TWhenShown ok(QStringLiteral("Msk"),
                  [](QWidget* picker) { Find<QPushButton>(picker, QStringLiteral("BitBtn1"))->click(); });
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  }
  // One file chosen in the picker: the entry names exactly that file.
  dlg.SelectFolder(src_ + QStringLiteral("/sub"));
  {
    TWhenShown pick(QStringLiteral("Msk"), [](QWidget* picker) {
      auto* files = Find<QListWidget>(picker, QStringLiteral("FileListBox1"));
      // ASSERT_EQ leaves only this lambda when it fails, not the test. It guards the next line,
      // because item(0) is null in an empty list.
      ASSERT_EQ(files->count(), 1);
      emit files->itemClicked(files->item(0));
      Find<QPushButton>(picker, QStringLiteral("BitBtn1"))->click();
    });
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  }
  // A hidden folder is in the tree.
  dlg.SelectFolder(src_ + QStringLiteral("/.hidden_dir"));
  ASSERT_EQ(dlg.SelectedFolder(), src_ + QStringLiteral("/.hidden_dir"));
  {
    TWhenShown cancel(QStringLiteral("Msk"),
                      [](QWidget* picker) { Find<QPushButton>(picker, QStringLiteral("BitBtn2"))->click(); });
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  }
  // The root folder.
  dlg.SelectFolder(QStringLiteral("/"));
  {
    TWhenShown ok(QStringLiteral("Msk"),
                  [](QWidget* picker) { Find<QPushButton>(picker, QStringLiteral("BitBtn1"))->click(); });
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  }
  EXPECT_EQ(Items(list), (QStringList{src_ + QStringLiteral("/*.*"), src_ + QStringLiteral("/sub/deep.txt"),
                                      QStringLiteral("/*.*")}));
  EXPECT_EQ(list->currentRow(), 2) << "the new entry is selected";
  EXPECT_TRUE(change->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
}

TEST_F(EditorMaskTest, ChangingAnEntry) {
  TMaskEditDialog dlg;
  // Only the path is made up; no such folder is written, which the second half of the test depends
  // on.
  const QString gone = QString::fromStdString(tmp_.File("gone")) + QStringLiteral("/*.log");
  dlg.SetEntries({src_ + QStringLiteral("/*.txt"), gone});
  dlg.show();
  auto* list = Find<QListWidget>(&dlg, QStringLiteral("ListBox1"));
  EXPECT_EQ(list->currentRow(), 0) << "the first entry is selected on show";
  EXPECT_TRUE(Find<QPushButton>(&dlg, QStringLiteral("BitBtn2"))->isEnabled());

  // The entry's folder and mask go to the picker; a new mask replaces it.
  QString shown_mask, shown_folder;
  {
    // The lambda writes to locals of the test, so they are declared outside the block and can be
    // checked after the picker has closed.
    TWhenShown edit(QStringLiteral("Msk"), [&](QWidget* picker) {
      shown_mask = Find<QLineEdit>(picker, QStringLiteral("Edit1"))->text();
      shown_folder = static_cast<TMsk*>(picker)->Folder();
      Find<QLineEdit>(picker, QStringLiteral("Edit1"))->setText(QStringLiteral("*.md"));
      Find<QPushButton>(picker, QStringLiteral("BitBtn1"))->click();
    });
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn2"))->click();
  }
  EXPECT_EQ(shown_mask, QStringLiteral("*.txt"));
  EXPECT_EQ(shown_folder, src_);
  EXPECT_EQ(list->item(0)->text(), src_ + QStringLiteral("/*.md"));

  // An entry whose folder has gone: the picker keeps the folder it showed
  // last, with "*.*"; confirming replaces the entry with that folder.
  list->setCurrentRow(1);
  {
    TWhenShown edit(QStringLiteral("Msk"), [&](QWidget* picker) {
      shown_mask = Find<QLineEdit>(picker, QStringLiteral("Edit1"))->text();
      shown_folder = static_cast<TMsk*>(picker)->Folder();
      Find<QPushButton>(picker, QStringLiteral("BitBtn1"))->click();
    });
    // Emitting the signal by hand does not move the selection, hence the setCurrentRow(1) before
    // it. A double click opens the same picker as BitBtn2.
    emit list->itemDoubleClicked(list->item(1));
  }
  // The entry's own "*.log" is dropped together with its missing folder, and src is what the
  // previous edit left in the picker.
  EXPECT_EQ(shown_mask, QStringLiteral("*.*"));
  EXPECT_EQ(shown_folder, src_);
  EXPECT_EQ(list->item(1)->text(), src_ + QStringLiteral("/*.*"));
}

TEST_F(EditorMaskTest, DeletingSelectsTheFirstAndTheLastLeavesNothingToChange) {
  TMaskEditDialog dlg;
  // The third entry has no slash or mask: the list takes text of any form and keeps it as given.
  dlg.SetEntries({QStringLiteral("/a/*.*"), QStringLiteral("/b/*.*"), QStringLiteral("any text")});
  dlg.show();
  auto* list = Find<QListWidget>(&dlg, QStringLiteral("ListBox1"));
  auto* change = Find<QPushButton>(&dlg, QStringLiteral("BitBtn2"));
  auto* remove = Find<QPushButton>(&dlg, QStringLiteral("BitBtn3"));
  list->setCurrentRow(1);
  remove->click();
  EXPECT_EQ(Items(list), (QStringList{QStringLiteral("/a/*.*"), QStringLiteral("any text")}));
  // Deleting row 1 moves the selection to row 0, not to the neighbour that took its place. That is
  // why the next two clicks empty the list without selecting anything in between.
  EXPECT_EQ(list->currentRow(), 0);
  remove->click();
  remove->click();
  EXPECT_EQ(list->count(), 0);
  EXPECT_FALSE(change->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  // Nothing selected: "Изменить" does nothing.
  change->click();
  // In Qt, click() on a disabled button does nothing, so no picker opens and no handler has to
  // answer one.
  EXPECT_EQ(dlg.Entries(), QStringList());
}

TEST_F(EditorMaskTest, OkAndCancelOfTheField) {
  QString field = QStringLiteral("/a/*.*;/b/*.txt;");
  {
    TWhenShown ok(QStringLiteral("MaskEditDialog"), [](QWidget* w) {
      auto* list = Find<QListWidget>(w, QStringLiteral("ListBox1"));
      // The semicolon at the end of the field does not produce an empty third entry.
      EXPECT_EQ(Items(list), (QStringList{QStringLiteral("/a/*.*"), QStringLiteral("/b/*.txt")}));
      // takeItem hands the item over to the caller, so it must be deleted here.
      delete list->takeItem(0);
      Find<QPushButton>(w, QStringLiteral("BitBtn4"))->click();
    });
    EXPECT_TRUE(EditMaskField(nullptr, QStringLiteral("Включать в архив"), &field));
  }
  // Joining puts semicolons only between entries, so the one that ended the original field is gone
  // after OK.
  EXPECT_EQ(field, QStringLiteral("/b/*.txt"));
  {
    TWhenShown cancel(QStringLiteral("MaskEditDialog"), [](QWidget* w) {
      Find<QListWidget>(w, QStringLiteral("ListBox1"))->clear();
      Find<QPushButton>(w, QStringLiteral("BitBtn5"))->click();
    });
    // The list was cleared before Cancel, yet the field keeps its text: it is written only when
    // the dialog is accepted.
    EXPECT_FALSE(EditMaskField(nullptr, QStringLiteral("Исключать из архива"), &field));
  }
  EXPECT_EQ(field, QStringLiteral("/b/*.txt"));
  {
    TWhenShown empty(QStringLiteral("MaskEditDialog"), [](QWidget* w) {
      Find<QListWidget>(w, QStringLiteral("ListBox1"))->clear();
      Find<QPushButton>(w, QStringLiteral("BitBtn4"))->click();
    });
    // An emptied list confirmed with OK is a valid answer, unlike Cancel: the call returns true
    // and the field becomes empty.
    EXPECT_TRUE(EditMaskField(nullptr, QStringLiteral("Исключать из архива"), &field));
  }
  EXPECT_EQ(field, QString());
}

TEST_F(EditorMaskTest, TheTreeKeepsItsRoomOverTheList) {
  TMaskEditDialog dlg;
  dlg.show();
  EXPECT_GE(dlg.minimumWidth(), 600);
  EXPECT_GE(dlg.minimumHeight(), 400);
  auto* splitter = Find<QSplitter>(&dlg, QStringLiteral("Splitter"));
  // The sizes ask for almost nothing for the upper pane; the splitter must hold it at its minimum
  // instead of following them.
  splitter->setSizes({10, 1000});
  EXPECT_GE(splitter->sizes().value(0), 245);
  dlg.resize(700, 900);
  QApplication::processEvents();
  // The height at 900 is the ceiling for the check after shrinking. Events are processed after
  // each resize so that the sizes read are those of the finished layout.
  const int upper = splitter->sizes().value(0);
  dlg.resize(700, 400);
  QApplication::processEvents();
  EXPECT_GE(splitter->sizes().value(0), 243);
  EXPECT_LE(splitter->sizes().value(0), upper) << "the list shrinks first";
}

TEST_F(EditorMaskTest, TheTreeOpensOnHomeAndSaysWhatAddTakes) {
  TMaskEditDialog dlg;
  dlg.show();
  auto* shown = Find<QLabel>(&dlg, QStringLiteral("AddFolder"));
  auto* tree = Find<QTreeView>(&dlg, QStringLiteral("Dh"));
  // The cast is unchecked and holds only while the view sits directly on the file system model.
  // With a proxy model in between, its indexes would not fit filePath.
  const auto* model = static_cast<const QFileSystemModel*>(tree->model());
  EXPECT_EQ(model->filePath(tree->rootIndex()), QStringLiteral("/")) << "the whole tree is there";
  EXPECT_EQ(model->filePath(tree->currentIndex()), QDir::homePath());
  // Only the path is looked for, so the words round it in the label may change freely.
  EXPECT_TRUE(shown->text().contains(QDir::homePath())) << shown->text().toStdString();
  dlg.SelectFolder(src_);
  EXPECT_TRUE(shown->text().contains(src_)) << shown->text().toStdString();
  // OK takes the list as it is: nothing was added on the way.
  dlg.accept();
  EXPECT_TRUE(dlg.Entries().isEmpty());
}

}  // namespace
}  // namespace zem

// The external-archiver dialog on the offscreen platform, its files chosen
// through the real file dialogs.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "appcore/emc_file.h"
#include "options_test_util.h"
#include "ui/dialogs.h"
#include "ui/options/ext_arh_dlg.h"

namespace zem {
namespace {

using test::Find;
using test::TModalDriver;
using test::TOptionsHome;

// The field of each key; the password switch's field is "Password".
const char* FieldOf(const char* key) { return std::string(key) == "PasswordSw" ? "Password" : key; }

class ExtArhDlgTest : public ::testing::Test {
 protected:
  QString Path(const std::string& name) const { return QString::fromStdString(home_.dir().File(name)); }
  void Click(TExtArhDlg& dlg, const char* button) { Find<QPushButton>(&dlg, button)->click(); }

  TOptionsHome home_;
  TModalDriver driver_;
};

// The dialog opens on the first definition found, the home folder's before
// those beside the program; another one is a click away, and "Очистить"
// gives the template in every field.
TEST_F(ExtArhDlgTest, OpensOnTheFirstDefinitionFoundAndListsTheOthers) {
  home_.dir().Write("home/rar.EMC", "[Options]\nExt=\"rar\"\n");
  TExtArhDlg dlg(home_.App());
  dlg.show();
  QListWidget* list = Find<QListWidget>(&dlg, "DefinitionList");
  ASSERT_TRUE(list);
  ASSERT_GE(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("rar (домашняя папка)"));
  EXPECT_TRUE(list->item(0)->isSelected());
  EXPECT_EQ(dlg.FileName(), Path("home/rar.EMC"));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Файл конфигурации ") + Path("home/rar.EMC"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, "Ext")->text(), QStringLiteral("rar"));

  // The definitions shipped beside the program follow.
  const QList<QListWidgetItem*> shipped = list->findItems(QStringLiteral("7z (папка программы)"), Qt::MatchExactly);
  ASSERT_EQ(shipped.size(), 1);
  list->setCurrentItem(shipped.first());
  EXPECT_EQ(QFileInfo(dlg.FileName()).fileName(), QStringLiteral("7z.EMC"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, "Ext")->text(), QStringLiteral("7z"));

  Click(dlg, "BitBtn4");
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Файл конфигурации не открыт"));
  EXPECT_TRUE(list->selectedItems().isEmpty());
  const TEmcDefinition t = EmcTemplate();
  for (int i = 0; i < kEmcKeyCount; ++i) {
    QLineEdit* field = Find<QLineEdit>(&dlg, FieldOf(kEmcKeys[i]));
    ASSERT_TRUE(field) << kEmcKeys[i];
    EXPECT_EQ(field->text(), t.values[i]) << kEmcKeys[i];
  }
  for (const char* b : {"BitBtn5", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4"})
    EXPECT_TRUE(Find<QPushButton>(&dlg, b));

  // A definition saved in the home folder joins the list, marked current.
  driver_.QueuePath(Path("home/arj"));
  Click(dlg, "BitBtn3");
  ASSERT_EQ(list->selectedItems().size(), 1);
  EXPECT_EQ(list->selectedItems().first()->text(), QStringLiteral("arj (домашняя папка)"));
}

// Every value set in its field, blanks at the ends included, saved as a name
// without extension in a folder whose path holds a dot, and read back by a
// new dialog; the definition then is in the editor's list.
TEST_F(ExtArhDlgTest, SaveAsRoundTripInAFolderWithADot) {
  home_.dir().Write("my.archivers/.keep", "");
  TZembrelApp& app = home_.App();
  EXPECT_FALSE(app.ExternalArchivers().contains(QStringLiteral("rar")));
  TEmcDefinition values;
  {
    TExtArhDlg dlg(app);
    dlg.show();
    for (int i = 0; i < kEmcKeyCount; ++i) {
      values.values[i] = QStringLiteral(" %1 value ").arg(i);
      Find<QLineEdit>(&dlg, FieldOf(kEmcKeys[i]))->setText(values.values[i]);
    }
    driver_.QueuePath(Path("my.archivers/rar"));
    Click(dlg, "BitBtn3");
    EXPECT_EQ(driver_.Boxes(), 0) << driver_.Last().toStdString();
    EXPECT_EQ(dlg.FileName(), Path("my.archivers/rar.emc"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Файл конфигурации ") + Path("my.archivers/rar.emc"));
  }
  ASSERT_TRUE(std::filesystem::exists(home_.dir().File("my.archivers/rar.emc")));
  EXPECT_FALSE(std::filesystem::exists(home_.dir().File("my.archivers/rar")));

  TExtArhDlg again(app);
  again.show();
  driver_.QueuePath(Path("my.archivers/rar.emc"));
  Click(again, "BitBtn1");
  for (int i = 0; i < kEmcKeyCount; ++i)
    EXPECT_EQ(Find<QLineEdit>(&again, FieldOf(kEmcKeys[i]))->text(), values.values[i]) << kEmcKeys[i];

  // Saved in the home folder, the definition is offered to the tasks.
  driver_.QueuePath(Path("home/rar"));
  Click(again, "BitBtn3");
  EXPECT_TRUE(app.ExternalArchivers().contains(QStringLiteral("rar")))
      << app.ExternalArchivers().join(' ').toStdString();
  driver_.QueuePath(Path("home/my.cfg"));
  Click(again, "BitBtn3");
  EXPECT_TRUE(std::filesystem::exists(home_.Home("my.cfg")));
  EXPECT_FALSE(app.ExternalArchivers().contains(QStringLiteral("my"))) << "only .EMC files are definitions";
}

TEST_F(ExtArhDlgTest, LoadShowsMissingKeysEmptyAndSaveKeepsForeignKeys) {
  home_.dir().Write("home/7z.EMC", "[Options]\nExt=\"7z\"\nCommand=7z\nVendorKey=kept\n");
  TExtArhDlg dlg(home_.App());
  dlg.show();
  driver_.QueuePath(Path("home/7z.EMC"));
  Click(dlg, "BitBtn1");
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Файл конфигурации ") + Path("home/7z.EMC"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, "Ext")->text(), QStringLiteral("7z"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, "ParamStr")->text(), QString()) << "a missing key shows empty";
  EXPECT_EQ(Find<QLineEdit>(&dlg, "Password")->text(), QString());

  Find<QLineEdit>(&dlg, "UpdateCommand")->setText(QStringLiteral("a"));
  Click(dlg, "BitBtn2");
  const std::string text = home_.dir().Read("home/7z.EMC");
  EXPECT_NE(text.find("VendorKey=kept\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UpdateCommand=\"a\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Ext=\"7z\"\n"), std::string::npos) << text;

  // "Очистить": no file, the template again.
  Click(dlg, "BitBtn4");
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Файл конфигурации не открыт"));
  EXPECT_EQ(dlg.Fields(), EmcTemplate());
  // "Сохранить" without a file asks for one; cancelling writes nothing.
  driver_.QueuePath(QString());
  Click(dlg, "BitBtn2");
  EXPECT_EQ(dlg.FileName(), QString());
}

TEST_F(ExtArhDlgTest, ExitLosesTheEditsWithoutAQuestion) {
  const std::string original = "[Options]\nExt=\"zip\"\n";
  home_.dir().Write("home/zip.EMC", original);
  TExtArhDlg dlg(home_.App());
  dlg.show();
  driver_.QueuePath(Path("home/zip.EMC"));
  Click(dlg, "BitBtn1");
  Find<QLineEdit>(&dlg, "Ext")->setText(QStringLiteral("changed"));
  // Enter in a field does not throw the edits away.
  QTest::keyClick(Find<QLineEdit>(&dlg, "Ext"), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  Click(dlg, "BitBtn5");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(driver_.Boxes(), 0);
  EXPECT_EQ(home_.dir().Read("home/zip.EMC"), original);
}

TEST_F(ExtArhDlgTest, FailuresShowABoxAndKeepTheDialog) {
  TExtArhDlg dlg(home_.App());
  dlg.show();
  // A file that cannot be read gives the template; it is still the current file.
  home_.dir().Write("home/bad.EMC/inside", "");
  Find<QLineEdit>(&dlg, "Ext")->setText(QStringLiteral("edited"));
  dlg.LoadFile(Path("home/bad.EMC"));
  EXPECT_EQ(dlg.Fields(), EmcTemplate());
  EXPECT_EQ(dlg.FileName(), Path("home/bad.EMC"));

  Click(dlg, "BitBtn2");
  ASSERT_EQ(driver_.Boxes(), 1);
  EXPECT_TRUE(driver_.Last().startsWith(QStringLiteral("Ошибка записи файла конфигурации:\n")))
      << driver_.Last().toStdString();
  EXPECT_TRUE(dlg.isVisible());

  // Saving as "rar" over an existing rar.emc asks first; "No" keeps it.
  home_.dir().Write("home/rar.emc", "old");
  driver_.QueuePath(Path("home/rar"));
  driver_.QueueAnswer(QMessageBox::No);
  Click(dlg, "BitBtn3");
  ASSERT_EQ(driver_.Boxes(), 2);
  EXPECT_TRUE(driver_.Last().contains(QLatin1String("rar.emc"))) << driver_.Last().toStdString();
  EXPECT_EQ(home_.dir().Read("home/rar.emc"), "old");
}

TEST_F(ExtArhDlgTest, RunExtArchiverDialogClosesWithExit) {
  TZembrelApp& app = home_.App();
  bool seen = false;
  QTimer::singleShot(0, [&] {
    test::Until([] { return qobject_cast<TExtArhDlg*>(QApplication::activeModalWidget()) != nullptr; });
    auto* dlg = qobject_cast<TExtArhDlg*>(QApplication::activeModalWidget());
    seen = dlg != nullptr;
    if (dlg) Find<QPushButton>(dlg, "BitBtn5")->click();
  });
  RunExtArchiverDialog(nullptr, app);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace zem

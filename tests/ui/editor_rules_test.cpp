// The editor's rules without widgets: file-dialog filters, mask entries, the
// picker's listing, the log scan, and OK's partial stores.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "appcore/mask_entries.h"
#include "appcore/task_form.h"
#include "appcore/task_log_scan.h"
#include "editor_test_util.h"
#include "ui/editor/editor_desktop.h"

namespace zem {
namespace {

// Most checks here call the editor's functions directly and compare the results with tables or
// literals. The listing and the log scan work on real files in a temporary folder, since file
// types and permissions are part of what they check. The store tests follow one path: a record is
// loaded into form values, some values are changed, and StoreTaskForm writes them back. They then
// look at both the returned check and the record, because a failed store can still have changed
// the record.
TEST(EditorRules, FileDialogFiltersTakeFilesWithoutADot) {
  // The input alternates description and patterns, split by "|". Each pair becomes one Qt filter
  // with the patterns in brackets, separated by spaces, and ";;" stands between filters. "*.*"
  // turns into "*", since Qt would otherwise ask for a dot in the name. A mask already in the
  // description is not doubled: "Все файлы (*.*)|*.*" gives "Все файлы (*)". With an empty
  // description the pattern serves as one, so "|*.*" gives "* (*)".
  struct {
    const char* in;
    const char* out;
  } const cases[] = {
      {"Все файлы (*.*)|*.*|*.exe;*.bat|*.exe;*.bat", "Все файлы (*);;*.exe;*.bat (*.exe *.bat)"},
      {"Архивы|*.zip;*.7z", "Архивы (*.zip *.7z)"},
      {"|*.*", "* (*)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(EditorRules, MaskEntries) {
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(MaskEntry(QStringLiteral("/home/u/"), QStringLiteral("*.*")), QStringLiteral("/home/u/*.*"));
  EXPECT_EQ(MaskEntry(QStringLiteral("/"), QStringLiteral("*.*")), QStringLiteral("/*.*"));
  EXPECT_EQ(MaskEntry(QStringLiteral("/d"), QString()), QStringLiteral("/d/")) << "an empty mask ends in /";
  // The cut is at the last slash. The root keeps its slash as the folder, text without a slash is
  // all mask, and "/a/b/" has a folder but an empty mask.
  struct {
    const char* entry;
    const char* folder;
    const char* mask;
  } const parts[] = {{"/home/u/*.txt", "/home/u", "*.txt"},
                     {"/*.*", "/", "*.*"},
                     {"*.bak", "", "*.bak"},
                     {"/a/b/", "/a/b", ""}};
  for (const auto& p : parts) {
    EXPECT_EQ(MaskEntryFolder(QString::fromLatin1(p.entry)).toStdString(), p.folder) << p.entry;
    EXPECT_EQ(MaskEntryMask(QString::fromLatin1(p.entry)).toStdString(), p.mask) << p.entry;
  }
  // Empty parts, from a doubled semicolon or one at the end, are dropped. Splitting and joining
  // therefore need not give back the same text.
  EXPECT_EQ(SplitMaskList(QStringLiteral("/a/*.*;;/b/x;")), (QStringList{"/a/*.*", "/b/x"}));
  EXPECT_EQ(JoinMaskList({"/a/*.*", "/b/x"}), QStringLiteral("/a/*.*;/b/x"));
  EXPECT_EQ(JoinMaskList({}), QString());
}

TEST(EditorRules, PickerListsFilesOnlyAndNeverSpecialOnes) {
  test::TTempDir tmp;
  tmp.Write("d/plain", "x");
  tmp.Write("d/sub/inner.txt", "x");
  // The setup calls are asserted because a pipe or link that was not created would be absent from
  // the list anyway, and the test would prove nothing.
  ASSERT_EQ(mkfifo(tmp.File("d/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(tmp.File("d/plain").c_str(), tmp.File("d/link").c_str()), 0);
  ASSERT_EQ(symlink(tmp.File("d/missing").c_str(), tmp.File("d/dangling").c_str()), 0);
  const QString d = QString::fromStdString(tmp.File("d"));
  // Of the five names in d, the folder, the pipe and the dangling link are left out. A link to a
  // regular file counts as a file and appears under its own name.
  EXPECT_EQ(FilesMatchingMask(d, QStringLiteral("*.*")), (QStringList{"link", "plain"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_EQ(FilesMatchingMask(d + QStringLiteral("/gone"), QStringLiteral("*.*")), QStringList());
}

TEST(EditorRules, LogScanReadsWindowsTextAndSurvivesAMissingLog) {
  test::TTempDir tmp;
  TTaskFormContext context;
  context.home_folder = QString::fromStdString(tmp.path());
  // No log has been written yet; the scan returns no lines.
  EXPECT_TRUE(ScanTaskLog(context, 7).empty());
  // "Ошибка" in Windows-1251, as the Windows program wrote its log.
  tmp.Write("Zembrel.log",
            "01.02.2004 10:00:00:[7][E] \xCE\xF8\xE8\xE1\xEA\xE0\r\n01.02.2004 10:00:01:[77][E] x\r\n");
  // The mode is set explicitly so that the log is readable by others whatever the umask, which
  // gives the check on the copy its meaning.
  ASSERT_EQ(chmod(tmp.File("Zembrel.log").c_str(), 0644), 0);
  const auto lines = ScanTaskLog(context, 7);
  struct stat st {};
  ASSERT_EQ(stat(tmp.File("Zembrel~.log").c_str(), &st), 0);
  // The mask 0777 strips the file type bits from st_mode and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the scratch copy is private whatever the log was";
  // The task number is matched whole: the line with [77] is not taken for task 7.
  ASSERT_EQ(lines.size(), 1u);
  // The text comes back decoded and without the carriage return that ended the line.
  EXPECT_EQ(lines[0].text, QStringLiteral("01.02.2004 10:00:00:[7][E] Ошибка"));
  EXPECT_EQ(lines[0].colour, context.ColorError);
}

// The class is empty so that the suite has its own name; context_, home_ and BaseTask come from
// the base fixture.
class EditorStoreTest : public test::TEditorFixture {};

TEST_F(EditorStoreTest, AFailedCheckKeepsWhatWasStoredBeforeIt) {
  TArhRecord r = BaseTask();
  TTaskFormValues v = LoadTaskForm(r, context_, NowMoment());
  v.SourceMask = QStringLiteral("/new/*.*");
  // The empty target folder is what fails the check. Values stored before it reach the record,
  // those after it do not.
  v.targets[0].folder = QString();
  v.Desk = QStringLiteral("not reached");
  v.CopyToFtp = true;
  v.DirTxt = QStringLiteral(" /up");
  // The form values are changed too, not only the record: " /up" loses its blank and leading slash
  // in both.
  const TFormCheck check = StoreTaskForm(v, context_, r);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.control, QStringLiteral("targetDir"));
  EXPECT_EQ(r.FileSourceMask, QStringLiteral("/new/*.*")) << "stored before the check";
  EXPECT_EQ(r.DirTxt, QStringLiteral("up"));
  EXPECT_EQ(v.DirTxt, QStringLiteral("up")) << "the field shows the cleaned folder";
  EXPECT_EQ(r.Target, QStringLiteral("/backup")) << "not reached";
  EXPECT_EQ(r.Description, QStringLiteral("Документы"));
}

TEST_F(EditorStoreTest, AFirstArchivePasswordDefaultsToAesAndAStoredCipherIsKept) {
  // The cipher shown depends on whether a password is stored. Without one the form offers AES-256
  // although the record says PKWARE; with one it shows the stored cipher. In the last case the
  // form shows AES-256, but the check fails and the record stays at PKWARE.
  struct TCase {
    const char* name;
    QString stored_password;
    int stored_cipher;
    QString typed;       // into both password fields; "<differs>" makes them differ
    int shown;           // what the list shows on load
    int stored_after;    // ArhEncryption after OK
  } cases[] = {
      {"a stored task gets its first password", QString(), kArhEncryptionPkware, QStringLiteral("пароль"),
       kArhEncryptionAes256, kArhEncryptionAes256},
      {"a traditional password stays traditional", QStringLiteral("old"), kArhEncryptionPkware,
       QStringLiteral("old"), kArhEncryptionPkware, kArhEncryptionPkware},
      {"an AES password stays AES", QStringLiteral("pw"), kArhEncryptionAes256, QStringLiteral("pw"),
       kArhEncryptionAes256, kArhEncryptionAes256},
      {"passwords that differ store no cipher", QString(), kArhEncryptionPkware, QStringLiteral("<differs>"),
       kArhEncryptionAes256, kArhEncryptionPkware},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TArhRecord r = BaseTask();
    r.Password = c.stored_password;
    r.ArhEncryption = c.stored_cipher;
    TTaskFormValues v = LoadTaskForm(r, context_, NowMoment());
    EXPECT_EQ(v.ArhEncryption, c.shown);
    // "<differs>" is only a marker in the table and is not typed in; the two fields get "one" and
    // "two" instead.
    const bool differ = c.typed == QStringLiteral("<differs>");
    v.ArhPassword1 = differ ? QStringLiteral("one") : c.typed;
    v.ArhPassword2 = differ ? QStringLiteral("two") : c.typed;
    const TFormCheck check = StoreTaskForm(v, context_, r);
    EXPECT_EQ(check.ok, !differ);
    EXPECT_EQ(r.ArhEncryption, c.stored_after);
  }
}

TEST_F(EditorStoreTest, AMailBodyThatCannotBeWrittenDoesNotStopOk) {
  TArhRecord r = BaseTask();
  // The home folder is redirected to a path that does not exist before the form is loaded, so
  // loading has to cope with it as well.
  context_.home_folder = QString::fromStdString(home_.File("no/such/folder"));
  TTaskFormValues v = LoadTaskForm(r, context_, NowMoment());
  v.SendEMail = true;
  v.SendBody = QStringLiteral("текст");
  EXPECT_TRUE(StoreTaskForm(v, context_, r).ok);
  EXPECT_TRUE(r.SendEMail);
}

TEST_F(EditorStoreTest, ListsSelectTheStoredNames) {
  const QStringList entries = {QStringLiteral("Office VPN"), QStringLiteral("Modem")};
  // When the flag is true the name is looked up without regard to case, and -1 means no selection.
  // When it is false the name is ignored and the first entry is taken, so "Modem" gives 0 instead
  // of 1; an empty list still gives -1.
  EXPECT_EQ(DialEntryToSelect(entries, true, QStringLiteral("Modem")), 1);
  EXPECT_EQ(DialEntryToSelect(entries, true, QStringLiteral("modem")), 1) << "as the dial-up finds it";
  EXPECT_EQ(DialEntryToSelect(entries, true, QStringLiteral("Gone")), -1);
  EXPECT_EQ(DialEntryToSelect(entries, false, QStringLiteral("Modem")), 0);
  EXPECT_EQ(DialEntryToSelect({}, false, QString()), -1);
  const QStringList archivers = {QStringLiteral("zip"), QStringLiteral("7z")};
  EXPECT_EQ(ExtArchiverToSelect(archivers, true, QStringLiteral("7Z")), 1) << "definition files ignore case";
  EXPECT_EQ(ExtArchiverToSelect(archivers, true, QStringLiteral("rar")), -1);
  EXPECT_EQ(ExtArchiverToSelect(archivers, false, QStringLiteral("7z")), 0);
}

}  // namespace
}  // namespace zem

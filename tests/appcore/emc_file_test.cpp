// The definition editor's .EMC reader and writer, and the run's reader on
// what the editor wrote.
#include "appcore/emc_file.h"

#include <gtest/gtest.h>

#include "engine/ext_archiver.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

using test::TTempDir;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every value different, with blanks at the ends and quotes inside.
TEmcDefinition Distinct() {
  // Builds values that are hard to store: blanks at both ends, inner quotes and text outside
  // ASCII. Index 9, for example, becomes two blanks, IncludeSW, a blank, "v9" in quotes and a last
  // blank. The index inside the value makes a mix-up between two keys visible.
  TEmcDefinition d;
  for (int i = 0; i < kEmcKeyCount; ++i)
    d.values[i] = QStringLiteral("  %1 \"v%2\" ").arg(QLatin1String(kEmcKeys[i])).arg(i);
  d.SetValue(QStringLiteral("Comment"), QStringLiteral("Комментарий, с запятой"));
  // One empty value is part of the round trip as well: its key still has to be written, with
  // nothing between the quotes.
  d.SetValue(QStringLiteral("Ext"), QString());
  return d;
}

TEST(EmcFile, RoundTripKeepsEveryValueAndWritesTheFixedOrder) {
  TTempDir dir;
  const QString path = Q(dir.File("my.emc"));
  const TEmcDefinition written = Distinct();
  ASSERT_TRUE(WriteEmcFile(path, written).ok());
  TEmcDefinition read;
  const TOutcome outcome = ReadEmcFile(path, &read);
  ASSERT_TRUE(outcome.ok()) << outcome.text().toStdString();
  // Comparing slot by slot names the key that went wrong, which one comparison of the whole
  // definition would not do.
  for (int i = 0; i < kEmcKeyCount; ++i) EXPECT_EQ(read.values[i], written.values[i]) << kEmcKeys[i];

  // The expected file is built byte by byte: the section header, then one line per key in the
  // order of kEmcKeys. Inner quotes are not escaped, so index 9 is written as IncludeSW="
  // IncludeSW "v9" ". The reader must therefore strip just the outer pair, which also protects the
  // blanks at the ends.
  std::string expected = "[Options]\n";
  for (int i = 0; i < kEmcKeyCount; ++i)
    expected += std::string(kEmcKeys[i]) + "=\"" + written.values[i].toStdString() + "\"\n";
  EXPECT_EQ(dir.Read("my.emc"), expected);
  // The loops above follow whatever order the key table has, so a reordered table would still pass
  // them. These two fixed positions catch such a change.
  EXPECT_EQ(std::string(kEmcKeys[9]), "IncludeSW");
  EXPECT_EQ(std::string(kEmcKeys[27]), "Comment");
}

TEST(EmcFile, ForeignKeysSurviveAndMissingKeysReadEmpty) {
  TTempDir dir;
  // The keys are in lower case and one has blanks around the equals sign, so the lookups below
  // prove that key names ignore case and that blanks and outer quotes are not part of the value.
  dir.Write("rar.EMC",
            "; written by hand\n"
            "[Options]\n"
            "ext=rar\n"
            "MyOwnKey=keep me\n"
            "command = \"C:\\Program Files\\rar.exe\"\n"
            "[Other]\n"
            "x=1\n");
  const QString path = Q(dir.File("rar.EMC"));
  TEmcDefinition d;
  ASSERT_TRUE(ReadEmcFile(path, &d).ok());
  EXPECT_EQ(d.Value(QStringLiteral("Ext")), QStringLiteral("rar"));
  EXPECT_EQ(d.Value(QStringLiteral("Command")), QStringLiteral("C:\\Program Files\\rar.exe"));
  EXPECT_EQ(d.Value(QStringLiteral("ParamStr")), QString()) << "a missing key is an empty field";

  // One field changes in memory. The foreign key, the comment and the second section have no place
  // in the definition, so the writer can keep them just by merging into the text already on disk.
  d.SetValue(QStringLiteral("UpdateCommand"), QStringLiteral("a"));
  ASSERT_TRUE(WriteEmcFile(path, d).ok());
  const std::string text = dir.Read("rar.EMC");
  for (const char* kept : {"; written by hand\n", "MyOwnKey=keep me\n", "[Other]\nx=1\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  EXPECT_NE(text.find("UpdateCommand=\"a\"\n"), std::string::npos) << text;

  // The run reads what the editor wrote.
  const TExtArhInfo info = LoadExtArhInfo(QStringLiteral("rar"), 1001, Q(dir.path()));
  // The run's loader gets a bare name and a folder, and finds the file although its extension is
  // in upper case. It must also strip the quotes the editor put around the values.
  EXPECT_EQ(info.Ext, QStringLiteral("rar"));
  EXPECT_EQ(info.UpdateCommand, QStringLiteral("a"));
  EXPECT_EQ(info.Command, QStringLiteral("C:\\Program Files\\rar.exe"));
}

TEST(EmcFile, FailuresLeaveDefinitionAndFileAlone) {
  TTempDir dir;
  TEmcDefinition d = EmcTemplate();
  const TOutcome missing = ReadEmcFile(Q(dir.File("missing.emc")), &d);
  EXPECT_TRUE(missing.failed());
  EXPECT_TRUE(missing.text().contains(QLatin1String("missing.emc"))) << missing.text().toStdString();
  // The definition started as the template, so a reader that cleared or half filled its output
  // before failing would show up here.
  EXPECT_EQ(d, EmcTemplate());

  // A folder in the file's place cannot be read, nor written over.
  dir.Write("folder.emc/inside", "");
  EXPECT_TRUE(ReadEmcFile(Q(dir.File("folder.emc")), &d).failed());
  EXPECT_FALSE(WriteEmcFile(Q(dir.File("folder.emc")), d).ok());
  // Missing parent folders make the write fail; the writer is not expected to create them.
  EXPECT_FALSE(WriteEmcFile(Q(dir.File("no/such/folder/x.emc")), d).ok());

  // A control character is refused with the key named, and the file stays.
  dir.Write("kept.emc", "[Options]\nExt=\"zip\"\n");
  // The cases are a line feed, a NUL in the middle, a tab and 0x7f, so the check has to cover the
  // codes below the blank as well as 0x7f. A line feed, for one, would split a key's line in two
  // and change what is read back.
  struct TCase {
    const char* key;
    QString value;
  } bad[] = {{"Comment", QStringLiteral("two\nlines")},
             {"Command", QStringLiteral("zip") + QChar(0) + QStringLiteral("x")},
             {"ParamStr", QStringLiteral("-r\t[ArchiveName]")},
             {"Ext", QStringLiteral("z") + QChar(0x7f)}};
  for (const TCase& c : bad) {
    SCOPED_TRACE(c.key);
    // A new template for each case leaves one bad key at a time, so the key named in the message
    // can be no other.
    TEmcDefinition with = EmcTemplate();
    with.SetValue(QLatin1String(c.key), c.value);
    const TOutcome written = WriteEmcFile(Q(dir.File("kept.emc")), with);
    EXPECT_TRUE(written.failed());
    EXPECT_TRUE(written.text().contains(QStringLiteral("значение %1 содержит управляющий символ").arg(c.key)))
        << written.text().toStdString();
    // The byte comparison shows that the values are checked before the old file is touched.
    EXPECT_EQ(dir.Read("kept.emc"), "[Options]\nExt=\"zip\"\n");
  }
}

// The blank at the end of ParamStr belongs to the expected value. Together with the other four
// filled fields it gives the count at the end.
TEST(EmcFile, TemplateFillsTheSlots) {
  const TEmcDefinition t = EmcTemplate();
  EXPECT_EQ(t.Value(QStringLiteral("ParamStr")),
            QStringLiteral("[ArhCommand] [RecurseSw] [CompressLevel] [TmpDirSW] [AddWithArchiveAttr] "
                           "[ClearArchiveAttr] [Priority] [PasswordSw] [SaveNTFSRights] [ExcludeSw] "
                           "[ArchiveName] [IncludeSW] [DeleteOriginalFile] "));
  // The key is spelled in lower case on purpose: lookup by name ignores case in memory too, not
  // just in the file.
  EXPECT_EQ(t.Value(QStringLiteral("excludesw")), QStringLiteral("[ExcludeFilesList]"));
  EXPECT_EQ(t.Value(QStringLiteral("IncludeSW")), QStringLiteral("[IncludeFilesList]"));
  EXPECT_EQ(t.Value(QStringLiteral("SetTmpDir")), QStringLiteral("[TmpDir]"));
  EXPECT_EQ(t.Value(QStringLiteral("PasswordSw")), QStringLiteral("[Password]"));
  // Counting the filled fields guards the rest of the template: a default added to another key
  // would pass the checks above but raise the count beyond 5.
  int filled = 0;
  for (const QString& v : t.values) filled += v.isEmpty() ? 0 : 1;
  EXPECT_EQ(filled, 5);
}

// The dot counts in the last part of the path alone. A folder such as .config does not stop the
// extension from being added, while my.cfg keeps its own and 7z.EMC does not become 7z.EMC.emc.
TEST(EmcFile, SaveAsAppendsTheExtensionOnlyToANameWithoutDot) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"/home/anna/zembrel/rar", "/home/anna/zembrel/rar.emc"},
      {"/home/anna/.config/zembrel/rar", "/home/anna/.config/zembrel/rar.emc"},
      {"/home/anna/zembrel/my.cfg", "/home/anna/zembrel/my.cfg"},
      {"/home/anna/zembrel/7z.EMC", "/home/anna/zembrel/7z.EMC"},
      {"rar", "rar.emc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EmcSaveAsPath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;
}

}  // namespace
}  // namespace zem

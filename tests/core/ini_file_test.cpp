// The INI reader and writer under the task and options files: lookups
// without regard to letter case, what a rewrite keeps, and what the reader
// reports about lines it passed over.
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zem {
namespace {

TEST(IniFile, LookupsIgnoreLetterCaseAndARewriteKeepsEveryLine) {
  test::TTempDir dir;
  dir.Write("a.ini",
            "; top comment\n"
            "Loose=1\n"
            "[Раздел]\n"
            "Ключ=значение\n"
            "# a note\n"
            "[Options]\n"
            "Language=1049\n"
            "Quoted=\" padded \"\n");
  TIniFile ini;
  ASSERT_TRUE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  EXPECT_EQ(ini.ReadString(QStringLiteral("раздел"), QStringLiteral("КЛЮЧ"), QString()),
            QStringLiteral("значение"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("OPTIONS"), QStringLiteral("language"), 0), 1049);
  // The enclosing quotes come off on reading and the blanks inside survive; the stored line keeps
  // its quotes, as the Serialize check shows.
  EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Quoted"), QString()),
            QStringLiteral(" padded "));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Missing"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(ini.SectionLine(QStringLiteral("options")), 6);
  EXPECT_EQ(ini.KeyLine(QStringLiteral("Options"), QStringLiteral("quoted")), 8);

  // WriteString finds the existing key without regard to case and changes its value alone, so the
  // line comes out as Language=2057 and not LANGUAGE=2057. For a section that is not there, like
  // New, it adds the section at the end.
  ini.WriteString(QStringLiteral("options"), QStringLiteral("LANGUAGE"), QStringLiteral("2057"));
  ini.WriteString(QStringLiteral("New"), QStringLiteral("A"), QStringLiteral("b"));
  // "# a note" lies between this section's line and the next one, so it counts as part of the
  // section and goes with it.
  ini.EraseSection(QStringLiteral("РАЗДЕЛ"));
  ini.WriteString(QStringLiteral("Options"), QStringLiteral("Gone"), QStringLiteral("1"));
  ini.DeleteKey(QStringLiteral("OPTIONS"), QStringLiteral("gone"));
  // Deleting from a section that does not exist must not create it: the expected text has no
  // [Missing].
  ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("Gone"));
  // Erasing moved the sections after it: lookups still find them.
  EXPECT_EQ(ini.ReadString(QStringLiteral("new"), QStringLiteral("a"), QString()), QStringLiteral("b"));
  EXPECT_EQ(ini.Serialize().toStdString(),
            "; top comment\n"
            "Loose=1\n"
            "[Options]\n"
            "Language=2057\n"
            "Quoted=\" padded \"\n"
            "[New]\n"
            "A=b\n");
}

TEST(IniFile, IssuesNameTheirLines) {
  test::TTempDir dir;
  dir.Write("a.ini", "[S]\nk=1\nK=2\nnonsense\n[T]\n[s]\nk=3\nnew=4\n[broken\n");
  TIniFile ini;
  ASSERT_TRUE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  using K = TIniIssue::TKind;
  struct Expected {
    K kind;
    int line;
    const char* section;
    // Line of the earlier section or key that the issue clashes with; 0 where there is none, as
    // for a stray line.
    int first_line;
  } expected[] = {
      {K::kDuplicateKey, 3, "S", 2}, {K::kStrayLine, 4, "S", 0},      {K::kDuplicateSection, 6, "s", 1},
      {K::kDuplicateKey, 7, "S", 2}, {K::kBadSectionLine, 9, "S", 0},
  };
  ASSERT_EQ(ini.Issues().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ini.Issues()[i].kind, expected[i].kind);
    EXPECT_EQ(ini.Issues()[i].line, expected[i].line);
    EXPECT_EQ(ini.Issues()[i].section, QString::fromLatin1(expected[i].section));
    EXPECT_EQ(ini.Issues()[i].first_line, expected[i].first_line);
  }
  // A reopened section adds its new keys to the first one, while for a key present in both the
  // earlier value holds: k stays 1 and new becomes 4.
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("new"), QString()), QStringLiteral("4"));
}

TEST(IniFile, BinaryDataIsNoIniAndNamesItsLine) {
  test::TTempDir dir;
  // The length is given because the text holds a zero byte, at which a plain C string would end: 4
  // + 4 + 4 = 12 bytes.
  dir.Write("a.ini", std::string("[S]\nk=1\nx=\0\n", 12));
  TIniFile ini;
  EXPECT_FALSE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  EXPECT_TRUE(ini.error().contains(QStringLiteral("строка 3 содержит двоичные данные (байт 0x00)")))
      << ini.error().toStdString();
  // Tab, form feed and a DOS end-of-file mark are text.
  dir.Write("b.ini", "[S]\nk=a\tb\f\n\x1a");
  EXPECT_TRUE(ini.Open(QString::fromStdString(dir.File("b.ini"))));
}

// Lone carriage returns (old Mac editors) end lines as line feeds do; a
// section line never hides text after its "]".
TEST(IniFile, EveryKindOfLineEndEndsALine) {
  struct TCase {
    const char* name;
    std::string text;
  } cases[] = {
      {"line feeds", "[1001]\nA=1\n\n[1002]\nB=2\n"},
      {"carriage return and line feed", "[1001]\r\nA=1\r\n\r\n[1002]\r\nB=2\r\n"},
      {"carriage returns alone", "[1001]\rA=1\r\r[1002]\rB=2\r"},
      {"mixed", "[1001]\rA=1\r\n\n[1002]\nB=2"},
  };
  test::TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("a.ini", c.text);
    TIniFile ini;
    ASSERT_TRUE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
    EXPECT_EQ(ini.Sections(), (QStringList{"1001", "1002"}));
    EXPECT_EQ(ini.ReadString("1001", "A", QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("1002", "B", QString()), QStringLiteral("2"));
    EXPECT_EQ(ini.SectionLine("1002"), 4);
    EXPECT_EQ(ini.KeyLine("1002", "B"), 5);
    EXPECT_TRUE(ini.Issues().empty());
  }
  dir.Write("a.ini", "[1001]Target=/x\nA=1\n[1002] \n");
  TIniFile ini;
  ASSERT_TRUE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  // The blank after [1002] is no trailer; of the two section lines just the first gives an issue.
  ASSERT_EQ(ini.Issues().size(), 1u);
  EXPECT_EQ(ini.Issues()[0].kind, TIniIssue::TKind::kSectionTrailer);
  EXPECT_EQ(ini.Issues()[0].line, 1);
  EXPECT_EQ(ini.Issues()[0].text, QStringLiteral("[1001]Target=/x"));
}

// A section of many thousands of keys (a generated file): every key is
// found, the first of two equal keys holds, and writes and deletes keep the
// lookups right.
TEST(IniFile, ASectionOfManyKeysKeepsItsLookups) {
  constexpr int kKeys = 200000;
  std::string text = "[S]\n";
  for (int i = 0; i < kKeys; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "key17=again\n";
  test::TTempDir dir;
  dir.Write("a.ini", text);
  TIniFile ini;
  ASSERT_TRUE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  ASSERT_EQ(ini.Issues().size(), 1u);
  EXPECT_EQ(ini.Issues()[0].kind, TIniIssue::TKind::kDuplicateKey);
  EXPECT_EQ(ini.Issues()[0].first_line, 19);
  int wrong = 0;
  for (int i = kKeys - 1; i >= 0; i -= 7)
    if (ini.ReadInteger("S", "KEY" + QString::number(i), -1) != i) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(ini.ReadString("S", "Key17", QString()), QStringLiteral("17"));
  // Even keys get their number negated and odd keys keep theirs, so the checks below tell a
  // rewritten key from an untouched one: Key4 gives -4, Key7 still 7.
  for (int i = 0; i < kKeys; i += 2) ini.WriteInteger("S", "Key" + QString::number(i), -i);
  ini.WriteString("S", "Fresh", "new");
  ini.DeleteKey("S", "Key5");
  EXPECT_EQ(ini.ReadInteger("S", "Key4", 0), -4);
  EXPECT_EQ(ini.ReadInteger("S", "Key7", 0), 7);
  EXPECT_EQ(ini.ReadString("S", "Fresh", QString()), QStringLiteral("new"));
  EXPECT_FALSE(ini.ValueExists("S", "Key5"));
  // Key6 stood right after the deleted Key5, so a lookup still using old positions would show
  // here.
  EXPECT_EQ(ini.ReadInteger("S", "Key6", 0), -6);
  // 200,000 different keys, plus Fresh, minus Key5, make 200,000 again; the repeated key17 adds no
  // entry.
  EXPECT_EQ(ini.SectionKeys("S").size(), kKeys);
}

}  // namespace
}  // namespace zem

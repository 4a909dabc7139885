// The INI reader and writer under the task and options files: lookups
// without regard to letter case, what a rewrite keeps, and what the reader
// reports about lines it passed over.
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zem {
namespace {

// The rewrite at the end must keep the comment and the key above the first section, which belong
// to no section.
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
  EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Quoted"), QString()),
            QStringLiteral(" padded "));
  EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Missing"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(ini.SectionLine(QStringLiteral("options")), 6);
  EXPECT_EQ(ini.KeyLine(QStringLiteral("Options"), QStringLiteral("quoted")), 8);

  // The key is found despite its case and keeps the file's own spelling: the result holds
  // Language=2057, not LANGUAGE=2057.
  ini.WriteString(QStringLiteral("options"), QStringLiteral("LANGUAGE"), QStringLiteral("2057"));
  ini.WriteString(QStringLiteral("New"), QStringLiteral("A"), QStringLiteral("b"));
  // The note below the key goes with the section, since it stands before the next header.
  ini.EraseSection(QStringLiteral("РАЗДЕЛ"));
  ini.WriteString(QStringLiteral("Options"), QStringLiteral("Gone"), QStringLiteral("1"));
  ini.DeleteKey(QStringLiteral("OPTIONS"), QStringLiteral("gone"));
  // Deleting from a section that does not exist must not create it.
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
    int first_line;
  } expected[] = {
      {K::kDuplicateKey, 3, "S", 2}, {K::kStrayLine, 4, "S", 0},      {K::kDuplicateSection, 6, "s", 1},
      {K::kDuplicateKey, 7, "S", 2}, {K::kBadSectionLine, 9, "S", 0},
  };
  // The loop below indexes Issues() by the table, so a different size must stop the test here.
  ASSERT_EQ(ini.Issues().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ini.Issues()[i].kind, expected[i].kind);
    EXPECT_EQ(ini.Issues()[i].line, expected[i].line);
    EXPECT_EQ(ini.Issues()[i].section, QString::fromLatin1(expected[i].section));
    EXPECT_EQ(ini.Issues()[i].first_line, expected[i].first_line);
  }
  // The first value wins: k stays 1 despite K=2 and k=3, while a new key from the repeated section
  // is merged in.
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("new"), QString()), QStringLiteral("4"));
}

TEST(IniFile, BinaryDataIsNoIniAndNamesItsLine) {
  test::TTempDir dir;
  // The length is given because the text holds a zero byte, at which a plain literal would end
  // after 10 of the 12 bytes.
  dir.Write("a.ini", std::string("[S]\nk=1\nx=\0\n", 12));
  TIniFile ini;
  EXPECT_FALSE(ini.Open(QString::fromStdString(dir.File("a.ini"))));
  EXPECT_TRUE(ini.error().contains(QStringLiteral("строка 3 содержит двоичные данные (байт 0x00)")))
      << ini.error().toStdString();
  // Tab, form feed and a DOS end-of-file mark are text.
  dir.Write("b.ini", "[S]\nk=a\tb\f\n\x1a");
  EXPECT_TRUE(ini.Open(QString::fromStdString(dir.File("b.ini"))));
}

}  // namespace
}  // namespace zem

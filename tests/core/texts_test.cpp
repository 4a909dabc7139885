// Every Russian text of the sources reaches the translation: a string
// literal with Cyrillic letters stands inside tr(), translate() or a
// QT_*_NOOP marker, else the English module can never translate it (the
// reload summary and some log lines once were such texts).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace zem::test {
namespace {

// Texts that are meant to stay as they are in every language.
const QStringList kUntranslated = {
    QStringLiteral("\"Русский\""),  // the language's own name in the language list
};

bool HasCyrillic(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  return false;
}

// The Cyrillic literals of one C++ file that no translation call takes, as
// "line: text" (adjacent literals count as one text).
QStringList UntranslatedLiterals(const QString& code) {
  // Comments are blanked out, so only code is looked at.
  QString t = code;
  struct TLiteral {
    qsizetype begin, end;
  };
  std::vector<TLiteral> literals;
  for (qsizetype i = 0; i < t.size();) {
    if (t.mid(i, 2) == QLatin1String("//")) {
      qsizetype j = t.indexOf(QLatin1Char('\n'), i);
      if (j < 0) j = t.size();
      for (qsizetype k = i; k < j; ++k) t[k] = QLatin1Char(' ');
      i = j;
    } else if (t.mid(i, 2) == QLatin1String("/*")) {
      const qsizetype j = t.indexOf(QLatin1String("*/"), i) + 2;
      for (qsizetype k = i; k < j; ++k)
        if (t[k] != QLatin1Char('\n')) t[k] = QLatin1Char(' ');
      i = j;
    } else if (t[i] == QLatin1Char('\'') && i > 0 && t[i - 1].isDigit()) {
      ++i;  // a digit separator (9'000), no character literal
    } else if (t[i] == QLatin1Char('"') || t[i] == QLatin1Char('\'')) {
      const QChar quote = t[i];
      qsizetype j = i + 1;
      if (quote == QLatin1Char('"') && i > 0 && t[i - 1] == QLatin1Char('R')) {
        const qsizetype open = t.indexOf(QLatin1Char('('), i);
        const QString end = QLatin1Char(')') + t.mid(i + 1, open - i - 1) + QLatin1Char('"');
        j = t.indexOf(end, open) + end.size();
      } else {
        while (j < t.size() && t[j] != quote) j += t[j] == QLatin1Char('\\') ? 2 : 1;
        ++j;
      }
      if (quote == QLatin1Char('"')) literals.push_back({i, j});
      i = j;
    } else {
      ++i;
    }
  }
  static const QRegularExpression kTranslated(QStringLiteral(
      R"((\btr|translate|_NOOP)\s*\(\s*$|(translate|_NOOP)\s*\(\s*"[^"]*"\s*,\s*$)"));
  QStringList found;
  for (size_t n = 0; n < literals.size();) {
    const qsizetype begin = literals[n].begin;
    qsizetype end = literals[n].end;
    for (++n; n < literals.size() && t.mid(end, literals[n].begin - end).trimmed().isEmpty(); ++n)
      end = literals[n].end;
    const QString text = t.mid(begin, end - begin);
    if (!HasCyrillic(text) || kUntranslated.contains(text)) continue;
    if (kTranslated.match(t.mid(qMax<qsizetype>(0, begin - 160), qMin<qsizetype>(begin, 160))).hasMatch())
      continue;
    found << QString::number(t.left(begin).count(QLatin1Char('\n')) + 1) + QStringLiteral(": ") + text;
  }
  return found;
}

TEST(Texts, ScanFindsATextOutsideTheTranslation) {
  const QString code = QStringLiteral(
      "// \"Комментарий\" is no text\n"
      "a = tr(\"Задание\");\n"
      "b = TTr::tr(\"Первая часть \"\n  \"вторая часть\");\n"
      "c = QCoreApplication::translate(\"Ctx\", \"Текст\");\n"
      "d = QT_TRANSLATE_NOOP(\"Zembrel\", \"Метка\");\n"
      "e = QStringLiteral(\"Файл %1 не найден\");\n"
      "f = \"plain \" \"и русский\";\n"
      "g = 9'000'000; h = QStringLiteral(\"Ещё\");\n");
  EXPECT_EQ(UntranslatedLiterals(code).join(QLatin1Char('\n')).toStdString(),
            "7: \"Файл %1 не найден\"\n8: \"plain \" \"и русский\"\n9: \"Ещё\"");
}

TEST(Texts, EveryRussianTextOfTheSourcesIsTranslatable) {
  QStringList problems;
  QDirIterator it(QStringLiteral(ZEMBREL_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    for (const QString& p : UntranslatedLiterals(QString::fromUtf8(f.readAll())))
      problems << path.mid(path.indexOf(QLatin1String("/src/")) + 1) + QLatin1Char(':') + p;
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(problems.isEmpty()) << "wrap these in TTr::tr() or tr() and run the target zembrel_lupdate:\n"
                                  << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace zem::test

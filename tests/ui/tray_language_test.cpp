// The interface language: the English module the build makes, switched on
// by the language option at start, turns the windows, Qt's own buttons and
// the log lines English; Russian is built in. The module translates every
// text of the sources.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <filesystem>

#include "appcore/language.h"
#include "core/options.h"
#include "tray_rig.h"
#include "ui/main/main_form.h"

namespace zem::test {
namespace {

const std::string kModule = ZEMBREL_BINARY_DIR "/zembrel.ENG";

// The module the way the program finds it: named like the executable (here
// the test binary), in the home folder.
void PutModuleInHome(const TTrayRig& rig) {
  const std::string name =
      QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  std::filesystem::copy_file(kModule, rig.home() + "/" + name + ".ENG");
}

QStringList MenuTitles(const TZembrel_MainForm& window) {
  QStringList titles;
  for (QAction* a : window.menuBar()->actions()) titles << a->text();
  return titles;
}

QString QtYesText() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes);
  return box.button(QMessageBox::Yes)->text();
}

// Back to the built-in texts for the tests that follow in this process.
struct TBuiltInAfterwards {
  ~TBuiltInAfterwards() {
    TOptions options;
    SwitchLanguage(1049, QString(), &options);
  }
};

}  // namespace

TEST(TrayLanguage, EnglishModuleTurnsTheProgramEnglish) {
  TBuiltInAfterwards restore;
  TTrayRig rig;
  PutModuleInHome(rig);
  ASSERT_TRUE(rig.Start("Language=2057\n"));
  EXPECT_EQ(rig.app().Options().Language, 2057);
  TZembrel_MainForm window(rig.app());
  EXPECT_EQ(MenuTitles(window).join(QLatin1Char('|')), QStringLiteral("Tasks|Actions|Settings|Help|Exit"));
  EXPECT_EQ(window.Action(QStringLiteral("ShowList"))->text(), QStringLiteral("Show tasks"));
  EXPECT_EQ(QtYesText(), QStringLiteral("&Yes"));
  EXPECT_TRUE(rig.LogHas(QStringLiteral(": Loading..."))) << rig.LogText().toStdString();
  EXPECT_TRUE(rig.LogHas(QStringLiteral(": The task file was read successfully")))
      << rig.LogText().toStdString();
}

// 1049 keeps the built-in Russian although a module is there; no module
// keeps it whatever the option says, and the option stays as it was.
TEST(TrayLanguage, RussianIsBuiltIn) {
  TBuiltInAfterwards restore;
  struct TCase {
    const char* name;
    const char* options;
    bool module;
    int language_after;
  };
  const TCase cases[] = {
      {"Russian chosen", "Language=1049\n", true, 1049},
      {"English chosen, no module", "Language=2057\n", false, 2057},
      {"nothing chosen, no module", "", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTrayRig rig;
    if (c.module) PutModuleInHome(rig);
    ASSERT_TRUE(rig.Start(c.options));
    EXPECT_EQ(rig.app().Options().Language, c.language_after);
    TZembrel_MainForm window(rig.app());
    EXPECT_EQ(MenuTitles(window).join(QLatin1Char('|')),
              QStringLiteral("Задания|Действия|Настройки|Помощь|Выход"));
    EXPECT_EQ(QtYesText(), QStringLiteral("&Да")) << "Qt's Russian translation (qt6-translations-l10n)";
    EXPECT_TRUE(rig.LogHas(QStringLiteral(": Загрузка...")));
  }
}

// Every text of the sources has its English translation, with the same
// placeholders, and a keyboard mnemonic where the source has one.
TEST(TrayLanguage, EnglishTranslationIsComplete) {
  QFile ts(QStringLiteral(ZEMBREL_BINARY_DIR "/src/ui/translations/zembrel_en.ts"));
  ASSERT_TRUE(ts.open(QIODevice::ReadOnly)) << "the build's collection of texts is missing";
  QXmlStreamReader xml(&ts);
  QString context, source, translation, type;
  QStringList problems;
  int messages = 0;
  const QRegularExpression placeholder(QStringLiteral("%\\d"));
  const auto placeholders = [&](const QString& s) {
    QStringList out;
    for (const auto& m : placeholder.globalMatch(s)) out << m.captured();
    out.sort();
    return out;
  };
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    if (xml.name() == QLatin1String("source"))
      source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml.name() != QLatin1String("translation")) continue;
    type = xml.attributes().value(QLatin1String("type")).toString();
    translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    if (type == QLatin1String("vanished") || type == QLatin1String("obsolete")) continue;
    ++messages;
    const QString where = context + QStringLiteral(": ") + source;
    if (type == QLatin1String("unfinished") || translation.isEmpty())
      problems << QStringLiteral("untranslated ") + where;
    else if (placeholders(source) != placeholders(translation))
      problems << QStringLiteral("placeholders differ ") + where + QStringLiteral(" -> ") + translation;
    else if (source.contains(QLatin1Char('&')) != translation.contains(QLatin1Char('&')))
      problems << QStringLiteral("mnemonic lost ") + where + QStringLiteral(" -> ") + translation;
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(messages, 100);
  EXPECT_TRUE(problems.isEmpty()) << problems.size()
                                  << " texts need work in src/ui/translations/zembrel_en.ts "
                                  << "(bring new texts in with the target zembrel_lupdate):\n"
                                  << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace zem::test

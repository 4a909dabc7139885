/*
 * Chooses between the built-in Russian texts and a translation module by installing Qt
 * translators. The two file-level pointers are the shared state: SwitchLanguage leaves at most one
 * of them set, the module's or Qt's Russian one, and releases the other through Remove. The
 * module's path comes from FindLanguageModule, which walks LanguageModuleFolders in order.
 */
#include "appcore/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/options.h"

namespace zem {
namespace {

QTranslator* g_module = nullptr;
QTranslator* g_qt_russian = nullptr;

// Takes the pointer by reference so that it ends up null; a second call then does nothing.
void Remove(QTranslator*& t) {
  if (!t) return;
  QCoreApplication::removeTranslator(t);
  delete t;
  t = nullptr;
}

// The three-letter abbreviation of a language the program knows, as the
// module's extension; English is the only other language it ships.
QString Abbreviation(int language) {
  return language == 1049 ? QStringLiteral("RUS") : QStringLiteral("ENG");
}

}  // namespace

QStringList LanguageModuleFolders(const QString& home) {
  const QString exe_dir = QCoreApplication::applicationDirPath();
  return {home, exe_dir, QDir::cleanPath(exe_dir + QStringLiteral("/../share/zembrel"))};
}

QString FindLanguageModule(int language, const QString& home) {
  // Only the last suffix is dropped: app.1.bin gives app.1.
  const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  const QString abbrev = Abbreviation(language);
  for (const QString& folder : LanguageModuleFolders(home)) {
    // QDir takes an empty path as the current folder, so an empty home would search there.
    if (folder.isEmpty()) continue;
    for (const QString& ext : {abbrev, abbrev.left(2)}) {
      const QString path = QDir(folder).filePath(base + QLatin1Char('.') + ext);
      if (QFileInfo(path).isFile()) return path;
    }
  }
  return {};
}

// options->Language changes only after a successful load: 2057 without a module leaves the option
// as it was while the Russian texts are in force.
QString SwitchLanguage(int language, const QString& home, TOptions* options) {
  if (!QCoreApplication::instance()) return {};
  QString loaded;
  if (language != 1049) {
    const QString path = FindLanguageModule(language, home);
    if (!path.isEmpty()) {
      auto* module = new QTranslator(QCoreApplication::instance());
      if (module->load(path)) {
        Remove(g_module);
        g_module = module;
        QCoreApplication::installTranslator(g_module);
        options->Language = language;
        loaded = path;
      } else {
        delete module;
      }
    }
  }
  if (loaded.isEmpty()) {
    Remove(g_module);
    // Qt's standard buttons and dialogs in Russian, as the program's own
    // texts; without Debian's Qt translations they stay in English.
    if (!g_qt_russian) {
      auto* qt = new QTranslator(QCoreApplication::instance());
      if (qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        g_qt_russian = qt;
        QCoreApplication::installTranslator(g_qt_russian);
      } else {
        delete qt;
      }
    }
  } else {
    Remove(g_qt_russian);
  }
  return loaded;
}

}  // namespace zem

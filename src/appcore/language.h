// The interface language, switched at start. Russian is built in: the
// program's source texts are Russian. Any other language comes from a
// translation module named like the executable with the language's
// abbreviation as its extension ("ENG", then "EN"), looked up in the home
// folder, beside the executable, then in the installed data folder
// (<prefix>/share/zembrel). Qt's own texts (standard buttons, file dialogs)
// follow the interface: Qt's Russian translation while the built-in texts
// are in force, Qt's own English with the English module.
#pragma once

#include <QString>
#include <QStringList>

namespace zem {

struct TOptions;

// The folders searched for a language module, in order.
QStringList LanguageModuleFolders(const QString& home);

// The module for the language, or an empty text when there is none.
QString FindLanguageModule(int language, const QString& home);

// Switches to the language: any language but 1049 loads its module in place
// of the one loaded before and sets options->Language to it; without a
// module, or for 1049, the built-in Russian texts are in force (a module
// loaded before is released). Returns the module's path, or an empty text
// for the built-in texts. Main thread, with a QCoreApplication.
QString SwitchLanguage(int language, const QString& home, TOptions* options);

}  // namespace zem

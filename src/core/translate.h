// The program's own texts outside the windows (log lines, the grid's words,
// messages of the core) go through TTr::tr, under the one context
// "Zembrel", so the language module switched at start translates them. The
// source texts are Russian, the built-in language.
#pragma once

#include <QCoreApplication>

namespace zem {

struct TTr {
  Q_DECLARE_TR_FUNCTIONS(Zembrel)
};

}  // namespace zem

// Minimal log until the writer lands: lines go to standard error.
#include <cstdio>

#include "core/log.h"
#include "core/moment.h"

namespace zem {
namespace {
std::function<void(const QString&, int)> g_echo;
}

void SetLogEcho(std::function<void(const QString& line, int severity)> echo) { g_echo = std::move(echo); }

QString AddToLog(int severity, int task, const QString& text) {
  static const char* kTags[] = {"[E]", "[W]", "[I]"};
  QString line = DateTimeToStr(NowMoment());
  // With task 4 and severity 1 the line reads "date time:[4][W] text"; without a task the severity
  // leaves no mark. The range check keeps an unknown severity from indexing past kTags, and such a
  // line just lacks the second tag.
  if (task > 0)
    line += QStringLiteral(":[%1]").arg(task) + QString::fromLatin1(severity >= 0 && severity <= 2 ? kTags[severity] : "") +
            QLatin1Char(' ') + text;
  else
    line += QStringLiteral(": ") + text;
  if (g_echo) g_echo(line, severity);
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  return line;
}

}  // namespace zem

// The libraries stay a ladder: a folder of src includes only itself and the
// folders below it, so the windows reach the run, planning and delivery
// through the application core, the run never plans, and the writer knows
// neither Qt nor a task. A link works through the whole chain anyway, so
// only the includes show a wrong arrow.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <map>

namespace zem::test {
namespace {

// What each folder may include besides itself.
const std::map<QString, QStringList>& Allowed() {
  static const std::map<QString, QStringList> allowed = {
      {"platform", {}},
      {"core", {"platform"}},
      {"tasks", {"core", "platform"}},
      {"zip", {"platform"}},
      {"schedule", {"tasks", "zip", "core", "platform"}},
      {"engine", {"tasks", "zip", "core", "platform"}},
      {"delivery", {"tasks", "zip", "core", "platform"}},
      {"appcore", {"engine", "delivery", "schedule", "tasks", "zip", "core", "platform"}},
      {"ui", {"appcore", "tasks", "core", "platform"}},
      {"app", {"ui", "appcore", "engine", "delivery", "schedule", "tasks", "zip", "core", "platform"}},
  };
  return allowed;
}

// "file: include" for every include of another folder of src that folder
// may not use, and for any Qt header in the writer.
QStringList WrongIncludes(const QString& folder, const QString& file, const QString& code) {
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"),
                                          QRegularExpression::MultilineOption);
  QStringList wrong;
  const QStringList& allowed = Allowed().at(folder);
  for (auto m = include.globalMatch(code); m.hasNext();) {
    const auto match = m.next();
    const QString target = match.captured(2);
    if (match.captured(1) == QLatin1String("<")) {
      if (folder == QLatin1String("zip") && target.startsWith(QLatin1Char('Q'))) wrong << file + ": " + target;
      continue;
    }
    const QString top = target.section(QLatin1Char('/'), 0, 0);
    if (top == folder || !Allowed().count(top)) continue;
    if (!allowed.contains(top)) wrong << file + ": " + target;
  }
  return wrong;
}

TEST(Layers, ScanFindsAnArrowUpwards) {
  EXPECT_EQ(WrongIncludes("ui", "f.cpp", "#include \"engine/emc_file.h\"\n#include \"appcore/x.h\"\n"),
            QStringList{"f.cpp: engine/emc_file.h"});
  EXPECT_EQ(WrongIncludes("engine", "f.cpp", "  #  include \"schedule/next_run.h\"\n"),
            QStringList{"f.cpp: schedule/next_run.h"});
  EXPECT_EQ(WrongIncludes("zip", "f.h", "#include <QString>\n#include <string>\n"), QStringList{"f.h: QString"});
  EXPECT_TRUE(WrongIncludes("appcore", "f.cpp", "#include \"engine/x.h\"\n#include \"ui_x.h\"\n").isEmpty());
}

TEST(Layers, EveryFolderIncludesOnlyWhatSitsBelowIt) {
  QStringList problems;
  int files = 0;
  for (const auto& [folder, below] : Allowed()) {
    QDirIterator it(QStringLiteral(ZEMBREL_SOURCE_DIR "/src/") + folder,
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      problems << WrongIncludes(folder, path.mid(path.indexOf(QLatin1String("/src/")) + 1),
                                QString::fromUtf8(f.readAll()));
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(problems.isEmpty()) << "reach these through a folder below, or move the code:\n"
                                  << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace zem::test

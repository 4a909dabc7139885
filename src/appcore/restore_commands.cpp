/*
 * Resolves the task numbers of a command line to records, picks the archives, runs the restore
 * module on them and turns its reports into text lines and an exit code. Results go to io.out;
 * complaints and progress go to io.err, so piped output holds results alone. The commands return 2
 * when a task number is unknown or a restore has no destination, 1 when no archive was found or a
 * report is not ok, and 0 otherwise.
 */
#include "appcore/restore_commands.h"

#include <QDateTime>

#include "engine/restore.h"
#include "tasks/arh_list.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Null means the message is already printed; the callers just return 2.
const TArhRecord* Task(const TArhList& tasks, int number, const TCommandIo& io) {
  const TArhRecord* t = tasks.FindByNumber(number);
  if (!t) io.err(QStringLiteral("zembrel: no task %1\n").arg(number));
  return t;
}

// Progress on a terminal: one line rewritten in place.
TProgress TerminalProgress(const TCommandIo& io, const QString& what) {
  // An empty function off a terminal. The returned one holds io by reference, so io must outlive
  // the read it reports on.
  if (!io.terminal) return {};
  return [&io, what, last = -1](int64_t done, int64_t total) mutable {
    // 50 of 200 gives 25; a total of 0 counts as 100, which also avoids dividing by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    // Writes only when the whole percent changes; last starts at -1 so that 0% is shown too.
    if (percent == last) return;
    last = percent;
    io.err(QStringLiteral("\r%1 %2%").arg(what).arg(percent));
  };
}

}  // namespace

QString ArchiveDateText(int64_t mtime) {
  return QDateTime::fromSecsSinceEpoch(mtime).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

int ArchivesCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io) {
  std::vector<const TArhRecord*> chosen;
  // Every number is resolved before the first archive is listed, so one unknown number ends the
  // command with no partial list on io.out.
  for (int n : cl.tasks) {
    const TArhRecord* t = Task(tasks, n, io);
    if (!t) return 2;
    chosen.push_back(t);
  }
  for (const TArhRecord* t : chosen) {
    for (const TArchiveInfo& a : FindTaskArchives(*t, TaskArchiveExt(*t, io.home))) {
      QString line = a.path + QLatin1Char('\t') + ArchiveDateText(a.mtime) + QLatin1Char('\t') +
                     QString::number(a.size) + QLatin1Char('\t') + QString::number(a.entries);
      if (a.encrypted) line += QStringLiteral("\tencrypted");
      io.out(line + QLatin1Char('\n'));
    }
  }
  return 0;
}

int VerifyCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io) {
  const TArhRecord* t = Task(tasks, cl.tasks.front(), io);
  if (!t) return 2;
  QStringList paths;
  if (!cl.archive.isEmpty()) {
    paths << cl.archive;
  } else {
    for (const TArchiveInfo& a : FindTaskArchives(*t, TaskArchiveExt(*t, io.home))) {
      paths << a.path;
      // Without the all option only the first archive of the list is checked.
      if (!cl.all) break;
    }
  }
  if (paths.isEmpty()) {
    io.err(QStringLiteral("zembrel: no archive of task %1 was found\n").arg(t->Number));
    return 1;
  }
  bool sound = true;
  for (const QString& path : paths) {
    TReadSettings s = TaskReadSettings(*t);
    s.progress = TerminalProgress(io, path);
    const TVerifyReport r = VerifyArchive(path.toStdString(), s);
    // Returns to column 0 and erases the progress line, or its rest would stay in front of the
    // next text.
    if (io.terminal) io.err(QStringLiteral("\r\033[K"));
    io.out(path + QLatin1Char('\t') + Q(r.Summary()) + QLatin1Char('\n'));
    // A bad archive does not end the loop: the others are still checked, and the exit code tells
    // that one failed.
    sound = sound && r.ok();
  }
  return sound ? 0 : 1;
}

int RestoreCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io) {
  const TArhRecord* t = Task(tasks, cl.tasks.front(), io);
  if (!t) return 2;
  QString archive = cl.archive;
  if (archive.isEmpty()) {
    const std::vector<TArchiveInfo> found = FindTaskArchives(*t, TaskArchiveExt(*t, io.home));
    if (!found.empty()) archive = found.front().path;
    if (archive.isEmpty()) {
      io.err(QStringLiteral("zembrel: no archive of task %1 was found\n").arg(t->Number));
      return 1;
    }
  }
  QString to = cl.to;
  if (to.isEmpty()) {
    // Without a given folder the files go back to where they came from, which needs a task that
    // stores whole paths; otherwise the root is empty and the command stops before reading
    // anything.
    to = OriginalPlaceRoot(*t);
    if (to.isEmpty()) {
      io.err(QStringLiteral("zembrel: task %1 stores paths below its source folders, which do not say where a "
                            "file came from: give --to DIR\n")
                 .arg(t->Number));
      return 2;
    }
  }
  TRestoreRequest req;
  req.archive = archive.toStdString();
  req.destination = to.toStdString();
  // No paths leave the selection empty, which restores the whole archive.
  for (const QString& p : cl.paths) req.selection.push_back(p.toStdString());
  req.conflicts = cl.overwrite ? TConflictChoice::kReplace : TConflictChoice::kKeep;
  req.read = TaskReadSettings(*t);
  // Replaces the task's own password, so it must come after the settings are taken from the task.
  if (cl.password_stdin && io.read_password) req.read.password = io.read_password().toStdString();
  req.read.progress = TerminalProgress(io, QStringLiteral("Restoring"));
  const TRestoreReport r = RestoreArchive(req);
  if (io.terminal) io.err(QStringLiteral("\r\033[K"));
  // An error for the archive as a whole ends here; the lists below concern single entries.
  if (!r.error.empty()) {
    io.err(QStringLiteral("zembrel: %1: %2\n").arg(archive, Q(r.error)));
    return 1;
  }
  for (const TEntryProblem& p : r.refused)
    io.out(QStringLiteral("refused: %1: %2\n").arg(Q(p.name), Q(p.reason)));
  for (const TEntryProblem& p : r.failed)
    io.out(QStringLiteral("not restored: %1: %2\n").arg(Q(p.name), Q(p.reason)));
  for (const std::string& k : r.kept)
    io.out(QStringLiteral("kept: %1 (it exists; --overwrite replaces it)\n").arg(Q(k)));
  for (const std::string& m : r.missing) io.out(QStringLiteral("not in the archive: %1\n").arg(Q(m)));
  QString links = r.links > 0 ? QStringLiteral(", %1 links").arg(r.links) : QString();
  // The last two values go in with one arg call, so a "%6" inside the archive's path is not taken
  // for a place marker.
  io.out(QStringLiteral("restored %1 files, %2 folders%3, %4 bytes from %5 into %6\n")
             .arg(r.files)
             .arg(r.folders)
             .arg(links)
             .arg(r.bytes)
             .arg(archive, to));
  return r.ok() ? 0 : 1;
}

}  // namespace zem

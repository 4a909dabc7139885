/*
 * Turns an archiver definition and a task's settings into a command line, runs it and reports
 * whether the archive exists afterwards. LoadExtArhInfo fills TExtArhInfo from the definition file
 * that ExtArhFilePath finds. RunExternalArchiver writes the list files first, because
 * BuildExtCommand names a list in the command just when it was written, then starts the process,
 * polls it and removes the lists. While the command is built it is a vector of pieces, each marked
 * as definition text or as a value, and that mark decides what may be searched for slots, split at
 * blanks or shown in the log.
 */
#include "engine/ext_archiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <vector>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/options.h"
#include "core/translate.h"
#include "engine/file_helpers.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

std::string Native(const QString& s) { return s.toUtf8().toStdString(); }

// An archiver may ask for the password more than once (7-Zip asks once to
// open an encrypted archive and once for the entries it adds); each
// question takes one line, and unread lines do no harm.
constexpr int kPasswordInputLines = 4;

// A command line under construction: definition texts (split into
// arguments, slots replaced) and values (never split, never scanned).
enum TPieceKind { kDefinition, kValue, kSecret };
// Replace and Split treat kValue and kSecret alike and copy them whole; the difference counts in
// Shown, which masks a secret, and in password_in_arguments.
struct TPiece {
  QString text;
  TPieceKind kind;
};
using TMarked = std::vector<TPiece>;

// Empty text gives no piece at all, so a slot replaced with it vanishes. Value below makes a piece
// even from empty text, and Split then adds no argument for it.
TMarked Def(const QString& s) { return s.isEmpty() ? TMarked{} : TMarked{{s, kDefinition}}; }
TMarked Value(const QString& s, TPieceKind kind = kValue) { return TMarked{{s, kind}}; }

// Every occurrence of slot in the definition texts, letter case ignored;
// the inserted pieces are not scanned again for the same slot.
void Replace(TMarked* m, const QString& slot, const TMarked& with) {
  TMarked out;
  for (const TPiece& p : *m) {
    // A value passes through untouched, so a folder that happens to be called "[Priority]" is not
    // taken for a slot.
    if (p.kind != kDefinition) {
      out.push_back(p);
      continue;
    }
    // Cuts the text around each hit: "-x [A] -y" with slot [A] and value v becomes the three
    // pieces "-x ", v and " -y".
    qsizetype from = 0;
    for (;;) {
      const qsizetype at = p.text.indexOf(slot, from, Qt::CaseInsensitive);
      if (at < 0) break;
      if (at > from) out.push_back({p.text.mid(from, at - from), kDefinition});
      out.insert(out.end(), with.begin(), with.end());
      // The search goes on in the old text behind the slot, so a replacement that holds its own
      // slot cannot loop. Its definition pieces are still open to later Replace calls for other
      // slots.
      from = at + slot.size();
    }
    if (from < p.text.size()) out.push_back({p.text.mid(from), kDefinition});
  }
  *m = std::move(out);
}

// A switch whose own slot takes a value.
TMarked Switch(const QString& sw, const QString& slot, const TMarked& value) {
  // The value appears where the switch names its slot: "-w[TmpDir]" with /tmp gives the pieces
  // "-w" and "/tmp", which Split joins into one argument. A switch without the slot stays as
  // written, and an empty one gives nothing.
  TMarked m = Def(sw);
  Replace(&m, slot, value);
  return m;
}

// Levels without a case of their own, such as 2, 5 and the job's default 6, use CompressNormal.
// The result refers into i, so i must outlive it.
const QString& LevelSwitch(const TExtArhInfo& i, int level) {
  switch (level) {
    case 0:
      return i.CompressStore;
    case 1:
      return i.CompressFastest;
    case 3:
      return i.CompressFaster;
    case 4:
      return i.CompressFast;
    case 7:
      return i.CompressSlow;
    case 8:
      return i.CompressSlower;
    case 9:
      return i.CompressSlowest;
    default:
      return i.CompressNormal;
  }
}

// Priority 3 and values outside 0 to 5 give PriorityNormal. As in LevelSwitch, the result is a
// reference into i.
const QString& PrioritySwitch(const TExtArhInfo& i, int priority) {
  switch (priority) {
    case 0:
      return i.PriorityIdle;
    case 1:
      return i.PriorityLowest;
    case 2:
      return i.PriorityLower;
    case 4:
      return i.PriorityHiger;
    case 5:
      return i.PriorityHigest;
    default:
      return i.PriorityNormal;
  }
}

bool IsBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Splits as a POSIX shell splits words, values taken literally. A value
// that is empty adds no argument; an explicit "" does.
bool Split(const TMarked& line, std::vector<std::string>* args, QString* error) {
  // The quote state and the argument begun so far carry over from piece to piece. That lets a
  // definition put quotes around a slot, and lets text before a slot join the value after it.
  enum { kNone, kSingle, kDouble } quote = kNone;
  QString cur;
  bool have = false;
  for (const TPiece& p : line) {
    // Quotes, blanks and backslashes in a value have no effect here: "-p" followed by the value a
    // "b gives the single argument -pa "b.
    if (p.kind != kDefinition) {
      cur += p.text;
      // have records that an argument has begun even while cur is empty. Quotes in a definition
      // set it, so "" yields an empty argument; an empty value leaves it as it was.
      have = have || !p.text.isEmpty();
      continue;
    }
    const QString& t = p.text;
    for (qsizetype i = 0; i < t.size(); ++i) {
      const QChar c = t[i];
      if (quote == kSingle) {
        if (c == QLatin1Char('\''))
          quote = kNone;
        else
          cur += c;
      } else if (quote == kDouble) {
        if (c == QLatin1Char('"')) {
          quote = kNone;
        } else if (c == QLatin1Char('\\') && i + 1 < t.size() &&
                   QStringLiteral("\"\\$`").contains(t[i + 1])) {
          // Within double quotes a backslash disappears just before a double quote, a backslash, $
          // or a backtick. Before other characters both are kept, so "a\b" stays a\b.
          cur += t[++i];
        } else {
          cur += c;
        }
      } else if (IsBlank(c)) {
        // With several blanks in a row, have is already false at the second one, so no empty
        // arguments arise between them.
        if (have) args->push_back(Native(cur));
        cur.clear();
        have = false;
      } else if (c == QLatin1Char('\'')) {
        quote = kSingle;
        have = true;
      } else if (c == QLatin1Char('"')) {
        quote = kDouble;
        have = true;
      } else if (c == QLatin1Char('\\') && i + 1 < t.size()) {
        cur += t[++i];
        have = true;
      } else {
        cur += c;
        have = true;
      }
    }
  }
  if (quote != kNone) {
    *error = QStringLiteral("unclosed quote");
    // Arguments already collected are dropped, so a caller that ignores the return value cannot
    // start half a command.
    args->clear();
    return false;
  }
  // The last argument has no blank behind it to push it out.
  if (have) args->push_back(Native(cur));
  return true;
}

QString Shown(const TMarked& line) {
  QString s;
  // The mask is made for the log line alone; Split works on the unmasked pieces.
  for (const TPiece& p : line) s += p.kind == kSecret ? QString(p.text.size(), QLatin1Char('*')) : p.text;
  return s;
}

// Each item ends in CR LF, the last one too: "a" and "b" give "a\r\nb\r\n" in UTF-8.
bool WriteList(const QString& path, const QStringList& items) {
  QString text;
  for (const QString& item : items) text += item + QStringLiteral("\r\n");
  return platform::WriteFileDurably(Native(path), text.toUtf8().toStdString()).ok();
}

}  // namespace

QString ExtArhFilePath(const QString& folder, const QString& name) {
  const QString base = folder.isEmpty() ? QString::fromStdString(platform::HomeFolder()) : folder;
  const QString file_name = name + QStringLiteral(".EMC");
  // The user's own definitions in the home folder come first, then the ones
  // shipped beside the program or in the installed data folder.
  for (const std::string& f : platform::ShippedFileFolders(base.toStdString())) {
    const QString candidate = QString::fromStdString(f);
    // The exact spelling is tried before the folder is listed, so it wins over a file that differs
    // in letter case.
    const QString exact = candidate + QLatin1Char('/') + file_name;
    if (platform::PathExists(exact.toStdString())) return exact;
    // The list of definitions ignores letter case (as the Windows program's
    // file system did), so "rar.emc" is found under the name "rar" too.
    const QDir dir(candidate);
    // entryList treats the name as a wildcard pattern, so a name with * or ? could match other
    // files; the comparison lets through just the name itself.
    for (const QString& file : dir.entryList({file_name}, QDir::Files))
      if (file.compare(file_name, Qt::CaseInsensitive) == 0) return candidate + QLatin1Char('/') + file;
  }
  // The path returned here was not found under any of the folders, so callers have to test for it,
  // as LoadExtArhInfo does.
  return base + QLatin1Char('/') + file_name;
}

TExtArhInfo LoadExtArhInfo(const QString& name, int task, const QString& folder) {
  TExtArhInfo info;
  const QString path = ExtArhFilePath(folder, name);
  if (!platform::PathExists(Native(path))) return info;
  TIniFile ini;
  const bool read = ini.Open(path);
  const QString s = QStringLiteral("Options");
  // Pairs each key with a pointer to the member that receives it, so one loop fills the whole
  // structure. A new key needs a field in TExtArhInfo and a row here.
  struct Key {
    const char* key;
    QString TExtArhInfo::*field;
  } static const kKeys[] = {
      {"Ext", &TExtArhInfo::Ext},
      {"Command", &TExtArhInfo::Command},
      {"ParamStr", &TExtArhInfo::ParamStr},
      {"ReplaceCommand", &TExtArhInfo::ReplaceCommand},
      {"FreshCommand", &TExtArhInfo::FreshCommand},
      {"UpdateCommand", &TExtArhInfo::UpdateCommand},
      {"RecurseSw", &TExtArhInfo::RecurseSw},
      {"NoRecurseSw", &TExtArhInfo::NoRecurseSw},
      {"IncludeSW", &TExtArhInfo::IncludeSw},
      {"ExcludeSw", &TExtArhInfo::ExcludeSw},
      {"CompressStore", &TExtArhInfo::CompressStore},
      {"CompressFastest", &TExtArhInfo::CompressFastest},
      {"CompressFaster", &TExtArhInfo::CompressFaster},
      {"CompressFast", &TExtArhInfo::CompressFast},
      {"CompressNormal", &TExtArhInfo::CompressNormal},
      {"CompressSlow", &TExtArhInfo::CompressSlow},
      {"CompressSlower", &TExtArhInfo::CompressSlower},
      {"CompressSlowest", &TExtArhInfo::CompressSlowest},
      {"SetTmpDir", &TExtArhInfo::SetTmpDir},
      {"AddWithArchiveAttr", &TExtArhInfo::AddWithArchiveAttr},
      {"ClearArchiveAttr", &TExtArhInfo::ClearArchiveAttr},
      {"PriorityIdle", &TExtArhInfo::PriorityIdle},
      {"PriorityLowest", &TExtArhInfo::PriorityLowest},
      {"PriorityLower", &TExtArhInfo::PriorityLower},
      {"PriorityNormal", &TExtArhInfo::PriorityNormal},
      {"PriorityHiger", &TExtArhInfo::PriorityHiger},
      {"PriorityHigest", &TExtArhInfo::PriorityHigest},
      {"PasswordSw", &TExtArhInfo::PasswordSw},
      {"DeleteOriginalFile", &TExtArhInfo::DeleteOriginalFile},
      {"SaveNTFSRights", &TExtArhInfo::SaveNTFSRights},
  };
  if (read) {
    // A missing key leaves its field empty, and BuildExtCommand then replaces the matching slot
    // with nothing.
    for (const Key& k : kKeys) info.*k.field = ini.ReadString(s, QString::fromLatin1(k.key), QString());
  }
  // Neither readable nor a definition: say so, or the run's only clue would
  // be an archiver that cannot be started.
  if (!read || !ini.SectionExists(s))
    AddToLog(kLogError, task,
             TTr::tr("Ошибка при чтении файла конфигурации архиватора ") + name + QStringLiteral(".EMC"));
  return info;
}

QString ListFilePath(const QString& archive, const QString& ext) {
  const qsizetype slash = archive.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = archive.lastIndexOf(QLatin1Char('.'));
  // A dot counts just behind the last slash: "/b/a.7z" with ".EFM" gives "/b/a.EFM", while
  // "/b.d/a" gives "/b.d/a.EFM". With neither dot nor slash both are -1 and ext is appended.
  return (dot > slash ? archive.left(dot) : archive) + ext;
}

TExtCommand BuildExtCommand(const TExtArhInfo& info, const TExtArchiverJob& job, const TArhRecord& task,
                            const TOptions& options, bool include_files, bool exclude_files) {
  TExtCommand cmd;
  // The template starts as one definition piece, and each Replace below cuts it further. The order
  // matters: text inserted for a slot may itself hold slots, but just those replaced later get
  // filled. A [Priority] inside UpdateCommand works, an [ArhCommand] inside RecurseSw does not.
  TMarked t = Def(info.ParamStr);
  const QString& command = job.action == TCopyAction::kReplace   ? info.ReplaceCommand
                           : job.action == TCopyAction::kFreshen ? info.FreshCommand
                                                                 : info.UpdateCommand;
  Replace(&t, QStringLiteral("[ArhCommand]"), Def(command));
  Replace(&t, QStringLiteral("[RecurseSw]"), Def(job.recurse ? info.RecurseSw : info.NoRecurseSw));
  Replace(&t, QStringLiteral("[CompressLevel]"), Def(LevelSwitch(info, job.pack_level)));
  Replace(&t, QStringLiteral("[TmpDirSW]"),
          options.TempPath.isEmpty()
              ? TMarked{}
              : Switch(info.SetTmpDir, QStringLiteral("[TmpDir]"), Value(options.TempPath)));
  const QString password = task.Password;
  TMarked password_switch;
  // Without a password the switch stays empty, [PasswordSW] vanishes from the line and nothing is
  // sent on standard input.
  if (!password.isEmpty()) {
    password_switch = Switch(info.PasswordSw, QStringLiteral("[Password]"), Value(password, kSecret));
    // The slot that sends the password on standard input instead.
    Replace(&password_switch, QStringLiteral("[PasswordInput]"), TMarked{});
    // Looks at the definition's own text because the slot has just been removed from
    // password_switch. A switch may hold both slots, and the password then goes both ways.
    if (info.PasswordSw.contains(QStringLiteral("[PasswordInput]"), Qt::CaseInsensitive)) {
      const std::string line = Native(password) + "\n";
      for (int i = 0; i < kPasswordInputLines; ++i) cmd.input += line;
    }
  }
  Replace(&t, QStringLiteral("[PasswordSW]"), password_switch);
  Replace(&t, QStringLiteral("[ClearArchiveAttr]"),
          task.ResetArchiveBitOnZip ? Def(info.ClearArchiveAttr) : TMarked{});
  Replace(&t, QStringLiteral("[SaveNTFSRights]"),
          task.CopyAccessRights ? Def(info.SaveNTFSRights) : TMarked{});
  Replace(&t, QStringLiteral("[DeleteOriginalFile]"),
          task.DeleteFileAfterZip ? Def(info.DeleteOriginalFile) : TMarked{});
  Replace(&t, QStringLiteral("[AddWithArchiveAttr]"),
          task.SkipIfArchiveBitNotSet ? Def(info.AddWithArchiveAttr) : TMarked{});
  Replace(&t, QStringLiteral("[ArchiveName]"), Value(job.archive));
  Replace(&t, QStringLiteral("[Priority]"), Def(PrioritySwitch(info, options.ZipPriority)));
  // These paths match the ones RunExternalArchiver wrote to. Left empty, they drop the switch from
  // the command and tell the clean-up that there is nothing to remove.
  if (exclude_files) cmd.exclude_list = ListFilePath(job.archive, QStringLiteral(".EFM"));
  if (include_files) cmd.include_list = ListFilePath(job.archive, QStringLiteral(".IFM"));
  Replace(&t, QStringLiteral("[ExcludeSw]"),
          cmd.exclude_list.isEmpty()
              ? TMarked{}
              : Switch(info.ExcludeSw, QStringLiteral("[ExcludeFilesList]"), Value(cmd.exclude_list)));
  Replace(&t, QStringLiteral("[IncludeSW]"),
          cmd.include_list.isEmpty()
              ? TMarked{}
              : Switch(info.IncludeSw, QStringLiteral("[IncludeFilesList]"), Value(cmd.include_list)));

  // Command is joined on after the slots are filled, so slot names inside it stay literal. It is
  // still split, which lets it carry fixed arguments, and a program path with blanks needs quotes.
  TMarked line = Def(info.Command);
  line.push_back({QStringLiteral(" "), kDefinition});
  line.insert(line.end(), t.begin(), t.end());
  cmd.shown = Shown(line);
  // Checks the finished line, since the password gets there just when ParamStr holds [PasswordSW]
  // and PasswordSw holds [Password].
  for (const TPiece& p : line)
    if (p.kind == kSecret) cmd.password_in_arguments = true;
  // The result is not needed here: a failure shows as a text in cmd.error and an empty argv.
  Split(line, &cmd.argv, &cmd.error);
  QString program = info.Command;
  program.remove(QLatin1Char('"'));
  // The archiver runs in its program's folder: "/opt/7z/7zz" gives /opt/7z and "/7zz" gives "/". A
  // bare name such as 7zz leaves working_folder empty.
  const qsizetype slash = program.lastIndexOf(QLatin1Char('/'));
  if (slash > 0)
    cmd.working_folder = program.left(slash);
  else if (slash == 0)
    cmd.working_folder = QStringLiteral("/");
  return cmd;
}

int RunExternalArchiver(TArhRecord& task, const TOptions& options, const TExtArhInfo& info,
                        const TExtArchiverJob& job, int* exit_code, const TExtArchiverHooks& hooks) {
  const int n = task.Number;
  *exit_code = 0;
  // An item without a folder part goes in unchanged: a leading "/" would
  // anchor it at the file system's root for the archivers here.
  const bool include_files =
      !job.files.isEmpty() && WriteList(ListFilePath(job.archive, QStringLiteral(".IFM")), job.files);
  // A list without entries is not written, so its switch does not appear in the command.
  const bool exclude_files =
      !job.excludes.isEmpty() && WriteList(ListFilePath(job.archive, QStringLiteral(".EFM")), job.excludes);
  const TExtCommand cmd = BuildExtCommand(info, job, task, options, include_files, exclude_files);
  const std::string archive = Native(job.archive);
  // Any local user can read a running program's arguments (ps,
  // /proc/PID/cmdline); the log masks the password, the system does not.
  if (cmd.password_in_arguments)
    AddToLog(kLogWarning, n,
             TTr::tr("Пароль архива передаётся архиватору в командной строке: пока архиватор работает, его "
                     "видят все пользователи этого компьютера (список процессов). Определение архиватора "
                     "может передавать пароль через стандартный ввод (слот [PasswordInput])"));

  if (platform::PathExists(archive))
    AddToLog(kLogWarning, n, TTr::tr("Файл архива найден ДО проведении внешней архивации"));
  else
    AddToLog(kLogInfo, n,
             TTr::tr("Файл архива до архивации не найден, если он будет найден после архивации можно "
                     "говорить об удачном выполнении"));
  AddToLog(kLogInfo, n, TTr::tr("Выполняется команда внешней архивации: ") + cmd.shown);

  int result = 0;
  platform::TProcess process;
  platform::TProcessOptions popt;
  popt.working_folder = Native(cmd.working_folder);
  popt.input = cmd.input;
  // A line that cannot be split is not started at all and takes the same error path as a failed
  // start, with the result 0.
  const platform::Status started = cmd.argv.empty() || !cmd.error.isEmpty()
                                       ? platform::Status::Error(EINVAL, "empty command")
                                       : process.Start(cmd.argv, popt);
  if (!started.ok()) {
    AddToLog(kLogError, n,
             TTr::tr("Ошибка при выполнении команды внешней архивации %1 возможно неправильно задан путь до "
                     "exe файла")
                 .arg(cmd.shown));
  } else {
    // PercentDone holds elapsed seconds during this run, not a percentage, so the count begins at
    // 0 and the other status texts are cleared.
    task.PercentDone = 0;
    task.FtpStatusText = QString();
    task.MailStatusText = QString();
    task.WaitStatusText = QString();
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    while (!process.Wait(1000)) {
      // Leaves with *exit_code still 0, before redraw would be called again.
      if (hooks.shutting_down && hooks.shutting_down()) return 0;  // the archiver keeps its list files
      // Whole seconds, rounded down: 2500 ms gives 2.
      task.PercentDone = static_cast<int>(clock.elapsed() / 1000);
      if (hooks.redraw) hooks.redraw();
      // A hanging archiver would hold the task for ever: a stop ends it.
      if (task.StopTask && !stopped) {
        stopped = true;
        AddToLog(kLogWarning, n, TTr::tr("Внешний архиватор остановлен по требованию пользователя"));
        process.Stop();
        break;
      }
    }
    *exit_code = process.exit_code();
    if (*exit_code != 0)
      AddToLog(kLogError, n,
               TTr::tr("Внимание ! Внешний архиватор вернул код ошибки:") + QString::number(*exit_code));
    else
      AddToLog(kLogInfo, n, TTr::tr("Внешний архиватор вернул :") + QString::number(*exit_code));
    // The exit code does not decide the result: an archiver that returns 1 but leaves an archive
    // gets an error line in the log and still the result 1. A folder of that name does not count
    // as an archive.
    if (platform::PathExists(archive) && !platform::IsDirectory(archive)) {
      AddToLog(
          kLogInfo, n,
          TTr::tr("Файл архива найден после проведении внешней архивации: ") + DescribeFile(job.archive));
      result = 1;
    } else {
      AddToLog(kLogError, n, TTr::tr("Файл архива не создан при проведении внешней архивации"));
    }
  }
  // The list files are the run's own scratch files: one left behind harms nothing.
  if (!cmd.include_list.isEmpty()) (void)platform::RemoveFile(Native(cmd.include_list));
  // The path is set just when this run wrote the list, so a file of that name that it did not
  // write is left alone.
  if (!cmd.exclude_list.isEmpty()) (void)platform::RemoveFile(Native(cmd.exclude_list));
  return result;
}

}  // namespace zem

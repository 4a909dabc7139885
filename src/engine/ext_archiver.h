// External archivers: a command-line archiver described by a definition
// file (INI, section "Options", extension .EMC) in the program's folder. The
// definition's command template has named slots that the task's settings
// fill; the include and exclude lists go to two list files beside the
// archive. The run is judged by whether the archive exists afterwards.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "engine/copy_mode.h"

namespace zem {

struct TArhRecord;
struct TOptions;

struct TExtArhInfo {
  QString Ext;
  QString Command;
  QString ParamStr;
  QString ReplaceCommand;
  QString FreshCommand;
  QString UpdateCommand;
  QString RecurseSw;
  QString NoRecurseSw;
  QString IncludeSw;
  QString ExcludeSw;
  QString CompressStore;
  QString CompressFastest;
  QString CompressFaster;
  QString CompressFast;
  QString CompressNormal;
  QString CompressSlow;
  QString CompressSlower;
  QString CompressSlowest;
  QString SetTmpDir;
  QString AddWithArchiveAttr;
  QString ClearArchiveAttr;
  QString PriorityIdle;
  QString PriorityLowest;
  QString PriorityLower;
  QString PriorityNormal;
  QString PriorityHiger;
  QString PriorityHigest;
  QString PasswordSw;
  QString DeleteOriginalFile;
  QString SaveNTFSRights;
};

// The definition file of a name: name + ".EMC" (letter case ignored) from
// folder, else from beside the program, else from the installed data folder;
// folder + "/" + name + ".EMC" when none holds it.
QString ExtArhFilePath(const QString& folder, const QString& name);

// Reads the definition name (UseExtArh) from folder (the program's home
// folder when empty). A missing file gives empty fields without an error;
// a file that cannot be read, or that holds no "Options" section, is logged
// as an error "Ошибка при чтении файла конфигурации архиватора NAME.EMC"
// with the task number and gives what was read.
TExtArhInfo LoadExtArhInfo(const QString& name, int task, const QString& folder = QString());

// What the run's writer carries for the archiver.
struct TExtArchiverJob {
  QString archive;                            // the archive's full path (ZipName)
  TCopyAction action = TCopyAction::kUpdate;  // ZipAction
  bool recurse = true;                        // Recurse (ProcessSubfolders)
  int pack_level = 6;                         // PackLevel (CompressMetod)
  QStringList files;                          // FilesList: the include masks
  QStringList excludes;                       // ExcludeList
};

// The command an archiver is started with: the argument vector and the
// line shown in the log (the password as asterisks).
struct TExtCommand {
  std::vector<std::string> argv;
  QString shown;
  QString working_folder;
  QString include_list;  // list file paths, empty when not written
  QString exclude_list;
  QString error;  // why the line cannot be split (an unclosed quote)
  // What the archiver gets on standard input: the password, a line for
  // each time it may ask, when the password switch uses [PasswordInput].
  std::string input;
  // The password stands in the arguments ([Password]), where every local
  // user can read it while the archiver runs.
  bool password_in_arguments = false;
};

// Fills the template's slots (every occurrence, case ignored, in the fixed
// order) and splits the line into arguments by the usual quoting rules.
// The password switch (PasswordSw) may hold [Password], which puts the
// password into the arguments, or [PasswordInput], which stands for nothing
// there and hands the password to the archiver's standard input instead.
// Texts of the definition are split; values from the task and the options
// (paths, the password, the temporary folder) always stay one piece of one
// argument, so no value can add arguments. List file paths are those the
// run writes (include_files / exclude_files tell whether it writes them).
TExtCommand BuildExtCommand(const TExtArhInfo& info, const TExtArchiverJob& job, const TArhRecord& task,
                            const TOptions& options, bool include_files, bool exclude_files);

// The list file beside the archive: its extension replaced by ext
// (".IFM" include, ".EFM" exclude).
QString ListFilePath(const QString& archive, const QString& ext);

struct TExtArchiverHooks {
  std::function<void()> redraw;         // the task's row, once a second
  std::function<bool()> shutting_down;  // the program is ending
};

// Runs the archiver for the job and waits for it, with the seconds so far in
// PercentDone. Returns 1 when the archive exists afterwards, else 0; sets
// *exit_code. A StopTask ends the archiver (its whole process group). When
// the password goes on the command line, the run's first line of its own is
// a warning that local users can see it.
int RunExternalArchiver(TArhRecord& task, const TOptions& options, const TExtArhInfo& info,
                        const TExtArchiverJob& job, int* exit_code, const TExtArchiverHooks& hooks = {});

}  // namespace zem

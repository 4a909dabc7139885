// The archive commands of the command line ("archives", "verify",
// "restore") over the restore module: what they print and their exit codes.
#pragma once

#include <QString>
#include <functional>

#include "appcore/command_line.h"

namespace zem {

class TArhList;

struct TCommandIo {
  std::function<void(const QString&)> out;  // standard output, whole lines with "\n"
  std::function<void(const QString&)> err;  // standard error
  bool terminal = false;                    // standard error is a terminal: show progress
  std::function<QString()> read_password;   // the first line of standard input
  QString home;                             // the home folder (external archiver definitions)
};

int ArchivesCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io);
int VerifyCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io);
int RestoreCommand(const TArhList& tasks, const TCommandLine& cl, const TCommandIo& io);

// The date of the archive list: dd.mm.yyyy hh:mm:ss in local time.
QString ArchiveDateText(int64_t mtime);

}  // namespace zem

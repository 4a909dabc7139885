// The temporary name a new archive (or a copy-mode folder) is made under
// before it takes its final name. Several installations may back up into
// one shared folder with the same task number, so the name carries the
// machine and the process, and a leftover is removed only when this machine
// made it and the process that wrote it is gone.
#pragma once

#include <QString>

namespace zem {

// "~" + task number + "." + machine tag + "." + process id + "." + serial +
// the final name's extension, in the final name's folder.
QString TempArchivePath(const QString& final_path, int task_number, const QString& machine_tag, long pid,
                        int serial);

// A name of TempArchivePath for this process that nothing holds yet, held
// by this process until the object is gone. Its making first removes the
// task's leftovers in that folder (RemoveTempLeftovers).
class TTempArchiveName {
 public:
  TTempArchiveName(const QString& final_path, int task_number);
  ~TTempArchiveName();
  TTempArchiveName(const TTempArchiveName&) = delete;
  TTempArchiveName& operator=(const TTempArchiveName&) = delete;
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// Removes the temporary files and folders of this task in folder that this
// machine made and whose writer is gone: its process has ended, or it is
// this process and no TTempArchiveName holds the name. Names of other
// machines, of running processes and of other forms are left alone.
// Returns how many were removed.
int RemoveTempLeftovers(const QString& folder, int task_number);

}  // namespace zem

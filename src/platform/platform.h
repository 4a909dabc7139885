// The platform seam: the only code that talks to the operating system.
//
// Everything above this folder reaches files, the clock, processes, watches
// and the processor load through these functions and interfaces, so a Windows
// implementation could sit beside the POSIX one and tests can inject faults.
// Paths are UTF-8 std::string; results carry the path in their Status.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zem::platform {

// Outcome of a platform call. ok() or a code (errno) with a message that
// always names the path it is about.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(int code, std::string message) {
    Status s;
    s.code_ = code == 0 ? -1 : code;
    s.message_ = std::move(message);
    return s;
  }
  // Builds "context: strerror(err)".
  static Status FromErrno(const std::string& context, int err);
  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  int code_ = 0;
  std::string message_;
};

// ---- Clock -----------------------------------------------------------------
// Wall-clock "now". Every part of the program asks here, so tests can set it.
// ZEMBREL_FAKE_NOW="YYYY-MM-DD HH:MM:SS" (local time) starts the clock at that
// moment for a whole process and lets it run on at real speed.
std::chrono::system_clock::time_point Now();
// Replaces the clock for this process (tests); an empty function restores it.
void SetClockForTests(std::function<std::chrono::system_clock::time_point()> clock);

// ---- Random bytes ----------------------------------------------------------
// Fills buf from the system's random source (getrandom(2)), for salts and
// keys.
Status RandomBytes(void* buf, size_t n);

// ---- Files -----------------------------------------------------------------
// open(2) that also reaches paths longer than the system's path limit, by
// opening them folder by folder; -1 with errno set on failure.
int OpenPathFd(const std::string& path, int flags, unsigned mode = 0);
// True when a path is too long for the plain calls and needs OpenPathFd.
bool IsOverlongPath(const std::string& path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
Status ReadWholeFile(const std::string& path, std::string* contents);
// Writes contents to a temporary file in the same folder, fsyncs it and
// renames it over path, so a crash or a full disk leaves either the old or
// the new file, never a half-written one. mode is used for a new file; an
// existing file keeps its mode, unless mode gives no rights to the group and
// others (0600): such a file holds secrets and gets exactly that mode, also
// when an older copy had wider rights.
Status WriteFileDurably(const std::string& path, const std::string& contents, unsigned mode = 0644);
// Removes the temporary files WriteFileDurably left for path when a process
// was killed in the middle of a write (their writer no longer runs).
void RemoveStaleDurableTemps(const std::string& path);
// Appends to path, creating it with mode. A mode without rights for the
// group and others (0600) is also given to an existing file with wider
// rights: the file may hold secrets.
Status AppendToFile(const std::string& path, const std::string& data, unsigned mode = 0644);
// Takes the group's and others' rights away from a file that holds
// secrets (0600 for an ordinary file).
Status MakePrivate(const std::string& path);
Status RemoveFile(const std::string& path);
// rename(2): atomic replacement of an existing target.
Status RenamePath(const std::string& from, const std::string& to);
// Renames from to to only while nothing of that name exists: an existing
// to is an error (EEXIST) and stays as it was. Atomic where the file system
// can do it (a local disk, NFS); elsewhere checked just before the rename.
Status RenameNoReplace(const std::string& from, const std::string& to);
// Tells this machine from others writing into one shared folder: the short
// host name and the start of the machine id, letters, digits and "-" only.
std::string MachineTag();
// True while a process of this id runs on this machine (or may: a process
// we may not signal counts as running).
bool ProcessIsRunning(long pid);
// This process's id.
long CurrentProcessId();
Status CreateFolders(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when missing
// What tells one version of a file from another: a rename over it gives a
// new inode, a write a new time or size. Equal stamps of a missing file are
// equal too.
struct TFileStamp {
  bool exists = false;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStamp(const std::string& path);

// The folder of the running executable.
std::string ExecutableFolder();

// What decides the home folder: the environment and where the program is.
struct THomeFolderInputs {
  std::string zembrel_home;     // $ZEMBREL_HOME
  std::string xdg_config_home;  // $XDG_CONFIG_HOME
  std::string user_home;        // $HOME
  std::string exe_folder;       // the executable's folder
};
// The name of the marker file that makes the executable's folder a portable
// install, whose files then live beside the program.
inline constexpr char kPortableMarker[] = "portable";
// The home folder rule, without creating anything: zembrel_home when set
// (made absolute); else exe_folder when it is a portable install (it holds
// the marker or already a task file ArhTasks.bpd) and is writable; else
// xdg_config_home/zembrel, with ~/.config for an unset xdg_config_home. A
// build folder is therefore never a home by accident, and deleting it never
// deletes the tasks.
std::string ChooseHomeFolder(const THomeFolderInputs& in);
// The program's home folder for this process, by ChooseHomeFolder from the
// real environment; created when missing.
std::string HomeFolder();
// Where read-only files shipped with the program (external-archiver
// definitions, translations, help) are looked for, in this order: the home
// folder, the executable's folder, and the installed data folder
// <prefix>/share/zembrel beside the executable's bin folder.
std::vector<std::string> ShippedFileFolders(const std::string& home);
// The first of those folders that holds a file of exactly this name, joined
// with it; empty when none does.
std::string FindShippedFile(const std::string& home, const std::string& name);
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace zem::platform

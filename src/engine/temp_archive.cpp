/*
 * Reserves temporary archive names and clears out those that ended runs left behind. The
 * constructor sweeps the folder first, then tries serials until a name is neither on disk nor in
 * g_held. The destructor gives up the name but does not touch the file. The sweep consults the
 * same set, so concurrent runs in one process keep their files.
 */
#include "engine/temp_archive.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "engine/file_helpers.h"
#include "engine/rotation.h"
#include "platform/dir_list.h"
#include "platform/platform.h"

namespace zem {
namespace {

std::mutex g_held_mutex;
std::set<QString> g_held;  // full paths held by this process; guarded by g_held_mutex
std::atomic<int> g_serial{0};

bool IsHeld(const QString& path) {
  std::lock_guard<std::mutex> lock(g_held_mutex);
  return g_held.count(path) != 0;
}

// Stops at the last slash, so a dot in a folder name is not taken for an extension; -1 when there
// is none.
qsizetype ExtensionOf(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    if (path[i] == QLatin1Char('.')) return i;
    if (path[i] == QLatin1Char('/')) break;
  }
  return -1;
}

QString FolderWithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString TempArchivePath(const QString& final_path, int task_number, const QString& machine_tag, long pid,
                        int serial) {
  const qsizetype slash = final_path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = ExtensionOf(final_path);
  // A name that only begins with a dot counts as having no extension. For /b/docs.zip, task 7, tag
  // PC, process 412, serial 3 the result is /b/~7.PC.412.3.zip.
  const QString ext = dot > slash + 1 ? final_path.mid(dot) : QString();
  return final_path.left(slash + 1) + QLatin1Char('~') + QString::number(task_number) + QLatin1Char('.') +
         machine_tag + QLatin1Char('.') + QString::number(pid) + QLatin1Char('.') + QString::number(serial) +
         ext;
}

TTempArchiveName::TTempArchiveName(const QString& final_path, int task_number) {
  const qsizetype slash = final_path.lastIndexOf(QLatin1Char('/'));
  (void)RemoveTempLeftovers(final_path.left(slash + 1), task_number);
  const QString tag = QString::fromStdString(platform::MachineTag());
  for (;;) {
    const QString path = TempArchivePath(final_path, task_number, tag, platform::CurrentProcessId(), ++g_serial);
    const TFilePath open = PathToOpen(path);
    if (open.reachable() && platform::PathExists(open.native)) continue;
    // Locked only here because the sweep above takes this non-recursive mutex through IsHeld. A
    // failed insert moves on to the next serial.
    std::lock_guard<std::mutex> lock(g_held_mutex);
    if (g_held.insert(path).second) {
      path_ = path;
      return;
    }
  }
}

TTempArchiveName::~TTempArchiveName() {
  std::lock_guard<std::mutex> lock(g_held_mutex);
  g_held.erase(path_);
}

int RemoveTempLeftovers(const QString& folder, int task_number) {
  const TFilePath open = PathToOpen(folder);
  if (!open.reachable()) return 0;
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListFolder(open.native, &entries).ok()) return 0;
  // The closing dots keep task 1 from matching names of task 12.
  const std::string head =
      "~" + std::to_string(task_number) + "." + platform::MachineTag() + ".";
  const long self = platform::CurrentProcessId();
  int removed = 0;
  for (const platform::TDirEntry& e : entries) {
    if (e.name.compare(0, head.size(), head) != 0) continue;
    // The process id, then "." and the serial.
    const size_t digits_end = e.name.find_first_not_of("0123456789", head.size());
    // At most nine digits pass, so stol cannot overflow even a 32-bit long.
    if (digits_end == head.size() || digits_end == std::string::npos || e.name[digits_end] != '.' ||
        digits_end - head.size() > 9)
      continue;
    const long pid = std::stol(e.name.substr(head.size(), digits_end - head.size()));
    const QString shown = FolderWithSlash(folder) + QString::fromStdString(e.name);
    // This process is plainly running, so the held set decides for its own names; shown must be
    // spelled as the constructor stored it.
    const bool gone = pid == self ? !IsHeld(shown) : !platform::ProcessIsRunning(pid);
    if (gone && DeletePath(ChildPath(open, e.name))) ++removed;
  }
  return removed;
}

}  // namespace zem

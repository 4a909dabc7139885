/*
 * Finds a task's archives by matching names in up to four target folders, and reads, checks or
 * extracts one of them through a common entry source that is either a ZIP reader or a plain
 * folder. OpenSource picks the source, and callers must test its error text before they use the
 * entries. Checking and extracting sort the entries largest first and hand them to RunParallel,
 * whose workers share an atomic index, a progress meter and a mutex around the report.
 * RestoreArchive settles names, links and conflicts on the calling thread first, then creates
 * folders, writes files in parallel, and adds links and folder times once the workers are joined.
 */
#include "engine/restore.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/moment.h"
#include "engine/archive_naming.h"
#include "engine/ext_archiver.h"
#include "engine/file_helpers.h"
#include "engine/rotation.h"
#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/processors.h"
#include "platform/restore_root.h"
#include "tasks/arh_record.h"

namespace zem {

using platform::TPathParts;
using platform::TRestoreRoot;

namespace {

// ---- Finding the archives of a task --------------------------------------------------------

QString WithoutTrailingSeparators(QString s) {
  while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\')))) s.chop(1);
  return s;
}

int Separators(const QString& s) {
  return static_cast<int>(s.count(QLatin1Char('\\')) + s.count(QLatin1Char('/')));
}

// Adds to the caller's counters and does not reset them, so both must be set before the first
// call. A folder that cannot be listed adds nothing. Links are passed over, which also keeps the
// recursion from running in circles.
void FolderTotals(const std::string& folder, int64_t* size, int64_t* files) {
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListFolder(folder, &entries).ok()) return;
  for (const platform::TDirEntry& e : entries) {
    if (e.is_link) continue;
    if (e.is_dir) {
      FolderTotals(folder + "/" + e.name, size, files);
    } else if (!e.is_special) {
      *size += e.size;
      ++*files;
    }
  }
}

// The folders depth levels below folder (the folder itself for 0).
void FoldersAtDepth(const std::string& folder, int depth, std::vector<std::string>* out) {
  // Depth 0 is taken without looking at the disk; whether the folder can be listed shows when
  // FindSeries lists it.
  if (depth == 0) {
    out->push_back(folder);
    return;
  }
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListFolder(folder, &entries).ok()) return;
  for (const platform::TDirEntry& e : entries)
    if (e.is_dir && !e.is_link) FoldersAtDepth(folder + "/" + e.name, depth - 1, out);
}

// What a run, a copy to a further target or a restore writes under before
// the final name: never an archive of the series, even when the mask takes
// it (an empty prefix, copy mode). Another machine's run in the same
// folder counts too.
bool IsTemporary(const QString& name, const std::string& native, int task, const QString& ext) {
  // For task 7 and ".zip" this catches "~7.zip" in any letter case and names that begin with
  // "~7.". The dot matters: without it the files of task 71, such as "~71.zip", would be taken for
  // those of task 7.
  const QString temp = QLatin1Char('~') + QString::number(task);
  return name.compare(temp + ext, Qt::CaseInsensitive) == 0 || name.startsWith(temp + QLatin1Char('.')) ||
         name.endsWith(QStringLiteral(".~tm"), Qt::CaseInsensitive) || platform::IsRestoreTempName(native);
}

// Adds the archives of one target to out. The set seen is shared by the calls for all four
// targets, so a path reached through two of them is listed once. An empty or unreachable target
// adds nothing and is no error.
void FindSeries(const TArhRecord& task, const QString& target, const QString& prefix, const QString& date_template,
                const QString& ext, std::set<std::string>* seen, std::vector<TArchiveInfo>* out) {
  if (target.trimmed().isEmpty()) return;
  // The mask is made from a sample path for the present moment, built with the same target,
  // prefix, template and extension as the series.
  const QString now_path = BuildArchivePath(target, prefix, date_template, ext, NowMoment());
  const TSeriesMask series = SeriesMask(target, prefix, ext, date_template, now_path);
  const TFilePath root = PathToOpen(WithoutTrailingSeparators(target));
  if (!root.reachable()) return;
  // Names in subfolders that the prefix and template make: every folder of
  // that depth holds part of the series.
  QString slashed_prefix = prefix;
  slashed_prefix.replace(QLatin1Char('/'), QLatin1Char('\\'));
  // The prefix counts both kinds of separator, since they were made alike above, while the
  // template counts backslashes alone. Prefix "srv/db_" and a template with one backslash give 1 +
  // 1 = 2, so the archives are looked for two levels below the target.
  const int depth = Separators(slashed_prefix) + static_cast<int>(date_template.count(QLatin1Char('\\')));
  std::vector<std::string> folders;
  FoldersAtDepth(root.native, depth, &folders);
  for (const std::string& folder : folders) {
    std::vector<platform::TDirEntry> entries;
    if (!platform::ListFolder(folder, &entries).ok()) continue;
    for (const platform::TDirEntry& e : entries) {
      const QString name = QString::fromStdString(e.name);
      if (!SeriesMaskMatch(series.mask, name) || IsTemporary(name, e.name, task.Number, ext)) continue;
      // A folder counts as an archive only when the extension is empty, which is copy mode. With
      // an extension, a folder whose name fits the mask is passed over.
      if (e.is_special || e.dangling || (e.is_dir && !ext.isEmpty())) continue;
      const std::string path = folder + "/" + e.name;
      if (!seen->insert(path).second) continue;
      TArchiveInfo a;
      a.path = QString::fromStdString(path);
      a.folder = QString::fromStdString(folder);
      a.mtime = e.mtime_ns / 1000000000;
      a.size = e.size;
      if (e.is_dir) {
        a.is_folder = true;
        // FolderTotals adds to what is there, so the size of the folder's own directory entry has
        // to be cleared first.
        a.size = 0;
        FolderTotals(path, &a.size, &a.entries);
      } else {
        // Opening the archive yields its entry count and whether anything is encrypted. A file
        // that does not open stays in the list with readable cleared and 0 entries, so the caller
        // can still show it.
        zip::TZipReader reader;
        if (reader.Open(path).ok()) {
          a.entries = static_cast<int64_t>(reader.Entries().size());
          a.encrypted = reader.AnyEncrypted();
        } else {
          a.readable = false;
        }
      }
      out->push_back(std::move(a));
    }
  }
}

// ---- Names ---------------------------------------------------------------------------------

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  // Leading separators go as well, so "/docs/" and "docs" compare equal when a selection is
  // matched with stored names.
  size_t i = 0;
  while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;
  return s.substr(i);
}

// Gives the one spelling used as the key of by_path and in the set of taken names. The parts hold
// no separators, so different part lists give different keys.
std::string JoinParts(const TPathParts& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : "/") + p;
  return s;
}

// "name (2).ext", "name (3).ext", ... : the first that is free.
std::string FreeName(const TRestoreRoot& root, const TPathParts& folder, const std::string& name,
                     const std::set<std::string>& taken) {
  // Only the last dot splits the name, and a dot in front does not count: "a.tar.gz" becomes
  // "a.tar (2).gz", and ".profile" becomes ".profile (2)".
  const size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : std::string();
  for (int n = 2;; ++n) {
    const std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
    TPathParts p = folder;
    p.push_back(candidate);
    // The name must be free on disk and also unclaimed by this restore, because files still to be
    // written do not show on disk yet.
    if (root.Describe(p) == TRestoreRoot::TKind::kNone && taken.count(JoinParts(p)) == 0) return candidate;
  }
}

int Threads(int wanted) { return wanted > 0 ? wanted : platform::UsableProcessorCount(); }

// Serialised, thinned-out progress for the worker threads.
class TProgressMeter {
 public:
  // Keeps a reference to the callback, not a copy, so the settings it comes from must outlive the
  // meter.
  TProgressMeter(const TProgress& progress, int64_t total) : progress_(progress), total_(total) {}
  void Add(int64_t n) {
    if (!progress_) return;
    std::lock_guard<std::mutex> lock(mu_);
    done_ += n;
    // Reports after each further MiB, or when the count reaches the total exactly. The callback
    // runs under the lock, so calls do not overlap, but a slow one holds up the other workers.
    if (done_ - shown_ >= (1 << 20) || done_ == total_) {
      shown_ = done_;
      progress_(done_, total_);
    }
  }
  // Reports the full total even when failed entries delivered fewer bytes, so the display ends at
  // its end. Call it after the workers are joined, or a late Add could report a smaller figure
  // after it.
  void Finish() {
    if (!progress_) return;
    std::lock_guard<std::mutex> lock(mu_);
    progress_(total_, total_);
  }

 private:
  const TProgress& progress_;
  std::mutex mu_;
  int64_t total_ = 0, done_ = 0, shown_ = 0;
};

// Runs job(index) for every index on n threads, largest first.
void RunParallel(std::vector<size_t> order, int threads, const std::function<void(size_t)>& job) {
  // Each fetch_add hands out a different position, so no two threads get the same entry. The order
  // is used as given: the caller sorts it, so that a big entry does not start last and leave one
  // thread working alone.
  std::atomic<size_t> next{0};
  auto loop = [&] {
    for (size_t i; (i = next.fetch_add(1)) < order.size();) job(order[i]);
  };
  // The calling thread takes a share of the work, so 4 threads mean 3 helpers, and 1 or less means
  // none. An exception must not leave job: in a helper thread it would end the program.
  const size_t helpers = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)) - 1, order.size());
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
}

// What a restore reads from: a ZIP archive, or a copy-mode folder whose
// files are the entries. Entries may be read from several threads at once.
class TEntrySource {
 public:
  virtual ~TEntrySource() = default;
  virtual const std::vector<zip::TReadEntry>& Entries() const = 0;
  virtual zip::TEntryOutcome ReadEntry(size_t index, const zip::TEntrySink& sink,
                                       const std::atomic<bool>* cancel = nullptr) const = 0;
};

// Passes calls on to one ZIP reader. The password and the decryptor are set before the archive is
// opened.
class TZipSource : public TEntrySource {
 public:
  platform::Status Open(const std::string& path, const TReadSettings& s) {
    reader_.password = s.password;
    reader_.aes_decryptor = s.aes_decryptor;
    return reader_.Open(path);
  }
  const std::vector<zip::TReadEntry>& Entries() const override { return reader_.Entries(); }
  zip::TEntryOutcome ReadEntry(size_t index, const zip::TEntrySink& sink,
                               const std::atomic<bool>* cancel = nullptr) const override {
    return reader_.ReadEntry(index, sink, cancel);
  }

 private:
  zip::TZipReader reader_;
};

// A copy-mode folder: its files and folders by their paths below it, with
// their modes and times. Links to folders are not entered, as the copy
// never made any; special files are passed over.
class TFolderSource : public TEntrySource {
 public:
  platform::Status Open(const std::string& folder) {
    folder_ = folder;
    // Only a failure to list the top folder is reported as an error of the whole source.
    return Walk(std::string());
  }
  const std::vector<zip::TReadEntry>& Entries() const override { return entries_; }
  zip::TEntryOutcome ReadEntry(size_t index, const zip::TEntrySink& sink,
                               const std::atomic<bool>* cancel = nullptr) const override {
    zip::TEntryOutcome o;
    const zip::TReadEntry& e = entries_[index];
    if (e.is_dir) return o;
    platform::TReadFile file;
    platform::Status st = file.Open(folder_ + "/" + e.name);
    // The buffer and the file belong to this call, and the entry list is only read, so several
    // threads can read different entries at once.
    std::vector<uint8_t> buf(256 * 1024);
    uint64_t total = 0;
    while (st.ok()) {
      if (cancel && cancel->load()) return {zip::TEntryError::kCanceled, "canceled"};
      size_t got = 0;
      st = file.Read(buf.data(), buf.size(), &got);
      if (!st.ok() || got == 0) break;
      total += got;
      if (sink && !sink(buf.data(), got)) return {zip::TEntryError::kSink, "write failed"};
    }
    if (!st.ok()) return {zip::TEntryError::kRead, st.message()};
    // The size was noted when the folder was walked. If 1000 bytes were listed and 1200 are read
    // now, the entry counts as failed instead of passing as a good copy.
    if (total != e.uncompressed_size) return {zip::TEntryError::kSize, "the file changed while it was read"};
    return o;
  }

 private:
  // Adds the entries of one level and goes down into its folders. A subfolder that cannot be
  // listed keeps its own entry but adds nothing below it, and the walk goes on.
  platform::Status Walk(const std::string& below) {
    std::vector<platform::TDirEntry> list;
    platform::Status st = platform::ListFolder(below.empty() ? folder_ : folder_ + "/" + below, &list);
    if (!st.ok()) return st;
    // Sorting gives the entries the same index order on each walk, whatever order the system lists
    // them in.
    std::sort(list.begin(), list.end(),
              [](const platform::TDirEntry& a, const platform::TDirEntry& b) { return a.name < b.name; });
    for (const platform::TDirEntry& d : list) {
      if (d.is_special || d.dangling || (d.is_dir && d.is_link)) continue;
      zip::TReadEntry e;
      e.name = below.empty() ? d.name : below + "/" + d.name;
      e.is_dir = d.is_dir;
      e.has_mode = true;
      e.mode = d.mode;
      e.mtime = d.mtime_ns / 1000000000;
      if (d.is_dir) {
        // Folder names end in "/" as in a ZIP archive. The entry is added before the walk goes
        // down, so a folder stands ahead of its contents.
        e.name += "/";
        entries_.push_back(e);
        (void)Walk(below.empty() ? d.name : below + "/" + d.name);
      } else {
        // Both sizes are set although nothing is compressed: the largest-first order of checking
        // and restoring goes by the compressed size.
        e.uncompressed_size = e.compressed_size = static_cast<uint64_t>(d.size);
        entries_.push_back(std::move(e));
      }
    }
    return st;
  }
  std::string folder_;
  std::vector<zip::TReadEntry> entries_;
};

// Returns a source even when opening failed; *error is then set, and that text, not the pointer,
// tells the caller. On success *error is left as it was, so it must be empty on entry.
std::unique_ptr<TEntrySource> OpenSource(const std::string& path, const TReadSettings& s, std::string* error) {
  if (platform::IsDirectory(path)) {
    auto folder = std::make_unique<TFolderSource>();
    const platform::Status st = folder->Open(path);
    if (!st.ok()) *error = st.message();
    return folder;
  }
  auto zip = std::make_unique<TZipSource>();
  const platform::Status st = zip->Open(path, s);
  if (!st.ok()) *error = st.message();
  return zip;
}

}  // namespace

// ---- Public --------------------------------------------------------------------------------

std::vector<TArchiveInfo> FindTaskArchives(const TArhRecord& task, const QString& ext) {
  std::vector<TArchiveInfo> out;
  std::set<std::string> seen;
  FindSeries(task, task.Target, task.FileMsk_Prefix, task.FileMsk_ArhDateFormat, ext, &seen, &out);
  FindSeries(task, task.Target2, task.FileMsk2_Prefix, task.FileMsk2_ArhDateFormat, ext, &seen, &out);
  FindSeries(task, task.Target3, task.FileMsk3_Prefix, task.FileMsk3_ArhDateFormat, ext, &seen, &out);
  FindSeries(task, task.Target4, task.FileMsk4_Prefix, task.FileMsk4_ArhDateFormat, ext, &seen, &out);
  // The path decides between equal times, so the order does not depend on which target was
  // searched first.
  std::sort(out.begin(), out.end(), [](const TArchiveInfo& a, const TArchiveInfo& b) {
    return a.mtime != b.mtime ? a.mtime > b.mtime : a.path < b.path;
  });
  return out;
}

// The external archiver's extension counts only when the task makes archives, does not use the
// built-in writer and has ExecuteZip set. Otherwise ArchiveExtFor gets an empty external
// extension.
QString TaskArchiveExt(const TArhRecord& task, const QString& home_folder) {
  if (task.ArchiveOrCopy != 1 && !task.UseInnerZip && task.ExecuteZip)
    return ArchiveExtFor(task, LoadExtArhInfo(task.UseExtArh, task.Number, home_folder).Ext);
  return ArchiveExtFor(task, QString());
}

// Fills in the password alone. Threads, cancel flag and progress keep their defaults until the
// caller sets them.
TReadSettings TaskReadSettings(const TArhRecord& task) {
  TReadSettings s;
  s.password = task.Password.str().toStdString();
  return s;
}

QString OriginalPlaceRoot(const TArhRecord& task) {
  // A copy makes folders only with SavePath; the writer also for empty ones.
  const bool folders = task.ArchiveOrCopy == 1 ? bool(task.SavePath) : (task.SavePath || task.StoreEmptyFolders);
  if (folders && task.StoreFullPathOnCopy) return QStringLiteral("/");
  return QString();
}

// An empty result has two meanings. With *reason set the name is refused; without it, as for an
// empty name or "./", there is nothing to restore and RestoreArchive passes over it silently.
std::vector<std::string> SafeEntryPath(const std::string& name, std::string* reason) {
  std::vector<std::string> parts;
  if (name.empty()) return parts;
  // A colon in second place is taken as a drive letter, so "C:\a" and "C:a" are both refused.
  if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) {
    *reason = "absolute name";
    return {};
  }
  size_t pos = 0;
  // Both separators split on any platform, and empty and "." parts drop out: "a//./b\c" gives a,
  // b, c. The loop admits pos equal to the size, where a trailing separator gives one last empty
  // part; then pos passes the size and the loop ends.
  while (pos <= name.size()) {
    size_t end = name.find_first_of("/\\", pos);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(pos, end - pos);
    // Refused wherever it stands, even in "a/../b", which would end up inside after all.
    if (part == "..") {
      *reason = "name climbs out with \"..\"";
      return {};
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end + 1;
  }
  return parts;
}

// Works without a password, as only the entry list is taken and no data is read. *entries is left
// untouched on an error.
std::string ListArchive(const std::string& path, std::vector<zip::TReadEntry>* entries) {
  std::string error;
  const std::unique_ptr<TEntrySource> source = OpenSource(path, TReadSettings(), &error);
  if (error.empty()) *entries = source->Entries();
  return error;
}

// Copy-mode folders, unreadable archives and archives without encrypted files all give kNotNeeded,
// so that answer does not promise that the archive can be read.
TPasswordCheck CheckPassword(const std::string& path, const TReadSettings& settings) {
  if (platform::IsDirectory(path)) return TPasswordCheck::kNotNeeded;
  zip::TZipReader reader;
  reader.password = settings.password;
  reader.aes_decryptor = settings.aes_decryptor;
  if (!reader.Open(path).ok()) return TPasswordCheck::kNotNeeded;  // the read itself tells why
  const auto& entries = reader.Entries();
  std::vector<size_t> encrypted;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].encrypted && !entries[i].is_dir) encrypted.push_back(i);
  if (encrypted.empty()) return TPasswordCheck::kNotNeeded;
  // The traditional cipher's check is one byte: a wrong password passes it
  // once in 256 entries. Each entry has a check of its own, so a few of the
  // smallest together leave such a chance to the restore's CRC alone.
  constexpr size_t kChecked = 4;
  // With four entries under the traditional cipher a wrong password passes once in 256^4, about
  // 4.3 billion tries. With a single encrypted entry it stays at once in 256.
  const size_t checked = std::min(kChecked, encrypted.size());
  std::partial_sort(encrypted.begin(), encrypted.begin() + static_cast<std::ptrdiff_t>(checked), encrypted.end(),
                    [&](size_t a, size_t b) { return entries[a].compressed_size < entries[b].compressed_size; });
  for (size_t k = 0; k < checked; ++k) {
    // The first plain bytes are enough: the check lies in front of them.
    const zip::TEntryOutcome o = reader.ReadEntry(encrypted[k], [](const uint8_t*, size_t) { return false; });
    // Only the two password errors count. The stop caused by the sink, or damaged data, says
    // nothing against the password and is left to the real read.
    if (o.error == zip::TEntryError::kNoPassword || o.error == zip::TEntryError::kBadPassword)
      return TPasswordCheck::kWrong;
  }
  return TPasswordCheck::kOpens;
}

std::string TVerifyReport::Summary() const {
  if (!error.empty()) return error;
  if (canceled) return "canceled";
  if (damaged.empty()) return "OK";
  std::string s;
  for (const TEntryProblem& p : damaged) s += (s.empty() ? "" : "; ") + p.name + ": " + p.reason;
  return s;
}

// Reads the entries to their end without keeping the data. Damage in one entry does not stop the
// others; only an archive that cannot be opened ends the check early.
TVerifyReport VerifyArchive(const std::string& path, const TReadSettings& settings) {
  TVerifyReport report;
  const std::unique_ptr<TEntrySource> source = OpenSource(path, settings, &report.error);
  if (!report.error.empty()) return report;
  const TEntrySource& reader = *source;
  const auto& entries = reader.Entries();
  report.entries = static_cast<int64_t>(entries.size());
  std::vector<size_t> order(entries.size());
  int64_t total = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    total += static_cast<int64_t>(entries[i].uncompressed_size);
  }
  // The largest entries start first, so the threads finish at about the same time. Equal sizes
  // keep the archive's order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries[a].compressed_size > entries[b].compressed_size; });
  TProgressMeter meter(settings.progress, total);
  std::mutex mu;
  // The entry's index is kept with each problem because the workers finish in no fixed order;
  // sorting by it afterwards restores the order of the archive.
  std::vector<std::pair<size_t, TEntryProblem>> damaged;
  RunParallel(order, Threads(settings.threads), [&](size_t i) {
    // After a cancel the remaining jobs still get handed out, but each returns here at once.
    if (settings.cancel && settings.cancel->load()) return;
    zip::TEntrySink sink;
    if (settings.progress)
      sink = [&meter](const uint8_t*, size_t n) {
        meter.Add(static_cast<int64_t>(n));
        return true;
      };
    const zip::TEntryOutcome o = reader.ReadEntry(i, sink, settings.cancel);
    // A read cut short by the cancel is not damage and must not be listed as such.
    if (o.error == zip::TEntryError::kCanceled) return;
    if (!o.ok()) {
      std::lock_guard<std::mutex> lock(mu);
      damaged.push_back({i, {entries[i].name, o.reason}});
    }
  });
  if (settings.cancel && settings.cancel->load()) report.canceled = true;
  std::sort(damaged.begin(), damaged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& d : damaged) report.damaged.push_back(std::move(d.second));
  meter.Finish();
  return report;
}

// The order of the steps matters: selection and path checks, then the destination, the conflict
// question, folders, files, links and folder times. Only the file step runs on several threads. A
// single entry that fails is noted in the report and the rest goes on.
TRestoreReport RestoreArchive(const TRestoreRequest& request) {
  TRestoreReport report;
  const std::unique_ptr<TEntrySource> source = OpenSource(request.archive, request.read, &report.error);
  if (!report.error.empty()) return report;
  const TEntrySource& reader = *source;
  const auto& entries = reader.Entries();

  // What is asked for.
  std::vector<std::string> wanted;
  for (const std::string& s : request.selection) wanted.push_back(Trimmed(s));
  std::vector<bool> wanted_found(wanted.size(), false);
  // Selects an entry that is a wanted path or lies below one. The "/" check after the prefix lets
  // "docs" take "docs/a.txt" but not "docs2/a.txt". The loop does not stop at the first hit, since
  // each wanted path that matches must be marked as found.
  auto selected = [&](const std::string& name) {
    if (wanted.empty()) return true;
    const std::string n = Trimmed(name);
    bool any = false;
    for (size_t k = 0; k < wanted.size(); ++k) {
      const std::string& w = wanted[k];
      if (w.empty() || n == w || (n.size() > w.size() && n.compare(0, w.size(), w) == 0 && n[w.size()] == '/')) {
        wanted_found[k] = true;
        any = true;
      }
    }
    return any;
  };

  struct TItem {
    // Index into the source's entries; SIZE_MAX marks an item that is left alone because its file
    // is kept.
    size_t entry;
    // The place to write to. After a rename its last part differs from the key in by_path, which
    // stays the stored path.
    TPathParts parts;
    std::string link_target;
    bool replace = false;
  };
  // The last entry of a name wins, as when an archive is extracted in order.
  std::map<std::string, TItem> by_path;
  for (size_t i = 0; i < entries.size(); ++i) {
    const zip::TReadEntry& e = entries[i];
    if (!selected(e.name)) continue;
    std::string reason;
    TPathParts parts = SafeEntryPath(e.name, &reason);
    if (parts.empty()) {
      if (!reason.empty()) report.refused.push_back({e.name, reason});
      continue;
    }
    TItem item{i, parts, {}, false};
    // A link's target is the data of its entry. It is read here, before anything is written, so
    // that a link leading outside is refused in advance.
    if (e.is_link) {
      std::string target;
      const zip::TEntryOutcome o = reader.ReadEntry(i, [&target](const uint8_t* d, size_t n) {
        target.append(reinterpret_cast<const char*>(d), n);
        // A target longer than 4096 bytes stops the read, and the link is listed as failed.
        return target.size() <= 4096;
      });
      if (!o.ok()) {
        report.failed.push_back({e.name, o.reason});
        continue;
      }
      // The target is judged from the folder that holds the link, so the link's own name is left
      // off.
      if (!TRestoreRoot::LinkStaysInside(TPathParts(parts.begin(), parts.end() - 1), target)) {
        report.refused.push_back({e.name, "link leads out of the destination: " + target});
        continue;
      }
      item.link_target = target;
    }
    // The key is the cleaned path, so "a//b" and "a/b" are the same file and the later entry
    // replaces the earlier one.
    by_path[JoinParts(parts)] = std::move(item);
  }
  for (size_t k = 0; k < wanted.size(); ++k)
    if (!wanted_found[k]) report.missing.push_back(request.selection[k]);

  TRestoreRoot root;
  // Opened only now, so an archive that cannot be read does not leave a new, empty destination
  // behind.
  platform::Status st = root.Open(request.destination, true);
  if (!st.ok()) {
    report.error = st.message();
    return report;
  }

  // Files that exist already: one question for all of them.
  std::vector<std::string> existing;
  // Folder entries raise no question: restoring into a folder that exists merges with it.
  for (auto& [path, item] : by_path) {
    const zip::TReadEntry& e = entries[item.entry];
    if (e.is_dir) continue;
    const TRestoreRoot::TKind kind = root.Describe(item.parts);
    if (kind != TRestoreRoot::TKind::kNone) existing.push_back(path);
  }
  TConflictChoice choice = request.conflicts;
  if (!existing.empty() && request.ask) choice = request.ask(existing);
  std::set<std::string> taken;
  // Holds the paths this restore will write. If the archive has "a.txt" and "a (2).txt" and only
  // "a.txt" is on disk, keeping both gives "a (3).txt", leaving "a (2).txt" to its own entry.
  for (const auto& [path, item] : by_path) taken.insert(path);
  for (const std::string& path : existing) {
    TItem& item = by_path[path];
    // A file or link does not replace a folder: with kReplace the folder stays and the path is
    // listed as kept.
    const bool is_folder = root.Describe(item.parts) == TRestoreRoot::TKind::kFolder;
    if (choice == TConflictChoice::kKeep || (choice == TConflictChoice::kReplace && is_folder)) {
      report.kept.push_back(path);
      item.entry = SIZE_MAX;
    } else if (choice == TConflictChoice::kReplace) {
      item.replace = true;
    } else {
      const TPathParts folder(item.parts.begin(), item.parts.end() - 1);
      item.parts.back() = FreeName(root, folder, item.parts.back(), taken);
      taken.insert(JoinParts(item.parts));
      report.renamed.push_back(JoinParts(item.parts));
    }
  }

  // These point into by_path, which must not be changed from here on.
  std::vector<const TItem*> files, folders, links;
  int64_t total = 0;
  for (const auto& [path, item] : by_path) {
    if (item.entry == SIZE_MAX) continue;
    const zip::TReadEntry& e = entries[item.entry];
    if (e.is_dir) {
      folders.push_back(&item);
    } else if (e.is_link) {
      links.push_back(&item);
    } else {
      files.push_back(&item);
      total += static_cast<int64_t>(e.uncompressed_size);
    }
  }
  // The workers add to the same report, so each access to its lists while they run goes through
  // this mutex.
  std::mutex mu;
  auto problem = [&](const platform::Status& s, const std::string& name) {
    std::lock_guard<std::mutex> lock(mu);
    if (s.code() == platform::kLeadsOut)
      report.refused.push_back({name, "path through a link that leads out of the destination"});
    else
      report.failed.push_back({name, s.message()});
  };
  // Folders come before the files so that empty ones are made too. The count includes folders that
  // were there already, as only opening them has to succeed.
  for (const TItem* item : folders) {
    int fd = -1;
    const platform::Status s = root.OpenFolder(item->parts, true, &fd);
    if (s.ok()) {
      close(fd);
      ++report.folders;
    } else {
      problem(s, entries[item->entry].name);
    }
  }

  TProgressMeter meter(request.read.progress, total);
  const std::atomic<bool>* cancel = request.read.cancel;
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return entries[files[a]->entry].compressed_size > entries[files[b]->entry].compressed_size;
  });
  std::atomic<int64_t> restored{0}, bytes{0};
  RunParallel(order, Threads(request.read.threads), [&](size_t k) {
    if (cancel && cancel->load()) return;
    const TItem& item = *files[k];
    const zip::TReadEntry& e = entries[item.entry];
    const TPathParts folder(item.parts.begin(), item.parts.end() - 1);
    TRestoreRoot::TNewFile file;
    platform::Status s = root.CreateFile(folder, item.parts.back(), &file);
    if (!s.ok()) return problem(s, e.name);
    platform::Status write_error;
    // The data goes into the new file as it is unpacked, and only Commit below gives it the final
    // name. An entry that turns out damaged at its end therefore does not touch a file that
    // already stands there.
    const zip::TEntryOutcome o = reader.ReadEntry(
        item.entry,
        [&](const uint8_t* d, size_t n) {
          write_error = file.Write(d, n);
          meter.Add(static_cast<int64_t>(n));
          return write_error.ok();
        },
        cancel);
    if (o.error == zip::TEntryError::kCanceled) return;  // the file abandons itself
    // The sink stops the read only when a write fails, so the reason is in write_error and not in
    // the reader's outcome.
    if (o.error == zip::TEntryError::kSink) return problem(write_error, e.name);
    if (!o.ok()) {
      std::lock_guard<std::mutex> lock(mu);
      report.failed.push_back({e.name, o.reason});
      return;
    }
    s = file.Commit(e.has_mode, e.mode, e.mtime, item.replace);
    // The name was free when the conflicts were settled, but something has taken it since. That
    // file is left alone and listed as kept.
    if (s.code() == EEXIST) {
      std::lock_guard<std::mutex> lock(mu);
      report.kept.push_back(JoinParts(item.parts));
      return;
    }
    if (!s.ok()) return problem(s, e.name);
    ++restored;
    bytes += static_cast<int64_t>(e.uncompressed_size);
  });
  report.files = restored.load();
  report.bytes = bytes.load();
  // Files finished before the cancel stay and are counted. Links and folder times are left out.
  if (cancel && cancel->load()) {
    report.canceled = true;
    return report;
  }
  // Links are made after the files, so no file of this run is written through a link from the same
  // archive.
  for (const TItem* item : links) {
    const TPathParts folder(item->parts.begin(), item->parts.end() - 1);
    const platform::Status s = root.MakeLink(folder, item->parts.back(), item->link_target);
    if (s.ok())
      ++report.links;
    else if (s.code() == EEXIST)
      report.kept.push_back(JoinParts(item->parts));
    else
      problem(s, entries[item->entry].name);
  }
  // Folder times last, deepest first: writing into a folder changes its time.
  std::sort(folders.begin(), folders.end(),
            [](const TItem* a, const TItem* b) { return a->parts.size() > b->parts.size(); });
  for (const TItem* item : folders) {
    // The owner's rights are added to the stored mode, so 0555 becomes 0755 and the owner can
    // still enter and change the folder. A failure here is ignored, as the contents are already in
    // place.
    const zip::TReadEntry& e = entries[item->entry];
    (void)root.SetFolderAttributes(item->parts, e.has_mode, e.mode | 0700, e.mtime);
  }
  meter.Finish();
  // The workers add problems in no fixed order; sorting makes the reports of two equal runs read
  // alike.
  auto by_name = [](const TEntryProblem& a, const TEntryProblem& b) { return a.name < b.name; };
  std::sort(report.failed.begin(), report.failed.end(), by_name);
  std::sort(report.refused.begin(), report.refused.end(), by_name);
  std::sort(report.kept.begin(), report.kept.end());
  return report;
}

}  // namespace zem

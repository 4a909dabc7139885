// The writer's threads: pieces of a large file joined into one stream and
// read back by every reader, many small files with more and fewer threads
// than files, the same archive whatever the thread count, folders listed
// ahead of the walk, failures in the middle of a run, kept entries copied
// as they are, the helpers' number and priority, and jobs that throw.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/dir_list.h"
#include "platform/process.h"
#include "platform/processors.h"
#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_deflate.h"
#include "zip/zip_readers.h"
#include "zip/zip_reads.h"

namespace zem::zip {
namespace {

using test::ExpectReadersAccept;
using test::MixedBytes;
using test::RandomBytes;
using test::ReadFileBytes;
using test::RunCommand;
using test::TTempDir;

std::vector<std::string> KpzFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("KPZ", 0) == 0) out.push_back(e.path().string());
  return out;
}

// The threads of this process and their nice values.
std::vector<int> ThreadNices() {
  std::vector<int> out;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(e.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is field 3,
    // nice field 19.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 19 && rest >> field; ++i) {
    }
    int nice = 0;
    rest >> nice;
    out.push_back(nice);
  }
  return out;
}

// Reads of one file fail from a given offset on, as on a disk going bad.
class TFailingSource : public TZipSource {
 public:
  TFailingSource(std::shared_ptr<TZipSource> inner, int64_t fail_from)
      : inner_(std::move(inner)), fail_from_(fail_from) {
    size = inner_->size;
    mtime_ns = inner_->mtime_ns;
    mode = inner_->mode;
    read_only = inner_->read_only;
    archive = inner_->archive;
    busy = inner_->busy;
  }
  platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
    if (offset + static_cast<int64_t>(n) > fail_from_)
      return platform::Status::Error(EIO, "read: Input/output error");
    return inner_->ReadAt(offset, buf, n, got);
  }

 private:
  std::shared_ptr<TZipSource> inner_;
  int64_t fail_from_;
};

class TFailingZip : public TArhVCLZip {
 public:
  std::string fail_path;
  int64_t fail_from = 0;

 protected:
  platform::Status OpenSource(const std::string& path, platform::TBusyProbe probe,
                              std::shared_ptr<TZipSource>* source) const override {
    platform::Status st = TArhVCLZip::OpenSource(path, probe, source);
    if (st.ok() && path == fail_path) *source = std::make_shared<TFailingSource>(*source, fail_from);
    return st;
  }
};

class ZipParallelTest : public ::testing::Test {
 protected:
  void SetUpWriter(TArhVCLZip& z, const std::string& archive, const std::string& folder = "src") {
    z.SetZipName(archive);
    z.TempPath = tmp_.File("work");
    z.IncludeHiddenFiles = z.IncludeSysFiles = z.IncludeReadOnlyFiles = z.IncludeArchiveFiles = true;
    z.SourceFolders = {tmp_.File(folder) + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.FilesList = {tmp_.File(folder) + "/*.*"};
  }
  void SetUp() override { std::filesystem::create_directories(tmp_.File("work")); }
  // count files of up to max_size bytes in ten folders; name -> bytes.
  std::map<std::string, std::string> SmallFiles(const std::string& folder, int count, size_t max_size) {
    std::map<std::string, std::string> files;
    for (int i = 0; i < count; ++i) {
      const std::string name = "d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt";
      files[name] = MixedBytes(static_cast<size_t>(i * 7919) % (max_size + 1), static_cast<unsigned>(i));
      tmp_.Write(folder + "/" + name, files[name]);
      EXPECT_TRUE(platform::SetFileTime(tmp_.File(folder + "/" + name), 1600000000LL * 1000000000).ok());
    }
    return files;
  }
  TTempDir tmp_;
};

// Every piece but the last is left open and the next follows it: the
// joined stream inflates to the whole input for every kind of data and
// level, also when the last piece is short or empty.
TEST_F(ZipParallelTest, PiecesJoinIntoOneDeflateStream) {
  const std::string text = MixedBytes(3 * kPieceSize, 1);
  const std::string random = RandomBytes(2 * kPieceSize, 2);
  struct TCase {
    const char* name;
    std::string data;
    size_t piece;
  } cases[] = {
      {"text", text, kPieceSize},
      {"random (stored blocks)", random + text.substr(0, 1000), kPieceSize},
      {"zeros", std::string(3 * kPieceSize + 5, '\0'), kPieceSize},
      {"many small pieces", text.substr(0, 200000), 4096},
      {"empty last piece", text.substr(0, 2 * 70000), 70000},
  };
  for (const TCase& c : cases) {
    for (int level : {1, 6, 9}) {
      SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
      TPieceCompressor compressor(level);
      std::vector<uint8_t> out;
      uint32_t crc = 0;
      for (size_t at = 0;; at += c.piece) {
        const size_t n = std::min(c.piece, c.data.size() - std::min(at, c.data.size()));
        const bool last = at + c.piece > c.data.size();
        const auto* p = reinterpret_cast<const uint8_t*>(c.data.data()) + std::min(at, c.data.size());
        ASSERT_TRUE(compressor.Compress(p, n, last, &out));
        crc = Crc32Combine(crc, Crc32(0, p, n), n);
        if (last) break;
      }
      EXPECT_EQ(crc,
                ::crc32(0, reinterpret_cast<const Bytef*>(c.data.data()), static_cast<uInt>(c.data.size())));
      z_stream zs{};
      ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
      std::string back(c.data.size() + 1, '\0');
      zs.next_in = out.data();
      zs.avail_in = static_cast<uInt>(out.size());
      zs.next_out = reinterpret_cast<Bytef*>(back.data());
      zs.avail_out = static_cast<uInt>(back.size());
      EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
      EXPECT_EQ(zs.avail_in, 0u) << "bytes after the end of the stream";
      back.resize(zs.total_out);
      inflateEnd(&zs);
      EXPECT_TRUE(back == c.data);
    }
  }
}

TEST_F(ZipParallelTest, LargeFileInManyPiecesIsReadByEveryReader) {
  const std::string big = MixedBytes(3 * kPieceSize + 4321, 3) + std::string(kPieceSize, '\0') +
                          RandomBytes(kPieceSize / 2 + 17, 4);
  tmp_.Write("src/big.bin", big);
  tmp_.Write("src/small.txt", "small");
  struct TCase {
    int level;
    std::string password;
  } cases[] = {{6, ""}, {0, ""}, {6, "pieces"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.password.empty() ? "" : " encrypted"));
    const std::string archive = tmp_.File("big" + std::to_string(c.level) + c.password + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.PackLevel = c.level;
    z.Password = c.password;
    EXPECT_EQ(z.Zip(), 2);
    ExpectReadersAccept(archive, {{"big.bin", big}, {"small.txt", "small"}}, tmp_.path(), c.password);
    std::vector<std::string> bsdtar = {"bsdtar", "-xOf", archive};
    if (!c.password.empty()) bsdtar.insert(bsdtar.begin() + 1, "--passphrase=" + c.password);
    bsdtar.push_back("big.bin");
    EXPECT_TRUE(RunCommand(bsdtar).output == big) << "bsdtar extracts other bytes";
  }
}

// A thousand small files, with fewer threads than files, with more asked
// for than the processors (cut back to them), and three files for every
// processor: the same bytes, the same events in the same order.
TEST_F(ZipParallelTest, ManySmallFilesGiveTheSameArchiveForAnyThreadCount) {
  const auto files = SmallFiles("src", 1000, 3000);
  auto pack = [&](const std::string& name, int threads, std::vector<std::string>* events) {
    const std::string archive = tmp_.File(name);
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.Threads = threads;
    int last_percent = 0;
    z.OnStartZip = [&](TVCLZip&, const std::string& f, TZipHeaderInfo&, bool&) {
      events->push_back("start " + f);
    };
    z.OnEndZip = [&](TVCLZip&, const std::string& f, int64_t, int64_t, int64_t) {
      events->push_back("end " + f);
    };
    z.OnTotalPercentDone = [&](TVCLUnZip&, int p) {
      EXPECT_GE(p, last_percent);
      last_percent = p;
    };
    EXPECT_EQ(z.Zip(), 1000);
    EXPECT_EQ(last_percent, 100);
    return ReadFileBytes(archive);
  };
  std::vector<std::string> one_events;
  const std::string one = pack("one.zip", 1, &one_events);
  ASSERT_EQ(one_events.size(), 2000u);
  for (size_t i = 0; i < one_events.size(); i += 2)
    EXPECT_EQ(one_events[i].substr(6), one_events[i + 1].substr(4)) << "a file ended before the next started";
  ExpectReadersAccept(tmp_.File("one.zip"), files, tmp_.path());
  for (int threads : {2, 5000}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::string> events;
    EXPECT_TRUE(pack("n" + std::to_string(threads) + ".zip", threads, &events) == one);
    EXPECT_EQ(events, one_events);
  }

  tmp_.Write("few/a.txt", MixedBytes(5000, 1));
  tmp_.Write("few/b.txt", "");
  tmp_.Write("few/c.txt", MixedBytes(300000, 2));
  TArhVCLZip z;
  SetUpWriter(z, tmp_.File("few.zip"), "few");
  EXPECT_EQ(z.Zip(), 3);
  ExpectReadersAccept(tmp_.File("few.zip"),
                      {{"a.txt", tmp_.Read("few/a.txt")}, {"b.txt", ""}, {"c.txt", tmp_.Read("few/c.txt")}},
                      tmp_.path());
}

// Folders are listed ahead on the threads, more of them than may be listed
// ahead at once: the walk still finds the same files in the same order,
// leaves out hidden folders and folder links as a single thread does, and
// a stop while listings are in flight leaves nothing running.
TEST_F(ZipParallelTest, FoldersListedAheadGiveTheSameArchiveAndEvents) {
  std::function<void(const std::string&, int)> grow = [&](const std::string& folder, int depth) {
    tmp_.Write(folder + "/file.txt", MixedBytes(static_cast<size_t>(depth * 100 + folder.size()), depth));
    if (depth == 4) return;
    for (int i = 0; i < 4; ++i) grow(folder + "/s" + std::to_string(i), depth + 1);
  };
  grow("tree", 0);  // 341 folders
  tmp_.Write("tree/s1/.hidden/inside.txt", "hidden");
  std::filesystem::create_directory_symlink(tmp_.File("tree/s2"), tmp_.File("tree/s3/link"));
  std::vector<std::string> names;
  for (auto& e : std::filesystem::recursive_directory_iterator(tmp_.File("tree")))
    if (e.is_regular_file() && !e.is_symlink()) names.push_back(e.path().string());
  for (const std::string& n : names) ASSERT_TRUE(platform::SetFileTime(n, 1600000000LL * 1000000000).ok());

  const std::string tree = tmp_.File("tree");
  struct TCase {
    const char* tag;
    bool hidden;
    std::vector<std::string> masks;  // empty: the whole tree
  } cases[] = {
      {"plain", false, {}},
      {"hidden", true, {}},
      // One folder searched flat and deep, and a folder below it on its own.
      {"masks", true, {"|" + tree + "/*.*", tree + "/s1/*.txt", tree + "/*.txt"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.tag);
    const bool hidden = c.hidden;
    auto pack = [&](const std::string& name, int threads, std::vector<std::string>* events) {
      TArhVCLZip z;
      SetUpWriter(z, tmp_.File(name), "tree");
      if (!c.masks.empty()) z.FilesList = c.masks;
      z.IncludeHiddenFiles = hidden;
      z.AddDirEntriesOnRecurse = true;
      z.Threads = threads;
      z.OnStartZip = [&](TVCLZip&, const std::string& f, TZipHeaderInfo&, bool&) { events->push_back(f); };
      z.Zip();
      return ReadFileBytes(tmp_.File(name));
    };
    const std::string tag = c.tag;
    std::vector<std::string> one_events;
    const std::string one = pack(tag + "one.zip", 1, &one_events);
    EXPECT_EQ(std::count_if(one_events.begin(), one_events.end(),
                            [](const std::string& f) { return f.back() != '/'; }),
              static_cast<std::ptrdiff_t>(names.size()) - (hidden ? 0 : 1));  // every file once
    EXPECT_EQ(std::count_if(one_events.begin(), one_events.end(),
                            [](const std::string& f) { return f.find("/link") != std::string::npos; }),
              0);
    for (int threads : {2, 16}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      std::vector<std::string> events;
      EXPECT_TRUE(pack(tag + std::to_string(threads) + ".zip", threads, &events) == one);
      EXPECT_EQ(events, one_events);
    }
  }

  // Stopped while the walk is still listing: the third excluded file asks
  // for the stop, the next file taken ends the walk.
  for (const std::string& n : names) tmp_.Write(n.substr(tmp_.path().size() + 1) + ".keep", "k");
  const size_t threads_before = ThreadNices().size();
  TArhVCLZip z;
  SetUpWriter(z, tmp_.File("stopped.zip"), "tree");
  z.Threads = 16;
  z.ExcludeList = {"file.txt"};
  int skipped = 0;
  z.OnSkippingFile = [&](TVCLUnZip&, TSkipReason, const std::string&, int, bool&) {
    if (++skipped == 3) z.CancelZip();
  };
  EXPECT_THROW(z.Zip(), EUserCanceled);
  EXPECT_GE(skipped, 3);
  EXPECT_LT(skipped, 40);
  EXPECT_FALSE(std::filesystem::exists(tmp_.File("stopped.zip")));
  EXPECT_EQ(ThreadNices().size(), threads_before);
}

// A stop and a read error in the middle of a run with every thread busy:
// the old archive stays byte for byte, no temporary file, no archive
// attribute cleared, no thread left behind.
TEST_F(ZipParallelTest, CancelOrReadErrorMidRunLeavesTheOldArchive) {
  SmallFiles("src", 300, 20000);
  for (int i = 0; i < 3; ++i)
    tmp_.Write("src/big/large" + std::to_string(i) + ".bin", MixedBytes(3 * kPieceSize + 99, 10 + i));
  // Half the small files, the large ones, the other half.
  std::vector<std::string> items;
  for (const char* d : {"d0", "d1", "d2", "d3", "d4", "big", "d5", "d6", "d7", "d8", "d9"})
    items.push_back(tmp_.File("src/") + d + "/*.*");
  const std::string archive = tmp_.File("old.zip");
  {
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.FilesList = {tmp_.File("src/d0/*.*")};
    ASSERT_GT(z.Zip(), 0);
  }
  const std::string before = ReadFileBytes(archive);
  const size_t threads_before = ThreadNices().size();
  struct TCase {
    const char* name;
    bool update;
    std::string fail_path;  // empty: stopped after 100 files
    int64_t fail_from;
  } cases[] = {
      {"stopped in an update", true, "", 0},
      {"read error in a large file", true, tmp_.File("src/big/large1.bin"), 2 * kPieceSize + 5},
      {"read error in a small file", true, tmp_.File("src/d7/f247.txt"), 10},
      {"stopped in a new archive", false, "", 0},
      {"read error in a new archive", false, tmp_.File("src/big/large2.bin"), kPieceSize},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.update ? archive : tmp_.File("new.zip");
    TFailingZip z;
    SetUpWriter(z, target);
    z.FilesList = items;
    z.ZipAction = TZipAction::zaReplace;
    z.ResetArchiveBitOnZip = true;
    z.fail_path = c.fail_path;
    z.fail_from = c.fail_from;
    int ended = 0;
    z.OnEndZip = [&](TVCLZip& s, const std::string&, int64_t, int64_t, int64_t) {
      if (++ended == 100 && c.fail_path.empty()) s.CancelZip();
    };
    try {
      z.Zip();
      ADD_FAILURE() << "no exception";
    } catch (const EUserCanceled&) {
      EXPECT_TRUE(c.fail_path.empty());
    } catch (const EReadError& e) {
      EXPECT_FALSE(c.fail_path.empty());
      EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
    }
    EXPECT_GT(ended, 0) << "failed before the middle";
    if (c.update)
      EXPECT_TRUE(ReadFileBytes(archive) == before);
    else
      EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(KpzFiles(tmp_.File("work")).empty());
    EXPECT_TRUE(z.PackedFiles().empty());
    for (auto& e : std::filesystem::recursive_directory_iterator(tmp_.File("src"))) {
      if (e.is_regular_file()) {
        EXPECT_TRUE(platform::HasArchiveAttribute(e.path().string())) << e.path();
      }
    }
    EXPECT_EQ(ThreadNices().size(), threads_before);
  }
  // A run that succeeds clears them once the archive is in place.
  TArhVCLZip z;
  SetUpWriter(z, archive);
  z.ZipAction = TZipAction::zaReplace;
  z.ResetArchiveBitOnZip = true;
  EXPECT_EQ(z.Zip(), 303);
  EXPECT_FALSE(platform::HasArchiveAttribute(tmp_.File("src/d7/f247.txt")));
}

// Entries an update keeps are copied as they stand: everything in front of
// the one file that changed is the old archive's bytes.
TEST_F(ZipParallelTest, UpdateCopiesKeptEntriesAsTheyAre) {
  SmallFiles("src", 60, 30000);
  const std::string archive = tmp_.File("u.zip");
  {
    TArhVCLZip z;
    SetUpWriter(z, archive);
    ASSERT_EQ(z.Zip(), 60);
  }
  const std::string before = ReadFileBytes(archive);
  TZipDirectory dir;
  ASSERT_EQ(ParseZipDirectory(reinterpret_cast<const uint8_t*>(before.data()), before.size(), &dir), 0);
  const auto changed = std::find_if(dir.entries.begin(), dir.entries.end(),
                                    [](const TDirectoryEntry& e) { return e.header.name == "d3/f33.txt"; });
  ASSERT_NE(changed, dir.entries.end());
  tmp_.Write("src/d3/f33.txt", "changed");
  ASSERT_TRUE(platform::SetFileTime(tmp_.File("src/d3/f33.txt"), 1700000000LL * 1000000000).ok());
  TArhVCLZip z;
  SetUpWriter(z, archive);
  uint64_t percent_events = 0;
  z.OnTotalPercentDone = [&](TVCLUnZip&, int) { ++percent_events; };
  EXPECT_EQ(z.Zip(), 1);
  EXPECT_GT(percent_events, 1u);
  const std::string after = ReadFileBytes(archive);
  const size_t prefix = static_cast<size_t>(changed->local_offset);
  EXPECT_TRUE(after.compare(0, prefix, before, 0, prefix) == 0);
  EXPECT_EQ(RunCommand({"unzip", "-p", archive, "d3/f33.txt"}).output, "changed");
  EXPECT_EQ(RunCommand({"unzip", "-tqq", archive}).exit_code, 0);
}

// An update large enough that its files and old entries are matched on the
// threads in ranges, with every stored name twice (the same names below two
// source folders) and two old entries of one of them: each old entry meets
// the same file, and the archive and its events are those of one thread.
TEST_F(ZipParallelTest, LargeUpdateMatchesEntriesAsOneThreadDoes) {
  SmallFiles("a", 6000, 40);
  SmallFiles("b", 6000, 40);
  const std::string base = tmp_.File("base.zip");
  auto set_up = [&](TArhVCLZip& z, const std::string& archive) {
    SetUpWriter(z, archive, "a");
    z.SourceFolders = {tmp_.File("a") + "/", tmp_.File("b") + "/"};
    z.FilesList = {tmp_.File("a") + "/*.*", tmp_.File("b") + "/*.*"};
  };
  {
    TArhVCLZip z;
    set_up(z, base);
    ASSERT_EQ(z.Zip(), 12000);
  }
  // Each of these names is in the archive twice; a changed copy is written
  // again in the place of the entry it matches.
  for (const char* f : {"a/d1/f11.txt", "b/d1/f11.txt", "b/d7/f5997.txt", "a/d0/f3000.txt"}) {
    tmp_.Write(f, std::string("changed ") + f);
    ASSERT_TRUE(platform::SetFileTime(tmp_.File(f), 1700000000LL * 1000000000).ok());
  }
  std::string one;
  std::vector<std::string> one_events;
  for (int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string archive = tmp_.File("u" + std::to_string(threads) + ".zip");
    std::filesystem::copy_file(base, archive);
    TArhVCLZip z;
    set_up(z, archive);
    z.Threads = threads;
    std::vector<std::string> events;
    z.OnStartZip = [&](TVCLZip&, const std::string& f, TZipHeaderInfo&, bool&) { events.push_back(f); };
    EXPECT_EQ(z.Zip(), 4);
    const std::string bytes = ReadFileBytes(archive);
    if (threads == 1) {
      one = bytes;
      one_events = events;
    } else {
      EXPECT_TRUE(bytes == one);
      EXPECT_EQ(events, one_events);
    }
  }
  std::sort(one_events.begin(), one_events.end());
  EXPECT_EQ(one_events, (std::vector<std::string>{tmp_.File("a/d0/f3000.txt"), tmp_.File("a/d1/f11.txt"),
                                                  tmp_.File("b/d1/f11.txt"), tmp_.File("b/d7/f5997.txt")}));
  // Which copy of a name holds the new bytes: the first is a's, the second b's.
  const auto changed = RunCommand({test::kPython, "-c",
                                   "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1])\n"
                                   "seen = {}\n"
                                   "for i in z.infolist():\n"
                                   "    k = seen[i.filename] = seen.get(i.filename, 0) + 1\n"
                                   "    b = z.read(i)\n"
                                   "    if b.startswith(b'changed'): print(i.filename, k, b.decode())\n"
                                   "print(len(z.infolist()))\n",
                                   tmp_.File("u8.zip")});
  std::vector<std::string> lines;
  std::istringstream in(changed.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "12000", "d0/f3000.txt 1 changed a/d0/f3000.txt", "d1/f11.txt 1 changed a/d1/f11.txt",
                       "d1/f11.txt 2 changed b/d1/f11.txt", "d7/f5997.txt 2 changed b/d7/f5997.txt"}));
}

// The helpers run at the task's priority, and there are never more threads
// than the processors the process may use: with one left to it, Zip runs
// alone.
TEST_F(ZipParallelTest, HelpersTakeTheTaskPriorityAndNeverOutnumberTheProcessors) {
  SmallFiles("src", 40, 5000);
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first_cpu = 0;
  while (!CPU_ISSET(first_cpu, &all)) ++first_cpu;
  for (bool one_cpu : {false, true}) {
    SCOPED_TRACE(one_cpu ? "one processor" : "every processor");
    const std::vector<int> before = ThreadNices();
    std::vector<int> nices;
    int usable = 0;
    std::thread worker([&] {
      if (one_cpu) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first_cpu, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
      }
      usable = platform::UsableProcessorCount();
      TArhVCLZip z;
      SetUpWriter(z, tmp_.File(one_cpu ? "one.zip" : "all.zip"));
      z.Threads = 1000;
      z.ThreadPriority = 1;  // "lowest"
      z.OnTotalPercentDone = [&](TVCLUnZip&, int) {
        if (nices.empty()) nices = ThreadNices();
      };
      EXPECT_EQ(z.Zip(), 40);
    });
    worker.join();
    const int lowest = platform::NiceForPriority(1);
    const auto at_lowest = [lowest](const std::vector<int>& v) {
      return std::count(v.begin(), v.end(), lowest);
    };
    EXPECT_EQ(at_lowest(nices) - at_lowest(before), one_cpu ? 0 : usable - 1);
    if (one_cpu) {
      EXPECT_EQ(usable, 1);
    }
  }
}

// A job that throws, on a helper or on the waiting thread itself, wakes
// its waiter with the reason instead of ending the program, and the
// threads go on with the next job.
TEST_F(ZipParallelTest, AJobThatThrowsHandsItsReasonToTheWaiter) {
  struct TCase {
    const char* name;
    size_t threads;
    std::function<void()> job;
    const char* reason;
  };
  const std::vector<TCase> cases = {
      {"alone, a runtime error", 1, [] { throw std::runtime_error("listing broke"); }, "listing broke"},
      {"helpers, a runtime error", 4, [] { throw std::runtime_error("listing broke"); }, "listing broke"},
      {"helpers, out of memory", 4, [] { throw std::bad_alloc(); }, "out of memory"},
      {"helpers, not an exception", 4, [] { throw 7; }, "unknown failure"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReadAhead threads(c.threads, -1, 6, TSourceOpener());
    std::atomic<bool> failed_done{false};
    platform::Status failure;
    threads.PostJob(1, c.job, &failed_done, &failure);
    threads.WaitFor(failed_done);
    EXPECT_FALSE(failure.ok());
    EXPECT_NE(failure.message().find(c.reason), std::string::npos) << failure.message();

    std::atomic<bool> next_done{false};
    platform::Status next;
    bool ran = false;
    threads.PostJob(
        2, [&ran] { ran = true; }, &next_done, &next);
    threads.WaitFor(next_done);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(next.ok());
  }
}

}  // namespace
}  // namespace zem::zip

// An archive is on the disk before the writer says it is done, and an
// update's new archive before it takes the old one's name: a crash never
// leaves a finished-looking run whose archive the disk does not hold (the
// run goes on to delete sources and old archives). A large archive is also
// synced along the way by the writer's threads. fsync, fdatasync and
// rename are watched from inside the process: this binary puts its own in
// front of the C library's, notes each call and hands it on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zip/zip.h"

namespace {

std::mutex g_mu;
std::vector<std::string> g_calls;  // "fsync PATH" or "rename FROM TO"

std::string PathOfFd(int fd) {
  char buf[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "?";
}

void Note(std::string call) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_calls.push_back(std::move(call));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  Note("fsync " + PathOfFd(fd));
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  Note("fdatasync " + PathOfFd(fd));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  const int rc = real(from, to);
  const int err = errno;
  Note(std::string("rename ") + from + " " + to);
  errno = err;
  return rc;
}

namespace zem::zip {
namespace {

using test::TTempDir;

// Position of the first call for which match holds, or -1.
template <typename Pred>
int FindCall(const std::vector<std::string>& calls, Pred match) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (match(calls[i])) return static_cast<int>(i);
  return -1;
}

TEST(ZipDurable, TheArchiveIsOnTheDiskBeforeItIsDoneOrReplacesTheOldOne) {
  TTempDir tmp;
  for (int i = 0; i < 40; ++i)
    tmp.Write("src/d" + std::to_string(i % 4) + "/f" + std::to_string(i), std::string(i * 999, 'x'));
  std::filesystem::create_directories(tmp.File("work"));
  // As the system names open files.
  const std::string folder = std::filesystem::canonical(tmp.path()).string();
  const std::string archive = folder + "/out.zip";

  // Stored and incompressible: the archive passes the size at which the
  // threads sync it while it is written.
  std::string noise(20 << 20, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  tmp.Write("src/d0/large.bin", noise);

  for (const bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "new archive");
    if (update) tmp.Write("src/d1/changed", "new bytes");
    TArhVCLZip z;
    z.PackLevel = 0;
    z.Threads = 4;
    z.SetZipName(archive);
    z.TempPath = folder + "/work";
    z.Recurse = true;
    z.SetStorePaths(true);
    z.SourceFolders = {tmp.File("src") + "/"};
    z.FilesList = {tmp.File("src") + "/*.*"};
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_calls.clear();
    }
    ASSERT_GT(z.Zip(), 0);
    std::vector<std::string> calls;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      calls = g_calls;
    }
    std::string log;
    for (const std::string& c : calls) log += c + "\n";
    SCOPED_TRACE(log);

    const int folder_synced = FindCall(calls, [&](const std::string& c) { return c == "fsync " + folder; });
    if (!update) {
      const int synced = FindCall(calls, [&](const std::string& c) { return c == "fsync " + archive; });
      EXPECT_GE(synced, 0);
      EXPECT_GE(folder_synced, 0) << "the new name is not made durable";
      const int along = FindCall(calls, [&](const std::string& c) { return c == "fdatasync " + archive; });
      EXPECT_GE(along, 0) << "a large archive is not synced while it is written";
      EXPECT_LT(along, synced);
      continue;
    }
    // The temporary file is synced, renamed over the archive, and the
    // folder synced after that.
    const std::string prefix = "rename " + folder + "/work/", suffix = " " + archive;
    const int renamed = FindCall(calls, [&](const std::string& c) {
      return c.rfind(prefix, 0) == 0 && c.size() > prefix.size() + suffix.size() &&
             c.compare(c.size() - suffix.size(), std::string::npos, suffix) == 0;
    });
    ASSERT_GE(renamed, 0);
    const std::string& call = calls[static_cast<size_t>(renamed)];
    const std::string temp = call.substr(7, call.size() - 7 - suffix.size());
    const int temp_synced = FindCall(calls, [&](const std::string& c) { return c == "fsync " + temp; });
    EXPECT_GE(temp_synced, 0) << "the new archive is renamed without being synced";
    EXPECT_LT(temp_synced, renamed);
    const int folder_after = FindCall(calls, [&](const std::string& c) { return c == "fsync " + folder; });
    EXPECT_GT(folder_after, renamed) << "the rename is not made durable";
  }
}

}  // namespace
}  // namespace zem::zip

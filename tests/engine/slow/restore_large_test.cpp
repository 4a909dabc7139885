// A sparse file over 4 GiB packed (ZIP64), checked and restored: the same
// bytes, mode and time come back, and the restored file stays sparse, so
// the test costs a few megabytes of disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/restore.h"
#include "support/temp_dir.h"
#include "zip/vcl_zip.h"

namespace zem {
namespace {

using test::TTempDir;

// Reads n bytes at an offset without loading the whole file; a short read counts as a failure.
std::string ReadAt(const std::string& path, off_t at, size_t n) {
  std::string s(n, '\0');
  const int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  EXPECT_EQ(pread(fd, s.data(), n, at), static_cast<ssize_t>(n)) << path;
  close(fd);
  return s;
}

TEST(RestoreLargeTest, SparseFileOverFourGigabytesComesBackWholeAndSparse) {
  TTempDir tmp;
  struct statvfs fs {};
  ASSERT_EQ(statvfs(tmp.path().c_str(), &fs), 0);
  // f_bavail counts blocks open to ordinary users, in units of f_frsize. The margin covers a file
  // system that does not keep the holes.
  if (static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < (uint64_t{1} << 30)) GTEST_SKIP() << "less than 1 GiB free";
  const std::string big = tmp.File("src/big.bin");
  tmp.Write("src/small.txt", "small");
  // 4295032839 bytes, just too long for a 32-bit size field.
  const int64_t size = (int64_t{4} << 30) + 65536 + 7;
  {
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    // An offset cut to 32 bits would land at 100, so this text shows whether the high part
    // survives.
    ASSERT_EQ(pwrite(fd, "past 4 GiB", 10, (int64_t{4} << 30) + 100), 10);
    // This write also fixes the file's length.
    ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);  // the rest is holes of zeros
    const struct timespec t[2] = {{1262347267, 0}, {1262347267, 0}};
    // Follows the writes, each of which would reset the modification time.
    ASSERT_EQ(futimens(fd, t), 0);
    close(fd);
  }
  const std::string archive = tmp.File("big.zip");
  zip::TArhVCLZip z;
  z.SetZipName(archive);
  z.TempPath = tmp.path();
  z.SourceFolders = {tmp.File("src") + "/"};
  z.SetStorePaths(true);
  z.Recurse = true;
  z.StoreUnixModes = true;
  z.PackLevel = 1;
  z.FilesList = {tmp.File("src") + "/*.*"};
  // Both files must be packed, big.bin and small.txt.
  ASSERT_EQ(z.Zip(), 2);

  const TVerifyReport v = VerifyArchive(archive, {});
  EXPECT_TRUE(v.ok()) << v.Summary();

  TRestoreRequest r;
  r.archive = archive;
  r.destination = tmp.File("to");
  const TRestoreReport rep = RestoreArchive(r);
  ASSERT_TRUE(rep.ok()) << rep.error << (rep.failed.empty() ? "" : rep.failed[0].reason);
  EXPECT_EQ(rep.files, 2);
  const std::string back = tmp.File("to/big.bin");
  struct stat st {};
  ASSERT_EQ(stat(back.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtime, 1262347267);
  // st_blocks counts units of 512 bytes whatever the file system's block size, so this allows 16
  // MiB on disk for over 4 GiB of length.
  EXPECT_LT(st.st_blocks * 512, int64_t{16} << 20) << "the holes stay holes";
  // The explicit length keeps the zero bytes, where a plain C string would end at the first.
  // Reading past the text also checks that the hole comes back as zeros.
  EXPECT_EQ(ReadAt(back, 0, 8), std::string("head\0\0\0\0", 8));
  EXPECT_EQ(ReadAt(back, (int64_t{4} << 30) + 100, 10), "past 4 GiB");
  EXPECT_EQ(ReadAt(back, size - 6, 6), std::string("\0\0tail", 6));
  EXPECT_EQ(tmp.Read("to/small.txt"), "small");
}

}  // namespace
}  // namespace zem

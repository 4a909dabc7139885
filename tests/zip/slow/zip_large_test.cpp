// ZIP64: a file over 4 GiB (sparse, so it costs no disk) and an archive of
// more than 65534 entries, each read by the real readers and updated again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_readers.h"

namespace zem::zip {
namespace {

using test::RunCommand;
using test::TTempDir;

// Packs inputs that exceed the classic zip format's 32-bit sizes and 16-bit entry count, then
// proves the result with outside readers. Each test fills src in its own temporary folder, packs
// it with one writer and checks the archive, then adds a file through a second writer. That second
// writer is a fresh object given the same archive name and options, so the update has to work from
// an archive that already holds ZIP64 records.
void SetUpWriter(TArhVCLZip& z, const TTempDir& tmp, const std::string& archive) {
  z.SetZipName(archive);
  z.TempPath = tmp.path();
  z.IncludeHiddenFiles = z.IncludeSysFiles = z.IncludeReadOnlyFiles = z.IncludeArchiveFiles = true;
  z.SourceFolders = {tmp.File("src") + "/"};
  z.SetStorePaths(true);
  z.Recurse = true;
}

TEST(ZipLargeTest, FileOverFourGigabytesUsesZip64InBothHeaders) {
  TTempDir tmp;
  const std::string big = tmp.File("src/big.bin");
  tmp.Write("src/small.txt", "small");
  // 4294967296 + 4099 = 4294971395 bytes, past the 4294967295 that a 32-bit size field can hold.
  const int64_t size = (int64_t{4} << 30) + 4096 + 3;
  {
    // open creates no folders, so this relies on small.txt having been written into src first.
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);  // the rest is a hole of zeros
    close(fd);
  }
  const std::string archive = tmp.File("big.zip");
  TArhVCLZip z;
  SetUpWriter(z, tmp, archive);
  z.PackLevel = 1;
  z.FilesList = {big, tmp.File("src/small.txt")};
  EXPECT_EQ(z.Zip(), 2);

  // The local header: sizes escaped, version 45, a ZIP64 block with both sizes.
  const std::string head = test::ReadFileBytes(archive).substr(0, 30 + 7 + 20);
  // Zip fields are little-endian; the casts keep bytes of 0x80 and above from being sign-extended.
  // The slice holds the 30 fixed bytes, the 7 of "big.bin" and the 20 of extra field, which needs
  // big.bin packed first.
  auto g16 = [&](size_t at) { return static_cast<uint8_t>(head[at]) | static_cast<uint8_t>(head[at + 1]) << 8; };
  EXPECT_EQ(g16(4), 45);
  // The packed size at 18 and the full size at 22 are both escaped, though a file of zeros packs
  // to far less than 4 GiB.
  EXPECT_EQ(head.substr(18, 8), std::string(8, '\xff'));
  // Extra field length: 2 bytes of block id, 2 of block length and two 8-byte sizes make 20.
  EXPECT_EQ(g16(28), 20);
  // The extra field starts at 30 + 7 = 37, so the id is at 37, the block length at 39 and the full
  // size at 41.
  EXPECT_EQ(g16(37), 1);
  EXPECT_EQ(g16(39), 16);
  uint64_t usize = 0;
  for (int i = 7; i >= 0; --i) usize = usize << 8 | static_cast<uint8_t>(head[41 + i]);
  EXPECT_EQ(usize, static_cast<uint64_t>(size));

  auto r = RunCommand({"unzip", "-t", "-q", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  r = RunCommand({"7z", "t", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  r = RunCommand({"bsdtar", "-tf", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // zipfile takes file_size and extract_version from the central directory, which covers the
  // second of the two headers.
  r = RunCommand({test::kPython, "-c",
                  "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\n"
                  "i=z.getinfo('big.bin')\nprint(i.file_size, i.extract_version)\n"
                  "print(z.read('small.txt').decode())",
                  archive});
  EXPECT_EQ(r.output, std::to_string(size) + " 45\nsmall\n");

  // Updating keeps the big entry (copied with its ZIP64 values).
  tmp.Write("src/more.txt", "more");
  TArhVCLZip u;
  SetUpWriter(u, tmp, archive);
  u.FilesList = {tmp.File("src/more.txt")};
  EXPECT_EQ(u.Zip(), 1);
  r = RunCommand({"7z", "t", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  r = RunCommand({"unzip", "-Z1", archive});
  // Kept entries stay in front in their old order and the added one comes last.
  EXPECT_EQ(r.output, "big.bin\nsmall.txt\nmore.txt\n");
}

TEST(ZipLargeTest, MoreThan65534EntriesUseTheZip64EndRecord) {
  TTempDir tmp;
  // 66 * 1000 = 66000 entries, more than a 16-bit count can express.
  const int kFolders = 66, kPerFolder = 1000;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = tmp.File("src/d" + std::to_string(f));
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kPerFolder; ++i) {
      int fd = open((folder + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  const std::string archive = tmp.File("many.zip");
  TArhVCLZip z;
  SetUpWriter(z, tmp, archive);
  z.FilesList = {tmp.File("src") + "/*.*"};
  EXPECT_EQ(z.Zip(), kFolders * kPerFolder);
  // testzip reads every entry and returns None only if all are good; otherwise the assert ends the
  // script before the count is printed.
  const std::string count_script =
      "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\nprint(len(z.infolist()))";
  auto r = RunCommand({test::kPython, "-c", count_script, archive});
  EXPECT_EQ(r.output, std::to_string(kFolders * kPerFolder) + "\n");
  r = RunCommand({"unzip", "-t", "-q", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);
  r = RunCommand({"7z", "t", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);
  r = RunCommand({"bsdtar", "-tf", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);

  // The ZIP64 end record is read back by an update.
  tmp.Write("src/extra.txt", "extra");
  TArhVCLZip u;
  SetUpWriter(u, tmp, archive);
  u.FilesList = {tmp.File("src/extra.txt")};
  // Zip counts the entries it wrote, not the 66000 it kept.
  EXPECT_EQ(u.Zip(), 1);
  r = RunCommand({test::kPython, "-c", count_script, archive});
  EXPECT_EQ(r.output, std::to_string(kFolders * kPerFolder + 1) + "\n");
}

}  // namespace
}  // namespace zem::zip

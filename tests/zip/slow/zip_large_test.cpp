// ZIP64: a file over 4 GiB (sparse, so it costs no disk), plain and with
// AES, and an archive of more than 65534 entries, each read by the real
// readers and updated again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_reader.h"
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

constexpr int64_t kBigSize = (int64_t{4} << 30) + 4096 + 3;

// A sparse file of kBigSize bytes, zeros but for "tail" at its end.
void MakeBigFile(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "tail", 4, kBigSize - 4), 4);  // the rest is a hole of zeros
  close(fd);
}

uint64_t Get64At(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

// The blocks of an extra field by their id.
std::map<uint16_t, std::string> ExtraBlocks(const std::string& extra) {
  std::map<uint16_t, std::string> out;
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(extra[at]) | static_cast<uint8_t>(extra[at + 1]) << 8);
    const size_t n = static_cast<uint8_t>(extra[at + 2]) | static_cast<uint8_t>(extra[at + 3]) << 8;
    out[id] = extra.substr(at + 4, n);
    at += 4 + n;
  }
  return out;
}

TEST(ZipLargeTest, FileOverFourGigabytesUsesZip64InBothHeaders) {
  TTempDir tmp;
  const std::string big = tmp.File("src/big.bin");
  tmp.Write("src/small.txt", "small");
  const int64_t size = kBigSize;
  MakeBigFile(big);
  const std::string archive = tmp.File("big.zip");
  TArhVCLZip z;
  SetUpWriter(z, tmp, archive);
  z.PackLevel = 1;
  z.FilesList = {big, tmp.File("src/small.txt")};
  EXPECT_EQ(z.Zip(), 2);

  // The local header: sizes escaped, version 45, a ZIP64 block with both sizes.
  const std::string head = test::ReadFileBytes(archive).substr(0, 30 + 7 + 20);
  auto g16 = [&](size_t at) { return static_cast<uint8_t>(head[at]) | static_cast<uint8_t>(head[at + 1]) << 8; };
  EXPECT_EQ(g16(4), 45);
  EXPECT_EQ(head.substr(18, 8), std::string(8, '\xff'));
  EXPECT_EQ(g16(28), 20);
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
  EXPECT_EQ(r.output, "big.bin\nsmall.txt\nmore.txt\n");
}

// AES over 4 GiB: the 0x9901 block and the ZIP64 block side by side in
// both headers, and the entry kept as it stands by an update.
TEST(ZipLargeTest, AesEntryOverFourGigabytesCarriesZip64AndAesBlocks) {
  TTempDir tmp;
  const std::string big = tmp.File("src/big.bin");
  tmp.Write("src/small.txt", "small");
  MakeBigFile(big);
  const std::string password = "large secret";
  const std::string archive = tmp.File("big-aes.zip");
  TArhVCLZip z;
  SetUpWriter(z, tmp, archive);
  z.PackLevel = 1;
  z.Password = password;
  z.Encryption = TZipEncryption::kAes256;
  z.FilesList = {big, tmp.File("src/small.txt")};
  ASSERT_EQ(z.Zip(), 2);

  // The local header: method 99, sizes escaped, both blocks; ZIP64 holds
  // the plain size and the size of what is stored (salt, verifier, data, code).
  const std::string bytes = test::ReadFileBytes(archive);
  auto g16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  ASSERT_EQ(bytes.substr(30, 7), "big.bin");
  EXPECT_EQ(g16(4), 51);
  EXPECT_EQ(g16(6) & 1, 1) << "encrypted";
  EXPECT_EQ(g16(8), kMethodAes);
  EXPECT_EQ(bytes.substr(14, 12), std::string(4, '\0') + std::string(8, '\xff')) << "no CRC (AE-2), sizes escaped";
  const auto local = ExtraBlocks(bytes.substr(37, g16(28)));
  ASSERT_EQ(local.count(kZip64ExtraId), 1u);
  ASSERT_EQ(local.at(kZip64ExtraId).size(), 16u);
  EXPECT_EQ(Get64At(local.at(kZip64ExtraId), 0), static_cast<uint64_t>(kBigSize));
  const uint64_t stored = Get64At(local.at(kZip64ExtraId), 8);
  TAesExtra aes;
  ASSERT_EQ(local.count(0x9901), 1u);
  ASSERT_TRUE(FindAesExtra(bytes.substr(37, g16(28)), &aes));
  EXPECT_EQ(aes.vendor_version, 2);
  EXPECT_EQ(aes.strength, 3);
  EXPECT_EQ(aes.method, 8);

  // The central header, as our reader decodes it and as it stands.
  auto check_central = [&](const std::string& when) {
    SCOPED_TRACE(when);
    TZipReader reader;
    ASSERT_TRUE(reader.Open(archive).ok());
    const TReadEntry& e = reader.Entries()[0];
    ASSERT_EQ(e.name, "big.bin");
    EXPECT_TRUE(e.aes);
    EXPECT_EQ(e.aes_strength, 3);
    EXPECT_EQ(e.uncompressed_size, static_cast<uint64_t>(kBigSize));
    EXPECT_EQ(e.compressed_size, stored);
    const auto central = ExtraBlocks(e.extra);
    EXPECT_EQ(central.count(0x9901), 1u);
    ASSERT_EQ(central.count(kZip64ExtraId), 1u);
    EXPECT_EQ(Get64At(central.at(kZip64ExtraId), 0), static_cast<uint64_t>(kBigSize));
  };
  check_central("new");

  auto r = RunCommand({"7z", "t", "-p" + password, archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(RunCommand({"7z", "t", "-pwrong", archive}).exit_code, 0);
  r = RunCommand({"bsdtar", "-tf", archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;

  // An update copies the big entry as it stands and adds an AES one.
  tmp.Write("src/more.txt", "more");
  TArhVCLZip u;
  SetUpWriter(u, tmp, archive);
  u.Password = password;
  u.Encryption = TZipEncryption::kAes256;
  u.FilesList = {tmp.File("src/more.txt")};
  ASSERT_EQ(u.Zip(), 1);
  check_central("updated");
  EXPECT_TRUE(test::ReadFileBytes(archive).substr(0, 37 + g16(28) + stored) ==
              bytes.substr(0, 37 + g16(28) + stored))
      << "the entry copied byte for byte";

  // Our own reader: every byte back, the code checked; a wrong password
  // refused at the verifier.
  TZipReader reader;
  ASSERT_TRUE(reader.Open(archive).ok());
  ASSERT_EQ(reader.Entries().size(), 3u);
  reader.password = password;
  std::map<std::string, std::string> tails;
  for (size_t i = 0; i < reader.Entries().size(); ++i) {
    const TReadEntry& e = reader.Entries()[i];
    EXPECT_TRUE(e.aes) << e.name;
    uint64_t n = 0;
    std::string tail;
    const TEntryOutcome out = reader.ReadEntry(i, [&](const uint8_t* d, size_t k) {
      n += k;
      tail.append(reinterpret_cast<const char*>(d), k);
      if (tail.size() > 8) tail.erase(0, tail.size() - 8);
      return true;
    });
    EXPECT_TRUE(out.ok()) << e.name << ": " << out.reason;
    EXPECT_EQ(n, e.uncompressed_size) << e.name;
    tails[e.name] = tail;
  }
  EXPECT_EQ(tails["big.bin"], std::string(4, '\0') + "tail");
  EXPECT_EQ(tails["small.txt"], "small");
  EXPECT_EQ(tails["more.txt"], "more");
  reader.password = "wrong";
  EXPECT_EQ(reader.ReadEntry(0, {}).error, TEntryError::kBadPassword);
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

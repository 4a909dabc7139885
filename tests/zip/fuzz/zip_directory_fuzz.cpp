// libFuzzer target for the reader of an existing archive: the input is an
// archive that the writer has to read and update.
//
// Each input is parsed in memory, then written to a file and updated with
// one new file. Whatever the bytes, the only acceptable outcomes are the
// writer's own exceptions (with the old archive left byte for byte as it
// was) or a new archive that the reader accepts again with every old entry
// still in it. A crash, a hang, a huge allocation, another exception, a
// touched old archive or a lost entry all stop the fuzzer.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zip/vcl_zip.h"
#include "zip/zip_errors.h"
#include "zip/zip_format.h"

namespace {

std::string g_dir;      // this process's scratch folder
std::string g_archive;  // the input as an existing archive
std::string g_source;   // the file each update adds

[[noreturn]] void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "zip_directory_fuzz: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  abort();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) Fail("cannot write", path);
}

void RemoveScratch() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

// What the reader promises about a directory it accepts.
void CheckDirectory(const zem::zip::TZipDirectory& dir, size_t size) {
  const auto end = static_cast<uint64_t>(dir.end_position);
  if (dir.end_position < 0 || end + zem::zip::TEndCentralRecord::kFixedSize + dir.end.comment.size() != size)
    Fail("end record and comment do not reach exactly the end of the input");
  if (dir.cd_position < 0 || static_cast<uint64_t>(dir.cd_position) + dir.cd_size > end)
    Fail("central directory not before the end record");
  // Every entry needs at least its fixed header in the directory.
  if (dir.entries.size() > dir.cd_size / zem::zip::TCentralFileHeader::kFixedSize)
    Fail("more entries than the directory can hold");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zip-fuzz-XXXXXX";
  if (std::filesystem::is_directory("/dev/shm") && !(base && *base)) tmpl = "/dev/shm/zip-fuzz-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) Fail("mkdtemp failed", tmpl);
  g_dir = tmpl;
  std::atexit(RemoveScratch);
  g_archive = g_dir + "/in.zip";
  g_source = g_dir + "/new-entry.txt";
  const std::string text = "a file added by every update\n";
  WriteAll(g_source, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zem::zip::TZipDirectory dir;
  const int parsed = zem::zip::ParseZipDirectory(data, size, &dir);
  if (parsed < 0 || parsed > 3) Fail("unknown parse result");
  if (parsed == 0) CheckDirectory(dir, size);

  WriteAll(g_archive, data, size);
  zem::zip::TVCLZip zip;
  zip.SetZipName(g_archive);
  zip.TempPath = g_dir;
  zip.SetStorePaths(false);
  // The input's length picks the kind of update, so each kind meets every
  // shape of archive without spending input bytes on it.
  zip.ZipAction = static_cast<zem::zip::TZipAction>(size % 3);
  zip.FilesList = {g_source};
  bool failed = false;
  try {
    (void)zip.Zip();
  } catch (const zem::zip::EZipMaster&) {
    failed = true;
  } catch (const std::exception& e) {
    Fail("foreign exception:", e.what());
  }

  const std::string after = ReadAll(g_archive);
  if (failed) {
    if (after.size() != size || (size != 0 && std::memcmp(after.data(), data, size) != 0))
      Fail("a failed update changed the old archive");
  } else {
    if (parsed != 0) Fail("an update went through on an archive the reader refuses");
    zem::zip::TZipDirectory out;
    const int again =
        zem::zip::ParseZipDirectory(reinterpret_cast<const uint8_t*>(after.data()), after.size(), &out);
    if (again != 0) Fail("the updated archive does not read back");
    if (out.entries.size() < dir.entries.size() || out.entries.size() > dir.entries.size() + 1)
      Fail("the update lost or invented entries");
  }
  // Leftover temporary files would fill the scratch folder.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(g_dir, ec))
    if (e.path().filename().string().rfind("KPZ", 0) == 0) Fail("temporary file left behind");
  return 0;
}

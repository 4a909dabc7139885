// Helpers of the ZIP tests: running the real readers (Info-ZIP unzip,
// 7-Zip, libarchive bsdtar, Python's zipfile) on archives the tests make,
// and comparing what they extract with the sources.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zem::test {

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TCommandResult {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

// Runs argv without interpretation of its words (each is quoted).
inline TCommandResult RunCommand(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& a : argv) line += Quote(a) + " ";
  line += "2>&1 </dev/null";
  TCommandResult r;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Text-like words mixed with runs of random bytes: compresses about as well
// as ordinary documents.
inline std::string MixedBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s;
  s.reserve(n);
  const std::string words[] = {"backup ", "archive ", "zembrel ", "\n", "0123456789 "};
  while (s.size() < n) {
    if (gen() % 4 == 0) {
      for (int i = 0; i < 64 && s.size() < n; ++i) s.push_back(static_cast<char>(gen()));
    } else {
      s += words[gen() % 5];
    }
  }
  s.resize(n);
  return s;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

inline constexpr const char* kPython = "/usr/bin/python3";

// Python's view of an archive: one line per entry,
// "name-hex flag_bits create_system version_needed compress_type
// file_size crc comment-len extra-len", then "comment=<hex>". testzip runs
// first (with the password, when given).
inline TCommandResult PythonInfo(const std::string& archive, const std::string& password = "") {
  static const char* kScript = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
if sys.argv[2]:
    z.setpassword(sys.argv[2].encode())
bad = z.testzip()
if bad is not None:
    print('BAD', bad); sys.exit(3)
for i in z.infolist():
    raw = i.orig_filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
    print(raw.hex(), i.flag_bits, i.create_system, i.extract_version, i.compress_type,
          i.file_size, i.CRC, len(i.comment), len(i.extra))
print('comment=' + z.comment.hex())
)";
  return RunCommand({kPython, "-c", kScript, archive, password});
}

// "name=bytes" of every entry as Python's zipfile reads it, sorted; entries
// of the same name are each listed.
inline std::vector<std::string> EntriesWithBytes(const std::string& archive) {
  auto r = RunCommand({kPython, "-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "for i in z.infolist(): print(i.filename + '=' + z.read(i).decode())\n",
                       archive});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::string> out;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

// Every reader tests the archive; 7-Zip and Info-ZIP extract it, and the
// extracted files must equal expected (stored name -> bytes; a name ending
// in "/" is a folder).
inline void ExpectReadersAccept(const std::string& archive,
                                const std::map<std::string, std::string>& expected,
                                const std::string& work_dir, const std::string& password = "") {
  SCOPED_TRACE("archive " + archive);
  std::vector<std::string> unzip_t = {"unzip", "-t", "-q"};
  if (!password.empty()) unzip_t.insert(unzip_t.end(), {"-P", password});
  unzip_t.push_back(archive);
  auto r = RunCommand(unzip_t);
  EXPECT_EQ(r.exit_code, 0) << "unzip -t: " << r.output;
  r = RunCommand({"7z", "t", password.empty() ? "-p-" : "-p" + password, archive});
  EXPECT_EQ(r.exit_code, 0) << "7z t: " << r.output;
  r = RunCommand({"bsdtar", "-tf", archive});
  EXPECT_EQ(r.exit_code, 0) << "bsdtar -tf: " << r.output;
  r = PythonInfo(archive, password);
  EXPECT_EQ(r.exit_code, 0) << "python zipfile: " << r.output;

  for (const std::string tool : {"7z", "unzip"}) {
    const std::string out = work_dir + "/x-" + tool;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    if (tool == "7z") {
      r = RunCommand({"7z", "x", "-y", "-o" + out, password.empty() ? "-p-" : "-p" + password, archive});
    } else {
      std::vector<std::string> argv = {"unzip", "-q", "-o"};
      if (!password.empty()) argv.insert(argv.end(), {"-P", password});
      argv.insert(argv.end(), {archive, "-d", out});
      r = RunCommand(argv);
    }
    EXPECT_EQ(r.exit_code, 0) << tool << " extract: " << r.output;
    size_t files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(out))
      if (e.is_regular_file()) ++files;
    size_t expected_files = 0;
    for (const auto& [name, bytes] : expected) {
      if (!name.empty() && name.back() == '/') {
        EXPECT_TRUE(std::filesystem::is_directory(out + "/" + name)) << tool << ": folder " << name;
        continue;
      }
      ++expected_files;
      const std::string path = out + "/" + name;
      EXPECT_TRUE(std::filesystem::exists(path)) << tool << ": missing " << name;
      EXPECT_TRUE(ReadFileBytes(path) == bytes) << tool << ": bytes differ in " << name;
    }
    EXPECT_EQ(files, expected_files) << tool << ": number of extracted files";
    std::filesystem::remove_all(out);
  }
}

}  // namespace zem::test

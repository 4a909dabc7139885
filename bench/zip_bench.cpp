// zip_bench: packs files with the program's own ZIP writer, for benchmarks
// and for anyone who wants to pack a folder with it.
//
//   zip_bench [-0..-9] [-r] [-u|-R|-F] [-P password|-P -] [-A] [-D] [-T threads] ARCHIVE ITEM...
//
// ITEM is what a task puts into the writer's file list: a file, a folder
// ending in "/" (a folder entry), or a folder followed by a name mask such
// as /data/*.*. With -r masks also match in subfolders and entries keep
// their folders relative to the folder part of the item they came from, as
// a task's archive stores them. Prints the number of entries written and
// exits 0; prints the exception's class and message and exits 1; exits 2
// on bad usage.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "zip/vcl_zip.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage: zip_bench [-0..-9] [-r] [-u|-R|-F] [-P password|-P -] [-A] [-D] [-T threads] ARCHIVE ITEM...\n"
    "  -0..-9  store (0) or deflate level (default 6)\n"
    "  -r      recurse into subfolders, names relative to each item's folder\n"
    "  -u      update an existing archive (default), -R replace, -F freshen\n"
    "  -P      encrypt with this password; \"-\" reads it from the first line of stdin\n"
    "  -A      with -P: AES-256 (WinZip AE-2) instead of the traditional cipher\n"
    "  -D      add folder entries while recursing\n"
    "  -T      threads that read and compress (ZipThreads; default 0: every processor)\n"
    "  ITEM    a file, a folder ending in \"/\", or a folder with a mask: /data/*.*\n";

struct TArgs {
  int level = 6;
  bool recurse = false;
  bool dir_entries = false;
  bool aes = false;
  int threads = 0;
  bool action_given = false;
  zem::zip::TZipAction action = zem::zip::TZipAction::zaUpdate;
  std::string password;
  std::string archive;
  std::vector<std::string> items;
};

int Usage(const std::string& problem) {
  std::cerr << "zip_bench: " << problem << "\n" << kUsage;
  return kExitUsage;
}

// Returns kExitOk or the exit code of a usage error (already reported).
int ParseArgs(int argc, char** argv, TArgs* args) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-') break;
    if (a.size() == 2 && a[1] >= '0' && a[1] <= '9') {
      args->level = a[1] - '0';
    } else if (a == "-r") {
      args->recurse = true;
    } else if (a == "-D") {
      args->dir_entries = true;
    } else if (a == "-A") {
      args->aes = true;
    } else if (a == "-u" || a == "-R" || a == "-F") {
      const zem::zip::TZipAction action = a == "-u"   ? zem::zip::TZipAction::zaUpdate
                                          : a == "-R" ? zem::zip::TZipAction::zaReplace
                                                      : zem::zip::TZipAction::zaFreshen;
      if (args->action_given && action != args->action) return Usage("-u, -R and -F exclude each other");
      args->action = action;
      args->action_given = true;
    } else if (a == "-T") {
      if (i + 1 >= argc) return Usage("-T needs a number");
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n > 4096) return Usage("bad thread count");
      args->threads = static_cast<int>(n);
    } else if (a == "-P") {
      if (i + 1 >= argc) return Usage("-P needs a password");
      args->password = argv[++i];
      if (args->password == "-") {
        // Keeps the password out of the process list.
        if (!std::getline(std::cin, args->password)) return Usage("no password on stdin");
        if (!args->password.empty() && args->password.back() == '\r') args->password.pop_back();
      }
      if (args->password.empty()) return Usage("empty password");
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (i >= argc) return Usage("no archive named");
  args->archive = argv[i++];
  if (args->archive.empty()) return Usage("empty archive name");
  for (; i < argc; ++i) {
    if (argv[i][0] == '\0') return Usage("empty item");
    args->items.emplace_back(argv[i]);
  }
  if (args->items.empty()) return Usage("nothing to pack");
  if (args->aes && args->password.empty()) return Usage("-A needs -P");
  return kExitOk;
}

// The folder part of an item with its trailing "/", as a task keeps the
// source folder of each of its masks.
std::string FolderOf(const std::string& item) {
  const size_t slash = item.rfind('/');
  return slash == std::string::npos ? std::string() : item.substr(0, slash + 1);
}

// "zem::zip::EBadZipFile" -> "EBadZipFile".
std::string ClassName(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : typeid(e).name();
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

const char* ReasonName(zem::zip::TSkipReason r) {
  using zem::zip::TSkipReason;
  switch (r) {
    case TSkipReason::srBadPassword:
      return "srBadPassword";
    case TSkipReason::srNoOverwrite:
      return "srNoOverwrite";
    case TSkipReason::srFileOpenError:
      return "srFileOpenError";
    case TSkipReason::srCreateError:
      return "srCreateError";
    case TSkipReason::srExcludeList:
      return "srExcludeList";
    case TSkipReason::srArchiveBitNotSet:
      return "srArchiveBitNotSet";
    case TSkipReason::srNoFileToFreshen:
      return "srNoFileToFreshen";
    case TSkipReason::srSkippedInStartZip:
      return "srSkippedInStartZip";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  TArgs args;
  if (int rc = ParseArgs(argc, argv, &args); rc != kExitOk) return rc;

  zem::zip::TArhVCLZip zip;
  zip.SetZipName(args.archive);
  zip.PackLevel = args.level;
  zip.ZipAction = args.action;
  zip.Password = args.password;
  zip.Encryption = args.aes ? zem::zip::TZipEncryption::kAes256 : zem::zip::TZipEncryption::kPkware;
  zip.Recurse = args.recurse;
  zip.AddDirEntriesOnRecurse = args.dir_entries;
  zip.Threads = args.threads;
  // A task finds files of every attribute.
  zip.IncludeHiddenFiles = zip.IncludeSysFiles = true;
  zip.IncludeReadOnlyFiles = zip.IncludeArchiveFiles = true;
  // As a task opens them: a file another program is writing is not taken.
  zip.SourceShareMode = zem::zip::TShareMode::smDenyWrite;
  if (args.recurse) {
    zip.SetStorePaths(true);
    for (const std::string& item : args.items) zip.SourceFolders.push_back(FolderOf(item));
  }
  zip.FilesList = args.items;

  // Left-out files and warnings go to stderr; none of them stops the run.
  zip.OnSkippingFile = [](zem::zip::TVCLUnZip&, zem::zip::TSkipReason reason, const std::string& fname, int,
                          bool& retry) {
    retry = false;
    std::cerr << "skipped (" << ReasonName(reason) << "): " << fname << "\n";
  };
  zip.OnNoSuchFile = [](zem::zip::TVCLZip&, const std::string& fname) {
    std::cerr << "not found: " << fname << "\n";
  };
  zip.OnHandleMessage = [](zem::zip::TVCLUnZip&, int id, const std::string& msg1, const std::string& msg2,
                           unsigned, int& result) {
    result = 0;
    std::cerr << "warning " << id << ": " << msg1 << " [" << msg2 << "]\n";
  };

  try {
    const int count = zip.Zip();
    std::cout << count << "\n";
    return kExitOk;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << ClassName(e) << ": " << e.what() << "\n";
    return kExitFailed;
  }
}

// The packing step with the built-in writer: equal stored names from two
// source folders, the twice-reached file told in the log, and archive
// attributes cleared (and sources deleted) only once the archive is in
// place under its final name.
#include "engine/packaging.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/log.h"
#include "core/options.h"
#include "engine/temp_archive.h"
#include "platform/platform.h"
#include "platform/dir_list.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "zip/zip_aes.h"
#include "zip/zip_errors.h"
#include "zip/zip_format.h"
#include "zip/zip_readers.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

// Runs PackWithWriter over real files in a temporary folder and judges it by what it leaves: the
// archive, the folder around it, the sources and the log lines. The fixture fills one run context
// that points at one task record, so a test changes the task in place and the next run picks the
// change up. Where a failure or a look at the half-done state is needed, the test hangs a lambda
// on end_zip, which is called while the archive does not yet have its final name.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Sorted, because directory_iterator promises no order and the tests compare whole lists. What
// lies inside subfolders is not included.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The id of a process that has ended.
long EndedPid() {
  // The child leaves through _exit, so no exit handler of the test program runs in it. waitpid
  // then reaps it; until that, the dead child would stay a zombie and its id would still count as
  // a process.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class PackagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps whatever follows XDG_DATA_HOME out of the home folder of the user who runs the tests.
    setenv("XDG_DATA_HOME", dir_.File("xdg").c_str(), 1);
    task_.Number = 1001;
    task_.CompressMetod = 6;
    task_.SavePath = true;
    task_.StoreFullPathOnCopy = false;
    task_.ProcessSubfolders = true;
    SetLogEcho([this](const QString& line, int) { log_ << line; });
    WriteSources();
    fs::create_directories(dir_.File("out"));
    run_.task = &task_;
    run_.options = &options_;
    run_.zip_name = Q(final_name_);
    run_.source_folders = {Q(dir_.File("a/")), Q(dir_.File("b/"))};
    // The masks reach three files: a/notes.txt and, through ProcessSubfolders, a/sub/x.txt by the
    // first, b/notes.txt by the second. This is the 3 the tests expect from PackWithWriter.
    run_.files_list = {Q(dir_.File("a/*.*")), Q(dir_.File("b/*.*"))};
  }
  // The echo captures this fixture. Left in place, the next log line after the test would append
  // to a log_ that no longer exists.
  void TearDown() override { SetLogEcho({}); }
  // Two source folders with a stored name in common.
  void WriteSources() const {
    for (const auto& [name, bytes] : kSources) dir_.Write(name, bytes);
  }
  std::vector<std::string> Sources() const {
    std::vector<std::string> paths;
    for (const auto& source : kSources) paths.push_back(dir_.File(source.first));
    return paths;
  }

  // The two notes.txt differ in content, so a check can tell which folder an entry came from.
  static inline const std::pair<std::string, std::string> kSources[] = {
      {"a/notes.txt", "notes of a"}, {"a/sub/x.txt", "x"}, {"b/notes.txt", "notes of b"}};

  test::TTempDir dir_;
  TArhRecord task_;
  TOptions options_;
  TRunContext run_;
  QStringList log_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  const std::string final_name_ = dir_.File("out/Docs.zip");
};

TEST_F(PackagingTest, EqualNamesFromTwoSourceFoldersAreBothPacked) {
  struct TCase {
    const char* name;
    bool save_path;
    const char* sub_entry;
  } cases[] = {{"folders below the source folder", true, "sub/x.txt=x"}, {"bare names", false, "x.txt=x"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Archive and log start empty in each case, so that the count, the entries and the message can
    // only come from this run.
    fs::remove(final_name_);
    log_.clear();
    task_.SavePath = c.save_path;
    run_.zip_name = Q(final_name_);
    // a/notes.txt is also reached a second time, through its own name.
    run_.files_list = {Q(dir_.File("a/*.*")), Q(dir_.File("b/*.*")), Q(dir_.File("a/notes.txt"))};
    // Four hits, three entries: the last mask finds a/notes.txt again and it is skipped. A repeat
    // is judged by the source path, since b/notes.txt has the same stored name and is still
    // packed.
    EXPECT_EQ(PackWithWriter(run_), 3);
    EXPECT_EQ(test::EntriesWithBytes(final_name_),
              (std::vector<std::string>{"notes.txt=notes of a", "notes.txt=notes of b", c.sub_entry}));
    const QString line = log_.filter(Q(dir_.File("a/notes.txt"))).join("\n");
    EXPECT_TRUE(line.contains("[W] Файл " + Q(dir_.File("a/notes.txt")) +
                              " уже добавлен в архив и повторно не добавляется"))
        << log_.join("\n").toStdString();
  }
}

TEST_F(PackagingTest, TheTaskChoosesTheCipherOfItsPassword) {
  struct TCase {
    int encryption;
    // The PKWARE cipher leaves the compression method in the header, 8 for deflate. An AES entry
    // carries the AES marker in that field instead, so the method alone shows which cipher was
    // used.
    uint16_t method;  // of every entry
  } cases[] = {{kArhEncryptionPkware, 8}, {kArhEncryptionAes256, zip::kMethodAes}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.encryption);
    fs::remove(final_name_);
    task_.Password = QStringLiteral("pw");
    task_.ArhEncryption = c.encryption;
    run_.zip_name = Q(final_name_);
    EXPECT_EQ(PackWithWriter(run_), 3);
    const std::string bytes = test::ReadFileBytes(final_name_);
    zip::TMemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    zip::TZipDirectory dir;
    zip::ReadZipDirectory(source, &dir);
    // Fatal, because the loop below would pass without checking anything if the directory were
    // empty.
    ASSERT_EQ(dir.entries.size(), 3u);
    for (const zip::TDirectoryEntry& e : dir.entries) {
      EXPECT_EQ(e.header.method, c.method) << e.header.name;
      EXPECT_EQ(e.header.flags & zip::kFlagEncrypted, zip::kFlagEncrypted) << e.header.name;
    }
    // A second opinion from another program: 7z decrypts every entry with the password "pw" and
    // checks it.
    auto r = test::RunCommand({"7z", "t", "-ppw", final_name_});
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
}

TEST_F(PackagingTest, ArchiveAttributesAreClearedOnlyOnceTheArchiveIsInPlace) {
  // Apart from kComplete, each value names a disturbance that strikes at the first call of
  // end_zip, after packing has begun and before the archive takes its final name.
  enum class THow { kComplete, kStopped, kFinalNameTaken, kFinalFileTaken };
  struct TCase {
    const char* name;
    THow how;
    bool dispose;
  } cases[] = {
      {"complete", THow::kComplete, false},
      {"complete, sources deleted", THow::kComplete, true},
      {"stopped after the first file", THow::kStopped, false},
      {"final name taken meanwhile", THow::kFinalNameTaken, true},
      // Another machine backing up into the same folder finished first.
      {"final name taken by another archive", THow::kFinalFileTaken, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all and not remove: the case before may have left Docs.zip as a folder with a file in
    // it.
    fs::remove_all(dir_.File("out"));
    fs::create_directories(dir_.File("out"));
    WriteSources();
    // Checks the starting point. Without the attribute set on the fresh sources, finding it
    // cleared later would prove nothing.
    for (const std::string& f : Sources()) ASSERT_TRUE(platform::HasArchiveAttribute(f));
    task_.ResetArchiveBitOnZip = true;
    task_.DeleteFileAfterZip = c.dispose;
    // The stopped case sets this flag in the shared task, and the cases after it must not inherit
    // it.
    task_.StopTask = false;
    run_.zip_name = Q(final_name_);
    int ended = 0;
    run_.end_zip = [&](const QString&) {
      ++ended;
      if (c.how == THow::kStopped && ended == 1) {
        task_.StopTask = true;
        run_.CancelZip();
      }
      // Writing a file below Docs.zip turns the final name into a folder that is not empty, which
      // a rename cannot replace with a file.
      if (c.how == THow::kFinalNameTaken && ended == 1) dir_.Write("out/Docs.zip/other", "in the way");
      if (c.how == THow::kFinalFileTaken && ended == 1) dir_.Write("out/Docs.zip", "the other archive");
    };
    bool committed = c.how == THow::kComplete;
    if (c.how == THow::kStopped) {
      EXPECT_THROW(PackWithWriter(run_), zip::EUserCanceled);
    } else if (c.how == THow::kFinalNameTaken || c.how == THow::kFinalFileTaken) {
      // Caught by hand instead of with EXPECT_THROW, because the message must also name the
      // archive that could not be put in place.
      try {
        PackWithWriter(run_);
        ADD_FAILURE() << "the run must fail when its archive cannot take its name";
      } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(Q(final_name_))) << e.what();
      }
      EXPECT_EQ(Listing(dir_.File("out")), std::vector<std::string>{"Docs.zip"})
          << "nothing of this run may be left";
      if (c.how == THow::kFinalFileTaken) {
        EXPECT_EQ(dir_.Read("out/Docs.zip"), "the other archive");
      }
    } else {
      EXPECT_EQ(PackWithWriter(run_), 3);
    }
    // In the excluded case a regular file does stand under the final name, but it belongs to the
    // other writer; its content was compared above.
    if (c.how != THow::kFinalFileTaken) {
      EXPECT_EQ(fs::is_regular_file(final_name_), committed);
    }
    for (const std::string& f : Sources()) {
      if (committed && c.dispose) {
        EXPECT_FALSE(fs::exists(f)) << f;
      } else {
        ASSERT_TRUE(fs::exists(f)) << f;
        // The attribute must mirror the outcome: cleared after a completed run, still set after a
        // stopped or failed one, so that the next backup takes the file again.
        EXPECT_EQ(platform::HasArchiveAttribute(f), !committed) << f;
      }
    }
  }
}

// Two installations backing up into one shared folder with the same task
// number: each packs under a name of its own, and a run removes only the
// leftovers this machine made whose writer is gone.
TEST_F(PackagingTest, TemporaryNamesOfOtherWritersAreLeftAlone) {
  const QString tag = Q(platform::MachineTag());
  const QString out = Q(dir_.File("out/Docs.zip"));
  // getppid() stands for another process that is alive, EndedPid() for one that is gone. Only two
  // rows may be removed: both have this task's number and this machine's tag, and their writer is
  // either dead or this very process without holding the name.
  struct TLeftover {
    const char* what;
    QString name;
    bool removed;
  } leftovers[] = {
      {"another machine's, writing now", TempArchivePath(out, 1001, tag + "x", getppid(), 1), false},
      {"another machine's, its process id unknown here", TempArchivePath(out, 1001, "nas", EndedPid(), 1),
       false},
      {"this machine's, another process writing now", TempArchivePath(out, 1001, tag, getppid(), 2), false},
      {"this machine's, its process gone", TempArchivePath(out, 1001, tag, EndedPid(), 3), true},
      {"another task's, its process gone", TempArchivePath(out, 1002, tag, EndedPid(), 4), false},
      {"this process's, not held", TempArchivePath(out, 1001, tag, getpid(), 99999), true},
      {"a name of another form", Q(dir_.File("out/~1001.zip")), false},
  };
  // Each leftover holds its own description as content, so the later comparison shows not only
  // that a file survived but that nobody wrote into it.
  for (const TLeftover& l : leftovers) dir_.Write("out/" + QFileInfo(l.name).fileName().toStdString(), l.what);
  std::vector<std::string> seen;
  run_.end_zip = [&](const QString&) {
    // Only the first call is kept. It must show 7 - 2 + 1 = 6 names: both removable leftovers are
    // already gone and the temporary of this run has been added.
    if (seen.empty()) seen = Listing(dir_.File("out"));
  };
  EXPECT_EQ(PackWithWriter(run_), 3);
  EXPECT_EQ(test::EntriesWithBytes(final_name_).size(), 3u);
  // While it packed, its own temporary sat beside the others.
  EXPECT_EQ(seen.size(), std::size(leftovers) - 2 + 1);
  for (const TLeftover& l : leftovers) {
    const std::string path = dir_.File("out/" + QFileInfo(l.name).fileName().toStdString());
    EXPECT_EQ(fs::exists(path), !l.removed) << l.what;
    if (!l.removed) {
      EXPECT_EQ(dir_.Read("out/" + QFileInfo(l.name).fileName().toStdString()), l.what);
    }
  }
  // Six again, but the added one is now Docs.zip, which has taken the place of the temporary.
  EXPECT_EQ(Listing(dir_.File("out")).size(), std::size(leftovers) - 2 + 1);

  // Names held by this process are never taken twice.
  TTempArchiveName first(out, 1001), second(out, 1001);
  EXPECT_NE(first.path(), second.path());
  EXPECT_TRUE(first.path().startsWith(Q(dir_.File("out/~1001.")) + tag + "."));
  // The five survivors in the folder are not this run's to remove, and the two names just taken
  // are held, so nothing is left to clear.
  EXPECT_EQ(RemoveTempLeftovers(Q(dir_.File("out")), 1001), 0);
}

}  // namespace
}  // namespace zem

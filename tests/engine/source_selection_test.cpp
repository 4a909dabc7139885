/*
 * Exercises source selection from mask text to the files a walk hands over, mostly on real folders
 * built for each test. The first tests check mask splitting, root folders and matching on plain
 * strings; the later ones run the same rules through Selected, AnyFileToArchive and
 * MatchingPathExists over small trees, special files and paths longer than the system limit. Tests
 * that need another user or private namespaces start this same binary again with a gtest filter
 * and an environment variable, and the parent test judges the child by its output and exit code.
 * The busy-file tests pass one state object from call to call, so the order of calls within them
 * matters. Log echo, share settings and environment variables belong to the whole process, which
 * is why fixtures put the first two back when they finish.
 */
#include "engine/source_selection.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "engine/source_busy_file.h"
#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "platform/process.h"
#include "support/as_nobody.h"
#include "support/missing_tool.h"
#include "support/private_share.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Log lines as the tests see them.
class TLogCapture {
 public:
  // The callback holds this, so the echo has to be removed before the members go; the destructor
  // body does that while m_ and lines_ still exist.
  TLogCapture() {
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(m_);
      lines_ << line;
    });
  }
  ~TLogCapture() { SetLogEcho({}); }
  QStringList Lines() {
    std::lock_guard<std::mutex> lock(m_);
    return lines_;
  }
  // Lines() takes the lock and returns a copy, so the search runs unlocked. Holding m_ here as
  // well would deadlock, since std::mutex is not recursive.
  bool Has(const QString& text) {
    for (const QString& l : Lines())
      if (l.contains(text)) return true;
    return false;
  }

 private:
  std::mutex m_;
  QStringList lines_;
};

// The number 1001 is what the log tests look for as the "[1001]" prefix. Both masks are whole
// ";"-separated lists, not single items.
TArhRecord TaskWith(const QString& include, const QString& exclude = {}, bool subfolders = true) {
  TArhRecord t;
  t.Number = 1001;
  t.FileSourceMask = include;
  t.FileSourceExcludeMask = exclude;
  t.ProcessSubfolders = subfolders;
  return t;
}

// Runs the walk once for each item of the include list and joins the results. Folder order is not
// fixed by the system, so the paths are sorted before they are compared. A file reached by two
// items would be listed twice, as nothing here removes duplicates.
QStringList Selected(const TArhRecord& task, bool precheck_form = false, QStringList* problems = nullptr) {
  QStringList out;
  const TSourceFilter filter(task);
  for (QString mask : MaskListItems(task.FileSourceMask)) {
    if (precheck_form) mask.replace("*.*", "*");
    WalkIncludeMask(
        task, mask, filter,
        [&](const TSelectedFile& f) {
          // Returning true lets the walk go on to the next file; the tests that expect several
          // paths depend on it.
          out << f.path;
          return true;
        },
        [&](const QString& m) {
          if (problems) *problems << m;
        });
  }
  out.sort();
  return out;
}

TEST(MaskList, SplitsExactlyAsWritten) {
  // A ";" closes an item rather than opening the next one, so "a;;b" gives three items, ";" gives
  // one empty item, and the empty list gives none. A missing final ";" changes nothing. Spaces and
  // quotes stay part of the item, because a mask may contain them.
  struct Case {
    const char* list;
    QStringList items;
  } cases[] = {
      {"/a/*.*;/b/*.doc;", {"/a/*.*", "/b/*.doc"}},
      {"/a/*.*;/b/*.doc", {"/a/*.*", "/b/*.doc"}},
      {"/a/*.*", {"/a/*.*"}},
      {"", {}},
      {";", {""}},
      {"a;;b", {"a", "", "b"}},
      {" a ; \"b\" ", {" a ", " \"b\" "}},
  };
  for (const auto& c : cases) {
    const QString list = QString::fromUtf8(c.list);
    EXPECT_EQ(MaskListCount(list), c.items.size()) << c.list;
    EXPECT_EQ(MaskListItems(list), c.items) << c.list;
    for (int i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(MaskListItem(i, list), c.items[i]) << c.list << " #" << i;
    // One index past the end must give an empty string rather than fail. QString compares null and
    // empty as equal, so this does not tell the two apart.
    EXPECT_EQ(MaskListItem(static_cast<int>(c.items.size()), list), QString()) << c.list;
  }
}

TEST(MaskRoot, FolderBeforeTheFirstWildcard) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Data/Pro*/*.txt", "/Data/"},
      {"/Data/x.txt", "/Data/"},
      {"/Data//*", "/Data/"},
      {"/a/b?/c", "/a/"},
      {"/a/[bc]/d", "/a/"},
      {"*.txt", "/"},
      {"/*", "/"},
      {"//srv/share/d/*.*", "//srv/share/d/"},
  };
  for (const auto& [mask, root] : cases) EXPECT_EQ(MaskRoot(mask), root) << mask;
}

TEST(MaskMatch, WholePathsWithoutRegardToCase) {
  struct Case {
    const char* path;
    const char* mask;
    bool match;
  } cases[] = {
      {"/a/b.txt", "/a/*.txt", true},
      {"/a/sub/b.txt", "/a/*.txt", true},  // "*" spans folder levels
      {"/a/b.txt", "/A/*.TXT", true},
      {"/дом/Файл.TXT", "/ДОМ/файл.txt", true},
      {"/a/b.txt", "/a/*.doc", false},
      {"/a/b", "/a/*.*", false},  // the pre-check uses "*" for that
      {"/a/b", "/a/*", true},
      {"/a/b.txt", "/a/?.txt", true},
      {"/a/bb.txt", "/a/?.txt", false},
      {"/a/b.txt", "/a/[abc].txt", true},
      {"/a/B.txt", "/a/[a-c].txt", true},
      {"/a/d.txt", "/a/[a-c].txt", false},
      {"/a/d.txt", "/a/[!a-c].txt", true},
      {"/a/b.txt", "/a/[!abc].txt", false},
      {"/a/-.txt", "/a/[a-].txt", true},
      {"", "", true},
      {"/a", "", false},
      {"/a/b/c/d.x", "*", true},
      {"/a/b/c/d.x", "*/d.x", true},
      {"/a/b/c/d.xy", "*/d.x", false},
      {"/aaa/b", "/a*a*a/b", true},
      {"/temp/x", "/a/temp/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskMatch(c.path, c.mask), c.match) << c.path << " ~ " << c.mask;

  // The number in the message is the position, counted from 1, of the character where the set
  // breaks. In "/a/[]x" the "]" is the fifth character, so the text says 5; "/a/[bc" has six
  // characters and no closing bracket, so it says 7, one past the end.
  const std::pair<const char*, const char*> invalid[] = {
      {"/a/[bc", "'/a/[bc' is an invalid mask at (7)"},
      {"/a/[]x", "'/a/[]x' is an invalid mask at (5)"},
      {"[!]", "'[!]' is an invalid mask at (3)"},
      {"/a/[-z]", "'/a/[-z]' is an invalid mask at (5)"},
  };
  for (const auto& [mask, text] : invalid) {
    try {
      // The path already differs from the "/a/" masks at its second character, yet the error is
      // still expected. A bad mask must therefore be noticed even when matching could have stopped
      // earlier.
      MaskMatch("/whatever", mask);
      ADD_FAILURE() << mask << " was accepted";
    } catch (const EMaskError& e) {
      EXPECT_EQ(e.text(), QString::fromUtf8(text)) << mask;
    }
  }
}

// A small source tree:
//   top.txt  noext  skip.tmp  Temp/t.txt  sub/deep.txt  sub/x.tmp  sub/in/more.doc
class SourceTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds its own relative name as content.
    for (const char* f :
         {"top.txt", "noext", "skip.tmp", "Temp/t.txt", "sub/deep.txt", "sub/x.tmp", "sub/in/more.doc"})
      dir_.Write(f, f);
    root_ = Q(dir_.path());
  }
  QString P(const char* rel) const { return root_ + "/" + rel; }
  test::TTempDir dir_;
  QString root_;
};

TEST_F(SourceTree, IncludeExcludeAndSubfolders) {
  struct Case {
    const char* name;
    QString include;
    QString exclude;
    bool subfolders;
    QStringList want;
  } cases[] = {
      {"everything",
       P("*"),
       "",
       true,
       {P("Temp/t.txt"), P("noext"), P("skip.tmp"), P("sub/deep.txt"), P("sub/in/more.doc"), P("sub/x.tmp"),
        P("top.txt")}},
      {"no subfolders: '*' cannot reach them", P("*"), "", false, {P("noext"), P("skip.tmp"), P("top.txt")}},
      {"name exclude in every folder",
       P("*"),
       "*.tmp",
       true,
       {P("Temp/t.txt"), P("noext"), P("sub/deep.txt"), P("sub/in/more.doc"), P("top.txt")}},
      {"path exclude of a folder", P("*.txt"), P("Temp/*"), true, {P("sub/deep.txt"), P("top.txt")}},
      {"a folder name without wildcard excludes nothing",
       P("*.txt"),
       P("Temp/"),
       true,
       {P("Temp/t.txt"), P("sub/deep.txt"), P("top.txt")}},
      {"two include items, letters of any case",
       P("*.DOC") + ";" + P("TOP.txt") + ";",
       "",
       true,
       {P("sub/in/more.doc"), P("top.txt")}},
      {"missing folder yields nothing", P("nope/*") + ";" + P("sub/in/*"), "", true, {P("sub/in/more.doc")}},
      {"empty item yields nothing", ";" + P("noext"), "", false, {P("noext")}},
  };
  for (const auto& c : cases) {
    const TArhRecord t = TaskWith(c.include, c.exclude, c.subfolders);
    // The expected lists follow the case-sensitive sort in Selected, so "Temp/t.txt" stands before
    // "noext".
    EXPECT_EQ(Selected(t), c.want) << c.name;
    // The pre-check and the walk have to agree on each of these tasks. They differ only for "*.*",
    // which the next test covers.
    EXPECT_EQ(AnyFileToArchive(t), !c.want.isEmpty()) << c.name;
  }
}

TEST_F(SourceTree, PrecheckFindsNamesWithoutExtension) {
  // A folder of its own is needed, because the fixture's files with a dot in their names would
  // satisfy "*.*" and hide the difference.
  test::TTempDir only;
  only.Write("README", "x");
  const TArhRecord t = TaskWith(Q(only.path()) + "/*.*");
  EXPECT_TRUE(Selected(t).isEmpty());  // copy mode's form: "*.*" needs a dot
  EXPECT_TRUE(AnyFileToArchive(t));    // the pre-check's form: "*"
}

TEST_F(SourceTree, InvalidMasksRaise) {
  EXPECT_THROW(AnyFileToArchive(TaskWith(P("[x"))), EMaskError);
  // The include mask is valid here, so the error can only come from the exclude list.
  EXPECT_THROW(AnyFileToArchive(TaskWith(P("*"), "[]")), EMaskError);
  QString found;
  EXPECT_THROW(MatchingPathExists(P("*[x"), &found), EMaskError);
}

TEST_F(SourceTree, ArchiveAttributeSelectsChangedFiles) {
  TArhRecord t = TaskWith(P("*"));
  t.SkipIfArchiveBitNotSet = true;
  EXPECT_TRUE(AnyFileToArchive(t));  // every file starts out changed
  // The list is built once before the loop starts, so clearing attributes inside it does not
  // change what is being iterated.
  for (const QString& f : Selected(t)) {
    const platform::Status s = platform::ClearArchiveAttribute(f.toStdString());
    // The attribute is kept in user extended attributes, which some file systems do not support.
    // Without them the rest of the test has nothing to check.
    if (s.code() == ENOTSUP) GTEST_SKIP() << "no user extended attributes here";
    ASSERT_TRUE(s.ok()) << s.message();
  }
  EXPECT_FALSE(AnyFileToArchive(t));
  EXPECT_TRUE(Selected(t).isEmpty());
  // Without the switch the attribute does not matter.
  t.SkipIfArchiveBitNotSet = false;
  EXPECT_TRUE(AnyFileToArchive(t));
  // The switch goes back on before the file is changed, so the next selection depends on the
  // attribute again. The pause gives the write a later file time than the clearing had.
  t.SkipIfArchiveBitNotSet = true;
  // A later write sets it again.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  { std::ofstream(P("sub/deep.txt").toStdString(), std::ios::app) << "changed"; }
  EXPECT_EQ(Selected(t), QStringList{P("sub/deep.txt")});
  // No file "x" exists in the tree, so the answer has to come from the attribute value passed in,
  // not from looking at the disk.
  EXPECT_TRUE(PassesFilters(t, P("x"), true));
  EXPECT_FALSE(PassesFilters(t, P("x"), false));
}

TEST(SourceSpecialFiles, FifosSocketsDanglingAndFolderLinks) {
  test::TTempDir dir;
  const std::string r = dir.path();
  dir.Write("real/file.txt", "x");
  ASSERT_EQ(mkfifo((r + "/pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink((r + "/gone").c_str(), (r + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink(r.c_str(), (r + "/real/loop").c_str()), 0);  // a link back to the top
  ASSERT_EQ(symlink((r + "/real/file.txt").c_str(), (r + "/filelink").c_str()), 0);
  // bind() alone creates the socket's entry in the folder; nobody has to listen on it. The
  // descriptor stays open until the end of the test.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = r + "/sock";
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  const QString root = Q(r);
  // Only real files and links to them; the loop is not followed, the pipe
  // never opened (a walk that opened it would hang here).
  EXPECT_EQ(Selected(TaskWith(root + "/*")), (QStringList{root + "/filelink", root + "/real/file.txt"}));
  // With nothing else to pack they are said, since no packer will see them.
  QStringList said;
  EXPECT_FALSE(AnyFileToArchive(TaskWith(root + "/pipe;" + root + "/dangling;" + root + "/sock"),
                                [&](const QString& text) { said << text; }));
  // The two messages come in the order of the mask items. The dangling link between them is left
  // out without a message.
  EXPECT_EQ(said, (QStringList{"Файл " + root + "/pipe пропущен: именованный канал (FIFO)",
                               "Файл " + root + "/sock пропущен: сокет"}));
  QString found;
  EXPECT_TRUE(MatchingPathExists(root + "/real/loo*", &found));  // a link to a folder is a folder that exists
  EXPECT_EQ(found, root + "/real/loop");
  // "gone" occurs only as the target of the dangling link. Masks are compared with the names of
  // entries, so a link's target text does not count.
  EXPECT_FALSE(MatchingPathExists(root + "/*gone*", &found));
  close(sock);
}

TEST_F(SourceTree, MatchingPathExistsForConditions) {
  dir_.Write("Flags/Sub/x.ok", "");
  QString found = "stale";
  EXPECT_TRUE(MatchingPathExists(P("top.txt"), &found));
  EXPECT_EQ(found, P("top.txt"));
  EXPECT_TRUE(MatchingPathExists(P("sub"), &found));  // a folder counts
  EXPECT_FALSE(MatchingPathExists(P("absent.lock"), &found));
  // A failed search must clear the result, or a caller would go on with the path from the call
  // before, here "sub".
  EXPECT_EQ(found, "");
  EXPECT_TRUE(MatchingPathExists(P("Flags/*.ok"), &found));  // subfolders always entered
  EXPECT_EQ(found, P("Flags/Sub/x.ok"));
  // Both "sub/in" and "sub/in/more.doc" match this mask, because the last "*" may span a slash.
  // Expecting "sub/in" therefore also fixes that a folder is tested before its contents.
  EXPECT_TRUE(MatchingPathExists(P("*/i*"), &found));  // a matching folder is found too
  EXPECT_EQ(found, P("sub/in"));
  EXPECT_FALSE(MatchingPathExists(P("*.none"), &found));
  EXPECT_EQ(found, "");
}

TEST(WriterLists, ItemsFoldersAndExcludeForms) {
  TArhRecord t = TaskWith("/a/*.*;/b/c/x?.doc;", "*.*;/a/tmp/*.*;*.bak");
  // With true, each exclude item ending in "*.*" is followed by a twin ending in "*", so names
  // without a dot are excluded too. "*.bak" gets no twin, as its extension is a real condition.
  const TWriterSourceLists builtin = WriterSourceLists(t, true);
  EXPECT_EQ(builtin.FilesList, (QStringList{"/a/*.*", "/b/c/x?.doc"}));
  EXPECT_EQ(builtin.SourceFolders, (QStringList{"/a/", "/b/c/"}));
  EXPECT_EQ(builtin.ExcludeList, (QStringList{"*.*", "*", "/a/tmp/*.*", "/a/tmp/*", "*.bak"}));
  EXPECT_EQ(WriterSourceLists(t, false).ExcludeList, (QStringList{"*.*", "/a/tmp/*.*", "*.bak"}));
  EXPECT_EQ(WalkerExcludeMasks(t), (QStringList{"*/*.*", "/a/tmp/*.*", "*/*.bak"}));
}

// ---- Deep trees --------------------------------------------------------------

// Removes a tree of any depth (std::filesystem gives up past the path limit).
void RemoveTreeAt(int parent, const char* name) {
  // Each step opens a single name relative to its parent, so no path string ever grows with the
  // depth. O_NOFOLLOW keeps a link from leading the removal out of the tree.
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) {
    if (DIR* d = fdopendir(fd)) {
      std::vector<std::string> names;
      // The names are collected first, because removing entries while readdir() is still going may
      // make it miss some.
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      for (const auto& n : names) {
        // Plain unlinkat() fails on a folder, and that failure is the sign to descend. One
        // descriptor per level stays open during the recursion.
        if (unlinkat(dirfd(d), n.c_str(), 0) != 0) RemoveTreeAt(dirfd(d), n.c_str());
      }
      // Closes fd as well, since fdopendir() took it over.
      closedir(d);
    }
  }
  // Works only once the folder is empty, so it has to follow the loop.
  unlinkat(parent, name, AT_REMOVEDIR);
}

TEST(SourceDeepTree, PathsBeyondThePathLimitAreWalked) {
  test::TTempDir dir;
  // 200 characters stay below the usual limit of 255 for one name, so only the length of the whole
  // path is put to the test.
  const std::string level(200, 'd');
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string expected = dir.path();
  // The tree is built from descriptor to descriptor, because a system call given the full path
  // would fail with ENAMETOOLONG long before the bottom.
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
    const int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
    expected += "/" + level;
  }
  const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(fd);
  expected += "/bottom.txt";
  // 30 levels of 201 bytes each, slash included, make 6030 bytes even before the root and the file
  // name are added, well past the limit of 4096.
  ASSERT_GT(expected.size(), 4096u);

  TArhRecord t = TaskWith(Q(dir.path()) + "/*.txt");
  t.SkipIfArchiveBitNotSet = true;
  std::vector<TSelectedFile> got;
  QStringList problems;
  // access_path has to be used inside the callback; the full path in f.path is too long to open.
  // The callback also clears the attribute, so the walk must cope with a file being changed while
  // it stands on it.
  WalkIncludeMask(
      t, t.FileSourceMask, TSourceFilter(t),
      [&](const TSelectedFile& f) {
        got.push_back(f);
        // The short path reaches the file while the walk stands on it.
        std::ifstream in(f.access_path);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "deep");
        EXPECT_TRUE(platform::ClearArchiveAttribute(f.access_path).ok());
        return true;
      },
      [&](const QString& m) { problems << m; });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, Q(expected));
  // The flag was read before the callback cleared the attribute, so the stored entry still shows
  // it as set.
  EXPECT_TRUE(got[0].has_archive_attribute);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  EXPECT_FALSE(AnyFileToArchive(t));  // its attribute was cleared through the short path
  t.SkipIfArchiveBitNotSet = false;
  EXPECT_TRUE(AnyFileToArchive(t));
  QString found;
  EXPECT_TRUE(MatchingPathExists(Q(dir.path()) + "/*bottom.txt", &found));
  EXPECT_EQ(found, Q(expected));

  // Has to happen before dir is destroyed, since an ordinary recursive removal cannot handle this
  // depth.
  const int top = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  RemoveTreeAt(top, level.c_str());
  close(top);
}

// ---- Unreadable sources, as a user who really cannot read them --------------

constexpr char kChildEnv[] = "ZEMBREL_SELECTION_UNPRIVILEGED_ROOT";

// Runs in the unprivileged child only: prints what the walk saw.
TEST(SourceUnprivileged, ChildWalk) {
  const char* root = std::getenv(kChildEnv);
  if (!root) GTEST_SKIP() << "runs only inside UnreadableFolderIsReportedNotSkipped";
  QStringList problems;
  const QStringList got = Selected(TaskWith(Q(root) + "/*"), false, &problems);
  // The parent searches the captured output for these exact prefixes and line ends, so the two
  // tests have to change together.
  for (const QString& f : got) std::printf("SELECTED %s\n", f.toUtf8().constData());
  for (const QString& p : problems) std::printf("PROBLEM %s\n", p.toUtf8().constData());
}

TEST(SourceUnprivileged, UnreadableFolderIsReportedNotSkipped) {
  // Root ignores permission bits, so the locked folder would simply be readable; the walk has to
  // run as another user, and only root can switch to one.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  test::TTempDir dir;
  dir.Write("open.txt", "x");
  dir.Write("secret.txt", "x");
  dir.Write("locked/inner.txt", "x");
  const std::string r = dir.path();
  // The other user must be able to list and enter the top folder, or the walk would fail there and
  // never come to the locked one.
  chmod(r.c_str(), 0755);
  chmod((r + "/open.txt").c_str(), 0644);
  chmod((r + "/secret.txt").c_str(), 0000);
  chmod((r + "/locked").c_str(), 0000);
  const std::string copy = test::SelfForNobody();
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  setenv(kChildEnv, r.c_str(), 1);
  // --clear-groups drops root's supplementary groups, which could otherwise still grant access.
  // The filter limits the child to the one test that prints the walk.
  const platform::TRunOutcome out =
      platform::RunToEnd({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", copy,
                          "--gtest_filter=SourceUnprivileged.ChildWalk"},
                         o, 60000);
  // Removed at once, so that ChildWalk stays skipped if it runs in this process later.
  unsetenv(kChildEnv);
  ASSERT_TRUE(out.started) << out.err;
  ASSERT_EQ(out.exit_code, 0) << out.out << out.err;
  // The unreadable file is still a file to back up (packing reports it);
  // the folder that cannot be listed is named, not passed over.
  EXPECT_NE(out.out.find("SELECTED " + r + "/open.txt\n"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("SELECTED " + r + "/secret.txt\n"), std::string::npos) << out.out;
  EXPECT_EQ(out.out.find("inner.txt"), std::string::npos) << out.out;
  EXPECT_NE(
      out.out.find("PROBLEM Папка недоступна, её файлы не будут найдены: " + r + "/locked: нет доступа"),
      std::string::npos)
      << out.out;
  chmod((r + "/locked").c_str(), 0755);
}

// ---- Busy files ----------------------------------------------------------------

class BusyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.db", "a");
    dir_.Write("b.db", "b");
    // Another program writes both files for as long as the test runs.
    ASSERT_TRUE(writer_
                    .Start({"sh", "-c", "exec 3>>\"$0\" 4>>\"$1\"; echo ready; sleep 300", dir_.File("a.db"),
                            dir_.File("b.db")},
                           {"", platform::TChildOutput::kCapture, "", {}})
                    .ok());
    // Waits at most about two seconds (200 times 10 ms) for that output. Without the wait a test
    // could look at the files before the writer has them open.
    for (int i = 0; i < 200 && writer_.output().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    task_.Number = 1001;
    // With the question switched off, PSDefaultAction decides; PromptAnswersYesForOneFile turns it
    // back on.
    task_.PromtShare = false;
  }
  void TearDown() override { writer_.Stop(100); }
  QString A() const { return Q(dir_.File("a.db")); }
  QString B() const { return Q(dir_.File("b.db")); }

  test::TTempDir dir_;
  platform::TProcess writer_;
  TArhRecord task_;
  TLogCapture log_;
};

TEST_F(BusyFile, YesToAllPacksEveryBusyFileOpen) {
  task_.PSDefaultAction = kBusyYesToAll;
  // Carries the answer from one call to the next: for the current file until EndOfSourceFile, and
  // for the whole run after a "to all" answer.
  TBusyFileState s;
  ASSERT_TRUE(SourceIsBusy(A(), s));
  EXPECT_EQ(AskBusyFile(task_, A(), s), TBusyAnswer::kRetry);
  EXPECT_FALSE(SourceIsBusy(A(), s));  // the retry opens it with deny-none sharing
  EndOfSourceFile(s);
  EXPECT_FALSE(SourceIsBusy(B(), s));  // and so for the rest of the run
  EXPECT_TRUE(log_.Has("[1001][W] Файл " + A() + " открыт для записи другим приложением."));
  EXPECT_TRUE(log_.Has("[1001][W] БУДЕТ ВЫПОЛНЕНО ДЕЙСТВИЕ ПО УМОЛЧАНИЮ "));
  EXPECT_TRUE(log_.Has("[1001][W] Все такие файлы будут упакованы"));
  // Even deny-none could not open it: skipped with the error.
  EXPECT_EQ(AskBusyFile(task_, B(), s), TBusyAnswer::kSkip);
  // No file is really locked exclusively here. Asking again about a file while "yes to all" is in
  // force means that even the shared open failed, and calling AskBusyFile directly produces just
  // that state.
  EXPECT_TRUE(
      log_.Has("[1001][E] Файл " + B() +
               " открыт другим приложением эксклюзивно и вообще не может быть доступен. Будет пропущен."));
}

TEST_F(BusyFile, NoToAllSkipsAndAbortStops) {
  task_.PSDefaultAction = kBusyNoToAll;
  TBusyFileState s;
  EXPECT_EQ(AskBusyFile(task_, A(), s), TBusyAnswer::kSkip);
  EXPECT_TRUE(log_.Has("Файл " + A() + " пропущен. Все такие файлы будут пропущены"));
  // "No to all" does not change the busy check itself; the file is still reported busy and
  // AskBusyFile then skips it, with a shorter message than for the first one.
  EXPECT_TRUE(SourceIsBusy(B(), s));
  EXPECT_EQ(AskBusyFile(task_, B(), s), TBusyAnswer::kSkip);
  EXPECT_TRUE(log_.Has("Файл " + B() + " открыт другим приложением. Файл пропущен."));
  EXPECT_FALSE(task_.StopTask);

  // A new state is needed, because the old one already holds "no to all" and the abort action has
  // to be met by a run without an answer.
  TBusyFileState fresh;
  task_.PSDefaultAction = kBusyAbort;
  EXPECT_EQ(AskBusyFile(task_, A(), fresh), TBusyAnswer::kAbort);
  EXPECT_TRUE(task_.StopTask);
}

TEST_F(BusyFile, PromptAnswersYesForOneFile) {
  task_.PromtShare = true;
  QStringList asked;
  const TBusyFilePrompt prompt = [&](TArhRecord& t, const QString& f) {
    EXPECT_EQ(t.Number, 1001);
    asked << f;
    return static_cast<int>(kBusyYes);
  };
  TBusyFileState s;
  EXPECT_EQ(AskBusyFile(task_, A(), s, prompt), TBusyAnswer::kRetry);
  EXPECT_FALSE(SourceIsBusy(A(), s));
  EndOfSourceFile(s);
  EXPECT_TRUE(SourceIsBusy(B(), s));  // "Yes" held for that file only
  // One question for the whole sequence: SourceIsBusy only reports, and the prompt is called from
  // AskBusyFile alone.
  EXPECT_EQ(asked, QStringList{A()});
  EXPECT_TRUE(log_.Has("Файл будет запакован открытым"));
  EXPECT_FALSE(log_.Has("ПО УМОЛЧАНИЮ"));
  // A file nobody writes is not busy.
  dir_.Write("free.db", "f");
  EXPECT_FALSE(SourceIsBusy(Q(dir_.File("free.db")), s));
}

// ---- Network shares --------------------------------------------------------------

class NetworkShare : public ::testing::Test {
 protected:
  void SetUp() override {
    // The share settings are process-wide, so they are kept here and put back in TearDown for the
    // tests that follow.
    saved_ = platform::ShareSettings();
    mount_.Write("docs/report.txt", "r");
    // A kernel mount of //FileSrv/Backup as the system would list it.
    const std::string point = mount_.path();
    std::string escaped;
    // The kernel writes a space in a mount point as \040, because spaces separate the fields of
    // mountinfo. The test file has to use the same form for a temporary folder with a space in its
    // path.
    for (char c : point) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    info_.Write("mountinfo",
                "25 1 0:22 / / rw - ext4 /dev/vda rw\n"
                "90 25 0:50 / " +
                    escaped + " rw,relatime - cifs //FileSrv/Backup rw,vers=3.0\n");
    platform::TShareSettings s;
    s.mountinfo = info_.File("mountinfo");
    // These folders and programs do not exist, so the mount table written above is the only way to
    // a share. Nothing on the desktop running the test can answer instead.
    s.gvfs_root = info_.File("no-gvfs");
    s.smbnetfs_root = info_.File("no-smbnetfs");
    s.gio = "zembrel-no-gio";
    s.smbnetfs = "zembrel-no-smbnetfs";
    s.mount_timeout_ms = 500;
    platform::SetShareSettings(s);
  }
  void TearDown() override { platform::SetShareSettings(saved_); }

  platform::TShareSettings saved_;
  test::TTempDir mount_, info_;
};

TEST_F(NetworkShare, PathsResolveThroughTheMount) {
  EXPECT_EQ(DrivePart("/data/x/*.*"), "/");
  EXPECT_EQ(DrivePart("//srv/share/x/*.*"), "//srv/share");
  // Server and share are compared without regard to case, and the rest of the path is appended as
  // written. The file need not exist for the path to resolve.
  EXPECT_EQ(LocalPath("//filesrv/BACKUP/docs/a"), Q(mount_.path()) + "/docs/a");
  EXPECT_EQ(LocalPath("/local/a"), "/local/a");
  // A share that is not mounted gives an empty path, not the network path back.
  EXPECT_EQ(platform::ResolveNetworkPath("//other/share/a"), "");
  // The walk goes through the mount and keeps the network names.
  const TArhRecord t = TaskWith("//FileSrv/Backup/*.txt");
  EXPECT_EQ(Selected(t), QStringList{"//FileSrv/Backup/docs/report.txt"});
  QString found;
  EXPECT_TRUE(MatchingPathExists("//FileSrv/Backup/docs/report.txt", &found));
}

TEST_F(NetworkShare, ConnectAnswers) {
  TLogCapture log;
  EXPECT_TRUE(ConnectNetworkShare("/", "", ""));                                // local: nothing to do
  EXPECT_TRUE(ConnectNetworkShare("//FILESRV/backup", "user", "pa ss\"word"));  // already reachable
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(ConnectNetworkShare("//nosuch/share", "user", "SECRET-PW"));  // no way to mount it here
  const platform::Status connected = platform::ConnectShare("//nosuch/share", "user", "SECRET-PW");
  EXPECT_FALSE(connected.ok());
  EXPECT_NE(connected.message().find("//nosuch/share"), std::string::npos) << connected.message();

  // A source on that share: the run's second test logs the failure once.
  const TArhRecord t = TaskWith("//nosuch/share/dir/*.*;/local/missing/*");
  EXPECT_TRUE(Selected(t).isEmpty());
  RetestSourceShares(t);
  EXPECT_TRUE(log.Has(
      "[1001][E] Ошибка при подключении к //nosuch/share возможно неправильное имя пользователя и пароль"));
  // The space after the slash matters: without it the text would also be found in the line about
  // "//nosuch/share".
  EXPECT_FALSE(log.Has("Ошибка при подключении к / "));  // a local folder needs no connection
  // The reason follows in the log's language.
  EXPECT_TRUE(
      log.Has("[1001][W] Причина: нет программы для подключения: gio (в сеансе рабочего стола) или "
              "smbnetfs"));
  // The English wording of the low-level error must not reach the log, which gives the reason in
  // its own language.
  for (const QString& l : log.Lines()) EXPECT_FALSE(l.contains("not mounted")) << l.toStdString();
  for (const QString& l : log.Lines()) EXPECT_FALSE(l.contains("SECRET-PW")) << l.toStdString();
}

}  // namespace
}  // namespace zem

// ---- A real share: smbd and smbnetfs in private mount and network namespaces --

namespace zem {
namespace {

// Names the working folder for the child and, when unset, keeps ChildConnect from running on its
// own.
constexpr char kSmbChildEnv[] = "ZEMBREL_SMB_CHILD_DIR";

bool Available(const char* program) {
  // "command -v" is built into the shell, hence the sh. The name becomes part of the shell text,
  // so only fixed program names may be passed.
  return platform::RunToEnd({"sh", "-c", std::string("command -v ") + program}, {}, 10000).exit_code == 0;
}

bool CommandLinesContain(const std::string& secret) {
  std::vector<platform::TDirEntry> procs;
  if (!platform::ListFolder("/proc", &procs).ok()) ADD_FAILURE() << "/proc cannot be listed";
  for (const auto& p : procs) {
    std::string cmdline;
    // Entries of /proc that are no processes have no cmdline, and a process may end between
    // listing and reading; both fail to read and are passed over. Arguments are separated by zero
    // bytes, so a secret containing a space is still found within one argument.
    if (platform::ReadWholeFile("/proc/" + p.name + "/cmdline", &cmdline).ok() &&
        cmdline.find(secret) != std::string::npos)
      return true;
  }
  return false;
}

// Runs only inside ConnectsARealShare, as root in namespaces of its own, so
// port 445 and the mounts are private to it.
TEST(NetworkShareSamba, ChildConnect) {
  const char* base = std::getenv(kSmbChildEnv);
  if (!base) GTEST_SKIP() << "runs only inside ConnectsARealShare";
  const std::string d = base;
  // A new network namespace starts with its loopback interface down, and both the server and its
  // client use 127.0.0.1.
  ASSERT_EQ(platform::RunToEnd({"ip", "link", "set", "lo", "up"}, {}, 10000).exit_code, 0);
  for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "share", "run", "mnt"})
    (void)platform::CreateFolders(d + "/" + sub);  // a missing one stops smbd, which is reported
  ASSERT_TRUE(platform::WriteFileDurably(d + "/share/report.txt", "r").ok());
  const std::string conf = d + "/smb.conf";
  std::string text =
      "[global]\nserver role = standalone server\ninterfaces = 127.0.0.1\nbind interfaces only = yes\n"
      "disable netbios = yes\nsmb ports = 445\n";
  // Puts the server's working folders under the test folder, so it does not touch an installed
  // Samba's files. "ncalrpc" is the one option spelled with "dir".
  for (const char* key : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
    text += std::string(key) + (std::string(key) == "ncalrpc" ? " dir" : " directory") + " = " + d + "/" +
            key + "\n";
  text += "private dir = " + d + "/private\npassdb backend = tdbsam:" + d +
          "/private/passdb.tdb\nlog file = " + d + "/smbd.log\n[Backup]\npath = " + d +
          "/share\nread only = no\nvalid users = root\n";
  ASSERT_TRUE(platform::WriteFileDurably(conf, text).ok());
  // The space and the quote check that the password survives every step that writes or quotes it
  // on the way to the mount.
  const std::string password = "S3cret pass\"word";
  platform::TProcessOptions in;
  // With -s, smbpasswd reads the new password and its repetition from standard input, which is why
  // it appears twice.
  in.input = password + "\n" + password + "\n";
  ASSERT_EQ(platform::RunToEnd({"smbpasswd", "-c", conf, "-a", "-s", "root"}, in, 30000).exit_code, 0);
  platform::TProcess smbd;
  // --foreground keeps smbd a direct child, so Stop at the end reaches it instead of a detached
  // daemon.
  ASSERT_TRUE(smbd.Start({"smbd", "--foreground", "--no-process-group", "-s", conf}).ok());
  bool up = false;
  // The port opens some time after the start. connect_ex returns 0 once the connection succeeds,
  // and the script passes that on as its exit code; up to 100 tries are made with 100 ms between
  // them.
  for (int i = 0; i < 100 && !up; ++i) {
    up = platform::RunToEnd(
             {"python3", "-c",
              "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1',445)))"},
             {}, 5000)
             .exit_code == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(up);

  // Moves the runtime folder into the test folder, where the check for leftover credentials looks
  // later.
  setenv("XDG_RUNTIME_DIR", (d + "/run").c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  platform::TShareSettings s;
  s.smbnetfs_root = d + "/mnt";
  s.mount_timeout_ms = 5000;
  platform::SetShareSettings(s);

  EXPECT_EQ(LocalPath("//127.0.0.1/Backup/report.txt"), "");
  // The wrong password has to be tried before the right one: once the share is reachable,
  // ConnectNetworkShare answers true without needing the credentials.
  EXPECT_FALSE(ConnectNetworkShare("//127.0.0.1/Backup", "root", "wrong"));
  EXPECT_TRUE(ConnectNetworkShare("//127.0.0.1/Backup", "root", Q(password)));
  EXPECT_TRUE(ConnectNetworkShare("//127.0.0.1/Backup", "root", Q(password)));  // already there
  EXPECT_EQ(Selected(TaskWith("//127.0.0.1/Backup/*.txt")), QStringList{"//127.0.0.1/Backup/report.txt"});
  EXPECT_FALSE(CommandLinesContain(password));
  std::vector<platform::TDirEntry> left;
  (void)platform::ListFolder(d + "/run", &left);  // no folder: nothing left
  for (const auto& e : left)
    EXPECT_EQ(e.name.find("smbhome"), std::string::npos) << "credentials left in " << e.name;

  std::vector<platform::TDirEntry> mounts;
  (void)platform::ListFolder(d + "/mnt", &mounts);  // no folder: nothing left
  // -z detaches the mount even if something still uses it. This comes before smbd stops, so the
  // file system is not left hanging on a server that is gone.
  for (const auto& m : mounts)
    platform::RunToEnd({"fusermount", "-u", "-z", d + "/mnt/" + m.name}, {}, 10000);
  smbd.Stop(2000);
}

TEST(NetworkShareSamba, ConnectsARealShare) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for private namespaces";
  for (const char* p : {"smbd", "smbpasswd", "smbnetfs", "fusermount", "unshare", "ip", "python3"})
    if (!Available(p)) ZEM_SKIP_FOR_MISSING(p << " is not installed");
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse";
  if (!test::PrivateMountsWork()) GTEST_SKIP() << "no private mount namespaces here";
  test::TTempDir dir;
  char exe[4096];
  // readlink() adds no terminating zero, so one byte of the buffer is kept back for it.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  o.environment = {std::string(kSmbChildEnv) + "=" + dir.path()};
  // -m and -n give the child its own mounts and network, and private propagation keeps its mounts
  // from showing up outside. The limit of 180000 ms covers all the waits inside the child.
  const platform::TRunOutcome out = platform::RunToEnd({"unshare", "-m", "-n", "--propagation", "private",
                                                        exe, "--gtest_filter=NetworkShareSamba.ChildConnect"},
                                                       o, 180000);
  ASSERT_TRUE(out.started) << out.err;
  EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
  // A skipped test, or a filter that matches nothing, also exits with 0. Only the line counting
  // one passed test proves that the child really ran.
  EXPECT_NE(out.out.find("[  PASSED  ] 1 test"), std::string::npos) << out.out;
}

}  // namespace
}  // namespace zem

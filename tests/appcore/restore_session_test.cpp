// The restore window's operations without the window: the task's archives,
// the entries of one, a restore of a selection into another folder, the
// password question of an encrypted archive, and what goes wrong.
#include "appcore/restore_session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>

#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "zip/vcl_zip.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Sets the access and the modification time to the same second. A failed assertion here leaves
// this helper alone and the calling test runs on, so the path is printed with it.
void SetTime(const std::string& path, time_t when) {
  const struct timespec t[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
}

class RestoreSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    tmp_.Write("src/Отчёты/январь.txt", "январь");
    tmp_.Write("src/Отчёты/февраль.txt", "февраль");
    tmp_.Write("src/photo.jpg", std::string(70000, 'p'));
    fs::create_directories(tmp_.File("backup"));
    Pack("backup/Docs_2025.zip", "");
    // This password differs from the one the task holds, so opening the archive takes a question
    // to the user.
    Pack("backup/Docs_2026.zip", "секрет");
    // Both archives are packed within moments of each other. Explicit times, the larger one for
    // Docs_2026, make the order of the list predictable.
    SetTime(tmp_.File("backup/Docs_2025.zip"), 1735725600);
    SetTime(tmp_.File("backup/Docs_2026.zip"), 1767261600);
    task_.Number = 1001;
    task_.Target = QString::fromStdString(tmp_.File("backup") + "/");
    // The prefix and the year format together describe names such as Docs_2025.zip, by which the
    // session recognises the task's archives in the target folder.
    task_.FileMsk_Prefix = QStringLiteral("Docs_");
    task_.FileMsk_ArhDateFormat = QStringLiteral("yyyy");
    task_.Password = QStringLiteral("старый");  // the task's password has changed since
    task_.StoreFullPathOnCopy = false;
  }
  void Pack(const std::string& name, const std::string& password) {
    zip::TArhVCLZip z;
    z.SetZipName(tmp_.File(name));
    z.TempPath = tmp_.path();
    z.SourceFolders = {tmp_.File("src") + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.OEMConvert = false;
    z.Password = password;
    z.FilesList = {tmp_.File("src") + "/*.*"};
    // Three files are expected: two texts from the subfolder, reached because Recurse is on, and
    // the photo. A wrong count stops the packing helper at once.
    ASSERT_EQ(z.Zip(), 3);
  }
  // Runs one operation of the session and waits for its done.
  template <typename R, typename Op>
  R Wait(TRestoreSession& session, Op op) {
    // The result starts empty and is filled by the callback, so has_value tells that the operation
    // is done. The event loop has to run meanwhile, which Until takes care of.
    std::optional<R> result;
    // The operation returns at once whether it was accepted; the result itself arrives later
    // through the callback.
    EXPECT_TRUE(op([&](R r) { result = std::move(r); }));
    EXPECT_TRUE(Until([&] { return result.has_value(); }));
    EXPECT_FALSE(session.Busy());
    // If the wait ran out, the optional is empty. A default result is returned then, so the test
    // fails on its checks instead of reading a missing value.
    return result ? std::move(*result) : R();
  }
  // Without a selection the whole archive is restored.
  TRestoreReport Restore(TRestoreSession& session, const std::string& archive, const std::string& to,
                         std::vector<std::string> selection = {}) {
    return Wait<TRestoreReport>(session, [&](auto done) {
      return session.Restore(QString::fromStdString(archive), QString::fromStdString(to), selection, {}, done);
    });
  }
  TTempDir tmp_;
  TArhRecord task_;
};

TEST_F(RestoreSessionTest, ListsReadsAndRestoresASelectionIntoAnotherFolder) {
  TRestoreSession session(task_, QString::fromStdString(tmp_.path()));
  EXPECT_EQ(session.TaskNumber(), 1001);
  EXPECT_TRUE(session.OriginalRoot().isEmpty()) << "paths below the source folder";
  const auto list = Wait<std::vector<TArchiveInfo>>(session, [&](auto done) { return session.ListArchives(done); });
  ASSERT_EQ(list.size(), 2u);
  // The newest archive comes first, by the times set in SetUp, so the encrypted one is at index 0
  // and the open one at index 1.
  EXPECT_EQ(list[0].path.toStdString(), tmp_.File("backup/Docs_2026.zip"));
  EXPECT_TRUE(list[0].encrypted);
  EXPECT_EQ(list[1].path.toStdString(), tmp_.File("backup/Docs_2025.zip"));
  EXPECT_FALSE(list[1].encrypted);
  EXPECT_EQ(list[1].entries, 3);

  using TEntries = std::pair<QString, std::vector<zip::TReadEntry>>;
  const auto [error, entries] = Wait<TEntries>(session, [&](auto done) {
    // ReadEntries reports two values while Wait holds one, so this lambda joins them into a pair.
    return session.ReadEntries(list[1].path, [done](QString e, std::vector<zip::TReadEntry> v) { done({e, v}); });
  });
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // A set makes the check independent of the order in which the entries are stored.
  std::set<std::string> names;
  for (const auto& e : entries) names.insert(e.name);
  EXPECT_EQ(names, (std::set<std::string>{"Отчёты/январь.txt", "Отчёты/февраль.txt", "photo.jpg"}));

  int64_t last_done = -1, last_total = -1;
  session.progress = [&](int64_t d, int64_t t) {
    last_done = d;
    last_total = t;
  };
  // The trailing slash selects a folder with what lies below it, so both texts are restored and
  // the photo is not. The destination does not exist yet and has to be created with its parents.
  const TRestoreReport r = Restore(session, list[1].path.toStdString(), tmp_.File("other/place"), {"Отчёты/"});
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.files, 2);
  EXPECT_EQ(tmp_.Read("other/place/Отчёты/январь.txt"), "январь");
  EXPECT_FALSE(fs::exists(tmp_.File("other/place/photo.jpg")));
  // Sizes are in UTF-8 bytes, two for each Cyrillic letter: six letters make 12 and seven make 14,
  // together 26. The 70000 bytes of the photo must not be counted.
  EXPECT_EQ(last_total, 13 + 13) << "the bytes of the selection";
  EXPECT_EQ(last_done, last_total);
}

TEST_F(RestoreSessionTest, AnEncryptedArchiveAsksForThePasswordUntilItOpens) {
  TRestoreSession session(task_, QString::fromStdString(tmp_.path()));
  std::vector<std::pair<QString, bool>> asked;
  // The full order is: the task's own password is tried silently and refused, the first answer is
  // refused, the second opens the archive. That makes two questions, both flagged as following a
  // wrong password.
  QStringList answers = {QStringLiteral("не тот"), QStringLiteral("секрет")};
  session.ask_password = [&](const QString& archive, bool wrong) {
    asked.push_back({archive, wrong});
    // An empty answer means giving up. Returning it once the list is used up ends the questions
    // instead of taking from an empty list.
    return answers.isEmpty() ? QString() : answers.takeFirst();
  };
  const std::string archive = tmp_.File("backup/Docs_2026.zip");
  const TRestoreReport r = Restore(session, archive, tmp_.File("back"));
  EXPECT_TRUE(r.ok()) << r.error << (r.failed.empty() ? "" : r.failed[0].reason);
  EXPECT_EQ(tmp_.Read("back/photo.jpg"), std::string(70000, 'p'));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(QString::fromStdString(archive), true)) << "the task's password was refused";
  EXPECT_TRUE(asked[1].second);
  // The password that opened it is kept for the session.
  const TVerifyReport v = Wait<TVerifyReport>(session, [&](auto done) {
    return session.Verify(QString::fromStdString(archive), done);
  });
  EXPECT_TRUE(v.ok()) << v.Summary();
  // The count has not moved, so the check of the archive reused the accepted password without
  // asking again.
  EXPECT_EQ(asked.size(), 2u);

  // Giving up cancels without writing anything; without a task password
  // the question says none was refused.
  task_.Password = QString();
  // A new session is needed, since the first one already knows the right password. The list of
  // questions is shared, so its single question becomes the third entry.
  TRestoreSession other(task_, QString::fromStdString(tmp_.path()));
  other.ask_password = [&](const QString&, bool wrong) {
    asked.push_back({QString(), wrong});
    return QString();
  };
  const TRestoreReport given_up = Restore(other, archive, tmp_.File("none"));
  EXPECT_TRUE(given_up.canceled);
  EXPECT_FALSE(fs::exists(tmp_.File("none/photo.jpg")));
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_FALSE(asked[2].second);
}

TEST_F(RestoreSessionTest, ErrorsComeBackAsResults) {
  TRestoreSession session(task_, QString::fromStdString(tmp_.path()));
  // The name fits the task's pattern but the content is no archive, so the error comes from
  // opening it and not from looking for it.
  tmp_.Write("backup/Docs_1999.zip", "not an archive");
  using TEntries = std::pair<QString, std::vector<zip::TReadEntry>>;
  const auto [error, entries] = Wait<TEntries>(session, [&](auto done) {
    return session.ReadEntries(QString::fromStdString(tmp_.File("backup/Docs_1999.zip")),
                               [done](QString e, std::vector<zip::TReadEntry> v) { done({e, v}); });
  });
  EXPECT_EQ(error.toStdString(), "Incomplete Zip File");
  EXPECT_TRUE(entries.empty());

  // Without a password question the entries fail with the reason.
  const std::string encrypted = tmp_.File("backup/Docs_2026.zip");
  TRestoreReport r = Restore(session, encrypted, tmp_.File("back"));
  // Each of the three entries is reported on its own with a reason, rather than one error for the
  // whole archive, and no photo is left at the destination.
  ASSERT_EQ(r.failed.size(), 3u);
  EXPECT_EQ(r.failed[0].reason, "wrong password");
  EXPECT_FALSE(fs::exists(tmp_.File("back/photo.jpg")));

  // A destination that cannot be made: the error, nothing else.
  tmp_.Write("file", "x");
  r = Restore(session, tmp_.File("backup/Docs_2025.zip"), tmp_.File("file/sub"));
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(r.files, 0);
}

}  // namespace
}  // namespace zem::test

// The FTP password's protected form: encryption under the user's key file,
// plain values of older files, and values whose key is gone.
#include "tasks/protected_text.h"

#include <sys/stat.h>

#include "tasks_fixture.h"

namespace zem::test {
namespace {

using ProtectedTextTest = TTasksTest;

// Each password goes through ProtectText and back through UnprotectText. The key file is examined
// after the loop because the first ProtectText call is what creates it.
TEST_F(ProtectedTextTest, RoundTripMakesAPrivateKeyOnFirstUse) {
  const std::string key_file = data_.path() + "/zembrel/key";
  EXPECT_EQ(ProtectedTextKeyPath().toStdString(), key_file);
  // The samples are a plain ASCII word, a Cyrillic phrase whose trailing blank must survive, and
  // 255 characters, the full width of the TText<255> fields that hold these values.
  for (const QString& plain :
       {QStringLiteral("p@ss"), QStringLiteral("пароль с пробелом "), QString(255, QLatin1Char('#'))}) {
    SCOPED_TRACE(plain.toStdString());
    QString stored;
    ASSERT_TRUE(ProtectText(plain, &stored).ok());
    EXPECT_TRUE(stored.startsWith(QLatin1String("ZEMPW1:")));
    EXPECT_FALSE(stored.contains(plain));
    // Starts as true so that the check below proves UnprotectText clears the flag on success and
    // does not merely leave it alone.
    bool failed = true;
    EXPECT_EQ(UnprotectText(stored, &failed), plain);
    EXPECT_FALSE(failed);
    // A fresh nonce every time: equal passwords do not look equal.
    QString again;
    ASSERT_TRUE(ProtectText(plain, &again).ok());
    EXPECT_NE(again, stored);
  }
  struct stat st {};
  ASSERT_EQ(stat(key_file.c_str(), &st), 0);
  // The mask 0777 drops the file type bits from st_mode, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(ProtectedTextTest, UnmarkedValuesArePlainAndBadOnesEmpty) {
  QString good;
  ASSERT_TRUE(ProtectText(QStringLiteral("secret"), &good).ok());
  // One bit of the ciphertext changed (after the 12-byte nonce).
  QByteArray raw = QByteArray::fromBase64(good.mid(7).toLatin1());
  // mid(7) has dropped the seven characters of "ZEMPW1:". Bytes 0 to 11 are the nonce, so index 13
  // is the second byte of the encrypted "secret".
  raw[13] = static_cast<char>(raw[13] ^ 0x01);
  const QString tampered = QStringLiteral("ZEMPW1:") + QString::fromLatin1(raw.toBase64());
  // A value without the marker is returned as it stands. One with the marker must decode and
  // decrypt, or the result is empty and failed is set. "AAAA" decodes to three bytes, fewer than
  // the nonce alone needs.
  struct Case {
    const char* name;
    QString stored;
    QString plain;
    bool failed;
  } cases[] = {
      {"plain password of an older file", QStringLiteral("hunter2"), QStringLiteral("hunter2"), false},
      {"empty", QString(), QString(), false},
      {"changed ciphertext", tampered, QString(), true},
      {"not base64", QStringLiteral("ZEMPW1:***"), QString(), true},
      {"too short", QStringLiteral("ZEMPW1:AAAA"), QString(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Primed with the opposite of the expected result, so a call that never writes the flag fails
    // the case.
    bool failed = !c.failed;
    EXPECT_EQ(UnprotectText(c.stored, &failed), c.plain);
    EXPECT_EQ(failed, c.failed);
  }
}

TEST_F(ProtectedTextTest, TaskFileHoldsNoPlainPasswordAndReadsOldPlainOnes) {
  WriteTaskFile("[1001]\nPassTxt=hunter2\nFTPKeyPassphrase=key phrase\n");
  auto list = Load();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Item(0)->PassTxt.str(), QStringLiteral("hunter2"));
  EXPECT_EQ(list->Item(0)->FTPKeyPassphrase.str(), QStringLiteral("key phrase"));
  // Saving is what turns the plain values read above into the protected form; the load itself
  // accepts them silently, as the empty warnings_ at the end shows.
  ASSERT_TRUE(list->SaveTask(*list->Item(0)).ok());
  const std::string file = ReadTaskFile();
  EXPECT_EQ(file.find("hunter2"), std::string::npos);
  EXPECT_EQ(file.find("key phrase"), std::string::npos);
  EXPECT_NE(file.find("PassTxt=ZEMPW1:"), std::string::npos);
  EXPECT_NE(file.find("FTPKeyPassphrase=ZEMPW1:"), std::string::npos);
  EXPECT_EQ(list->Item(0)->PassTxt.str(), QStringLiteral("hunter2"));  // the list keeps the plain value
  auto again = Load();
  EXPECT_EQ(again->Item(0)->PassTxt.str(), QStringLiteral("hunter2"));
  EXPECT_EQ(again->Item(0)->FTPKeyPassphrase.str(), QStringLiteral("key phrase"));
  EXPECT_TRUE(warnings_.empty());
}

// The second task has an empty password on purpose: an empty value is no failed decryption, so
// just the first task may warn.
TEST_F(ProtectedTextTest, FileFromAnotherMachineReadsEmptyWithOneWarning) {
  WriteTaskFile("[1001]\nPassTxt=hunter2\n[1002]\nPassTxt=\n");
  auto list = Load();
  ASSERT_TRUE(list->SaveTasks());
  // Another user's key folder: the stored value cannot be opened there.
  TTempDir other;
  // The last argument 1 replaces the value already set. The key path follows this variable, so the
  // next load looks for its key in an empty folder.
  setenv("XDG_DATA_HOME", other.path().c_str(), 1);
  auto moved = Load();
  ASSERT_EQ(moved->Count(), 2);
  EXPECT_TRUE(moved->Item(0)->PassTxt.isEmpty());
  EXPECT_TRUE(moved->Item(1)->PassTxt.isEmpty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_TRUE(warnings_[0].contains(QStringLiteral("[1001]"))) << warnings_[0].toStdString();
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProtectedTextTest, ValueThatDoesNotDecryptIsSavedBackUnchanged) {
  WriteTaskFile("[1001]\nPassTxt=hunter2\nFTPKeyPassphrase=phrase\n");
  ASSERT_TRUE(Load()->SaveTasks());
  const std::string first = ReadTaskFile();
  const size_t at = first.find("PassTxt=ZEMPW1:");
  ASSERT_NE(at, std::string::npos);
  // The line is taken without its newline. The searches below add "\n" again, so a stored value
  // that grew at its end would not match.
  const std::string line = first.substr(at, first.find('\n', at) - at);
  const size_t key_at = first.find("FTPKeyPassphrase=ZEMPW1:");
  ASSERT_NE(key_at, std::string::npos);
  const std::string key_line = first.substr(key_at, first.find('\n', key_at) - key_at);
  const std::string home_data = data_.path();

  // The key is missing (a home folder restored without ~/.local/share),
  // then another key is there: saves in between keep the stored value.
  TTempDir other;
  setenv("XDG_DATA_HOME", other.path().c_str(), 1);
  for (const bool another_key : {false, true}) {
    SCOPED_TRACE(another_key ? "another key" : "no key");
    // The key has 32 characters, the size of a real one, so decryption fails because the key is a
    // different one and not because the file is damaged.
    if (another_key) other.Write("zembrel/key", std::string(32, 'k'));
    auto moved = Load();
    ASSERT_EQ(moved->Count(), 1);
    EXPECT_TRUE(moved->Item(0)->PassTxt.isEmpty());
    ASSERT_TRUE(moved->SaveTask(*moved->Item(0)).ok());
    EXPECT_NE(ReadTaskFile().find(line + "\n"), std::string::npos) << ReadTaskFile();
    EXPECT_NE(ReadTaskFile().find(key_line + "\n"), std::string::npos) << ReadTaskFile();
    if (!another_key) {
      EXPECT_FALSE(platform::PathExists(other.File("zembrel/key")));  // no key made in passing
    }
  }
  // Two loads with two unreadable values each give 2 x 2 = 4 warnings.
  EXPECT_EQ(warnings_.size(), 4u);  // the password and the passphrase, at each load
  EXPECT_TRUE(Contains(warnings_, ProtectedTextKeyPath()));

  // Once the right key is back the password is there again; a new password
  // typed meanwhile replaces the kept one.
  setenv("XDG_DATA_HOME", home_data.c_str(), 1);
  auto back = Load();
  EXPECT_EQ(back->Item(0)->PassTxt.str(), QStringLiteral("hunter2"));
  EXPECT_EQ(back->Item(0)->FTPKeyPassphrase.str(), QStringLiteral("phrase"));
  // Back to the foreign key: the password typed next is encrypted under it, and the last Load can
  // read it because the variable still points there.
  setenv("XDG_DATA_HOME", other.path().c_str(), 1);
  auto retyped = Load();
  retyped->Item(0)->PassTxt = QStringLiteral("new-secret");
  ASSERT_TRUE(retyped->SaveTask(*retyped->Item(0)).ok());
  EXPECT_EQ(ReadTaskFile().find(line), std::string::npos);
  EXPECT_EQ(Load()->Item(0)->PassTxt.str(), QStringLiteral("new-secret"));
}

// A key file of five bytes instead of 32 must make the save fail with the key file named. Creating
// a new key in its place would make values stored under the former one unreadable, and writing the
// password in the clear would expose it.
TEST_F(ProtectedTextTest, DamagedKeyFileFailsTheSaveAndKeepsTheFile) {
  data_.Write("zembrel/key", "short");
  WriteTaskFile("[1001]\nPassTxt=hunter2\n");
  const std::string before = ReadTaskFile();
  auto list = Load();
  const platform::Status s = list->SaveTask(*list->Item(0));
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("zembrel/key"), std::string::npos) << s.message();
  EXPECT_EQ(ReadTaskFile(), before);
}

}  // namespace
}  // namespace zem::test

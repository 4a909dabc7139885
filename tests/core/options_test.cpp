/*
 * Takes options through Zembrel.ini in both directions and checks what the file itself looks like
 * afterwards. The readers fill one TOptions from a TIniFile in turn: language, general options
 * with the window state, sorting. WriteOptions, WriteSortOptions and SaveWindowState change a
 * TIniFile, put it on disk and report failure through a platform::Status. The last two tests look
 * at the stored forms of the two passwords: one needs a mark for values that an INI line would
 * spoil, the other consists of plain letters.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/options_io.h"
#include "core/scramble.h"
#include "support/modes_at_open.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

// Order matters: ReadOptions can put Sort back to its default, so ReadSortOptions follows it,
// while the language read before it is left alone. Each call replaces the whole file, so the cases
// of a loop do not mix.
TOptions ReadAll(const test::TTempDir& dir, const std::string& ini_text) {
  dir.Write("Zembrel.ini", ini_text);
  TIniFile ini(QString::fromStdString(dir.File("Zembrel.ini")));
  TOptions o;
  ReadLanguageOptions(ini, &o);
  ReadOptions(ini, &o);
  ReadSortOptions(ini, &o);
  return o;
}

// The options file holds the SMTP password: every rewrite leaves it to its
// owner alone, also when an older copy was readable by everybody.
TEST(Options, EveryRewriteMakesTheFilePrivate) {
  test::TTempDir dir;
  const std::string path = dir.File("Zembrel.ini");
  struct Case {
    const char* name;
    std::function<platform::Status(TIniFile*)> write;
  } cases[] = {
      {"options", [](TIniFile* ini) { return WriteOptions(ini, TOptions()); }},
      {"sort", [](TIniFile* ini) { return WriteSortOptions(ini, TOptions()); }},
      {"window state", [](TIniFile* ini) { return SaveWindowState(ini, TWindowState()); }},
  };
  // The file is opened up to 0644 anew for each writer; the one before left it at 0600, which
  // would pass even if the next writer merely kept the mode.
  for (const Case& c : cases) {
    dir.Write("Zembrel.ini", "[Options]\nSMTPPassword=ABCD\n");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    TIniFile ini(QString::fromStdString(path));
    ASSERT_TRUE(c.write(&ini).ok()) << c.name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
  }
}

// Its temporary copy is private from its creation, before it takes the
// file's name, also when the old file was readable by everybody.
TEST(Options, TheTemporaryCopyIsPrivateFromItsCreation) {
  test::TTempDir dir;
  // The watch starts before the write, because the mode at the moment of opening is what counts; a
  // stat afterwards would miss a copy that was readable for a short time.
  test::TModesAtOpen modes(dir.path());
  if (!modes.ok()) GTEST_SKIP() << "no fanotify here: " << modes.why();
  dir.Write("Zembrel.ini", "[Options]\n");
  ASSERT_EQ(chmod(dir.File("Zembrel.ini").c_str(), 0644), 0);
  TIniFile ini(QString::fromStdString(dir.File("Zembrel.ini")));
  TOptions o;
  o.SMTPPassword = QStringLiteral("smtp secret");
  ASSERT_TRUE(WriteOptions(&ini, o).ok());
  int temporaries = 0;
  for (const auto& [name, mode] : modes.Seen()) {
    if (name.rfind("Zembrel.ini.tmp", 0) != 0) continue;
    ++temporaries;
    EXPECT_EQ(mode, 0600u) << name;
  }
  // Also makes sure that the mode check above ran at all: with no temporary seen, the loop would
  // pass silently.
  EXPECT_EQ(temporaries, 1);
}

TEST(Options, ReadingRulesByKind) {
  test::TTempDir dir;
  // The two kinds of flag differ in what a bad value does. For a "1" flag anything else is off,
  // even where the default is on: ShowLogo=01 gives false. An integer flag falls back to its
  // default: ShowTryIcon=yes stays on, SMTPUseProxy=yes stays off. Numbers outside their permitted
  // set are replaced, not clipped: ZipPriority=6 gives 3, though 5 is allowed.
  struct Case {
    const char* name;
    const char* lines;
    std::function<bool(const TOptions&)> check;
  } cases[] = {
      {"flag \"1\" takes only 1", "ExitIfNoTasks=true\nShowLogo=01\nOutInfo=2\n",
       [](const TOptions& o) { return !o.ExitIfNoTasks && !o.ShowLogo && !o.OutInfo; }},
      {"flag \"1\" default when missing", "",
       [](const TOptions& o) { return o.ShowLogo && o.OutError && !o.ExitIfNoTasks && o.PromtDelete; }},
      {"integer flag: non-zero is true", "ShowTryIcon=2\nSMTPUseProxy=-1\nPromtShare=0\n",
       [](const TOptions& o) { return o.ShowTryIcon && o.SMTPUseProxy && !o.PromtShare; }},
      {"integer flag: unreadable gives default", "ShowTryIcon=yes\nSMTPUseProxy=yes\n",
       [](const TOptions& o) { return o.ShowTryIcon && !o.SMTPUseProxy; }},
      {"integers in hex forms", "ColorError=0xFF00\nColorInfo=$10\nMaxLog=12\n",
       [](const TOptions& o) { return o.ColorError == 0xFF00 && o.ColorInfo == 16 && o.MaxLog == 12; }},
      {"unreadable integer gives default", "MaxLogCount=many\nPSDefaultAction=\n",
       [](const TOptions& o) { return o.MaxLogCount == 500 && o.PSDefaultAction == 10; }},
      {"compression and priority checks", "CompressionMethod=5\nZipPriority=6\n",
       [](const TOptions& o) { return o.CompressionMethod == 6 && o.ZipPriority == 3; }},
      {"allowed compression and priority kept", "CompressionMethod=0\nZipPriority=5\n",
       [](const TOptions& o) { return o.CompressionMethod == 0 && o.ZipPriority == 5; }},
      {"packer thread count kept", "ZipThreads=3\n", [](const TOptions& o) { return o.ZipThreads == 3; }},
      {"notices: errors on, successes off by default", "",
       [](const TOptions& o) { return o.NotifyOnError && !o.NotifyOnSuccess && o.MetricsFile.isEmpty(); }},
      {"negative packer thread count means automatic", "ZipThreads=-2\n",
       [](const TOptions& o) { return o.ZipThreads == 0; }},
      {"mail security: a file without it protects the login", "",
       [](const TOptions& o) { return o.SMTPSecurity == 0 && o.SMTPCAFile.isEmpty(); }},
      {"mail security kept, an unknown one protects the login", "SMTPSecurity=3\n",
       [](const TOptions& o) { return o.SMTPSecurity == 3; }},
      {"mail security outside 0..3 is 0", "SMTPSecurity=7\n", [](const TOptions& o) { return o.SMTPSecurity == 0; }},
      {"written spelling of EnableSound", "Enablesound=1\n", [](const TOptions& o) { return o.EnableSound; }},
      {"keys ignore case", "smtphost=mail.example.org\nSMTPPORT=2525\nlanguage=1049\nsup=0\nSORT=1\ncol=4\n",
       [](const TOptions& o) {
         return o.SMTPHost == "mail.example.org" && o.SMTPPort == "2525" && o.Language == 1049 && !o.SUP &&
                o.Sort && o.Col == 4;
       }},
      {"texts as stored, empty kept", "SMTPPort=\nTempPath=/var/tmp/zem\n",
       [](const TOptions& o) { return o.SMTPPort.isEmpty() && o.TempPath == "/var/tmp/zem"; }},
  };
  for (const Case& c : cases) {
    const TOptions o = ReadAll(dir, std::string("[Options]\n") + c.lines);
    EXPECT_TRUE(c.check(o)) << c.name;
  }
}

TEST(Options, MissingFileAndWindowState) {
  test::TTempDir dir;
  TIniFile missing(QString::fromStdString(dir.File("none.ini")));
  TOptions o;
  // Set beforehand so that the check can tell a reset from a field left alone: with no file to
  // read, ReadOptions still overwrites old values.
  o.Sort = true;
  ReadOptions(missing, &o);
  EXPECT_FALSE(o.Sort);  // back to the built-in default
  EXPECT_EQ(o.SMTPPort, "25");
  EXPECT_EQ(o.WindowState.Left, -1);
  EXPECT_TRUE(ReadShowLogo(QString::fromStdString(dir.File("none.ini"))));

  // The section name is written in another case, and Top=x is no number, so Left and G10 are taken
  // while Top gets -1, the value for not stored.
  const TOptions w = ReadAll(dir, "[Options]\nShowLogo=0\n[windowstate]\nLeft=10\nG10=77\nTop=x\n");
  EXPECT_EQ(w.WindowState.Left, 10);
  EXPECT_EQ(w.WindowState.G10, 77);
  EXPECT_EQ(w.WindowState.Top, -1);
  EXPECT_FALSE(ReadShowLogo(QString::fromStdString(dir.File("Zembrel.ini"))));
}

TEST(Options, ReadOptionsKeepsTheLanguageReadFirst) {
  test::TTempDir dir;
  dir.Write("Zembrel.ini", "[Options]\nLanguage=1049\nIsItEnglishBuild=1\n");
  TIniFile ini(QString::fromStdString(dir.File("Zembrel.ini")));
  TOptions o;
  ReadLanguageOptions(ini, &o);
  // The two language fields must come through this call unchanged, although it sets other fields
  // such as Sort back to defaults.
  ReadOptions(ini, &o);
  EXPECT_EQ(o.Language, 1049);
  EXPECT_EQ(o.IsItEnglishBuild, 1);
}

TEST(Options, WriteOrderSpellingsAndRoundTrip) {
  test::TTempDir dir;
  const QString path = QString::fromStdString(dir.File("Zembrel.ini"));
  TOptions o;
  o.Language = 1049;
  o.EnableSound = true;
  o.SMTPHost = "smtp.example.org";
  o.SMTPPassword = QString::fromUtf8("пароль-Secret");
  o.PopUpPassword = QString::fromUtf8("Тайна 1");
  o.ColorInfo = 0x123456;
  // The values from here to ZipThreads differ from what the reader falls back to (6, 3 and 0), as
  // do MaxLog (1000) and both notices, so a key that was not written cannot pass as read back.
  o.CompressionMethod = 9;
  o.ZipPriority = 1;
  o.ZipThreads = 4;
  o.MaxLog = 7;
  o.NotifyOnError = false;
  o.NotifyOnSuccess = true;
  o.MetricsFile = "/var/lib/prometheus/node-exporter/zembrel.prom";
  TIniFile ini(path);
  bool hook_ran = false;
  // The hook runs in the middle of the write: MaxLog is already set in ini, and TempPath, the next
  // key, is not.
  ASSERT_TRUE(WriteOptions(&ini, o, [&] {
                hook_ran = true;
                EXPECT_TRUE(ini.ValueExists("Options", "MaxLog"));
                EXPECT_FALSE(ini.ValueExists("Options", "TempPath"));
              }).ok());
  EXPECT_TRUE(hook_ran);
  o.Sort = true;
  o.SUP = false;
  o.Col = 3;
  ASSERT_TRUE(WriteSortOptions(&ini, o).ok());
  o.WindowState.Left = 5;
  ASSERT_TRUE(SaveWindowState(&ini, o.WindowState).ok());

  TIniFile back(path);
  // The comparison is exact in order and in letters, so odd spellings such as Enablesound,
  // DeleteinRecucledBin and Sup are part of the file's form. ZipThreads is in the list because it
  // is 4 here; at 0 it would be left out.
  const QStringList expected = {"Language",
                                "PopUpPassword",
                                "SMTPPassword",
                                "SMTPHost",
                                "SMTPPort",
                                "SMTPUser",
                                "SMTPUserName",
                                "SMTPUserAddress",
                                "SMTPUseProxy",
                                "SMTPProxy",
                                "SMTPProxyPort",
                                "SMTPSecurity",
                                "SMTPCAFile",
                                "SMTPCertSHA256",
                                "RunOnStartUp",
                                "ShowLogo",
                                "ShowTryIcon",
                                "DeleteinRecucledBin",
                                "DisableDeepWhenNoPrefix",
                                "ExitIfNoTasks",
                                "Enablesound",
                                "PromtDelete",
                                "PromtExecute",
                                "PromtInterrupt",
                                "PromtAllexecute",
                                "PromtShare",
                                "PSDefaultAction",
                                "ExitWithoutDlg",
                                "ExitIfTodayNoTasks",
                                "MaxLogCount",
                                "MaxLog",
                                "TempPath",
                                "OutError",
                                "OutWarnings",
                                "OutInfo",
                                "ColorError",
                                "ColorWarnings",
                                "ColorInfo",
                                "CompressionMethod",
                                "ZipPriority",
                                "ZipThreads",
                                "NotifyOnError",
                                "NotifyOnSuccess",
                                "MetricsFile",
                                "Sort",
                                "Col",
                                "Sup"};
  EXPECT_EQ(back.SectionKeys("Options"), expected);
  EXPECT_EQ(back.ReadString("Options", "Enablesound", ""), "1");
  EXPECT_EQ(back.ReadString("Options", "ShowTryIcon", ""), "1");
  EXPECT_EQ(back.ReadString("Options", "ExitIfNoTasks", ""), "0");
  EXPECT_FALSE(back.ValueExists("Options", "IsItEnglishBuild"));
  EXPECT_EQ(back.SectionKeys("WindowState").size(), 16);

  TOptions r;
  ReadLanguageOptions(back, &r);
  ReadOptions(back, &r);
  ReadSortOptions(back, &r);
  EXPECT_EQ(r.Language, 1049);
  EXPECT_TRUE(r.EnableSound);
  EXPECT_EQ(r.SMTPPassword, o.SMTPPassword);
  EXPECT_EQ(r.PopUpPassword, o.PopUpPassword);
  EXPECT_EQ(r.ColorInfo, 0x123456);
  EXPECT_EQ(r.CompressionMethod, 9);
  EXPECT_EQ(r.ZipPriority, 1);
  EXPECT_EQ(r.ZipThreads, 4);
  EXPECT_EQ(r.MaxLog, 7);
  EXPECT_FALSE(r.NotifyOnError);
  EXPECT_TRUE(r.NotifyOnSuccess);
  EXPECT_EQ(r.MetricsFile, o.MetricsFile);
  EXPECT_TRUE(r.Sort);
  EXPECT_FALSE(r.SUP);
  EXPECT_EQ(r.Col, 3);
  EXPECT_EQ(r.WindowState.Left, 5);
  EXPECT_EQ(r.WindowState.EditorWidth, -1) << "no editor size until the editor was closed";

  o.WindowState.EditorWidth = 900;
  o.WindowState.EditorHeight = 560;
  ASSERT_TRUE(SaveWindowState(&back, o.WindowState).ok());
  TOptions sized;
  // Read through a new TIniFile, so the sizes come from the disk and not from what back holds in
  // memory. ReadOptions reads the window state too.
  ReadOptions(TIniFile(path), &sized);
  EXPECT_EQ(sized.WindowState.EditorWidth, 900);
  EXPECT_EQ(sized.WindowState.EditorHeight, 560);

  // Back to automatic: the count leaves the file.
  o.ZipThreads = 0;
  // back still has ZipThreads=4 from the earlier write, so leaving the key unwritten is not
  // enough: WriteOptions has to delete it.
  ASSERT_TRUE(WriteOptions(&back, o).ok());
  EXPECT_FALSE(TIniFile(path).ValueExists("Options", "ZipThreads"));

  // The file may hold the SMTP password.
  struct stat st {};
  ASSERT_EQ(stat(dir.File("Zembrel.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The password is not in the file in clear.
  EXPECT_EQ(dir.Read("Zembrel.ini").find("Secret"), std::string::npos);
}

// A file the program may replace but not read (root's 0600 file in a folder
// the user can write): the empty copy read at start must not be written over
// it. Needs root, to run the reading part as nobody.
TEST(Options, AFileUnreadableAtStartIsNeverOverwritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  test::TTempDir dir;
  const std::string original = "[Options]\nSMTPHost=mail.example.org\nMaxLog=7\n";
  dir.Write("Zembrel.ini", original);
  // Replacing a file needs write permission on its folder, not on the file. Opening the folder to
  // everybody lets the child put a new file in place, so the refusal has to come from the program.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  ASSERT_EQ(chmod(dir.File("Zembrel.ini").c_str(), 0600), 0);
  const QString path = QString::fromStdString(dir.File("Zembrel.ini"));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The groups go before the user id, since after setresuid the process may no longer change them.
  // The child leaves through _exit, which runs no destructors or exit handlers, so those stay with
  // the parent.
  if (child == 0) {
    // nobody / nogroup, as setpriv --reuid=nobody --regid=nogroup --clear-groups
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0)
      _exit(3);
    TIniFile ini;
    // Open has to fail here and leaves ini empty. Options read from it are defaults, which would
    // wipe out SMTPHost and MaxLog=7 if they were written.
    if (ini.Open(path)) _exit(4);  // it must not be readable for this test
    TOptions o;
    ReadOptions(ini, &o);
    o.WindowState.Left = 5;
    // || tries the next writer as long as the one before failed, so exit code 0 means that all
    // three refused.
    const bool wrote = SaveWindowState(&ini, o.WindowState).ok() || WriteSortOptions(&ini, o).ok() ||
                       WriteOptions(&ini, o).ok();
    _exit(wrote ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: a write reported success; 3: no privilege drop; 4: file was readable";
  // Checked apart from the exit code: a write that reports failure may still have damaged the
  // file.
  EXPECT_EQ(dir.Read("Zembrel.ini"), original);
}

TEST(Options, PopUpPasswordKeepsStoredFormAndSurvivesAwkwardValues) {
  // An ordinary value is stored as the plain simple scramble of its bytes.
  const QString ordinary = QString::fromUtf8("Пароль123");
  const QString stored = StorePopUpPassword(ordinary);
  EXPECT_EQ(stored, FromSingleByte(SimpleScramble(ToSingleByte(ordinary))));
  EXPECT_FALSE(stored.startsWith(QLatin1String(kPopUpPasswordMark)));
  // A value written by the Windows program reads back.
  EXPECT_EQ(LoadPopUpPassword(stored), ordinary);
  EXPECT_EQ(LoadPopUpPassword(""), "");

  // Values whose plain stored form would not survive an INI line: the
  // scramble of byte i is (c ^ 0x5A ^ i), so c = target ^ 0x5A ^ i.
  auto from_stored_bytes = [](const QByteArray& target) { return FromSingleByte(SimpleScramble(target)); };
  // XOR undoes itself, so scrambling the wanted stored bytes gives the password that is stored as
  // them. At i = 2 a stored 0x00 needs 0x00 ^ 0x5A ^ 2 = 0x58, and 0x58 ^ 0x5A ^ 2 is 0x00 again.
  const QString awkward[] = {
      from_stored_bytes(QByteArray("ab\0cd", 5)),  // zero byte
      from_stored_bytes("ab\ncd"),                 // line feed
      from_stored_bytes("ab\rcd"),                 // carriage return
      from_stored_bytes(" abc"),                   // leading blank
      from_stored_bytes("abc\t"),                  // trailing tab
      from_stored_bytes("\"abc\""),                // enclosing quotes
      from_stored_bytes("'abc"),                   // a leading quote
      from_stored_bytes("\xA0xyz"),                // no-break space at the start
      from_stored_bytes("{zem-hex}00"),            // looks like the mark
      QString::fromUtf8("日本語 пароль"),          // outside Windows-1251
      QString::fromUtf8(" spaced "),
  };
  test::TTempDir dir;
  const QString path = QString::fromStdString(dir.File("Zembrel.ini"));
  int marked = 0;
  for (const QString& plain : awkward) {
    const QString s = StorePopUpPassword(plain);
    marked += s.startsWith(QLatin1String(kPopUpPasswordMark));
    EXPECT_EQ(LoadPopUpPassword(s), plain) << plain.toStdString();
    // And through the file itself.
    TIniFile ini(path);
    TOptions o;
    o.PopUpPassword = plain;
    ASSERT_TRUE(WriteOptions(&ini, o).ok());
    // Read anew from the disk: a stored form with a line break or outer blanks would survive in
    // memory but not on the way through the file.
    TIniFile back(path);
    TOptions r;
    ReadOptions(back, &r);
    EXPECT_EQ(r.PopUpPassword, plain) << plain.toStdString();
    EXPECT_EQ(r.MaxLog, 1000) << "the rest of the file must be intact";
  }
  // Of the eleven values, " spaced " may do without the mark: its outer blanks are scrambled into
  // other characters, so the stored form has no blanks there to lose.
  EXPECT_GE(marked, 10);
}

TEST(Options, SmtpPasswordLetterForm) {
  const QString plain = QString::fromUtf8("Секрет-42");
  const QString stored = StoreSmtpPassword(plain);
  EXPECT_EQ(stored, ScrambleLetters(plain));
  // Sixteen letters hold four bits each, so two make up a byte; that is why a single letter left
  // over at the end carries nothing by itself.
  for (const QChar c : stored) EXPECT_TRUE(c >= 'A' && c <= 'P') << stored.toStdString();
  EXPECT_EQ(LoadSmtpPassword(stored), plain);
  EXPECT_EQ(LoadSmtpPassword(stored + "K"), plain);  // an odd last letter is ignored
  const QString long_one = QString(50, QLatin1Char('x')) + QString::fromUtf8("ё");
  EXPECT_EQ(LoadSmtpPassword(StoreSmtpPassword(long_one)), long_one);
  // The emoji lies beyond U+FFFF and takes two QChars, and both halves have to come back.
  const QString wide = QString::fromUtf8("密码😀");
  EXPECT_EQ(LoadSmtpPassword(StoreSmtpPassword(wide)), wide);
  EXPECT_EQ(StoreSmtpPassword(""), "");
}

}  // namespace
}  // namespace zem

// Network-share targets through the real executable, against a real smbd
// in namespaces of the test's own: the archive, its further copy, the
// copy-mode folder, the rotation, the FTP upload and the mail attachment all
// go to and come from the share itself. A share that cannot be reached fails
// its step with its line, and nothing is ever created under "/127.0.0.1" on
// the local disk. A run leaves no mount and no credentials behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/loopback_servers.h"
#include "support/private_share.h"
#include "support/program_runner.h"
#include "tasks/arh_record.h"
#include "tasks/password_scramble.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Runs four tasks against a share served by a private smbd and checks the results in the folder
// behind that share, so the checks do not depend on the program's own mount. The last test starts
// Child again inside private namespaces, and Child skips itself when started outside them. Child
// starts the share, the FTP server and the mail server first, since the ini and the task file need
// their ports. It then runs the tasks one at a time, two that must succeed and two that name a
// share that does not exist, and finally looks for leftovers of all four runs.
const std::string kShare = TPrivateShare::kShare;

// Takes a full path, as the share's folder is not one of the TTempDir objects, and makes the
// parent folders first because ofstream does not create them.
void WriteFile(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A file that cannot be opened gives an empty string, so a missing copy fails the comparison with
// its expected contents instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The task file holds the login in scrambled form, so name and password pass through the program's
// own ScramblePasswords on a record that is otherwise left at its defaults. The two keys are
// appended to the caller's list, which is taken by value.
TKeys WithShareLogin(TKeys keys) {
  TArhRecord r;
  r.UserName = QString::fromStdString(TPrivateShare::User());
  r.UserPassword = QString::fromStdString(TPrivateShare::Password());
  const TStoredPasswords stored = ScramblePasswords(r);
  keys.push_back({"UserName", stored.UserName.toStdString()});
  keys.push_back({"UserPassword", stored.UserPassword.toStdString()});
  return keys;
}

// The attachment `name` of a received message holds exactly the bytes of file.
bool AttachmentIs(const TTempDir& dir, const std::string& message, const std::string& name,
                  const std::string& file) {
  dir.Write("message.eml", message);
  // Python parses the message and undoes the transfer encoding (decode=True), so the comparison is
  // on the raw bytes of the archive. The first part with the wanted file name counts, and a
  // message without such a part gives false.
  const auto r = Tool({"/usr/bin/python3", "-c",
                       "import sys, email\n"
                       "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
                       "parts = [p for p in m.walk() if p.get_filename() == sys.argv[2]]\n"
                       "sys.exit(0 if parts and parts[0].get_payload(decode=True) == open(sys.argv[3], "
                       "'rb').read() else 1)",
                       dir.File("message.eml"), name, file});
  return r.exit_code == 0;
}

TEST(TargetsShare, Child) {
  const std::string d = PrivateNamespaceDir();
  if (d.empty()) GTEST_SKIP() << "started by TargetsShare.EverythingGoesToTheShareNothingToTheLocalDisk";
  // Declared before the share and the servers, so it is destroyed after them, also when an ASSERT
  // leaves the test early. A folder left by a failed run would otherwise make later runs fail too.
  // remove_all accepts a path that does not exist.
  struct Cleanup {
    ~Cleanup() { fs::remove_all("/127.0.0.1"); }
  } cleanup;
  TPrivateShare share;
  std::string error;
  ASSERT_TRUE(share.Start(d, &error)) << error;
  // The same files have two names here: kShare + "/main" for the program and f + "/main" for the
  // checks.
  const std::string f = share.Folder();
  TTempDir scratch;
  WriteFile(f + "/data/a.txt", "alpha");
  WriteFile(f + "/data/sub/b.txt", "beta");
  // Together with the new archive these make three, and a depth of 2 removes the one of the 20th.
  for (const char* day : {"20", "25"}) {
    const std::string old = f + "/main/Docs_2026_03_" + day + ".zip";
    WriteFile(old, "old");
    Touch(old, std::string("2026-03-") + day + " 12:00:00");
  }
  TFtpServer ftp;
  TTempDir ftp_root, maildir;
  ASSERT_TRUE(ftp.Start(ftp_root.path(), {}, &error)) << error;
  TSmtpServer smtp;
  ASSERT_TRUE(smtp.Start(maildir.path(), "", false, &error)) << error;

  TProgramHome home;
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-03-31 12:00:00");
  // DeleteinRecucledBin is not set here, and the removal line checked below still expects the
  // trash.
  home.dir().Write("home/Zembrel.ini",
                   "[Options]\nSMTPHost=127.0.0.1\nSMTPPort=" + std::to_string(smtp.port()) +
                       "\nSMTPUserAddress=zembrel@example.org\n");
  // One task takes the archive through all the further steps. WithShareLogin adds the share's
  // login, while UserTxt and PassTxt belong to the FTP server. The FileMsk5 keys name the uploaded
  // file, so the upload arrives as Ftp_2026_03_31.zip.
  const TKeys pack = WithShareLogin({{"Target", kShare + "/main"},
                                     {"FileMsk_Prefix", "Docs_"},
                                     {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                                     {"FileSourceMask", kShare + "/data/*.*"},
                                     {"DeleteWhenArhivMoreThan", "2"},
                                     {"WhatDeep1", "0"},
                                     {"Target2", kShare + "/t2"},
                                     {"FileMsk2_Prefix", "T2_"},
                                     {"FileMsk2_ArhDateFormat", "yyyy_mm_dd"},
                                     {"CopyToFtp", "1"},
                                     {"HostTxt", "127.0.0.1"},
                                     {"PortTxt", std::to_string(ftp.port())},
                                     {"UserTxt", "zuser"},
                                     {"PassTxt", "zpass"},
                                     {"FTPPassive", "1"},
                                     {"FileMsk5_Prefix", "Ftp_"},
                                     {"FileMsk5_ArhDateFormat", "yyyy_mm_dd"},
                                     {"SendEMail", "1"},
                                     {"SE_When", "2"},
                                     {"SendZip", "1"},
                                     {"SendAddress", "admin@example.org"}});
  // SavePath keeps the subfolders below the source folder, and StoreFullPathOnCopy at 0 leaves out
  // the path above it: data/sub/b.txt becomes Copy_2026_03_31/sub/b.txt. The second target is
  // local, so the run also has to read its new folder back from the share.
  const TKeys copy = WithShareLogin({{"Target", kShare + "/copies"},
                                     {"FileMsk_Prefix", "Copy_"},
                                     {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                                     {"FileSourceMask", kShare + "/data/*.*"},
                                     {"ArchiveOrCopy", "1"},
                                     {"SavePath", "1"},
                                     {"StoreFullPathOnCopy", "0"},
                                     {"Target2", home.dir().File("local")},
                                     {"FileMsk2_Prefix", "C2_"},
                                     {"FileMsk2_ArhDateFormat", "yyyy_mm_dd"}});
  // The host is the one that serves kShare and the login is the same, so what differs in the
  // failing tasks is the share name.
  const std::string missing = "//127.0.0.1/NoSuchShare";
  // The source is on the working share and the main target is local, so packing succeeds and the
  // failure is left to the further copy.
  const TKeys further_missing = WithShareLogin({{"Target", home.dir().File("main")},
                                                {"FileMsk_Prefix", "M_"},
                                                {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                                                {"FileSourceMask", kShare + "/data/*.*"},
                                                {"Target2", missing + "/t"},
                                                {"FileMsk2_Prefix", "T_"},
                                                {"FileMsk2_ArhDateFormat", "yyyy_mm_dd"}});
  const TKeys main_missing = WithShareLogin({{"Target", missing + "/main"},
                                             {"FileMsk_Prefix", "M_"},
                                             {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                                             {"FileSourceMask", kShare + "/data/*.*"}});
  // All four tasks are in one file but run separately, so each exit code and output belongs to a
  // single task.
  home.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, pack) + ManualTaskSection(1002, copy) +
                                            ManualTaskSection(1003, further_missing) +
                                            ManualTaskSection(1004, main_missing));

  // The archive of the share's files, in the share, copied, uploaded, mailed.
  const auto r1 = home.Run({"run", "1001"});
  EXPECT_EQ(r1.exit_code, 0) << r1.out << r1.err;
  const std::string archive = f + "/main/Docs_2026_03_31.zip";
  // Whole paths are stored as the share names them, not where it is mounted.
  const auto names = Tool({"sh", "-c", "unzip -Z1 '" + archive + "' | sort"});
  EXPECT_EQ(names.out, "127.0.0.1/Backup/data/a.txt\n127.0.0.1/Backup/data/sub/b.txt\n")
      << names.err << r1.out;
  // Compares byte for byte, so a copy that is cut short or packed anew would fail even if it were
  // a readable archive.
  EXPECT_EQ(Tool({"cmp", archive, f + "/t2/T2_2026_03_31.zip"}).exit_code, 0) << r1.out;
  EXPECT_EQ(Tool({"cmp", archive, ftp_root.File("Ftp_2026_03_31.zip")}).exit_code, 0) << r1.out;
  const auto mails = smtp.Messages();
  // Stops the test on a wrong count, since the next check reads mails[0].
  ASSERT_EQ(mails.size(), 1u) << r1.out;
  EXPECT_TRUE(AttachmentIs(scratch, mails[0].data, "Docs_2026_03_31.zip", archive));
  // Rotation on the share: the oldest archive goes to the share's own trash.
  EXPECT_EQ(SortedNames(f + "/main"),
            (std::vector<std::string>{"Docs_2026_03_25.zip", "Docs_2026_03_31.zip"}));
  EXPECT_TRUE(Contains(r1.out, "[1001][W] Файл удален " + kShare +
                                   "/main/Docs_2026_03_20.zip(20.03.2026 "
                                   "12:00:00)[в корзину]"))
      << r1.out;
  // The freedesktop rules give a mounted volume its own trash folder, .Trash- and the user id,
  // here 0 for root. The archive therefore stays on the share and is not moved to the home trash.
  EXPECT_TRUE(fs::exists(f + "/.Trash-0/files/Docs_2026_03_20.zip"));

  // Copy mode from and to the share, and its folder copied to a local target.
  const auto r2 = home.Run({"run", "1002"});
  EXPECT_EQ(r2.exit_code, 0) << r2.out << r2.err;
  EXPECT_EQ(ReadFile(f + "/copies/Copy_2026_03_31/sub/b.txt"), "beta");
  EXPECT_EQ(home.dir().Read("local/C2_2026_03_31/a.txt"), "alpha");

  // A further target on a share that is not there: that step fails, loudly.
  const auto r3 = home.Run({"run", "1003"});
  EXPECT_EQ(r3.exit_code, 1) << r3.out;
  EXPECT_TRUE(Contains(r3.out, "[1003][E] Ошибка при подключении к " + missing +
                                   " возможно неправильное имя пользователя и пароль"))
      << r3.out;
  // Only the start of the line is checked, as the reason that follows is left open.
  EXPECT_TRUE(Contains(r3.out, "[1003][W] Причина: ")) << r3.out;
  EXPECT_TRUE(Contains(r3.out, "[1003][E] Ошибка копирования: " + missing + ": сетевой ресурс недоступен"))
      << r3.out;
  EXPECT_TRUE(Contains(r3.out, "[1003][E] Ошибка при копировании архива в директорию \"" + missing + "/t\""))
      << r3.out;
  // The archive made before the failed copy must stay in the main folder, although the run as a
  // whole reports failure.
  EXPECT_TRUE(fs::exists(home.dir().File("main/M_2026_03_31.zip")));

  // The main target there: the packing step fails with the connection error.
  const auto r4 = home.Run({"run", "1004"});
  EXPECT_EQ(r4.exit_code, 1) << r4.out;
  // With no folder to pack into, the connection error appears inside the task's general error
  // line. The expected text stops before the closing bracket, so more detail may follow.
  EXPECT_TRUE(Contains(r4.out,
                       "[1004][E] Ошибка при выполнении задания возможно некорректные данные о источнике и "
                       "архиве...[Ошибка при подключении к " +
                           missing + " возможно неправильное имя пользователя и пароль"))
      << r4.out;

  // Linux treats a leading double slash as a single one, so a share name used as a plain path
  // would land in /127.0.0.1. Checked after all four runs, the failed ones included.
  EXPECT_FALSE(fs::exists("/127.0.0.1")) << "written on the local disk instead of the share";
  EXPECT_TRUE(SmbnetfsMounts().empty()) << "a run left its mount";
  // The match may be anywhere in the name, so a leftover with a prefix or a random ending is found
  // too.
  for (const auto& name : SortedNames(home.dir().File("xdg-runtime")))
    EXPECT_EQ(name.find("smbhome"), std::string::npos) << "credentials left in " << name;
}

// Runs Child by its full test name, so that string must follow if the test is renamed. The
// temporary folder lives until this test ends and so outlasts the servers that work in it. On
// failure the child's whole output is shown.
TEST(TargetsShare, EverythingGoesToTheShareNothingToTheLocalDisk) {
  const std::string why = PrivateShareUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TTempDir dir;
  const auto out = RunInPrivateNamespaces("TargetsShare.Child", dir.path());
  EXPECT_TRUE(PassedAlone(out)) << out.out << out.err;
}

}  // namespace
}  // namespace zem::test

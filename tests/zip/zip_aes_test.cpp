// WinZip AES (AE-2) entries: the primitives against published vectors, one
// entry sealed and opened, archives of every size class read by 7-Zip and
// bsdtar with the password and refused without it, the same archive for
// any thread count but the salts, and updates that keep AES entries as they
// stand.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <set>

#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_reader.h"
#include "zip/zip_readers.h"

namespace zem::zip {
namespace {

using test::MixedBytes;
using test::RunCommand;
using test::TTempDir;

// The letters outside ASCII put the password's UTF-8 bytes to the test, here and on the tools'
// command lines. The size-class test searches the raw archive for the ASCII half, so the two must
// change together.
constexpr const char* kPassword = "s3cret Пароль";

// Two lowercase digits a byte, high half first (0x0c gives "0c"), because the vectors are compared
// as text.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// Undoes the raw deflate of a ZIP entry; the negative window bits tell zlib to expect no header or
// checksum around it. The input must be one complete stream.
std::string Inflate(const std::vector<uint8_t>& in) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  std::string out;
  zs.next_in = const_cast<uint8_t*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  // All input is on hand from the start, so each round only empties the output buffer. Input that
  // stops early makes inflate return Z_BUF_ERROR, which ends the loop and fails the check for
  // Z_STREAM_END below.
  while (rc == Z_OK) {
    char buf[65536];
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof(buf) - zs.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}

TEST(AesPrimitives, KeyDerivationAndMacMatchPublishedVectors) {
  // PBKDF2-HMAC-SHA1 of RFC 6070.
  struct Case {
    // Strings with a length, not C strings: the last case has a zero byte inside both password and
    // salt, and all 9 and 5 bytes must count.
    std::string password, salt;
    int iterations;
    // SHA-1 yields 20 bytes a block, so 25 needs a second block cut to 5 bytes and 16 cuts the
    // first one short. No case may ask for more than the 32 bytes of out.
    size_t n;
    const char* hex;
  } cases[] = {
      {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    uint8_t out[32];
    Pbkdf2HmacSha1(c.password, reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size(), c.iterations,
                   out, c.n);
    EXPECT_EQ(Hex(out, c.n), c.hex) << c.password << " / " << c.iterations;
  }
  // A password longer than a hash block is hashed first; OpenSSL's own
  // PBKDF2 gives the format's 66 bytes the same.
  const std::string long_password(100, 'p');
  const uint8_t salt[16] = {1, 2, 3};
  // 66 bytes are two 32-byte keys and the 2-byte verifier. They take four SHA-1 blocks, the last
  // one cut to 6 bytes.
  uint8_t mine[66], theirs[66];
  Pbkdf2HmacSha1(long_password, salt, 16, kAesIterations, mine, 66);
  ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(long_password.data(), static_cast<int>(long_password.size()), salt, 16,
                                   kAesIterations, 66, theirs),
            1);
  EXPECT_EQ(Hex(mine, 66), Hex(theirs, 66));

  // HMAC-SHA1 of RFC 2202, cases 1 and 6 (a key longer than a block), the
  // message given in two parts.
  struct MacCase {
    std::string key, message;
    const char* hex;
  } macs[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const MacCase& c : macs) {
    THmacSha1 mac(reinterpret_cast<const uint8_t*>(c.key.data()), c.key.size());
    const auto* m = reinterpret_cast<const uint8_t*>(c.message.data());
    // Three bytes leave the hash block partly filled, so the second call has to carry on inside
    // it. A message shorter than 3 bytes would make the size in that call wrap around.
    mac.Update(m, 3);
    mac.Update(m + 3, c.message.size() - 3);
    uint8_t out[20];
    mac.Final(out);
    EXPECT_EQ(Hex(out, 20), c.hex) << c.message;
  }
}

TEST(AesEntry, SealedDataOpensOnlyWithItsPasswordAndWhole) {
  // The sizes sit around the 16-byte AES block: nothing, part of a block, exactly one, one byte
  // into the second, and many blocks with a part left over.
  for (size_t n : {size_t{0}, size_t{1}, size_t{16}, size_t{17}, size_t{70000}}) {
    SCOPED_TRACE("size " + std::to_string(n));
    const std::string plain = MixedBytes(n, static_cast<unsigned>(n));
    // SealAesEntry works in place: the vector goes in as plain bytes and comes out as salt,
    // verifier, encrypted data and code.
    std::vector<uint8_t> sealed(plain.begin(), plain.end());
    ASSERT_TRUE(SealAesEntry(kPassword, &sealed).ok());
    // The data itself does not grow, whatever its size: 17 bytes are not padded to 32, only the
    // fixed overhead is added.
    ASSERT_EQ(sealed.size(), n + kAesOverhead);
    // Shorter data proves nothing here: a single byte can turn up in the sealed bytes by chance,
    // and an empty string is found in any text, which would fail the check.
    if (n >= 16) {
      EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find(plain.substr(0, 16)), std::string::npos);
    }

    std::vector<uint8_t> opened;
    ASSERT_TRUE(OpenAesEntry(kPassword, sealed.data(), sealed.size(), &opened).ok());
    EXPECT_TRUE(std::string(opened.begin(), opened.end()) == plain);

    // The same through a reader's stage, fed a byte at a time and in odd
    // pieces.
    for (size_t step : {size_t{1}, size_t{7}, sealed.size()}) {
      // Declared inside the loop, so each step size starts with an empty collector. The closed
      // flag shows whether the stage passes Close on to the stage after it.
      struct TCollect : TZipStage {
        std::string got;
        bool closed = false;
        platform::Status Write(const uint8_t* d, size_t k) override {
          got.append(reinterpret_cast<const char*>(d), k);
          return platform::Status::Ok();
        }
        platform::Status Close() override {
          closed = true;
          return platform::Status::Ok();
        }
      } sink;
      // The stage is told the full sealed size, header and code included, before the first byte
      // arrives.
      TAesDecryptStage stage(&sink, kPassword, sealed.size());
      // The last piece is cut to what is left. The overhead keeps sealed from being empty even at
      // size 0, so no step is zero.
      for (size_t at = 0; at < sealed.size(); at += step)
        ASSERT_TRUE(stage.Write(sealed.data() + at, std::min(step, sealed.size() - at)).ok());
      EXPECT_TRUE(stage.Close().ok()) << "step " << step;
      EXPECT_TRUE(sink.got == plain) << "step " << step;
      EXPECT_TRUE(sink.closed);
    }

    // Refusals: another password (the verifier, or the code for the one
    // password in 65,536 that passes it), any changed byte, a cut.
    platform::Status st = OpenAesEntry("wrong", sealed.data(), sealed.size(), &opened);
    EXPECT_TRUE(st.code() == kAesWrongPassword || st.code() == kAesDamaged) << st.message();
    // The first byte after the header and the last byte of the code. Bytes inside the header are
    // left out because a changed salt or verifier looks like a wrong password, not like damage. At
    // size 0 both positions fall in the code.
    for (size_t at : {kAesHeaderSize, sealed.size() - 1}) {
      std::vector<uint8_t> bad = sealed;
      bad[at] ^= 0x01;
      EXPECT_EQ(OpenAesEntry(kPassword, bad.data(), bad.size(), &opened).code(), kAesDamaged) << "byte " << at;
    }
    EXPECT_EQ(OpenAesEntry(kPassword, sealed.data(), sealed.size() - 1, &opened).code(), kAesDamaged);
    struct TNull : TZipStage {
      platform::Status Write(const uint8_t*, size_t) override { return platform::Status::Ok(); }
      platform::Status Close() override { return platform::Status::Ok(); }
    } null;
    // The stage expects the full size but gets three bytes less. The header and all data have
    // arrived by then and only the code is short, so Write still succeeds and Close has to report
    // the cut.
    TAesDecryptStage cut(&null, kPassword, sealed.size());
    ASSERT_TRUE(cut.Write(sealed.data(), sealed.size() - 3).ok());
    EXPECT_EQ(cut.Close().code(), kAesDamaged);

    // A fresh salt every time: the same data never seals the same.
    std::vector<uint8_t> again(plain.begin(), plain.end());
    ASSERT_TRUE(SealAesEntry(kPassword, &again).ok());
    EXPECT_NE(again, sealed);
  }
}

// One entry of an archive as a reader sees it.
struct TSeen {
  // The central directory's view of the entry. The local_ fields come from the header in front of
  // the data, kept apart so that tests can compare the two.
  TDirectoryEntry entry;
  std::string name;
  std::string local_extra;
  uint16_t local_method = 0, local_version = 0, local_flags = 0;
  uint32_t local_crc = 0;
  std::vector<uint8_t> data;  // the stored bytes
};

// Takes the entries from the central directory, then reads each local header straight from the
// bytes at its fixed offsets. It expects a complete, well-formed archive, such as one a writer has
// just finished.
std::vector<TSeen> ReadArchive(const std::string& path) {
  const std::string bytes = test::ReadFileBytes(path);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  TMemorySource source(p, bytes.size());
  TZipDirectory dir;
  ReadZipDirectory(source, &dir);
  std::vector<TSeen> out;
  for (const TDirectoryEntry& e : dir.entries) {
    TSeen s;
    s.entry = e;
    s.name = e.header.name;
    const uint8_t* lh = p + e.local_offset;
    s.local_version = Get16(lh + 4);
    s.local_flags = Get16(lh + 6);
    s.local_method = Get16(lh + 8);
    s.local_crc = Get32(lh + 14);
    // The fixed part of a local header is 30 bytes; the name, the extra field and the data follow.
    // With a 9-byte name the extra field starts at 39.
    const size_t name_len = Get16(lh + 26), extra_len = Get16(lh + 28);
    s.local_extra.assign(reinterpret_cast<const char*>(lh + 30 + name_len), extra_len);
    const uint8_t* data = lh + 30 + name_len + extra_len;
    // The length comes from the central directory, since the size in a local header may be zero or
    // escaped.
    s.data.assign(data, data + e.compressed_size);
    out.push_back(std::move(s));
  }
  return out;
}

class ZipAesTest : public ::testing::Test {
 protected:
  // Keeps expected_ in step with the source folder, under the name the entry has in the archive. A
  // test that removes a source file must erase its entry here too, or ExpectReadersOpen will miss
  // it.
  void Write(const std::string& name, const std::string& bytes) {
    tmp_.Write("src/" + name, bytes);
    expected_[name] = bytes;
  }
  void SetUpWriter(TArhVCLZip& z, const std::string& archive, int level, int threads = 0) {
    z.SetZipName(archive);
    z.TempPath = tmp_.path();
    z.IncludeHiddenFiles = z.IncludeSysFiles = z.IncludeReadOnlyFiles = z.IncludeArchiveFiles = true;
    z.SourceFolders = {tmp_.File("src") + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.PackLevel = level;
    z.Threads = threads;
    // Read at the time of the call, so a test that wants another password sets password_ first.
    // Encryption can still be changed on z afterwards.
    z.Password = password_;
    z.Encryption = TZipEncryption::kAes256;
    z.FilesList = {tmp_.File("src") + "/*.*"};
  }
  // 7-Zip, bsdtar and our own reader test and extract with the password
  // and refuse a wrong one.
  void ExpectReadersOpen(const std::string& archive) {
    SCOPED_TRACE(archive);
    TZipReader reader;
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(reader.Open(archive).ok());
    size_t read_files = 0;
    for (size_t i = 0; i < reader.Entries().size(); ++i) {
      const TReadEntry& e = reader.Entries()[i];
      // expected_ holds files only, so folder entries must not enter the count.
      if (e.is_dir) continue;
      ++read_files;
      // Set again for each entry, because the end of the previous round left the wrong password in
      // the reader.
      reader.password = password_;
      std::string got;
      const TEntryOutcome out = reader.ReadEntry(i, [&](const uint8_t* d, size_t n) {
        got.append(reinterpret_cast<const char*>(d), n);
        return true;
      });
      EXPECT_TRUE(out.ok()) << e.name << ": " << out.reason;
      // The name is looked up first, as at() would throw on an entry nobody expected.
      EXPECT_TRUE(expected_.count(e.name) && got == expected_.at(e.name)) << "our reader: " << e.name;
      reader.password = "wrong";
      // A wrong password passes a check byte or verifier now and then; the
      // data's code or CRC then refuses it.
      EXPECT_FALSE(reader.ReadEntry(i, {}).ok()) << "a wrong password: " << e.name;
    }
    EXPECT_EQ(read_files, expected_.size()) << "our reader";
    auto r = RunCommand({"7z", "t", "-p" + password_, archive});
    EXPECT_EQ(r.exit_code, 0) << "7z t: " << r.output;
    EXPECT_NE(RunCommand({"7z", "t", "-pwrong", archive}).exit_code, 0);
    // With -O the output goes to stdout, so whatever bsdtar manages to extract leaves no files in
    // the working folder.
    EXPECT_NE(RunCommand({"bsdtar", "-x", "-O", "-f", archive, "--passphrase", "wrong"}).exit_code, 0);
    for (const std::string tool : {"7z", "bsdtar"}) {
      const std::string out = tmp_.File("x-" + tool);
      std::filesystem::remove_all(out);
      // bsdtar changes into the folder given with -C, so it has to exist beforehand.
      std::filesystem::create_directories(out);
      if (tool == "7z")
        r = RunCommand({"7z", "x", "-y", "-o" + out, "-p" + password_, archive});
      else
        r = RunCommand({"bsdtar", "-x", "-f", archive, "-C", out, "--passphrase", password_});
      EXPECT_EQ(r.exit_code, 0) << tool << ": " << r.output;
      size_t files = 0;
      for (auto& e : std::filesystem::recursive_directory_iterator(out))
        if (e.is_regular_file()) ++files;
      // The count catches a file too many; the loop after it catches missing and differing ones.
      EXPECT_EQ(files, expected_.size()) << tool;
      for (const auto& [name, bytes] : expected_)
        EXPECT_TRUE(test::ReadFileBytes(out + "/" + name) == bytes) << tool << ": " << name;
      std::filesystem::remove_all(out);
    }
  }
  TTempDir tmp_;
  std::map<std::string, std::string> expected_;
  std::string password_ = kPassword;
};

TEST_F(ZipAesTest, EverySizeClassOpensWithThePasswordOnly) {
  Write("empty.txt", "");
  Write("small.txt", "a small file");
  Write("piece.bin", MixedBytes(kPieceSize, 1));      // exactly one piece
  Write("piece1.bin", MixedBytes(kPieceSize + 1, 2));  // one byte into the second
  // Random bytes hardly compress, so the data stays several pieces long at level 6 as well.
  Write("sub/large.bin", test::RandomBytes(3 * kPieceSize + 12345, 3));
  for (int level : {0, 6}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string archive = tmp_.File("aes" + std::to_string(level) + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive, level);
    // Five files and no entry for the folder sub; the lookup in expected_ below would throw on
    // one.
    ASSERT_EQ(z.Zip(), 5);
    ExpectReadersOpen(archive);
    EXPECT_EQ(test::ReadFileBytes(archive).find("s3cret"), std::string::npos);
    EXPECT_NE(RunCommand({"unzip", "-t", "-P", kPassword, archive}).exit_code, 0)
        << "Info-ZIP's unzip knows no AES, as the editor tells";

    std::set<std::string> salts;
    for (const TSeen& s : ReadArchive(archive)) {
      SCOPED_TRACE(s.name);
      const TCentralFileHeader& c = s.entry.header;
      EXPECT_EQ(c.method, kMethodAes);
      EXPECT_EQ(s.local_method, kMethodAes);
      EXPECT_EQ(c.flags & kFlagEncrypted, kFlagEncrypted);
      EXPECT_EQ(s.local_flags, c.flags);
      // AE-2 leaves the CRC field at zero in both headers; the code after the data guards the
      // contents instead.
      EXPECT_EQ(c.crc32, 0u);
      EXPECT_EQ(s.local_crc, 0u);
      EXPECT_EQ(c.version_needed, 51);
      EXPECT_EQ(s.local_version, 51);
      TAesExtra central, local;
      ASSERT_TRUE(FindAesExtra(c.extra, &central));
      ASSERT_TRUE(FindAesExtra(s.local_extra, &local));
      EXPECT_EQ(central.vendor_version, 2);
      EXPECT_EQ(central.strength, 3);
      // The header's own method is 99 for every entry, so the real one, stored or deflated, is
      // found only in the AES block.
      EXPECT_EQ(central.method, level == 0 ? 0 : 8);
      EXPECT_EQ(local.method, central.method);
      EXPECT_EQ(c.extra, s.local_extra);
      // Salt, verifier, data, code: the plain file after decryption.
      std::vector<uint8_t> plain;
      ASSERT_TRUE(OpenAesEntry(kPassword, s.data.data(), s.data.size(), &plain).ok());
      const std::string file = expected_.at(s.name);
      // Decryption gives back the compressed bytes, which are the file itself only at level 0. At
      // level 6 even empty.txt needs a real deflate stream, or Inflate would not reach its end.
      EXPECT_TRUE((level == 0 ? std::string(plain.begin(), plain.end()) : Inflate(plain)) == file);
      EXPECT_EQ(s.entry.uncompressed_size, file.size());
      salts.insert(std::string(s.data.begin(), s.data.begin() + kAesSaltSize));
    }
    // A salt used twice would leave the set smaller than the number of entries.
    EXPECT_EQ(salts.size(), 5u) << "a salt of its own for every entry";
  }
}

TEST_F(ZipAesTest, OneAndManyThreadsDifferOnlyInTheSalts) {
  // Sizes run from 0 for f0.txt to 29003 bytes for f299.txt. With big.bin and zero.txt that makes
  // the 302 files expected below.
  for (int i = 0; i < 300; ++i)
    Write("many/f" + std::to_string(i) + ".txt", MixedBytes(static_cast<size_t>(i) * 97, static_cast<unsigned>(i)));
  Write("big.bin", MixedBytes(5 * kPieceSize + 77, 9));
  Write("zero.txt", "");
  std::vector<std::vector<TSeen>> runs;
  for (int threads : {1, 8}) {
    const std::string archive = tmp_.File("t" + std::to_string(threads) + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive, 6, threads);
    ASSERT_EQ(z.Zip(), 302);
    runs.push_back(ReadArchive(archive));
    // The readers test only this archive; the comparison below ties the single-threaded one to it.
    if (threads == 8) ExpectReadersOpen(archive);
  }
  // The loop indexes both runs by the size of the first. Comparing by position also demands the
  // same order of entries from any thread count.
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    const TSeen& a = runs[0][i];
    const TSeen& b = runs[1][i];
    SCOPED_TRACE(a.name);
    std::string ca, cb;
    a.entry.header.Serialize(&ca);
    b.entry.header.Serialize(&cb);
    EXPECT_EQ(ca, cb) << "central headers";
    EXPECT_EQ(a.local_extra, b.local_extra);
    // This holds for the empty files too, since their stored bytes still begin with the salt.
    EXPECT_NE(a.data, b.data) << "a fresh salt in each archive";
    std::vector<uint8_t> pa, pb;
    ASSERT_TRUE(OpenAesEntry(kPassword, a.data.data(), a.data.size(), &pa).ok());
    ASSERT_TRUE(OpenAesEntry(kPassword, b.data.data(), b.data.size(), &pb).ok());
    EXPECT_EQ(pa, pb) << "the same compressed bytes";
  }
}

TEST_F(ZipAesTest, UpdateKeepsEntriesAsTheyStandAndAddsAesOnes) {
  Write("keep.txt", MixedBytes(50000, 1));
  Write("change.txt", "old contents");
  // Old archives made three ways: by this writer with AES and with the
  // traditional cipher, and by 7-Zip with its AES.
  // 7-Zip takes only ASCII passwords for the ZIP archives it makes.
  password_ = "ascii pass";
  enum class TMaker { kOursAes, kOursPkware, kSevenZip };
  for (TMaker maker : {TMaker::kOursAes, TMaker::kOursPkware, TMaker::kSevenZip}) {
    SCOPED_TRACE(static_cast<int>(maker));
    // The round before left the newer change.txt and new.txt behind, so each maker starts again
    // from the two old files. keep.txt is never touched.
    tmp_.Write("src/change.txt", "old contents");
    expected_["change.txt"] = "old contents";
    expected_.erase("new.txt");
    // In the first round there is no such file; remove then just returns false.
    std::filesystem::remove(tmp_.File("src/new.txt"));
    const std::string archive = tmp_.File("upd" + std::to_string(static_cast<int>(maker)) + ".zip");
    if (maker == TMaker::kSevenZip) {
      // Run from inside the source folder, so that 7-Zip stores the bare names that expected_
      // uses.
      auto r = RunCommand({"sh", "-c",
                           "cd " + test::Quote(tmp_.File("src")) + " && 7z a -tzip -mem=AES256 -p" +
                               test::Quote(password_) + " " + test::Quote(archive) + " keep.txt change.txt"});
      ASSERT_EQ(r.exit_code, 0) << r.output;
    } else {
      TArhVCLZip z;
      SetUpWriter(z, archive, 6);
      // Must come after SetUpWriter, which sets AES. The update below uses AES again, so this
      // archive ends up with both ciphers under one password.
      if (maker == TMaker::kOursPkware) z.Encryption = TZipEncryption::kPkware;
      ASSERT_EQ(z.Zip(), 2);
    }
    const std::vector<TSeen> before = ReadArchive(archive);
    if (maker == TMaker::kSevenZip) {
      // Our reader's side opens 7-Zip's entries.
      for (const TSeen& s : before) {
        std::vector<uint8_t> plain;
        ASSERT_TRUE(OpenAesEntry(password_, s.data.data(), s.data.size(), &plain).ok()) << s.name;
        TAesExtra x;
        ASSERT_TRUE(FindAesExtra(s.entry.header.extra, &x));
        // 7-Zip picks the method for each file, so the AES block tells whether there is anything
        // to inflate.
        EXPECT_TRUE((x.method == 8 ? Inflate(plain) : std::string(plain.begin(), plain.end())) ==
                    expected_.at(s.name));
      }
    }

    // A newer change.txt and a new file.
    Write("change.txt", "new contents, longer than before");
    Write("new.txt", MixedBytes(3 * kPieceSize, 5));
    // The old entry was made moments ago and ZIP times are coarse. An hour ahead makes the file
    // clearly newer, which zaUpdate needs to replace the entry.
    const auto later = std::filesystem::last_write_time(tmp_.File("src/change.txt")) + std::chrono::hours(1);
    std::filesystem::last_write_time(tmp_.File("src/change.txt"), later);
    TArhVCLZip z;
    SetUpWriter(z, archive, 6);
    z.ZipAction = TZipAction::zaUpdate;
    // change.txt replaced and new.txt added; keep.txt is no newer than its entry and does not
    // count.
    EXPECT_EQ(z.Zip(), 2);
    ExpectReadersOpen(archive);

    const std::vector<TSeen> after = ReadArchive(archive);
    ASSERT_EQ(after.size(), 3u);
    for (const TSeen& s : after) {
      SCOPED_TRACE(s.name);
      if (s.name == "keep.txt") {
        // The order of the two old entries is not taken for granted, so the right one is picked by
        // name.
        const TSeen& old = before[0].name == "keep.txt" ? before[0] : before[1];
        EXPECT_EQ(s.entry.header.method, old.entry.header.method);
        EXPECT_EQ(s.entry.header.extra, old.entry.header.extra);
        EXPECT_EQ(s.local_extra, old.local_extra);
        // Sealing the file again would take a fresh salt and change these bytes, so equality shows
        // that the entry was copied without being decrypted and encrypted anew.
        EXPECT_EQ(s.data, old.data) << "copied as it stood";
      } else {
        EXPECT_EQ(s.entry.header.method, kMethodAes) << "written as new entries are";
      }
    }
  }
}

}  // namespace
}  // namespace zem::zip

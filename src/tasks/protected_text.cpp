/*
 * Encrypts and decrypts a password for storage with a per-user key file. ProtectText and
 * UnprotectText both get the key from GetKey, which looks in a cache shared by all threads, then
 * on disk, and creates a key only for encryption. The mark in front of a stored value tells
 * encrypted text from plain text and is also authenticated with it. StoredFormOf sits on top and
 * keeps an undecryptable value from being overwritten by an empty one.
 */
#include "tasks/protected_text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>

namespace zem {
namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::mutex g_key_mutex;
// Keyed by path because the path is worked out from the environment on each call and may change
// while the program runs.
std::map<QString, QByteArray> g_keys;  // guarded by g_key_mutex; key by file path

// Passed as additional authenticated data on both sides, so the tag covers the mark too; changing
// the mark makes existing values undecryptable.
QByteArray Mark() { return QByteArray(kProtectedTextMark); }

platform::Status ReadKey(const std::string& path, QByteArray* key) {
  std::string bytes;
  platform::Status s = platform::ReadWholeFile(path, &bytes);
  if (!s.ok()) return s;
  if (bytes.size() != static_cast<size_t>(kKeySize))
    return platform::Status::Error(EINVAL, path + ": the key file is damaged (wrong size)");
  *key = QByteArray::fromStdString(bytes);
  return platform::Status::Ok();
}

// Makes the key file without ever replacing one that another process made in
// the meantime: the new key is written durably beside it and hard-linked into
// place, which fails when the name already exists.
platform::Status CreateKey(const std::string& path, QByteArray* key) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  platform::Status s = platform::CreateFolders(folder);
  if (!s.ok()) return s;
  QByteArray fresh(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), kKeySize) != 1)
    return platform::Status::Error(EIO, path + ": no random bytes for a new key");
  // The random suffix keeps two processes that create the key at once from writing the same
  // temporary file.
  std::random_device rd;
  const std::string temp = path + ".new" + std::to_string(rd());
  s = platform::WriteFileDurably(temp, fresh.toStdString(), 0600);
  if (!s.ok()) return s;
  std::error_code ec;
  std::filesystem::create_hard_link(temp, path, ec);
  if (ec && ec != std::errc::file_exists && !platform::PathExists(path)) {
    // A file system without hard links: a plain rename, racy only there.
    s = platform::RenamePath(temp, path);
    if (!s.ok()) return s;
  } else {
    (void)platform::RemoveFile(temp);  // the error above is the one reported
  }
  // Reads the file back instead of returning fresh, because another process may have put its key
  // in place first and both must use that one.
  return ReadKey(path, key);
}

platform::Status GetKey(bool create, QByteArray* key) {
  const QString qpath = ProtectedTextKeyPath();
  if (qpath.isEmpty())
    return platform::Status::Error(ENOENT, "key file: neither XDG_DATA_HOME nor HOME is set");
  // Held through reading and creating the file, so two threads cannot both find it missing and
  // create it.
  std::lock_guard<std::mutex> lock(g_key_mutex);
  auto it = g_keys.find(qpath);
  if (it != g_keys.end()) {
    *key = it->second;
    return platform::Status::Ok();
  }
  const std::string path = qpath.toStdString();
  platform::Status s;
  if (platform::PathExists(path))
    s = ReadKey(path, key);
  else if (create)
    s = CreateKey(path, key);
  else
    return platform::Status::Error(ENOENT, path + ": no key file");
  // Failures are not cached, so a key file that turns up later is found on the next call.
  if (s.ok()) g_keys[qpath] = *key;
  return s;
}

}  // namespace

QString ProtectedTextKeyPath() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // The XDG rules ignore a relative value.
  if (!base.startsWith(QLatin1Char('/'))) {
    // With XDG_DATA_HOME unset or "data" and HOME "/home/u", the result is
    // /home/u/.local/share/zembrel/key; with "/data" it is /data/zembrel/key.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return QString();
    base = home + QStringLiteral("/.local/share");
  }
  return base + QStringLiteral("/zembrel/key");
}

bool IsProtectedText(const QString& stored) { return stored.startsWith(QLatin1String(kProtectedTextMark)); }

platform::Status ProtectText(const QString& plain, QString* stored) {
  if (plain.isEmpty()) {
    stored->clear();
    return platform::Status::Ok();
  }
  QByteArray key;
  platform::Status s = GetKey(true, &key);
  if (!s.ok()) return s;
  const QByteArray in = plain.toUtf8();
  // GCM does not pad, so the overhead is a fixed 28 bytes. An 8-byte password gives 36 bytes,
  // which become 48 base64 characters after the 7 of the mark.
  QByteArray out(kNonceSize + in.size() + kTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  auto* cipher = nonce + kNonceSize;
  // Every call needs a new nonce, since GCM loses its protection when one repeats under the same
  // key. The same password therefore gives a different stored form each time.
  if (RAND_bytes(nonce, kNonceSize) != 1) return platform::Status::Error(EIO, "no random bytes for a nonce");
  TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const QByteArray aad = Mark();
  int len = 0;
  // The order is fixed: cipher, nonce length, key and nonce, then the mark with a null output,
  // then the text. The tag exists only after the final call.
  const bool good =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(in.constData()),
                        static_cast<int>(in.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + in.size()) == 1;
  if (!good) return platform::Status::Error(EIO, "the FTP password could not be encrypted");
  *stored = QLatin1String(kProtectedTextMark) + QString::fromLatin1(out.toBase64());
  return platform::Status::Ok();
}

platform::Status StoredFormOf(const QString& plain, const QString& kept, QString* stored) {
  // If both are empty, ProtectText below stores an empty value.
  if (plain.isEmpty() && !kept.isEmpty()) {
    *stored = kept;
    return platform::Status::Ok();
  }
  return ProtectText(plain, stored);
}

QString UnprotectText(const QString& stored, bool* failed) {
  if (failed) *failed = false;
  if (!IsProtectedText(stored)) return stored;
  auto fail = [failed]() {
    if (failed) *failed = true;
    return QString();
  };
  // sizeof counts the closing zero byte, hence the minus one. Decoding is strict: a stray
  // character fails instead of being skipped.
  const auto decoded = QByteArray::fromBase64Encoding(
      stored.mid(int(sizeof(kProtectedTextMark)) - 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Exactly 28 bytes is still accepted and means an empty text.
  if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) return fail();
  QByteArray key;
  // No key is created here, as a new one could not decrypt an existing value.
  if (!GetKey(false, &key).ok()) return fail();
  const QByteArray& data = decoded.decoded;
  const int text_size = static_cast<int>(data.size()) - kNonceSize - kTagSize;
  const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
  const auto* cipher = nonce + kNonceSize;
  QByteArray tag = data.right(kTagSize);
  QByteArray out(text_size, '\0');
  TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const QByteArray aad = Mark();
  int len = 0;
  int final_len = 0;
  // The final call checks the tag, which must be set before it. Until it succeeds, out holds
  // unverified bytes that must not be returned.
  const bool good =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                         nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()),
                        static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, cipher, text_size) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &final_len) == 1;
  if (!good) return fail();
  return QString::fromUtf8(out);
}

}  // namespace zem

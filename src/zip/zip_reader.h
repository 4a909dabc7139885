// Reading archives back: the directory of an archive from any writer
// (ours, Info-ZIP, 7-Zip, bsdtar, Python's zipfile; ZIP64, data
// descriptors), and the data of each entry through a chain of stages:
// stored bytes -> decryption (chosen per entry) -> inflate -> size and
// CRC-32 check. Any number of threads may read entries of one open reader
// at once; nothing read is trusted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/platform.h"
#include "zip/zip_format.h"

namespace zem::zip {


// One entry as its central header describes it, decoded.
struct TReadEntry {
  // UTF-8 with "/" between folders, as stored (never cleaned: the restore
  // decides what a safe name is); a folder's name ends in "/".
  std::string name;
  bool is_dir = false;
  bool is_link = false;  // a symbolic link (Unix mode): the data is the target
  bool encrypted = false;
  bool aes = false;         // WinZip AES (method 99 with its 0x9901 block)
  int aes_strength = 0;     // 1, 2, 3: 128, 192, 256 bits
  uint16_t aes_version = 0;  // 1 AE-1 (with CRC), 2 AE-2 (no CRC)
  uint16_t method = 0;      // the compression; for AES the one inside
  uint16_t flags = 0;
  uint16_t version_made_by = 0;
  uint32_t crc32 = 0;
  bool check_crc = true;  // AE-2 entries carry no CRC
  uint32_t dos_time = 0;
  int64_t mtime = 0;  // seconds since 1970: the extended timestamp, else the DOS time read as local
  bool has_mode = false;
  unsigned mode = 0;  // permission bits, from a Unix host's external attributes
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_offset = 0;  // where the local header really lies in the file
  std::string extra;          // the central extra field
};

// The decryption stage of one entry. The reader hands it the bytes in front
// of the data, then every data byte in order, then the bytes behind them.
class TEntryDecryptor {
 public:
  virtual ~TEntryDecryptor() = default;
  // Bytes in front of the data (PKWARE: 12; AES: salt and verifier) and
  // behind it (AES: the authentication code).
  virtual size_t HeaderSize() const = 0;
  virtual size_t TrailerSize() const { return 0; }
  // False: the password is wrong.
  virtual bool Begin(const uint8_t* header) = 0;
  virtual void Decrypt(uint8_t* data, size_t n) = 0;
  // False: the data were altered.
  virtual bool End(const uint8_t* /*trailer*/) { return true; }
};

// Makes the decryption of an encrypted entry with the password; null, with
// *error set, when it cannot (an unknown scheme).
using TDecryptorFactory = std::function<std::unique_ptr<TEntryDecryptor>(
    const TReadEntry& entry, const std::string& password, std::string* error)>;

// APPNOTE's traditional PKWARE decryption; the header's last byte is checked
// against the CRC (or, with a data descriptor, the DOS time).
std::unique_ptr<TEntryDecryptor> MakePkDecryptor(const TReadEntry& entry, const std::string& password);
// WinZip AES of 128, 192 or 256 bits (AE-1 and AE-2; zip_aes.h): Begin
// checks the password verifier, End the authentication code.
std::unique_ptr<TEntryDecryptor> MakeAesDecryptor(const TReadEntry& entry, const std::string& password,
                                                  std::string* error);

enum class TEntryError {
  kNone,
  kNoPassword,
  kBadPassword,
  kUnsupported,  // a compression or encryption this reader does not know
  kLocalHeader,  // the local header is missing or does not fit
  kData,         // the compressed data are damaged
  kSize,         // more or fewer bytes than the directory says
  kCrc,
  kAuthentication,
  kRead,      // the archive could not be read
  kCanceled,
  kSink,  // the consumer of the data stopped (a write failed)
};

struct TEntryOutcome {
  TEntryError error = TEntryError::kNone;
  std::string reason;  // for the user, in English, e.g. "CRC error"
  bool ok() const { return error == TEntryError::kNone; }
};

// Receives the plain bytes of an entry in order; false stops the read.
using TEntrySink = std::function<bool(const uint8_t* data, size_t n)>;

class TZipReader {
 public:
  TZipReader() = default;
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // Opens the archive and reads its directory. The status message is
  // "Incomplete Zip File", "Not a valid zip file!" or the file system's.
  platform::Status Open(const std::string& path);
  const std::string& path() const { return path_; }
  int64_t size() const { return size_; }
  const std::vector<TReadEntry>& Entries() const { return entries_; }
  bool AnyEncrypted() const;

  // The password of encrypted entries, and the decryption of AES entries
  // (PKWARE's traditional one is built in); set before reading.
  std::string password;
  TDecryptorFactory aes_decryptor = MakeAesDecryptor;

  // Reads the data of one entry, giving the plain bytes to sink (which may
  // be empty: then the data are only checked), and checks the size and the
  // CRC-32. Polls cancel between blocks. Safe from several threads at once.
  TEntryOutcome ReadEntry(size_t index, const TEntrySink& sink,
                          const std::atomic<bool>* cancel = nullptr) const;

 private:
  std::string path_;
  platform::TReadFile file_;
  int64_t size_ = 0;
  std::vector<TReadEntry> entries_;
};

// The name of a stored entry in UTF-8: bit 11 names as they are, the
// Unicode path block when it belongs to the name, CP866 from DOS hosts,
// Windows-1251 from Windows hosts when the bytes are not UTF-8, else the
// bytes as they are.
std::string DecodeEntryName(const TCentralFileHeader& h);

}  // namespace zem::zip

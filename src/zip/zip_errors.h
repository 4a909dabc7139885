// Exceptions of the ZIP writer. Class names and messages are the writer's
// own; the engine shows the message as the run's error text.
#pragma once

#include <stdexcept>
#include <string>

namespace zem::zip {

class EZipMaster : public std::runtime_error {
 public:
  explicit EZipMaster(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kMsgUserAborted = "User Aborted Operation";
inline constexpr const char* kMsgIncompleteZip = "Incomplete Zip File";
inline constexpr const char* kMsgBadZip = "Not a valid zip file!";
inline constexpr const char* kMsgNotEnoughRoom = "Not enough room to write archive";
inline constexpr const char* kMsgCouldNotCopy = "Could not copy from ";
inline constexpr const char* kMsgError = "Error";
inline constexpr const char* kMsgShrunk =
    "Amount read of uncompressed file is less than originally reported file size";
inline constexpr int kIdShrunk = 208;

class EUserCanceled : public EZipMaster {
 public:
  EUserCanceled() : EZipMaster(kMsgUserAborted) {}
};
class EIncompleteZip : public EZipMaster {
 public:
  EIncompleteZip() : EZipMaster(kMsgIncompleteZip) {}
};
class EBadZipFile : public EZipMaster {
 public:
  EBadZipFile() : EZipMaster(kMsgBadZip) {}
};
class ENotEnoughRoom : public EZipMaster {
 public:
  ENotEnoughRoom() : EZipMaster(kMsgNotEnoughRoom) {}
};
class EZCompressionError : public EZipMaster {
 public:
  EZCompressionError() : EZipMaster("error") {}
};
// The finished temporary file could not be put in place of the archive.
class EZipCopyError : public EZipMaster {
 public:
  explicit EZipCopyError(const std::string& message) : EZipMaster(message) {}
};
// File system failures: the archive or temporary file cannot be created,
// the old archive cannot be opened, a write fails for another reason than
// room, a source file cannot be read to its end.
class EFCreateError : public EZipMaster {
 public:
  explicit EFCreateError(const std::string& message) : EZipMaster(message) {}
};
class EFOpenError : public EZipMaster {
 public:
  explicit EFOpenError(const std::string& message) : EZipMaster(message) {}
};
class EWriteError : public EZipMaster {
 public:
  explicit EWriteError(const std::string& message) : EZipMaster(message) {}
};
class EReadError : public EZipMaster {
 public:
  explicit EReadError(const std::string& message) : EZipMaster(message) {}
};

}  // namespace zem::zip

// Stored paths: the folder part an entry gets for its source file
// (TVCLZip::GetStoredPath and the settings it follows), and the stored key
// by which a source file meets the old entry it brings up to date.
#pragma once

#include <string>

#include "zip/vcl_zip.h"

namespace zem::zip {

// Stored names compare letter for letter: two names that differ only in
// case are two files here. Files of one folder share the folder part, and
// a search lists them one after the other, so the folder's stored part is
// worked out once per folder.
class TStoredKeys {
 public:
  explicit TStoredKeys(const TVCLZip& zip) : zip_(zip) {}
  std::string KeyOfPath(const std::string& path);
  void KeyOfPath(const std::string& path, std::string* key);
  // The folder part an entry of this file gets (GetStoredPath).
  const std::string& StoredFolder(const std::string& path);

 private:
  const TVCLZip& zip_;
  bool folder_known_ = false;
  std::string folder_, stored_;  // the last folder seen and its stored part
};

}  // namespace zem::zip

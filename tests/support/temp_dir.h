// Temporary folders for tests, removed at the end of the test.
#pragma once

#include <string>

namespace zem::test {

// $TMPDIR, or /tmp where $TMPDIR is closed to other users.
std::string TestTempBase();

class TTempDir {
 public:
  TTempDir();
  // Below base instead of $TMPDIR: for a folder another user (a child run
  // as nobody) must reach, which a private $TMPDIR would keep out.
  explicit TTempDir(const std::string& base);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file (creating its folders) below the temporary folder.
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace zem::test

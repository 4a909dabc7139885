// Runs the real zembrel executable for end-to-end tests, in a home folder
// of its own with private XDG folders, so tests never touch the user's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace zem::test {

std::string ZembrelExecutable();

class TProgramHome {
 public:
  TProgramHome();
  const std::string& home() const { return home_; }
  const TTempDir& dir() const { return dir_; }
  // The environment assignments for a child (ZEMBREL_HOME, XDG_*, TZ...).
  std::vector<std::string> Environment() const;
  void AddEnvironment(const std::string& assignment) { extra_.push_back(assignment); }
  // argv for env(1) that runs zembrel with args in this home.
  std::vector<std::string> Command(const std::vector<std::string>& args) const;
  // Runs to the end (at most timeout_ms).
  platform::TRunOutcome Run(const std::vector<std::string>& args, int timeout_ms = 60000) const;
  // Starts in the background with output captured.
  std::unique_ptr<platform::TProcess> Start(const std::vector<std::string>& args) const;
  std::string Log() const;
  // Waits until the log holds text (at most timeout_ms).
  bool WaitForLog(const std::string& text, int timeout_ms = 15000) const;

 private:
  TTempDir dir_;
  std::string home_;
  std::vector<std::string> extra_;
};

}  // namespace zem::test

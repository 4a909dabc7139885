// Runs the real zembrel executable for end-to-end tests, in a home folder
// of its own with private XDG folders, so tests never touch the user's.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace zem::test {

std::string ZembrelExecutable();

using TKeys = std::vector<std::pair<std::string, std::string>>;

bool Contains(const std::string& s, const std::string& part);
// Runs a tool to its end with its output captured.
platform::TRunOutcome Tool(const std::vector<std::string>& argv, int timeout_ms = 60000);
// touch -d WHEN PATH (a failure fails the test).
void Touch(const std::string& path, const std::string& when);
// The names in a folder, sorted.
std::vector<std::string> SortedNames(const std::string& folder);
// A task section "[N]" with the keys in order.
std::string TaskSection(int number, const TKeys& keys);
// The same for a task that is only run by hand: inactive, kind 0.
std::string ManualTaskSection(int number, const TKeys& keys);

class TProgramHome;
// A value of the home's task file as the program saved it, or "<missing>".
std::string TaskKey(const TProgramHome& home, int number, const std::string& key);

class TProgramHome {
 public:
  TProgramHome();
  const std::string& home() const { return home_; }
  const TTempDir& dir() const { return dir_; }
  // The environment assignments for a child (ZEMBREL_HOME, HOME, XDG_*...).
  std::vector<std::string> Environment() const;
  void AddEnvironment(const std::string& assignment) { extra_.push_back(assignment); }
  // Runs a copy of the program from this folder below the test's folder
  // (made when missing), so the program's own folder is one the test owns.
  void UseProgramFolder(const std::string& folder);
  // Leaves ZEMBREL_HOME unset, so the program chooses its home itself.
  void WithoutZembrelHome() { zembrel_home_ = false; }
  const std::string& executable() const { return executable_; }
  // argv for env(1) that runs zembrel with args in this home. The program
  // speaks its built-in Russian, whose texts the tests check, unless the
  // test's options choose a language (see KeepBuiltInLanguage).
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
  // See program_runner.cpp: true when it made the home's options file.
  bool KeepBuiltInLanguage() const;

  std::string executable_ = ZembrelExecutable();
  bool zembrel_home_ = true;
  std::vector<std::string> extra_;
};

}  // namespace zem::test

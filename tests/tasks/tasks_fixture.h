// Shared set-up of the task tests: a home folder and a key folder of the
// test's own, and the log lines and message boxes the code produced.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/messages.h"
#include "core/options.h"
#include "support/temp_dir.h"
#include "tasks/arh_list.h"
#include "tasks/task_file.h"

namespace zem::test {

class TTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    SetLogEcho([this](const QString& line, int severity) {
      log_.push_back(line);
      if (severity == kLogError) errors_.push_back(line);
      if (severity == kLogWarning) warnings_.push_back(line);
    });
    SetMessagePresenter([this](const TMessageRequest& r) {
      boxes_.push_back(r);
      return r.default_answer;
    });
  }
  void TearDown() override {
    SetLogEcho({});
    SetMessagePresenter({});
  }

  QString Home() const { return QString::fromStdString(home_.path()); }
  std::string TaskFile() const { return home_.File("ArhTasks.bpd"); }
  void WriteTaskFile(const std::string& text) const { home_.Write("ArhTasks.bpd", text); }
  std::string ReadTaskFile() const { return home_.Read("ArhTasks.bpd"); }

  // A fresh list loaded from the home folder.
  std::unique_ptr<TArhList> Load(TLoadResult* result = nullptr) {
    auto list = std::make_unique<TArhList>(Home());
    const TLoadResult r = LoadTasks(*list, options_);
    if (result) *result = r;
    return list;
  }

  static bool Contains(const std::vector<QString>& lines, const QString& text) {
    for (const QString& l : lines)
      if (l.contains(text)) return true;
    return false;
  }

  TTempDir home_;
  TTempDir data_;
  TOptions options_;
  std::vector<QString> log_;
  std::vector<QString> errors_;
  std::vector<QString> warnings_;
  std::vector<TMessageRequest> boxes_;
};

}  // namespace zem::test

// The restore flows of the window, below it: the archives of one task, the
// entries of one archive, a check and a restore, each on a thread of its
// own with its results, its progress and its conflict question handed to
// the thread of the receiver (the window). One operation at a time; Cancel
// stops the running one, and a session that is destroyed cancels and waits.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/restore.h"

namespace zem {

struct TArhRecord;

class TRestoreSession : public QObject {
  Q_OBJECT
 public:
  // task: copied; home: the home folder (external archiver definitions).
  TRestoreSession(const TArhRecord& task, const QString& home, QObject* parent = nullptr);
  ~TRestoreSession() override;

  int TaskNumber() const { return number_; }
  // "/" when the task stores whole paths, else empty: see OriginalPlaceRoot.
  const QString& OriginalRoot() const { return original_root_; }
  bool Busy() const { return busy_.load(); }

  // Each done is called on the session's thread; false when busy.
  bool ListArchives(std::function<void(std::vector<TArchiveInfo>)> done);
  bool ReadEntries(const QString& archive,
                   std::function<void(QString error, std::vector<zip::TReadEntry>)> done);
  bool Verify(const QString& archive, std::function<void(TVerifyReport)> done);
  // selection: stored paths (empty: all). ask is called on the session's
  // thread with the existing files while the worker waits for its answer.
  bool Restore(const QString& archive, const QString& destination, std::vector<std::string> selection,
               std::function<TConflictChoice(const std::vector<std::string>&)> ask,
               std::function<void(TRestoreReport)> done);
  void Cancel() { cancel_.store(true); }

  // Progress of a check or restore, on the session's thread.
  std::function<void(int64_t done, int64_t total)> progress;
  // Asked on the session's thread, while the worker waits, when the
  // password in force does not open the archive a check or restore is about
  // to read; wrong: whether a password was given and refused. The answer
  // is tried and kept for the session; an empty one (given up) cancels the
  // operation. Unset: the operation goes on and its entries fail.
  std::function<QString(const QString& archive, bool wrong)> ask_password;

 private:
  bool Start(std::function<void()> work);
  void Post(std::function<void()> call);
  TReadSettings Settings();
  // On the worker: asks until the password opens the archive; false when
  // the user gave up or the session was canceled.
  bool PasswordOpens(const std::string& archive);
  // Runs call on the session's thread and waits for its result, or for a
  // cancel (then returns fallback).
  template <typename T>
  T AskAndWait(std::function<T()> call, T fallback);

  int number_ = 0;
  std::string password_;  // written by the worker while the session's thread waits for it
  QString ext_;
  QString original_root_;
  std::unique_ptr<TArhRecord> task_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

}  // namespace zem

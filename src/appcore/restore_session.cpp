/*
 * Runs each operation on a worker thread and brings everything the receiver sees back to the
 * session's thread through Post. Start admits one operation at a time by busy_; cancel_ is the
 * flag that the reading code, the waits for an answer and the destructor share. Verify and Restore
 * first settle the password on the worker, then read with Settings, and end by posting their
 * report to done.
 */
#include "appcore/restore_session.h"

#include <QMetaObject>
#include <chrono>
#include <future>

#include "tasks/arh_record.h"

namespace zem {

TRestoreSession::TRestoreSession(const TArhRecord& task, const QString& home, QObject* parent)
    : QObject(parent), number_(task.Number), task_(std::make_unique<TArhRecord>(task)) {
  password_ = TaskReadSettings(task).password;
  ext_ = TaskArchiveExt(task, home);
  original_root_ = OriginalPlaceRoot(task);
}

// The cancel must come before the join: a worker waiting for an answer from this very thread would
// otherwise never end, as the thread is blocked here.
TRestoreSession::~TRestoreSession() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
}

// Queued, so the call runs from the event loop of the session's thread and the worker does not
// wait for it.
void TRestoreSession::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// The exchange tests and takes busy_ in one step, so of two callers one gets false.
bool TRestoreSession::Start(std::function<void()> work) {
  if (busy_.exchange(true)) return false;
  // The previous worker has finished its work but is still joinable, and assigning over a joinable
  // std::thread ends the program. The cancel flag is cleared only after this join.
  if (worker_.joinable()) worker_.join();
  cancel_.store(false);
  worker_ = std::thread([this, work = std::move(work)] {
    work();
    busy_.store(false);
  });
  return true;
}

// Copies the password in force, so call it after PasswordOpens. The progress callback is looked up
// on the session's thread, at the moment the posted call runs.
TReadSettings TRestoreSession::Settings() {
  TReadSettings s;
  s.password = password_;
  s.cancel = &cancel_;
  s.progress = [this](int64_t done, int64_t total) {
    Post([this, done, total] {
      if (progress) progress(done, total);
    });
  };
  return s;
}

template <typename T>
T TRestoreSession::AskAndWait(std::function<T()> call, T fallback) {
  // The worker waits for the answer, but never for a session that is being
  // destroyed (it waits for the worker): a cancel ends the wait.
  auto answer = std::make_shared<std::promise<T>>();
  std::future<T> future = answer->get_future();
  Post([call = std::move(call), answer] { answer->set_value(call()); });
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (cancel_.load()) return fallback;
  return future.get();
}

// With no password yet, the first question has wrong = false; after a refused answer it is true.
// With a stored password that fails, it is true from the start.
bool TRestoreSession::PasswordOpens(const std::string& archive) {
  if (!ask_password) return true;
  const QString shown = QString::fromStdString(archive);
  bool wrong = !password_.empty();
  for (;;) {
    TReadSettings s;
    s.password = password_;
    // Only a definite "wrong" leads to a question; any other result lets the operation go on and
    // report for itself.
    if (CheckPassword(archive, s) != TPasswordCheck::kWrong) return true;
    const QString given = AskAndWait<QString>([this, shown, wrong] { return ask_password(shown, wrong); }, QString());
    if (given.isEmpty() || cancel_.load()) return false;
    password_ = given.toStdString();
    wrong = true;
  }
}

bool TRestoreSession::ListArchives(std::function<void(std::vector<TArchiveInfo>)> done) {
  return Start([this, done = std::move(done)] {
    auto list = FindTaskArchives(*task_, ext_);
    Post([done, list = std::move(list)]() mutable { done(std::move(list)); });
  });
}

// Listing takes no read settings, so it neither asks for a password nor reports progress.
bool TRestoreSession::ReadEntries(const QString& archive,
                                  std::function<void(QString, std::vector<zip::TReadEntry>)> done) {
  return Start([this, path = archive.toStdString(), done = std::move(done)] {
    std::vector<zip::TReadEntry> entries;
    const QString error = QString::fromStdString(ListArchive(path, &entries));
    Post([done, error, entries = std::move(entries)]() mutable { done(error, std::move(entries)); });
  });
}

bool TRestoreSession::Verify(const QString& archive, std::function<void(TVerifyReport)> done) {
  return Start([this, path = archive.toStdString(), done = std::move(done)] {
    TVerifyReport r;
    if (PasswordOpens(path))
      r = VerifyArchive(path, Settings());
    else
      r.canceled = true;
    Post([done, r = std::move(r)]() mutable { done(std::move(r)); });
  });
}

bool TRestoreSession::Restore(const QString& archive, const QString& destination,
                              std::vector<std::string> selection,
                              std::function<TConflictChoice(const std::vector<std::string>&)> ask,
                              std::function<void(TRestoreReport)> done) {
  TRestoreRequest req;
  req.archive = archive.toStdString();
  req.destination = destination.toStdString();
  req.selection = std::move(selection);
  if (ask)
    req.ask = [this, ask](const std::vector<std::string>& existing) {
      // A cancel during the question counts as keeping the existing files.
      return AskAndWait<TConflictChoice>([ask, existing] { return ask(existing); }, TConflictChoice::kKeep);
    };
  return Start([this, req = std::move(req), done = std::move(done)]() mutable {
    TRestoreReport r;
    if (PasswordOpens(req.archive)) {
      // Taken only now, since PasswordOpens may have replaced the password.
      req.read = Settings();
      r = RestoreArchive(req);
    } else {
      r.canceled = true;
    }
    Post([done, r = std::move(r)]() mutable { done(std::move(r)); });
  });
}

}  // namespace zem

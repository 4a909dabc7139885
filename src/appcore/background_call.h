// Work that must not hold up a window (a listing that can take tens of
// seconds, a long file scan) runs on a thread of its own; its result comes
// back on the main thread.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace zem {

// Runs work on a new thread and then done(result) on receiver's thread. When
// receiver is gone by then, done is not called; the thread still ends and
// frees itself. work must not touch receiver.
template <typename T>
void RunInBackground(QObject* receiver, std::function<T()> work, std::function<void(T)> done) {
  auto result = std::make_shared<T>();
  QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
  QObject::connect(thread, &QThread::finished, receiver,
                   [result, done = std::move(done)] { done(std::move(*result)); });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// The names of the dial-up connections, as the dial-up wrapper lists them.
// The listing can wait up to half a minute for the network manager.
void ReadDialEntriesInBackground(QObject* receiver, std::function<void(QStringList)> done);

}  // namespace zem

// Bounded and shared text types of the task record.
#pragma once

#include <QString>
#include <atomic>
#include <mutex>

namespace zem {

// A text of at most N characters: every assignment keeps the first N, so no
// writer can break a field's width.
template <int N>
class TText {
 public:
  static constexpr int kWidth = N;
  TText() = default;
  TText(const QString& s) : s_(s.left(N)) {}      // NOLINT(google-explicit-constructor)
  TText(const char* s) : s_(QString::fromUtf8(s).left(N)) {}  // NOLINT
  TText& operator=(const QString& s) {
    s_ = s.left(N);
    return *this;
  }
  TText& operator=(const char* s) { return *this = QString::fromUtf8(s); }
  operator const QString&() const { return s_; }  // NOLINT(google-explicit-constructor)
  const QString& str() const { return s_; }
  bool isEmpty() const { return s_.isEmpty(); }
  qsizetype length() const { return s_.length(); }
  bool operator==(const TText& o) const { return s_ == o.s_; }
  bool operator==(const QString& o) const { return s_ == o; }

 private:
  QString s_;
};

// A flag or counter shared between the main thread and a task's worker.
// Copying a record copies the current value (the editor works on copies).
template <typename T>
class TShared {
 public:
  TShared(T v = T()) : v_(v) {}  // NOLINT(google-explicit-constructor)
  TShared(const TShared& o) : v_(o.v_.load()) {}
  TShared& operator=(const TShared& o) {
    v_.store(o.v_.load());
    return *this;
  }
  TShared& operator=(T v) {
    v_.store(v);
    return *this;
  }
  operator T() const { return v_.load(); }  // NOLINT(google-explicit-constructor)
  T load() const { return v_.load(); }

 private:
  std::atomic<T> v_;
};

// A runtime text written by a worker and read by the grid: handed over under
// a small lock, so the reader never sees half a text.
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(const TSharedText& o) : s_(o.get()) {}
  TSharedText& operator=(const TSharedText& o) {
    set(o.get());
    return *this;
  }
  TSharedText& operator=(const QString& s) {
    set(s);
    return *this;
  }
  QString get() const {
    std::lock_guard<std::mutex> lock(m_);
    return s_;
  }
  void set(const QString& s) {
    std::lock_guard<std::mutex> lock(m_);
    s_ = s;
  }
  operator QString() const { return get(); }  // NOLINT(google-explicit-constructor)

 private:
  mutable std::mutex m_;
  QString s_;  // guarded by m_
};

}  // namespace zem

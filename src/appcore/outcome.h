// What an operation of the application core answers the window and the
// command line: how it ended and, when it failed, the text to show, already
// logged. The caller shows the text and decides nothing else from it.
#pragma once

#include <QString>
#include <utility>

namespace zem {

class [[nodiscard]] TOutcome {
 public:
  enum class TResult {
    kDone,
    kRunning,  // the task runs: "Задание находится в стадии выполнения, дождитесь завершения"
    kFailed,   // text() says why
  };

  TOutcome() = default;
  static TOutcome Done() { return TOutcome(); }
  static TOutcome Running() { return TOutcome(TResult::kRunning, QString()); }
  static TOutcome Failed(QString text) { return TOutcome(TResult::kFailed, std::move(text)); }

  TResult result() const { return result_; }
  bool ok() const { return result_ == TResult::kDone; }
  bool failed() const { return result_ == TResult::kFailed; }
  // The failure's text; empty unless failed().
  const QString& text() const { return text_; }

 private:
  TOutcome(TResult result, QString text) : result_(result), text_(std::move(text)) {}

  TResult result_ = TResult::kDone;
  QString text_;
};

}  // namespace zem

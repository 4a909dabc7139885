// Shared pieces of the delivery tests: log capture and fast time-outs.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <mutex>

#include "core/log.h"
#include "delivery/delivery_settings.h"

namespace zem::test {

// Collects every log line of the test, from any thread.
class TLogCapture {
 public:
  TLogCapture() {
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_ << line;
    });
  }
  ~TLogCapture() { SetLogEcho({}); }
  QStringList Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Lines containing text.
  QStringList Matching(const QString& text) const { return Lines().filter(text); }
  // Whether a line ends with exactly this tagged text, e.g. "[I] Успешное подключение".
  bool Has(const QString& tagged_text) const {
    for (const QString& l : Lines())
      if (l.endsWith(tagged_text)) return true;
    return false;
  }
  QString All() const { return Lines().join(QLatin1Char('\n')); }

 private:
  mutable std::mutex mutex_;
  QStringList lines_;
};

// Short network waits so failure tests end quickly; restored afterwards.
class TFastTimeouts {
 public:
  explicit TFastTimeouts(int seconds = 3) : saved_(DeliverySettings()) {
    TDeliverySettings s = saved_;
    s.connect_timeout_s = seconds;
    s.response_timeout_s = seconds;
    s.stall_timeout_s = seconds;
    SetDeliverySettings(s);
  }
  ~TFastTimeouts() { SetDeliverySettings(saved_); }

 private:
  TDeliverySettings saved_;
};

}  // namespace zem::test

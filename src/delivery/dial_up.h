// Dial-up connections: a named network connection opened before a run and
// closed after it. Here the connections are NetworkManager's, reached
// through nmcli (list, active, up with a time-out that a stop cancels,
// down); error texts are nmcli's own messages.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zem {

struct TArhRecord;

// A failed connection operation; the message is the text logged after
// "Ошибка RAS: ".
class EmsRASError : public std::runtime_error {
 public:
  explicit EmsRASError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// One wrapper per DialUp or HangUpDial; the connection itself outlives it
// and is found again by name.
class TmsRas {
 public:
  // Reads the connection list; a failure leaves it empty.
  TmsRas();

  const QStringList& Entries() const { return entries_; }
  const QString& EntryName() const { return entry_; }
  const QString& LastError() const { return last_error_; }

  // An empty name clears the choice. Throws "Program was unable to detect
  // RAS on your system" without connections, "Already connected" while this
  // wrapper holds a connection, "Invalid service name" for an unknown one
  // (letters compared without regard to case; the list's spelling is kept).
  void SetEntryName(const QString& name);
  // Whether the chosen connection is active (exact name). Throws when the
  // active list cannot be read.
  bool IsConnected();
  // Brings the connection up. Waits up to the dial time-out; the task's stop
  // flag ends the wait. Only one dial of the program runs at a time. Throws
  // "Operation has been canceled", "Operation timed out" or nmcli's message.
  void Dial(TArhRecord* task);
  // Takes the chosen connection down; throws nmcli's message on failure.
  void HangUp();

 private:
  void HangUpQuietly();
  QStringList ReadNames(bool active_only, bool* ok, QString* error) const;

  QStringList entries_;
  QString entry_;
  QString last_error_;
  bool connected_ = false;
};

// Opens RASDial before a run; true when it is up (or already was).
// Writes its own log lines; never throws.
[[nodiscard]] bool DialUp(TArhRecord& task);
// Closes RASDial after a run; writes its own log lines; never throws.
void HangUpDial(TArhRecord& task);

}  // namespace zem

// The MIME form of a report: UTF-8 plain text, attachments in base64,
// RFC 2047 encoded words for a non-ASCII subject or sender name and RFC 2231
// parameters for non-ASCII attachment names. Attachments are streamed from
// their files, so an archive of any size goes out without being held in
// memory.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zem {

class EMailError : public std::runtime_error {
 public:
  explicit EMailError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

struct TMailMessage {
  QString from_address;
  QString from_name;
  QStringList recipients;  // recipient items (SplitRecipients): "addr" or "Name <addr>"
  QString subject;
  QString body;             // lines ended by "\n" or "\r\n"
  QStringList attachments;  // file paths; the file name is the shown name
  QString mailer = QStringLiteral("Zembrel");
};

// "text" as a header value: as it is when plain ASCII, else RFC 2047
// encoded words (UTF-8, base64), folded to stay within 78 columns. Line
// ends in the text become blanks, so a value can never add a header.
// word_bytes is the UTF-8 length of one encoded word (39 fits beside a
// header name).
QByteArray EncodeHeaderText(const QString& text, int word_bytes = 39);
// One mailbox of an address list: the display name (unquoted, empty when
// none) and the address.
struct TMailbox {
  QString name;
  QString address;
};

// Parses an address list as users write it: items separated by "," or ";"
// outside quotes, angle brackets and comments; each item "addr",
// "Name <addr>", "\"Doe, John\" <addr>" (backslash escapes inside quotes) or
// "addr (Name)". Empty items are left out. False with *error naming the
// item for an unclosed quote, bracket or comment, an address with blanks or
// without a name in brackets, or text after the brackets.
[[nodiscard]] bool ParseMailboxList(const QString& list, std::vector<TMailbox>* out, QString* error);

// A mailbox as one recipient item: "addr", or the name (quoted when it is
// not a plain phrase) and "<addr>". ParseMailboxList reads it back as it was.
QString RecipientText(const TMailbox& mailbox);

// The address part of one recipient item ("Name <addr>", "addr", a quoted
// name holding "<" or ","), trimmed.
QString MailAddressOf(const QString& recipient);
// The recipients of a list, each as RecipientText. Throws EMailError naming
// the bad item when the list cannot be parsed.
QStringList SplitRecipients(const QString& list);

// The message as the bytes of an SMTP DATA section (CR LF line ends; dot
// stuffing is libcurl's).
class TMimeSource {
 public:
  // Opens every attachment; throws EMailError naming the first one that
  // cannot be read.
  explicit TMimeSource(const TMailMessage& message);
  ~TMimeSource();
  TMimeSource(const TMimeSource&) = delete;
  TMimeSource& operator=(const TMimeSource&) = delete;

  // Copies up to size bytes; 0 at the end. Throws EMailError on a read
  // error of an attachment.
  size_t Read(char* buffer, size_t size);
  // Everything at once (tests, small messages).
  QByteArray ReadAll();

 private:
  struct Part {
    QByteArray text;       // literal bytes, or
    FILE* file = nullptr;  // a file to send in base64
    QString path;
  };
  bool Fill();

  std::vector<Part> parts_;
  size_t part_ = 0;
  QByteArray pending_;
  int pending_pos_ = 0;
};

}  // namespace zem

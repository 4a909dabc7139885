#include "delivery/mail_message.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "core/moment.h"
#include "core/translate.h"
#include "platform/platform.h"

namespace zem {
namespace {

// Control characters fail too, tabs and line ends included, so a text that passes can go into a
// header byte for byte. An empty text passes.
bool IsPlainAscii(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

QString OneLine(QString s) {
  // The pair goes first: "a\r\nb" becomes "a b", where replacing CR and LF singly would leave two
  // blanks.
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

// base64 in lines of 76 characters, each ended by CR LF.
QByteArray Base64Lines(const QByteArray& data) {
  QByteArray out;
  // 57 bytes fill exactly one line of 76 characters, so "=" padding can appear only in the last
  // line. 100 bytes give lines of 76 and 60 characters.
  for (qsizetype i = 0; i < data.size(); i += 57) out += data.mid(i, 57).toBase64() + "\r\n";
  return out;
}

// A non-ASCII name gets a folded line of its own: one encoded word of up to
// 45 bytes fits there, and readers that put blanks between adjacent words
// rarely see more than one.
QByteArray QuotedDisplayName(const QString& name) {
  if (!IsPlainAscii(name)) return "\r\n " + EncodeHeaderText(name, 45);
  QByteArray q = "\"";
  for (QChar c : name) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) q += '\\';
    q += static_cast<char>(c.unicode());
  }
  return q + "\"";
}

// RFC 2231: filename*=UTF-8''percent-encoded.
QByteArray FileNameParameters(const QString& name) {
  const QString clean = OneLine(name);
  if (IsPlainAscii(clean) && !clean.contains(QLatin1Char('"')) && !clean.contains(QLatin1Char('\\')))
    return "filename=\"" + clean.toLatin1() + "\"";
  QByteArray encoded;
  const QByteArray utf8 = clean.toUtf8();
  // Works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9". The padding keeps two
  // digits for small values, as in "%09" for a tab.
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        strchr("!#$&+-.^_`|~", c))
      encoded += static_cast<char>(c);
    else
      encoded += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
  }
  return "filename*=UTF-8''" + encoded;
}

QByteArray RandomToken() {
  return QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
         QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

}  // namespace

QByteArray EncodeHeaderText(const QString& text, int word_bytes) {
  const QString line = OneLine(text);
  if (IsPlainAscii(line)) return line.toLatin1();
  // Encoded words of 39 bytes of UTF-8 (64 characters), so a line with the
  // header name stays within 78 columns; a character is never split.
  QByteArray out;
  QByteArray chunk;
  // Ends the current encoded word. The CR LF and blank between two words are folding only: readers
  // drop blanks between adjacent encoded words, so the text joins up without a gap.
  auto flush = [&] {
    if (chunk.isEmpty()) return;
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (qsizetype i = 0; i < line.size(); ++i) {
    QString one = line.mid(i, 1);
    // Takes a surrogate pair as one unit and steps over its second half, since a lone half has no
    // valid UTF-8 form.
    if (line[i].isHighSurrogate() && i + 1 < line.size()) one = line.mid(i++, 2);
    const QByteArray bytes = one.toUtf8();
    // The word is closed before a character that would overfill it. With 39 bytes and Cyrillic
    // letters of 2 bytes, 19 letters make 38 and the 20th opens a new word.
    if (chunk.size() + bytes.size() > word_bytes) flush();
    chunk += bytes;
  }
  flush();
  return out;
}

namespace {

bool IsListSeparator(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char(';'); }

// RFC 5322 atext, so a name made of it and single blanks needs no quotes.
bool IsPlainPhrase(const QString& name) {
  // The dot is not in the set, so "J. Smith" gets quotes.
  static const QString kSpecials = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
  if (name.isEmpty() || name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')) ||
      name.contains(QLatin1String("  ")))
    return false;
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    if (!alnum && u != ' ' && !kSpecials.contains(c)) return false;
  }
  return true;
}

// Refuses characters that would break the address out of its brackets or its list. It is no full
// syntax check: no "@" is asked for, so "root" passes.
bool IsValidAddress(const QString& address) {
  if (address.isEmpty()) return false;
  for (QChar c : address)
    if (c.isSpace() || c.unicode() < 0x20 || QStringLiteral("<>()\",;").contains(c)) return false;
  return true;
}

}  // namespace

bool ParseMailboxList(const QString& list, std::vector<TMailbox>* out, QString* error) {
  out->clear();
  error->clear();
  const QString text = OneLine(list);
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Runs up to and including n, so the text after the last separator is an item as well. "a@b;"
  // gives "a@b" and an empty item that is dropped; an empty list succeeds with no mailboxes.
  while (i <= n) {
    const qsizetype start = i;
    QString phrase;   // display-name text outside the brackets
    QString angle;    // inside <...>
    QString comment;  // inside (...)
    bool has_angle = false;
    QString why;
    // The item as it was typed, for the error text: from its start to the first separator at or
    // after the point where parsing stopped.
    auto item_text = [&] {
      qsizetype end = i;
      while (end < n && !IsListSeparator(text[end])) ++end;
      return text.mid(start, end - start).trimmed();
    };
    // Each branch must either move i forward or set why, or this loop would not end.
    while (i < n && !IsListSeparator(text[i]) && why.isEmpty()) {
      const QChar c = text[i];
      if (c == QLatin1Char('"')) {
        QString quoted;
        bool closed = false;
        for (++i; i < n; ++i) {
          if (text[i] == QLatin1Char('\\') && i + 1 < n) {
            quoted += text[++i];
          } else if (text[i] == QLatin1Char('"')) {
            closed = true;
            ++i;
            break;
          } else {
            quoted += text[i];
          }
        }
        if (!closed)
          why = TTr::tr("незакрытая кавычка");
        else if (has_angle)
          why = TTr::tr("текст после адреса в угловых скобках");
        phrase += quoted;
      } else if (c == QLatin1Char('(')) {
        QString inner;
        int depth = 1;
        for (++i; i < n && depth > 0; ++i) {
          if (text[i] == QLatin1Char('\\') && i + 1 < n) {
            inner += text[++i];
            continue;
          }
          // Comments nest: "(John (Jr))" gives "John (Jr)", since only the bracket that brings
          // depth to 0 is left out. The loop's own ++i then steps past it.
          if (text[i] == QLatin1Char('('))
            ++depth;
          else if (text[i] == QLatin1Char(')') && --depth == 0)
            continue;
          inner += text[i];
        }
        if (depth > 0) why = TTr::tr("незакрытая скобка комментария");
        if (!inner.trimmed().isEmpty())
          comment += (comment.isEmpty() ? QString() : QStringLiteral(" ")) + inner.trimmed();
      } else if (c == QLatin1Char('<')) {
        // Everything up to the next ">" is the address, separators included, so "<a,b>" stays one
        // item and is then refused by IsValidAddress.
        const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
        if (has_angle)
          why = TTr::tr("два адреса в угловых скобках");
        else if (close < 0)
          why = TTr::tr("незакрытая угловая скобка");
        else {
          angle = text.mid(i + 1, close - i - 1).trimmed();
          has_angle = true;
          i = close + 1;
        }
      } else if (c == QLatin1Char('>')) {
        why = TTr::tr("лишняя угловая скобка");
      } else {
        if (has_angle && !c.isSpace()) why = TTr::tr("текст после адреса в угловых скобках");
        phrase += c;
        ++i;
      }
    }
    TMailbox box;
    const QString name = phrase.simplified();
    if (why.isEmpty()) {
      // With brackets, the text outside them is the name and a comment only stands in for a
      // missing one. Without brackets that text must itself be the address, so a blank in it, as
      // in "John a@b", is an error.
      if (has_angle) {
        box.address = angle;
        box.name = name.isEmpty() ? comment : name;
      } else if (!name.isEmpty()) {
        box.address = name;
        box.name = comment;
        if (name.contains(QLatin1Char(' '))) why = TTr::tr("имя без адреса в угловых скобках");
      } else if (!comment.isEmpty()) {
        why = TTr::tr("нет адреса");
      }
      // has_angle is tested as well so that "Name <>" is refused while a wholly empty item is not.
      if (why.isEmpty() && (has_angle || !box.address.isEmpty()) && !IsValidAddress(box.address))
        why = TTr::tr("неверный адрес");
    }
    if (!why.isEmpty()) {
      *error = TTr::tr("Неверный адрес получателя \"%1\": %2").arg(item_text(), why);
      // One bad item voids the whole list, so a caller does not mail to only a part of it.
      out->clear();
      return false;
    }
    if (!box.address.isEmpty()) out->push_back(box);
    ++i;  // the separator, or past the end
  }
  return true;
}

QString RecipientText(const TMailbox& mailbox) {
  if (mailbox.name.isEmpty()) return mailbox.address;
  QString name = mailbox.name;
  if (!IsPlainPhrase(name)) {
    // Backslashes go first; done after the quotes, this step would double the backslashes just put
    // before them.
    name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    name.replace(QLatin1Char('"'), QLatin1String("\\\""));
    name = QLatin1Char('"') + name + QLatin1Char('"');
  }
  return name + QStringLiteral(" <") + mailbox.address + QLatin1Char('>');
}

QString MailAddressOf(const QString& recipient) {
  std::vector<TMailbox> boxes;
  QString error;
  if (ParseMailboxList(recipient, &boxes, &error) && boxes.size() == 1) return boxes[0].address;
  const QString r = recipient.trimmed();
  const qsizetype lt = r.lastIndexOf(QLatin1Char('<'));
  const qsizetype gt = r.lastIndexOf(QLatin1Char('>'));
  if (lt >= 0 && gt > lt) return r.mid(lt + 1, gt - lt - 1).trimmed();
  return r;
}

QStringList SplitRecipients(const QString& list) {
  std::vector<TMailbox> boxes;
  QString error;
  if (!ParseMailboxList(list, &boxes, &error)) throw EMailError(error);
  QStringList out;
  for (const TMailbox& b : boxes) out << RecipientText(b);
  return out;
}

TMimeSource::TMimeSource(const TMailMessage& m) {
  QByteArray head;
  QByteArray from;
  const QString address = OneLine(m.from_address).trimmed();
  if (m.from_name.trimmed().isEmpty())
    from = "<" + address.toUtf8() + ">";
  else
    from = QuotedDisplayName(m.from_name.trimmed()) + "\r\n <" + address.toUtf8() + ">";
  head += "From: " + from + "\r\n";
  QByteArray to;
  for (const QString& r : m.recipients) {
    if (!to.isEmpty()) to += ",\r\n ";
    std::vector<TMailbox> boxes;
    QString error;
    TMailbox box{QString(), MailAddressOf(r)};
    if (ParseMailboxList(r, &boxes, &error) && boxes.size() == 1) box = boxes[0];
    if (!box.name.isEmpty()) to += QuotedDisplayName(box.name) + "\r\n ";
    to += "<" + box.address.toUtf8() + ">";
  }
  head += "To: " + to + "\r\n";
  head += "Subject: " + EncodeHeaderText(m.subject) + "\r\n";
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::Now().time_since_epoch()).count());
  head += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  head += "Message-ID: <" + RandomToken() + "@zembrel>\r\n";
  head += "X-Mailer: " + EncodeHeaderText(m.mailer) + "\r\n";
  head += "MIME-Version: 1.0\r\n";

  QString body = m.body;
  body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray text_part =
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n" +
      Base64Lines(body.toUtf8());
  if (m.attachments.isEmpty()) {
    parts_.push_back({head + text_part, nullptr, {}});
    return;
  }
  const QByteArray boundary = "=_zembrel_" + RandomToken();
  head += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
  head += "This is a multi-part message in MIME format.\r\n";
  head += "--" + boundary + "\r\n" + text_part;
  parts_.push_back({head, nullptr, {}});
  try {
    for (const QString& path : m.attachments) {
      FILE* f = std::fopen(path.toUtf8().constData(), "rb");
      if (!f || platform::IsDirectory(path.toStdString())) {
        const int err = f ? EISDIR : errno;
        if (f) std::fclose(f);
        throw EMailError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(err))));
      }
      QString name = path;
      const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
      if (slash >= 0) name = name.mid(slash + 1);
      QByteArray part_head = "--" + boundary + "\r\n";
      part_head += "Content-Type: application/octet-stream\r\n";
      part_head += "Content-Transfer-Encoding: base64\r\n";
      part_head += "Content-Disposition: attachment;\r\n " + FileNameParameters(name) + "\r\n\r\n";
      parts_.push_back({part_head, nullptr, {}});
      parts_.push_back({{}, f, path});
    }
  } catch (...) {
    for (Part& p : parts_)
      if (p.file) std::fclose(p.file);
    throw;
  }
  parts_.push_back({"--" + boundary + "--\r\n", nullptr, {}});
}

TMimeSource::~TMimeSource() {
  for (Part& p : parts_)
    if (p.file) std::fclose(p.file);
}

bool TMimeSource::Fill() {
  while (part_ < parts_.size()) {
    Part& p = parts_[part_];
    // A null file marks literal text. An empty text is skipped, because returning true promises
    // Read at least one byte.
    if (!p.file) {
      pending_ = p.text;
      pending_pos_ = 0;
      ++part_;
      if (!pending_.isEmpty()) return true;
      continue;
    }
    // 57 * 1024 bytes make 1024 full base64 lines.
    QByteArray raw(57 * 1024, Qt::Uninitialized);
    const size_t n = std::fread(raw.data(), 1, static_cast<size_t>(raw.size()), p.file);
    if (n == 0) {
      if (std::ferror(p.file)) throw EMailError(QStringLiteral("Cannot read file \"%1\"").arg(p.path));
      std::fclose(p.file);
      // Cleared so that the destructor does not close it again. An empty file gets here on its
      // first read and adds no bytes.
      p.file = nullptr;
      ++part_;
      continue;
    }
    raw.truncate(static_cast<qsizetype>(n));
    pending_ = Base64Lines(raw);
    pending_pos_ = 0;
    return true;
  }
  return false;
}

size_t TMimeSource::Read(char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    // Goes on across part borders, so for a size above 0 a result of 0 means the end. libcurl
    // takes 0 from its read callback as the end of the upload.
    if (pending_pos_ >= pending_.size() && !Fill()) break;
    const size_t n = std::min(size - done, static_cast<size_t>(pending_.size() - pending_pos_));
    std::memcpy(buffer + done, pending_.constData() + pending_pos_, n);
    pending_pos_ += static_cast<int>(n);
    done += n;
  }
  return done;
}

QByteArray TMimeSource::ReadAll() {
  QByteArray all;
  char buf[65536];
  while (size_t n = Read(buf, sizeof buf)) all.append(buf, static_cast<qsizetype>(n));
  return all;
}

}  // namespace zem

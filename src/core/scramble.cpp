/*
 * Turns password text into stored letters and back. Storing runs text to single bytes, XOR chain,
 * letter pairs; loading undoes these in reverse order. The key and mask are fixed on first use, so
 * later changes to the environment have no effect in a running process.
 */
#include "core/scramble.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zem {

namespace {
constexpr char kDefaultScrambleKey[41] = "Zembrel-backup-scheduler-stored-key-2004";
constexpr unsigned char kDefaultScrambleMask = 0x5A;
}  // namespace

const QByteArray& ScrambleKey() {
  static const QByteArray key = [] {
    const QByteArray set = qgetenv("ZEMBREL_SCRAMBLE_KEY");
    return set.size() >= 40 ? set.left(40) : QByteArray(kDefaultScrambleKey, 40);
  }();
  return key;
}

unsigned char ScrambleMask() {
  static const unsigned char mask = [] {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("ZEMBREL_SCRAMBLE_MASK", &ok);
    return ok && set >= 0 && set <= 255 ? static_cast<unsigned char>(set) : kDefaultScrambleMask;
  }();
  return mask;
}

QByteArray ToSingleByte(const QString& s) {
  // Encoding one UTF-16 unit at a time adds exactly one byte per unit; the reset keeps a failed
  // character from affecting the next.
  QStringEncoder enc("windows-1251");
  QByteArray out;
  out.reserve(s.size());
  for (const QChar c : s) {
    const QByteArray b = enc(QString(c));
    out += (enc.hasError() || b.size() != 1) ? QByteArray("?") : b;
    enc.resetState();
  }
  return out;
}

QString FromSingleByte(const QByteArray& b) {
  QStringDecoder dec("windows-1251");
  return dec(b);
}

QString LetterHex(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // For example 0x3C becomes "DM": 3 gives D, 12 gives M.
    out += QChar('A' + (c >> 4));
    out += QChar('A' + (c & 0x0F));
  }
  return out;
}

QByteArray FromLetterHex(const QString& letters) {
  QByteArray out;
  for (qsizetype i = 0; i + 1 < letters.size(); i += 2) {
    const int hi = letters[i].unicode() - 'A';
    const int lo = letters[i + 1].unicode() - 'A';
    out += static_cast<char>((hi * 16 + lo) & 0xFF);
  }
  return out;
}

QByteArray ChainScramble(QByteArray b) {
  for (int i = 1; i <= 40 && i <= b.size(); ++i) {
    b[i - 1] = static_cast<char>(b[i - 1] ^ ScrambleKey()[i - 1]);
    // The previous byte is already scrambled here: bytes that are 1, 2, 4 after the key step are
    // stored as 1, 3, 7.
    if (i > 1) b[i - 1] = static_cast<char>(b[i - 1] ^ b[i - 2]);
  }
  return b;
}

QByteArray ChainUnscramble(QByteArray b) {
  // Runs from the end because each step needs its left neighbour still scrambled: 7^3 gives 4,
  // then 3^1 gives 2.
  for (int i = 40; i >= 1; --i) {
    if (i > b.size()) continue;
    if (i > 1) b[i - 1] = static_cast<char>(b[i - 1] ^ b[i - 2]);
    b[i - 1] = static_cast<char>(b[i - 1] ^ ScrambleKey()[i - 1]);
  }
  return b;
}

QByteArray MaskScramble(QByteArray b) {
  for (auto& c : b) c = static_cast<char>(c ^ ScrambleMask());
  return b;
}

QByteArray SimpleScramble(QByteArray b) {
  // The position wraps, so byte 256 is changed by the mask alone.
  for (qsizetype i = 0; i < b.size(); ++i)
    b[i] = static_cast<char>(b[i] ^ ScrambleMask() ^ static_cast<unsigned char>((i + 1) & 0xFF));
  return b;
}

QString ScrambleLetters(const QString& plain) { return LetterHex(ChainScramble(ToSingleByte(plain))); }

QString UnscrambleLetters(const QString& stored) {
  return FromSingleByte(ChainUnscramble(FromLetterHex(stored)));
}

}  // namespace zem

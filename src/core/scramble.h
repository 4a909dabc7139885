// Reversible scrambles of stored passwords, kept so that task and options
// files stay readable both ways. They hide a value from a casual glance and
// nothing more; the FTP password gets real encryption (see tasks).
#pragma once

#include <QByteArray>
#include <QString>

namespace zem {

// Bytes in the program's single-byte form: characters that fit Windows-1251
// become their code, others "?"; and back.
QByteArray ToSingleByte(const QString& s);
QString FromSingleByte(const QByteArray& b);

// Every byte as two letters "A"+high nibble, "A"+low nibble.
QString LetterHex(const QByteArray& bytes);
// Pairs of letters back to bytes ((a-'A')*16 + (b-'A')) mod 256; an odd last
// letter is ignored.
QByteArray FromLetterHex(const QString& letters);

// The positional XOR chain over the first 40 bytes with the scramble key.
QByteArray ChainScramble(QByteArray bytes);
QByteArray ChainUnscramble(QByteArray bytes);
// Every byte XOR the mask.
QByteArray MaskScramble(QByteArray bytes);
// Byte i (from 1) XOR mask XOR i; its own inverse.
QByteArray SimpleScramble(QByteArray bytes);

// The letter-form password of the options file and the task file.
QString ScrambleLetters(const QString& plain);
QString UnscrambleLetters(const QString& stored);

// The scramble key (40 single-byte characters) and the one-byte mask. They
// are settings of the installation: ZEMBREL_SCRAMBLE_KEY (at least 40
// characters; the first 40 are used) and ZEMBREL_SCRAMBLE_MASK (0..255)
// replace the built-in values, which every installation shares unless set.
// Both sides of a file must use the same values.
const QByteArray& ScrambleKey();
unsigned char ScrambleMask();

}  // namespace zem

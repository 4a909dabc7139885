/*
 * Converts the three passwords between their readable text in the record and the letters kept in
 * the task file, with decoding undoing the encoding steps in reverse order.
 */
#include "tasks/password_scramble.h"

#include "core/messages.h"
#include "core/scramble.h"
#include "core/translate.h"

namespace zem {
namespace {

// An empty string passes, so a task without passwords raises no warning.
bool IsLetterForm(const QString& s) {
  for (const QChar c : s)
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return false;
  return true;
}

}  // namespace

TStoredPasswords ScramblePasswords(const TArhRecord& record) {
  TStoredPasswords out;
  out.UserName = LetterHex(ChainScramble(ToSingleByte(record.UserName)));
  out.UserPassword = LetterHex(ChainScramble(ToSingleByte(record.UserPassword)));
  // MaskScramble is its own inverse: UnscramblePasswords calls the same function, whereas the
  // chain form has a separate one.
  out.Password = LetterHex(MaskScramble(ToSingleByte(record.Password)));
  return out;
}

bool UnscramblePasswords(const TStoredPasswords& stored, TArhRecord& record) {
  // All three are checked before the record is touched, so one bad value clears the other two as
  // well.
  if (!IsLetterForm(stored.UserName) || !IsLetterForm(stored.UserPassword) ||
      !IsLetterForm(stored.Password)) {
    record.UserName = QString();
    record.UserPassword = QString();
    record.Password = QString();
    TMessageRequest box;
    box.kind = TMsgKind::kWarning;
    // The caller must have set the number already.
    box.task = record.Number;
    box.text = TTr::tr(
                   "Внимание: задание [%1] имеет пароль пользователя или пароль на архив сохраненные в "
                   "старом формате, пароли будут очищены, введите их снова !!!")
                   .arg(record.Number);
    ShowMessage(box);
    return false;
  }
  // A hand-edited value may decode to more bytes than the field holds.
  record.UserName =
      FromSingleByte(ChainUnscramble(FromLetterHex(stored.UserName).left(decltype(record.UserName)::kWidth)));
  record.UserPassword = FromSingleByte(
      ChainUnscramble(FromLetterHex(stored.UserPassword).left(decltype(record.UserPassword)::kWidth)));
  record.Password =
      FromSingleByte(MaskScramble(FromLetterHex(stored.Password).left(decltype(record.Password)::kWidth)));
  return true;
}

}  // namespace zem

#include "tasks/password_scramble.h"

#include "core/log.h"
#include "core/messages.h"
#include "core/scramble.h"
#include "core/translate.h"
#include "tasks/protected_text.h"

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
  out.Password = record.Password.isEmpty() && !record.PasswordKept.isEmpty()
                     ? record.PasswordKept
                     : LetterHex(MaskScramble(ToSingleByte(record.Password)));
  return out;
}

bool UnscramblePasswords(const TStoredPasswords& stored, TArhRecord& record) {
  record.PasswordKept.clear();
  if (!IsLetterForm(stored.UserName) || !IsLetterForm(stored.UserPassword)) {
    record.UserName = QString();
    record.UserPassword = QString();
    record.Password = QString();
    TMessageRequest box;
    box.kind = TMsgKind::kWarning;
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
  if (IsLetterForm(stored.Password)) {
    record.Password =
        FromSingleByte(MaskScramble(FromLetterHex(stored.Password).left(decltype(record.Password)::kWidth)));
  } else if (IsProtectedText(stored.Password)) {
    bool failed = false;
    record.Password = UnprotectText(stored.Password, &failed);
    if (failed) {
      record.PasswordKept = stored.Password;
      AddToLog(kLogError, record.Number,
               TTr::tr("Пароль на архив не удалось расшифровать (ключ %1 отсутствует или другой): задание "
                       "не будет выполняться, пока пароль не введен снова")
                   .arg(ProtectedTextKeyPath()));
    }
  } else {
    // Written by hand in the clear: taken as it stands, and stored in the
    // program's own form at the next save.
    record.Password = stored.Password;
    AddToLog(kLogWarning, record.Number,
             TTr::tr("Пароль на архив записан в файле заданий открытым текстом; он принят и будет сохранен "
                     "в закодированном виде"));
  }
  return true;
}

}  // namespace zem

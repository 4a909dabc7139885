// The stored forms of a task's three passwords. The share user name and
// password are chain-scrambled, the archive password masked; all three are
// then written as letters "A" to "P", so the task file stays plain text and
// files of the Windows program read back. This hides them from a glance, no
// more; the FTP password is encrypted instead (protected_text.h).
#pragma once

#include <QString>

#include "tasks/arh_record.h"

namespace zem {

enum class TScrambledField { kUserName, kUserPassword, kPassword };

// The three values as the task file holds them. They are up to twice the
// field width (80, 80 and 200 letters), so they live outside the record.
struct TStoredPasswords {
  QString UserName;
  QString UserPassword;
  QString Password;

  QString& Get(TScrambledField which) {
    return which == TScrambledField::kUserName       ? UserName
           : which == TScrambledField::kUserPassword ? UserPassword
                                                     : Password;
  }
  const QString& Get(TScrambledField which) const { return const_cast<TStoredPasswords*>(this)->Get(which); }
};

TStoredPasswords ScramblePasswords(const TArhRecord& record);

// Decodes the stored forms into the record. A stored user name or share
// password with a character outside "A".."Z" is an older form nobody can
// decode: all three passwords are emptied, the user is told with a message
// box naming the task, and the result is false. The archive password may
// also be written by hand: in the clear (taken as it stands, with a warning)
// or in the protected form of protected_text.h; one that does not decrypt
// stays empty, is kept in PasswordKept and is logged as an error.
bool UnscramblePasswords(const TStoredPasswords& stored, TArhRecord& record);

}  // namespace zem

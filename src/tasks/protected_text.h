// The FTP password as the task file stores it: AES-256-GCM under a random key
// of this user, kept in $XDG_DATA_HOME/zembrel/key (default
// ~/.local/share/zembrel/key, mode 0600, made on first use). The stored form
// is kProtectedTextMark followed by base64 of nonce | ciphertext | tag. A
// value without the mark is an older plain password and is taken as it is.
#pragma once

#include <QString>

#include "platform/platform.h"

namespace zem {

inline constexpr char kProtectedTextMark[] = "ZEMPW1:";

// Where the key lives, read from the environment on every call.
QString ProtectedTextKeyPath();

bool IsProtectedText(const QString& stored);

// Encrypts plain into *stored; an empty text stays empty and needs no key.
// Fails (key folder not writable, key file damaged) with a status naming the
// key file; *stored is then untouched.
platform::Status ProtectText(const QString& plain, QString* stored);

// The stored form to write for a password read with UnprotectText: a value
// kept because it did not decrypt (kept, non-empty) goes back byte for byte
// as long as no new password replaced it (plain empty); otherwise
// ProtectText(plain). So a missing or other key never erases a password.
platform::Status StoredFormOf(const QString& plain, const QString& kept, QString* stored);

// The plain text of a stored value. A marked value that does not decrypt
// (another machine's file, a lost key) gives an empty text and *failed true.
QString UnprotectText(const QString& stored, bool* failed = nullptr);

}  // namespace zem

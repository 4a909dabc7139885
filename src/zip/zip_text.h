// Names in archives: the DOS code page 866, letter case, and the writer's
// own mask matcher.
#pragma once

#include <string>

namespace zem::zip {

// UTF-8 to CP866; characters without an equivalent (and invalid bytes)
// become "?".
std::string Utf8ToCp866(const std::string& utf8);
std::string Cp866ToUtf8(const std::string& cp866);
std::string Cp1251ToUtf8(const std::string& cp1251);
bool IsAscii(const std::string& s);
bool IsValidUtf8(const std::string& s);
// Lower case of Latin and Cyrillic letters; other characters unchanged.
std::string LowerName(const std::string& utf8);

// The writer's mask test on one name (or path), letters without case:
// "*" any run, "?" one character, "<...>" one character of a set (ranges
// with "-", negated by a leading "!" or "^"). A name without "." also
// matches as if it ended in ".", so "*.*" takes it.
bool ZipMaskMatch(const std::string& mask, const std::string& name);

}  // namespace zem::zip

/*
 * Converts names between UTF-8 and two single-byte code pages, lower-cases them and matches them
 * against masks. Decode and Encode are the common base: the conversions, the validity check and
 * LowerName go through them one code point at a time. ZipMaskMatch turns mask and name into
 * lower-cased code points first, so that "?" stands for one character and not one byte. Bytes that
 * are not UTF-8 never stop the work; each is consumed singly and handled by the caller.
 */
#include "zip/zip_text.h"

#include <cstdint>
#include <vector>

namespace zem::zip {

namespace {

// Indexed by the byte minus 0x80; Cp866ToUtf8 looks up directly and Utf8ToCp866 searches it for
// the code point.
const char32_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430,
    0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Lies above the last Unicode code point, so it cannot be mistaken for a decoded character.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[*i]; kInvalid (one byte consumed) when
// the bytes are not UTF-8.
char32_t Decode(const std::string& s, size_t* i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(*i);
  if (c < 0x80) {
    ++*i;
    return c;
  }
  // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes or could only start an
  // overlong form. Bytes from 0xF5 up fall into the "3" branch here, which is why the next line
  // resets them.
  int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) len = 0;
  if (len == 0 || *i + len > s.size()) {
    ++*i;
    return kInvalid;
  }
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
  // For D0 96 this gives 0x10, and the loop makes it 0x400 | 0x16 = U+0416.
  char32_t v = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    uint8_t cc = b(*i + k);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is given up, so a valid character that follows a broken sequence is
      // still decoded.
      ++*i;
      return kInvalid;
    }
    v = (v << 6) | (cc & 0x3F);
  }
  // Rejects overlong forms, surrogates and values above U+10FFFF, so each character has just one
  // accepted spelling.
  if ((len == 3 && (v < 0x800 || (v >= 0xD800 && v < 0xE000))) || (len == 4 && (v < 0x10000 || v > 0x10FFFF))) {
    ++*i;
    return kInvalid;
  }
  *i += len;
  return v;
}

void Encode(char32_t v, std::string* out) {
  if (v < 0x80) {
    out->push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (v >> 6)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (v >> 12)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (v >> 18)));
    out->push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

// Covers A-Z and U+0400 to U+042F, for example U+0401 to U+0451. Both sides of each mapping take
// the same number of UTF-8 bytes, and RelativeToSourceFolder relies on that for its positions.
char32_t Lower(char32_t v) {
  if (v >= 'A' && v <= 'Z') return v + 32;
  if (v >= 0x410 && v <= 0x42F) return v + 0x20;
  if (v >= 0x400 && v <= 0x40F) return v + 0x50;
  return v;
}

// Code points, lower-cased; invalid bytes keep their byte value above the
// Unicode range so they still compare only with themselves.
std::u32string Points(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t at = i;
    char32_t v = Decode(s, &i);
    out.push_back(v == kInvalid ? 0x110000 + static_cast<uint8_t>(s[at]) : Lower(v));
  }
  return out;
}

// Matches one "<...>" set at mask[*m] (just after "<"); false for a set
// without its closing bracket, which then matches itself literally.
bool MatchSet(const std::u32string& mask, size_t* m, char32_t c, bool* matched) {
  size_t k = *m;
  bool negate = false;
  if (k < mask.size() && (mask[k] == '!' || mask[k] == '^')) {
    negate = true;
    ++k;
  }
  bool hit = false;
  bool first = true;
  // A ">" in first place is a member of the set and does not close it, so "<>a>" matches ">" or
  // "a".
  while (k < mask.size() && (mask[k] != '>' || first)) {
    first = false;
    char32_t lo = mask[k];
    // A "-" just before the closing bracket is no range: "<a->" matches "a" or "-".
    if (k + 2 < mask.size() && mask[k + 1] == '-' && mask[k + 2] != '>') {
      char32_t hi = mask[k + 2];
      if (c >= lo && c <= hi) hit = true;
      k += 3;
    } else {
      if (c == lo) hit = true;
      ++k;
    }
  }
  // *m and *matched are left alone here, so the caller can go on from the "<" as a plain
  // character.
  if (k >= mask.size()) return false;
  *m = k + 1;
  *matched = hit != negate;
  return true;
}

bool Match(const std::u32string& mask, const std::u32string& name) {
  // Iterative matcher with one back-track point per "*": linear in practice
  // and never recursive, so hostile masks cannot exhaust the stack.
  size_t m = 0, n = 0, star_m = std::u32string::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size()) {
      char32_t mc = mask[m];
      if (mc == '*') {
        // The star first takes nothing; star_m and star_n remember where to resume if the rest
        // does not fit.
        star_m = ++m;
        star_n = n;
        continue;
      }
      if (mc == '?') {
        ++m;
        ++n;
        continue;
      }
      if (mc == '<') {
        size_t next = m + 1;
        bool hit = false;
        if (MatchSet(mask, &next, name[n], &hit)) {
          if (hit) {
            m = next;
            ++n;
            continue;
          }
        } else if (name[n] == '<') {
          ++m;
          ++n;
          continue;
        }
      } else if (mc == name[n]) {
        ++m;
        ++n;
        continue;
      }
    }
    // On a mismatch the last star takes one character more and the rest of the mask is tried
    // again. With "*ab" on "aab", "b" fails against the second "a"; star_n becomes 1 and "ab" then
    // fits. Earlier stars need no retry, since the last one can take whatever they would have.
    if (star_m == std::u32string::npos) return false;
    m = star_m;
    n = ++star_n;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up; the mask matches only if nothing but stars was left of it.
  return m == mask.size();
}

}  // namespace

std::string Utf8ToCp866(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t v = Decode(utf8, &i);
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
      continue;
    }
    // Stays "?" when the table has no such code point, which is also the case for kInvalid.
    char c = '?';
    for (int k = 0; k < 128; ++k) {
      if (kCp866High[k] == v) {
        c = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string Cp866ToUtf8(const std::string& cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char ch : cp866) {
    auto c = static_cast<uint8_t>(ch);
    Encode(c < 0x80 ? c : kCp866High[c - 0x80], &out);
  }
  return out;
}

// Windows-1251, what the Windows program stored without OEMConvert.
const uint16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x003F, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

std::string Cp1251ToUtf8(const std::string& cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) {
    auto c = static_cast<uint8_t>(ch);
    Encode(c < 0x80 ? c : kCp1251High[c - 0x80], &out);
  }
  return out;
}

bool IsAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();)
    if (Decode(s, &i) == kInvalid) return false;
  return true;
}

std::string LowerName(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t at = i;
    char32_t v = Decode(utf8, &i);
    // An invalid byte is copied as it is, so the result has the same length as the input.
    if (v == kInvalid)
      out.push_back(utf8[at]);
    else
      Encode(Lower(v), &out);
  }
  return out;
}

bool ZipMaskMatch(const std::string& mask, const std::string& name) {
  if (mask == "*") return true;  // the mask of nearly every search
  std::u32string m = Points(mask), n = Points(name);
  if (Match(m, n)) return true;
  size_t slash = name.rfind('/');
  // Only the part after the last "/" is searched for a dot, so "a.d/file" still counts as a name
  // without one. "*.*" then takes "file" as "file.".
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
    n.push_back('.');
    return Match(m, n);
  }
  return false;
}

}  // namespace zem::zip

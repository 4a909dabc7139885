/*
 * Reads INI text into sections of entries, answers lookups from them and writes them back as text.
 * Open decodes the bytes, refuses control characters and hands the text to Parse, which fills the
 * sections, their name index and the list of issues. The Read methods reach a value through
 * FindSection and then FindEntry; the Write and Delete methods change the same vectors in memory,
 * and the disk sees it only at UpdateFile. Both indexes hold positions in vectors, so code that
 * erases an element must rebuild or reset the index over it.
 */
#include "core/ini_file.h"

#include <QStringDecoder>
#include <bitset>

#include "core/translate.h"

namespace zem {

QString DecodeFileText(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return utf16(bytes.mid(2));
  }
  // Stateless makes a sequence cut off at the end of the bytes an error at once, not a remainder
  // kept for a next call, so such a text falls through to Windows-1251.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    // A mark left in the text would belong to the first line, and a header there would no longer
    // start with its bracket.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  QStringDecoder cp1251("windows-1251");
  return cp1251(bytes);
}

// Works on decoded text, so accented or Cyrillic letters pass. UTF-16 without its mark is caught
// here, as its Latin letters bring NUL characters along. *byte stays untouched when 0 is returned.
int FirstBinaryLine(const QString& text, ushort* byte) {
  int line = 1;
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u == '\n') ++line;
    if (u >= 0x20 || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r') continue;
    // A DOS end-of-file mark closes many old text files; it is no binary.
    if (u == 0x1A) continue;
    if (byte) *byte = u;
    return line;
  }
  return 0;
}

int ParseIniInt(const QString& text, int def, bool* ok) {
  const QString t = text.trimmed();
  bool good = false;
  qlonglong v = 0;
  // A bare "0x" fails the length test, goes to the decimal branch and fails there, giving def.
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && t.length() > 2) {
    v = t.mid(2).toLongLong(&good, 16);
    // Hexadecimal forms are 32-bit patterns: $FFFFFFFF is -1.
    if (good && v > 0xFFFFFFFFLL) good = false;
    if (good) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  } else if (t.startsWith(QLatin1Char('$')) && t.length() > 1) {
    v = t.mid(1).toLongLong(&good, 16);
    if (good && v > 0xFFFFFFFFLL) good = false;
    if (good) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  } else {
    v = t.toLongLong(&good, 10);
    // Decimal has no bit-pattern reading: 4294967295 gives def, while $FFFFFFFF gives -1.
    if (good && (v < INT32_MIN || v > INT32_MAX)) good = false;
  }
  // toLongLong accepts a leading '+' and blanks; hex digits only after the prefix.
  if (good && (t.startsWith(QLatin1String("0x+")) || t.startsWith(QLatin1String("$+")) ||
               t.startsWith(QLatin1String("0x-")) || t.startsWith(QLatin1String("$-"))))
    good = false;
  if (ok) *ok = good;
  return good ? static_cast<int>(v) : def;
}

// Lookups compare spellings only after the hashes match, so the folding has to happen here too:
// "Target" and "TARGET" must give one value. The ASCII branch spares the Unicode tables for the
// usual names.
size_t TIniFile::TFoldHash::operator()(QStringView s) const {
  uint64_t h = 1469598103934665603ULL;
  for (const QChar c : s) {
    char16_t u = c.unicode();
    if (u < 0x80) {
      if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u + ('a' - 'A'));
    } else {
      u = c.toCaseFolded().unicode();
    }
    h = (h ^ u) * 1099511628211ULL;
  }
  return static_cast<size_t>(h);
}

// The path is kept even when the file is missing, so a later UpdateFile creates it. After a
// failure the object is empty but still has the path: UpdateFile would then replace the file with
// empty text, so the caller has to heed false.
bool TIniFile::Open(const QString& path) {
  path_ = path;
  error_.clear();
  Clear();
  const std::string p = path.toStdString();
  if (!platform::PathExists(p)) return true;
  std::string bytes;
  const platform::Status s = platform::ReadWholeFile(p, &bytes);
  if (!s.ok()) {
    error_ = QString::fromStdString(s.message());
    return false;
  }
  const QString text = DecodeFileText(QByteArray::fromStdString(bytes));
  ushort byte = 0;
  if (const int line = FirstBinaryLine(text, &byte)) {
    error_ = TTr::tr("%1: строка %2 содержит двоичные данные (байт 0x%3): это не текстовый файл")
                 .arg(path)
                 .arg(line)
                 .arg(byte, 2, 16, QLatin1Char('0'));
    return false;
  }
  Parse(text);
  return true;
}

void TIniFile::Parse(const QString& text) {
  Section* current = nullptr;
  int number = 0;
  // The key hashes of the current section: a key whose bit is clear is new,
  // so only a possible duplicate costs a scan of the section.
  std::bitset<4096> seen;
  auto enter = [&seen](const Section& s) {
    // Refilled and not just cleared: a section opened again already holds keys that the coming
    // lines may repeat. Two keys may share a bit (hashes 904 and 5000 both give 904), which costs
    // a needless scan but never hides a duplicate.
    seen.reset();
    for (const Entry& e : s.entries)
      if (!e.key.isEmpty()) seen.set(e.hash % seen.size());
  };
  const QChar* const chars = text.constData();
  // The <= gives one more turn after a final line break; its line is empty and is skipped as
  // blank.
  for (qsizetype start = 0; start <= text.size();) {
    qsizetype end = start;
    while (end < text.size() && chars[end] != QLatin1Char('\n') && chars[end] != QLatin1Char('\r')) ++end;
    QStringView line = QStringView(text).mid(start, end - start);
    start = end + 1;
    // CR LF is one break; taken as two, it would throw off the line numbers in the issues.
    if (end + 1 < text.size() && chars[end] == QLatin1Char('\r') && chars[end + 1] == QLatin1Char('\n'))
      ++start;
    ++number;
    const QStringView t = line.trimmed();
    if (t.isEmpty()) continue;  // blank lines are not kept
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // "[abc" without a closing bracket goes on below, where it is reported as a bad section line
    // unless an '=' makes it a key.
    if (t.startsWith(QLatin1Char('[')) && close > 0) {
      const QString name = t.mid(1, close - 1).trimmed().toString();
      // "[1001]Target=..." is no section line a reader may shorten quietly.
      if (!t.mid(close + 1).trimmed().isEmpty())
        issues_.push_back({TIniIssue::TKind::kSectionTrailer, number, name, {}, 0, line.toString()});
      current = FindSection(name);
      if (current)
        issues_.push_back(
            {TIniIssue::TKind::kDuplicateSection, number, name, {}, current->line, line.toString()});
      else
        current = &AddSection(name, number);
      enter(*current);
      continue;
    }
    Entry e;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const bool comment = t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
    // An '=' in first place leaves no key, so "=5" is kept raw as a stray line.
    if (eq > 0 && !comment) {
      e.key = line.left(eq).trimmed().toString();
      // The value keeps its blanks and ReadString trims them: "a = 5" is stored as "a" and " 5"
      // and written back as "a= 5".
      e.value = line.mid(eq + 1).toString();
    }
    e.line = number;
    if (e.key.isEmpty()) {
      e.raw = line.toString();
      if (!comment) {
        const auto kind =
            t.startsWith(QLatin1Char('[')) ? TIniIssue::TKind::kBadSectionLine : TIniIssue::TKind::kStrayLine;
        issues_.push_back({kind, number, current ? current->name : QString(), {}, 0, e.raw});
      }
    }
    // Lines before the first header are written back, but no lookup reaches them, so they need no
    // hash.
    if (!current) {
      preamble_.push_back(std::move(e));
      continue;
    }
    if (!e.key.isEmpty()) {
      e.hash = TFoldHash()(e.key);
      // The first occurrence of a key wins, as with the Windows reader.
      const Entry* first = seen.test(e.hash % seen.size()) ? FindEntry(*current, e.key) : nullptr;
      if (first) {
        issues_.push_back(
            {TIniIssue::TKind::kDuplicateKey, number, current->name, e.key, first->line, line.toString()});
        // The repeated line is not stored: only its issue remembers it, and the next UpdateFile
        // writes the file without it.
        continue;
      }
      seen.set(e.hash % seen.size());
    }
    current->entries.push_back(std::move(e));
  }
}

void TIniFile::Clear() {
  preamble_.clear();
  sections_.clear();
  section_index_.clear();
  issues_.clear();
}

TIniFile::Section* TIniFile::FindSection(const QString& name) {
  const auto it = section_index_.find(name);
  return it == section_index_.end() ? nullptr : &sections_[static_cast<size_t>(it->second)];
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
  const auto it = section_index_.find(name);
  return it == section_index_.end() ? nullptr : &sections_[static_cast<size_t>(it->second)];
}

// The name must not be in the index yet, since emplace would keep the old position. Growing the
// vector can move every section, so pointers from an earlier FindSection are void after this call.
TIniFile::Section& TIniFile::AddSection(const QString& name, int line) {
  section_index_.emplace(name, static_cast<int>(sections_.size()));
  Section s;
  s.name = name;
  s.line = line;
  sections_.push_back(std::move(s));
  return sections_.back();
}

// Parse and WriteString store a key once per section, so the scan may start anywhere. It starts
// after the last hit and wraps: with 150 entries, a hit on the last sets next to 150, and 150 %
// 150 starts again at 0. Even a const lookup changes next, by_hash and indexed, so threads sharing
// an object need a lock.
const TIniFile::Entry* TIniFile::FindEntry(const Section& s, const QString& key) {
  const size_t n = s.entries.size();
  if (n == 0) return nullptr;
  const size_t hash = TFoldHash()(key);
  const TFoldEqual equal;
  constexpr size_t kScanLimit = 256;
  if (n > kScanLimit) {
    // Catches up with entries appended since the last lookup. Earlier positions still hold,
    // because entries only grow at the end and DeleteKey resets the index.
    for (; s.indexed < n; ++s.indexed)
      if (!s.entries[s.indexed].key.isEmpty()) s.by_hash.emplace(s.entries[s.indexed].hash, s.indexed);
    // The first of equal keys holds, as in the scan.
    const Entry* found = nullptr;
    const auto [from, to] = s.by_hash.equal_range(hash);
    for (auto it = from; it != to; ++it) {
      const Entry& e = s.entries[it->second];
      if (equal(e.key, key) && (!found || &e < found)) found = &e;
    }
    return found;
  }
  for (size_t k = 0, i = s.next % n; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
    const Entry& e = s.entries[i];
    if (e.hash != hash || e.key.isEmpty() || !equal(e.key, key)) continue;
    s.next = i + 1;
    return &e;
  }
  return nullptr;
}

void TIniFile::AddEntry(Section& s, Entry e) {
  if (!e.key.isEmpty()) e.hash = TFoldHash()(e.key);
  s.entries.push_back(std::move(e));
}

int TIniFile::SectionLine(const QString& section) const {
  const Section* s = FindSection(section);
  return s ? s->line : 0;
}

int TIniFile::KeyLine(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  const Entry* e = s ? FindEntry(*s, key) : nullptr;
  return e ? e->line : 0;
}

QStringList TIniFile::Sections() const {
  QStringList out;
  for (const auto& s : sections_) out << s.name;
  return out;
}

QStringList TIniFile::SectionKeys(const QString& section) const {
  QStringList out;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries)
      if (!e.key.isEmpty()) out << e.key;
  return out;
}

bool TIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  return s && FindEntry(*s, key);
}

// A key with an empty value returns the empty text, not def. Trimming comes before the quotes are
// removed, so blanks inside quotes survive, and max_length counts what is left.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def,
                             int max_length) const {
  const Section* s = FindSection(section);
  const Entry* e = s ? FindEntry(*s, key) : nullptr;
  if (!e) return def;
  QString v = e->value.trimmed();
  if (v.length() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front())
    v = v.mid(1, v.length() - 2);
  if (max_length >= 0 && v.length() > max_length) v.truncate(max_length);
  return v;
}

// An empty value counts as missing here and gives def.
int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const QString v = ReadString(section, key, QString());
  if (v.isEmpty()) return def;
  return ParseIniInt(v, def);
}

// Any number but 0 is true; words such as "yes" are no numbers and give def.
bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  Section* s = FindSection(section);
  if (!s) s = &AddSection(section, 0);
  if (const Entry* found = FindEntry(*s, key)) {
    // The pointer is const, so its position leads to the writable entry. Key and position stay as
    // they were, which keeps by_hash valid and the file's spelling of the key.
    Entry& e = s->entries[static_cast<size_t>(found - s->entries.data())];
    e.value = value;
    return;
  }
  AddEntry(*s, Entry{key, value, QString(), 0, 0});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
  Section* s = FindSection(section);
  if (!s) return;
  const size_t hash = TFoldHash()(key);
  const TFoldEqual equal;
  std::erase_if(s->entries,
                [&](const Entry& e) { return e.hash == hash && !e.key.isEmpty() && equal(e.key, key); });
  // Erasing shifts the later entries, so the stored positions are dropped and rebuilt on demand.
  // next may now lie past the end; FindEntry takes it modulo the count.
  s->by_hash.clear();
  s->indexed = 0;
}

void TIniFile::EraseSection(const QString& section) {
  const auto it = section_index_.find(section);
  if (it == section_index_.end()) return;
  sections_.erase(sections_.begin() + it->second);
  // Later sections move down by one: with A, B, C, erasing A takes B from 1 to 0, so every
  // position is set anew.
  section_index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i)
    section_index_.emplace(sections_[i].name, static_cast<int>(i));
}

QString TIniFile::SectionText(const QString& section) const {
  QString out;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries)
      out += (e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value) + QLatin1Char('\n');
  return out;
}

// The preamble has to come first, or its lines would join a section on the next read. Blank lines
// are gone, repeated sections stand merged under their first header, and breaks become line feeds.
QByteArray TIniFile::Serialize() const {
  QString out;
  for (const auto& e : preamble_)
    out += (e.key.isEmpty() ? e.raw : e.key + QLatin1Char('=') + e.value) + QLatin1Char('\n');
  for (const auto& s : sections_) {
    out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
    for (const auto& e : s.entries) {
      if (e.key.isEmpty())
        out += e.raw;
      else
        out += e.key + QLatin1Char('=') + e.value;
      out += QLatin1Char('\n');
    }
  }
  return out.toUtf8();
}

platform::Status TIniFile::UpdateFile(unsigned mode) const {
  return platform::WriteFileDurably(path_.toStdString(), Serialize().toStdString(), mode);
}

}  // namespace zem

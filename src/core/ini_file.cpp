#include "core/ini_file.h"

#include <QStringDecoder>

namespace zem {

QString DecodeFileText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  QStringDecoder cp1251("windows-1251");
  return cp1251(bytes);
}

int ParseIniInt(const QString& text, int def, bool* ok) {
  const QString t = text.trimmed();
  bool good = false;
  qlonglong v = 0;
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
    if (good && (v < INT32_MIN || v > INT32_MAX)) good = false;
  }
  // toLongLong accepts a leading '+' and blanks; hex digits only after the prefix.
  if (good && (t.startsWith(QLatin1String("0x+")) || t.startsWith(QLatin1String("$+")) ||
               t.startsWith(QLatin1String("0x-")) || t.startsWith(QLatin1String("$-"))))
    good = false;
  if (ok) *ok = good;
  return good ? static_cast<int>(v) : def;
}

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
  Section* current = nullptr;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.indexOf(QLatin1Char(']')) > 0) {
      const QString name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
      current = FindSection(name);
      if (!current) {
        sections_.push_back(Section{name, {}});
        current = &sections_.back();
      }
      continue;
    }
    Entry e;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
      e.key = line.left(eq).trimmed();
      e.value = line.mid(eq + 1);
    }
    e.raw = line;
    if (e.key.isEmpty() && t.isEmpty()) continue;  // blank lines are not kept
    if (!current) {
      preamble_.push_back(e);
      continue;
    }
    if (!e.key.isEmpty()) {
      // The first occurrence of a key wins, as with the Windows reader.
      if (FindEntry(*current, e.key)) continue;
    }
    current->entries.push_back(e);
  }
  return true;
}

void TIniFile::Clear() {
  preamble_.clear();
  sections_.clear();
}

TIniFile::Section* TIniFile::FindSection(const QString& name) {
  for (auto& s : sections_)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
  for (const auto& s : sections_)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const TIniFile::Entry* TIniFile::FindEntry(const Section& s, const QString& key) {
  for (const auto& e : s.entries)
    if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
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

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def,
                             int max_length) const {
  const Section* s = FindSection(section);
  const Entry* e = s ? FindEntry(*s, key) : nullptr;
  if (!e) return def;
  QString v = e->value.trimmed();
  if (v.length() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
    v = v.mid(1, v.length() - 2);
  if (max_length >= 0 && v.length() > max_length) v.truncate(max_length);
  return v;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  const QString v = ReadString(section, key, QString());
  if (v.isEmpty()) return def;
  return ParseIniInt(v, def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  for (auto& e : s->entries) {
    if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) {
      e.value = value;
      e.raw.clear();
      return;
    }
  }
  s->entries.push_back(Entry{key, value, QString()});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it) {
    if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
      sections_.erase(it);
      return;
    }
  }
}

QByteArray TIniFile::Serialize() const {
  QString out;
  for (const auto& e : preamble_) out += e.raw + QLatin1Char('\n');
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

// INI text files as the program keeps them: sections and keys compared
// without regard to letter case, values trimmed and stripped of one pair of
// enclosing quotes, an existing key replaced in place and a new one appended
// to its section. Read as UTF-8, or as Windows-1251 when the bytes are not
// valid UTF-8 (files written by the Windows program), or as UTF-16 after its
// byte-order mark (Notepad's "Unicode"); written as UTF-8 with a durable
// replace of the whole file. Sections and keys are indexed once, so reading
// or writing every key of a large file takes time in proportion to its size.
// A line ends with a line feed, a carriage return and line feed, or a lone
// carriage return (old Mac editors).
#pragma once

#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace zem {

// Bytes of a text file: UTF-16 after its byte-order mark, UTF-8 when valid,
// else Windows-1251.
QString DecodeFileText(const QByteArray& bytes);

// The 1-based line of the first byte no text file holds (NUL and the other
// control characters but tab, line feed, vertical tab, form feed and
// carriage return), or 0 when there is none; *byte gets its value.
int FirstBinaryLine(const QString& text, ushort* byte = nullptr);

// Something in a file's lines that the reader passed over; lines count from 1.
struct TIniIssue {
  enum class TKind {
    kDuplicateKey,      // key given again in its section: the first value holds
    kDuplicateSection,  // a section opened again: its keys join the first one
    kStrayLine,         // neither a section, a key=value, a comment nor blank
    kBadSectionLine,    // "[" without its closing "]"
    kSectionTrailer,    // text after a section's closing "]"
  };
  TKind kind;
  int line = 0;
  QString section;     // the section the line is in; empty before the first
  QString key;         // kDuplicateKey
  int first_line = 0;  // kDuplicateKey, kDuplicateSection: where it was first
  QString text;        // the line as it stands
};

// Integer reading of INI values: decimal with optional sign, "0x" or "$"
// followed by hexadecimal digits; anything else gives def.
int ParseIniInt(const QString& text, int def, bool* ok = nullptr);

class TIniFile {
 public:
  TIniFile() = default;
  // The failure of an open through the constructor is in error().
  explicit TIniFile(const QString& path) { (void)Open(path); }

  // Reads the file; a missing file is an empty INI. Returns false (with the
  // reason in error()) when the file exists but cannot be read, or holds
  // binary data (the error then names the line): such a file is no INI text,
  // and nothing must be written over it.
  [[nodiscard]] bool Open(const QString& path);
  const QString& path() const { return path_; }
  const QString& error() const { return error_; }
  // What the last Open passed over, in line order.
  const std::vector<TIniIssue>& Issues() const { return issues_; }
  // The line of a section's header, or of a key's first value; 0 when
  // missing or added after Open.
  int SectionLine(const QString& section) const;
  int KeyLine(const QString& section, const QString& key) const;

  QStringList Sections() const;
  // A section's lines as Serialize writes them (empty when it is missing):
  // two files hold the same section exactly when these are equal.
  QString SectionText(const QString& section) const;
  QStringList SectionKeys(const QString& section) const;
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;

  // max_length cuts a longer value (the task file reader accepts 20470).
  QString ReadString(const QString& section, const QString& key, const QString& def,
                     int max_length = -1) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
  // Removes every value of the key; the section stays, even when empty.
  void DeleteKey(const QString& section, const QString& key);
  void EraseSection(const QString& section);
  void Clear();

  // The whole text as it would be written.
  QByteArray Serialize() const;
  // Writes the file durably (temporary file, fsync, rename). mode applies to
  // a new file, and to an existing one too when it is 0600 (a file holding
  // passwords; see platform::WriteFileDurably).
  platform::Status UpdateFile(unsigned mode = 0644) const;

 private:
  // Names compared without regard to letter case, hashed without making a
  // folded copy of each (a lookup for every key read must not allocate).
  struct TFoldHash {
    size_t operator()(QStringView s) const;
  };
  struct TFoldEqual {
    bool operator()(const QString& a, const QString& b) const {
      // Most names are looked up in the spelling they were written in.
      return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
    }
  };
  using TNameIndex = std::unordered_map<QString, int, TFoldHash, TFoldEqual>;
  struct Entry {
    QString key;  // empty for a line that is not key=value (kept as it is)
    QString value;
    QString raw;  // only for a line that is not key=value
    int line = 0;
    size_t hash = 0;  // TFoldHash of key
  };
  // A section's keys are few (a task has 150): a scan over their hashes is
  // faster than a map, and the file's own order makes the next key read
  // the one after the last.
  // A section of many keys (a hand-made or generated file) is looked up
  // through an index by key hash instead, built as lookups need it.
  struct Section {
    QString name;
    std::vector<Entry> entries;
    int line = 0;
    mutable size_t next = 0;  // where the next lookup starts
    mutable std::unordered_multimap<size_t, size_t> by_hash;  // key hash -> entry
    mutable size_t indexed = 0;  // entries [0, indexed) are in by_hash
  };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;
  Section& AddSection(const QString& name, int line);
  static const Entry* FindEntry(const Section& s, const QString& key);
  static void AddEntry(Section& s, Entry e);
  void Parse(const QString& text);

  QString path_;
  QString error_;
  std::vector<Entry> preamble_;  // lines before the first section
  std::vector<Section> sections_;
  TNameIndex section_index_;  // name -> index into sections_
  std::vector<TIniIssue> issues_;
};

}  // namespace zem

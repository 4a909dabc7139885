// INI text files as the program keeps them: sections and keys compared
// without regard to letter case, values trimmed and stripped of one pair of
// enclosing quotes, an existing key replaced in place and a new one appended
// to its section. Read as UTF-8, or as Windows-1251 when the bytes are not
// valid UTF-8 (files written by the Windows program); written as UTF-8 with a
// durable replace of the whole file.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/platform.h"

namespace zem {

// Bytes of a text file: UTF-8 when valid, else Windows-1251.
QString DecodeFileText(const QByteArray& bytes);

// Integer reading of INI values: decimal with optional sign, "0x" or "$"
// followed by hexadecimal digits; anything else gives def.
int ParseIniInt(const QString& text, int def, bool* ok = nullptr);

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(const QString& path) { Open(path); }

  // Reads the file; a missing file is an empty INI. Returns false (with the
  // reason in error()) when the file exists but cannot be read.
  bool Open(const QString& path);
  const QString& path() const { return path_; }
  const QString& error() const { return error_; }

  QStringList Sections() const;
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
  void EraseSection(const QString& section);
  void Clear();

  // The whole text as it would be written.
  QByteArray Serialize() const;
  // Writes the file durably (temporary file, fsync, rename). mode applies to
  // a new file.
  platform::Status UpdateFile(unsigned mode = 0644) const;

 private:
  struct Entry {
    QString key;  // empty for a line that is not key=value (kept as it is)
    QString value;
    QString raw;
  };
  struct Section {
    QString name;
    std::vector<Entry> entries;
  };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;
  static const Entry* FindEntry(const Section& s, const QString& key);

  QString path_;
  QString error_;
  std::vector<Entry> preamble_;  // lines before the first section
  std::vector<Section> sections_;
};

}  // namespace zem

// External-archiver definition files (.EMC) as the definition editor reads
// and writes them: the 31 keys of section "Options", each value written in
// double quotes so blanks at its ends survive, in a fixed order; keys of the
// file that are not among them stay as they are.
#pragma once

#include <QString>
#include <array>

#include "appcore/outcome.h"

namespace zem {

inline constexpr int kEmcKeyCount = 31;
// The keys in the order they are written.
extern const std::array<const char*, kEmcKeyCount> kEmcKeys;

struct TEmcDefinition {
  std::array<QString, kEmcKeyCount> values;  // by the index of kEmcKeys

  // The value of a key of kEmcKeys (letter case ignored); empty for another.
  QString Value(const QString& key) const;
  void SetValue(const QString& key, const QString& value);
  bool operator==(const TEmcDefinition&) const = default;
};

// A new definition: the command template with every slot, the list and
// folder switches naming their own slots, everything else empty.
TEmcDefinition EmcTemplate();

// Reads a definition; a missing key gives an empty value. Fails with the
// reason when the file cannot be read (the definition is then untouched).
TOutcome ReadEmcFile(const QString& path, TEmcDefinition* definition);

// Writes every key into section "Options" of the file (created when missing),
// durably. A value with a line break cannot be held by a line: refused
// before anything is written.
TOutcome WriteEmcFile(const QString& path, const TEmcDefinition& definition);

// The path "Save as" writes: ".emc" appended when the file's own name holds
// no dot (a dot in a folder name does not count).
QString EmcSaveAsPath(const QString& chosen);

}  // namespace zem

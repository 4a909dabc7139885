/*
 * Reads and writes archiver definitions as a fixed set of string slots, one for each name in
 * kEmcKeys. The position in that table ties everything together: lookup by name, reading and
 * writing all use it as the index into values. Reading fills every slot from section "Options";
 * writing checks all values first, then opens the existing file and sets only the known keys in
 * it.
 */
#include "appcore/emc_file.h"

#include <cerrno>
#include <cstring>

#include "core/ini_file.h"
#include "core/translate.h"
#include "platform/platform.h"

namespace zem {

// The names go into the files exactly as spelled here, "PriorityHiger" included; another spelling
// would no longer find the values of existing files. The list must hold kEmcKeyCount names, since
// a left-out one would silently become a null pointer at the end.
const std::array<const char*, kEmcKeyCount> kEmcKeys = {
    "Ext",
    "Command",
    "ParamStr",
    "ReplaceCommand",
    "FreshCommand",
    "UpdateCommand",
    "RecurseSw",
    "NoRecurseSw",
    "ExcludeSw",
    "IncludeSW",
    "CompressStore",
    "CompressFastest",
    "CompressFaster",
    "CompressFast",
    "CompressNormal",
    "CompressSlow",
    "CompressSlower",
    "CompressSlowest",
    "SetTmpDir",
    "AddWithArchiveAttr",
    "ClearArchiveAttr",
    "PriorityIdle",
    "PriorityLowest",
    "PriorityLower",
    "PriorityNormal",
    "PriorityHiger",
    "PriorityHigest",
    "Comment",
    "PasswordSw",
    "DeleteOriginalFile",
    "SaveNTFSRights",
};

namespace {

const QString kSection = QStringLiteral("Options");

int KeyIndex(const QString& key) {
  for (int i = 0; i < kEmcKeyCount; ++i)
    if (key.compare(QLatin1String(kEmcKeys[i]), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

QString TEmcDefinition::Value(const QString& key) const {
  const int i = KeyIndex(key);
  return i < 0 ? QString() : values[i];
}

// An unknown key is ignored without a sign, so a mistyped name in EmcTemplate would just leave its
// slot empty.
void TEmcDefinition::SetValue(const QString& key, const QString& value) {
  const int i = KeyIndex(key);
  if (i >= 0) values[i] = value;
}

TEmcDefinition EmcTemplate() {
  TEmcDefinition d;
  d.SetValue(QStringLiteral("ParamStr"),
             QStringLiteral("[ArhCommand] [RecurseSw] [CompressLevel] [TmpDirSW] [AddWithArchiveAttr] "
                            "[ClearArchiveAttr] [Priority] [PasswordSw] [SaveNTFSRights] [ExcludeSw] "
                            "[ArchiveName] [IncludeSW] [DeleteOriginalFile] "));
  d.SetValue(QStringLiteral("ExcludeSw"), QStringLiteral("[ExcludeFilesList]"));
  d.SetValue(QStringLiteral("IncludeSW"), QStringLiteral("[IncludeFilesList]"));
  d.SetValue(QStringLiteral("SetTmpDir"), QStringLiteral("[TmpDir]"));
  d.SetValue(QStringLiteral("PasswordSw"), QStringLiteral("[Password]"));
  return d;
}

TOutcome ReadEmcFile(const QString& path, TEmcDefinition* definition) {
  // A missing file is an error for reading only; WriteEmcFile goes without this test because it
  // may create the file.
  if (!platform::PathExists(path.toStdString()))
    return TOutcome::Failed(path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(ENOENT)));
  TIniFile ini;
  if (!ini.Open(path)) return TOutcome::Failed(ini.error());
  for (int i = 0; i < kEmcKeyCount; ++i)
    definition->values[i] = ini.ReadString(kSection, QLatin1String(kEmcKeys[i]), QString());
  return TOutcome::Done();
}

TOutcome WriteEmcFile(const QString& path, const TEmcDefinition& definition) {
  // All values are checked before the file is opened, so a refusal leaves it as it was. Tabs are
  // refused as well (code 9).
  for (int i = 0; i < kEmcKeyCount; ++i) {
    const QString& v = definition.values[i];
    // A line break would end the value, a NUL makes the file unreadable.
    for (const QChar c : v)
      if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return TOutcome::Failed(
            TTr::tr("%1: значение %2 содержит управляющий символ (код %3); такие символы в "
                    "определении архиватора недопустимы")
                .arg(path, QLatin1String(kEmcKeys[i]))
                .arg(c.unicode()));
  }
  TIniFile ini;
  // Keys of the file we do not know must survive: never write over a file
  // that could not be read.
  if (!ini.Open(path)) return TOutcome::Failed(ini.error());
  for (int i = 0; i < kEmcKeyCount; ++i)
    ini.WriteString(kSection, QLatin1String(kEmcKeys[i]),
                    QLatin1Char('"') + definition.values[i] + QLatin1Char('"'));
  if (const platform::Status s = ini.UpdateFile(); !s.ok())
    return TOutcome::Failed(QString::fromStdString(s.message()));
  return TOutcome::Done();
}

QString EmcSaveAsPath(const QString& chosen) {
  // Without a slash lastIndexOf gives -1 and the whole string is the name. "/etc/my.d/rar" becomes
  // "/etc/my.d/rar.emc"; "rar.txt" stays.
  const QString name = chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.contains(QLatin1Char('.'))) return chosen;
  return chosen + QStringLiteral(".emc");
}

}  // namespace zem

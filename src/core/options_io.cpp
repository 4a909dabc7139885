/*
 * Carries the options between TOptions and the ini file, key by key, and converts the two
 * passwords to and from their stored text. Reading replaces missing values by the defaults of a
 * fresh TOptions and brings some numbers into range. The order of reading matters:
 * ReadLanguageOptions goes before ReadOptions, which keeps the two language fields, and
 * ReadSortOptions after it, because ReadOptions resets the sort fields. The writers first refuse
 * an ini object that carries a read error, then set their keys and end with one UpdateFile, whose
 * status they return.
 */
#include "core/options_io.h"

#include <algorithm>
#include <cerrno>

#include "core/scramble.h"

namespace zem {
namespace {

// Built during static initialization, so the functions that use it must not be called from the
// static initializers of another source file.
const QString kOpt = QString::fromLatin1(kOptionsSection);

// A flag stored as text: only exactly "1" is true, so "true" or "01" written by
// another program do not switch anything on.
bool ReadFlag1(const TIniFile& ini, const char* key, bool def) {
  return ini.ReadString(kOpt, QString::fromLatin1(key), def ? QStringLiteral("1") : QStringLiteral("0")) ==
         QLatin1String("1");
}

// Leaves it to TIniFile which texts count as true, whereas ReadFlag1 accepts exactly "1". Moving a
// key from one helper to the other can change how an existing file is read.
bool ReadFlag(const TIniFile& ini, const char* key, bool def) {
  return ini.ReadBool(kOpt, QString::fromLatin1(key), def);
}

int ReadInt(const TIniFile& ini, const char* key, int def) {
  return ini.ReadInteger(kOpt, QString::fromLatin1(key), def);
}

QString ReadText(const TIniFile& ini, const char* key, const QString& def) {
  return ini.ReadString(kOpt, QString::fromLatin1(key), def);
}

// A missing key gives -1, the same value as the default in TWindowState. A new field needs a row
// in this table and a write in SaveWindowState, or it is not kept between runs.
void ReadWindowState(const TIniFile& ini, TWindowState* w) {
  const QString sec = QString::fromLatin1(kWindowStateSection);
  struct Key {
    const char* name;
    int TWindowState::*field;
  };
  static const Key kKeys[] = {
      {"Left", &TWindowState::Left},
      {"Top", &TWindowState::Top},
      {"Height", &TWindowState::Height},
      {"Width", &TWindowState::Width},
      {"State", &TWindowState::State},
      {"SPos", &TWindowState::SPos},
      {"G1", &TWindowState::G1},
      {"G2", &TWindowState::G2},
      {"G3", &TWindowState::G3},
      {"G4", &TWindowState::G4},
      {"G5", &TWindowState::G5},
      {"G6", &TWindowState::G6},
      {"G7", &TWindowState::G7},
      {"G8", &TWindowState::G8},
      {"G9", &TWindowState::G9},
      {"G10", &TWindowState::G10},
      {"EditorWidth", &TWindowState::EditorWidth},
      {"EditorHeight", &TWindowState::EditorHeight},
  };
  for (const Key& k : kKeys) w->*k.field = ini.ReadInteger(sec, QString::fromLatin1(k.name), -1);
}

// The in-memory copy of a file that could not be read at start is empty:
// writing it back would replace every option the file holds.
platform::Status RefuseUnreadFile(const TIniFile& ini) {
  return platform::Status::Error(
      EIO, "the options file " + ini.path().toStdString() +
               " could not be read at start and is left as it is: " + ini.error().toStdString());
}

// Tells whether a value comes back unchanged after being written on one line of the ini file.
// StorePopUpPassword relies on it to choose between its two forms.
bool IsPlainIniValue(const QString& s) {
  // Has to come first, since front() and back() below need at least one character.
  if (s.isEmpty()) return true;
  if (s.contains(QChar(0)) || s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'))) return false;
  // The reader trims blanks (any white space) and strips enclosing quotes.
  if (s.front().isSpace() || s.back().isSpace()) return false;
  // A quote at one end alone is already enough to refuse the text.
  for (const QChar q : {QLatin1Char('"'), QLatin1Char('\'')})
    if (s.front() == q || s.back() == q) return false;
  return true;
}

}  // namespace

// The accepted values have gaps: 2 and 5 become 6 just as -1 or 10 do.
int CheckedCompressionMethod(int value) {
  switch (value) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
      return value;
    default:
      return 6;
  }
}

// 3 is missing from the cases because the default branch returns it anyway; 7 or -1 also end up as
// 3.
int CheckedZipPriority(int value) {
  switch (value) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
      return value;
    default:
      return 3;
  }
}

// Sets only these two fields, so it can run before the rest is read; ReadOptions then carries them
// over.
void ReadLanguageOptions(const TIniFile& ini, TOptions* o) {
  o->Language = ReadInt(ini, "Language", 0);
  o->IsItEnglishBuild = ReadInt(ini, "IsItEnglishBuild", 0);
}

void ReadOptions(const TIniFile& ini, TOptions* o) {
  // Saved across the reset below, which would otherwise put the language read earlier back to 0.
  const int language = o->Language;
  const int english_build = o->IsItEnglishBuild;
  *o = TOptions{};
  o->Language = language;
  o->IsItEnglishBuild = english_build;
  // A second set of defaults that stays untouched while o is being filled; it supplies the value
  // for each missing key.
  const TOptions d;

  o->ShowLogo = ReadFlag1(ini, "ShowLogo", d.ShowLogo);
  o->TrayHintShown = ReadFlag1(ini, "TrayHintShown", d.TrayHintShown);
  o->RunOnStartUp = ReadFlag1(ini, "RunOnStartUp", d.RunOnStartUp);
  o->DeleteinRecucledBin = ReadFlag1(ini, "DeleteinRecucledBin", d.DeleteinRecucledBin);
  o->DisableDeepWhenNoPrefix = ReadFlag1(ini, "DisableDeepWhenNoPrefix", d.DisableDeepWhenNoPrefix);
  o->ExitIfNoTasks = ReadFlag1(ini, "ExitIfNoTasks", d.ExitIfNoTasks);
  o->EnableSound = ReadFlag1(ini, "EnableSound", d.EnableSound);
  o->ExitWithoutDlg = ReadFlag1(ini, "ExitWithoutDlg", d.ExitWithoutDlg);
  o->PromtDelete = ReadFlag1(ini, "PromtDelete", d.PromtDelete);
  o->PromtExecute = ReadFlag1(ini, "PromtExecute", d.PromtExecute);
  o->PromtInterrupt = ReadFlag1(ini, "PromtInterrupt", d.PromtInterrupt);
  o->PromtAllexecute = ReadFlag1(ini, "PromtAllexecute", d.PromtAllexecute);
  o->PromtShare = ReadFlag(ini, "PromtShare", d.PromtShare);
  o->PSDefaultAction = ReadInt(ini, "PSDefaultAction", d.PSDefaultAction);
  o->ExitIfTodayNoTasks = ReadFlag1(ini, "ExitIfTodayNoTasks", d.ExitIfTodayNoTasks);
  o->SMTPHost = ReadText(ini, "SMTPHost", d.SMTPHost);
  o->SMTPPort = ReadText(ini, "SMTPPort", d.SMTPPort);
  o->SMTPUser = ReadText(ini, "SMTPUser", d.SMTPUser);
  o->SMTPUserName = ReadText(ini, "SMTPUserName", d.SMTPUserName);
  o->SMTPUserAddress = ReadText(ini, "SMTPUserAddress", d.SMTPUserAddress);
  o->SMTPUseProxy = ReadFlag(ini, "SMTPUseProxy", d.SMTPUseProxy);
  o->SMTPProxy = ReadText(ini, "SMTPProxy", d.SMTPProxy);
  o->SMTPProxyPort = ReadText(ini, "SMTPProxyPort", d.SMTPProxyPort);
  o->SMTPSecurity = ReadInt(ini, "SMTPSecurity", d.SMTPSecurity);
  // A number outside 0 to 3 counts as not set: 4 or -1 becomes the default 0.
  if (o->SMTPSecurity < 0 || o->SMTPSecurity > 3) o->SMTPSecurity = d.SMTPSecurity;
  o->SMTPCAFile = ReadText(ini, "SMTPCAFile", d.SMTPCAFile);
  o->SMTPCertSHA256 = ReadText(ini, "SMTPCertSHA256", d.SMTPCertSHA256);
  o->TempPath = ReadText(ini, "TempPath", d.TempPath);
  // Both passwords are converted here, so the rest of the program sees them in plain form in
  // TOptions; WriteOptions converts them back.
  o->PopUpPassword = LoadPopUpPassword(ReadText(ini, "PopUpPassword", QString()));
  o->SMTPPassword = LoadSmtpPassword(ReadText(ini, "SMTPPassword", QString()));
  o->OutError = ReadFlag1(ini, "OutError", d.OutError);
  o->OutWarnings = ReadFlag1(ini, "OutWarnings", d.OutWarnings);
  o->OutInfo = ReadFlag1(ini, "OutInfo", d.OutInfo);
  o->ColorError = ReadInt(ini, "ColorError", d.ColorError);
  o->ColorWarnings = ReadInt(ini, "ColorWarnings", d.ColorWarnings);
  o->ColorInfo = ReadInt(ini, "ColorInfo", d.ColorInfo);
  o->CompressionMethod = ReadInt(ini, "CompressionMethod", d.CompressionMethod);
  o->MaxLogCount = ReadInt(ini, "MaxLogCount", d.MaxLogCount);
  o->MaxLog = ReadInt(ini, "MaxLog", d.MaxLog);
  o->ShowTryIcon = ReadFlag(ini, "ShowTryIcon", d.ShowTryIcon);

  ReadWindowState(ini, &o->WindowState);

  // The raw number was read above; it is replaced here before a caller can see it, as are a wrong
  // priority and a negative thread count (-2 threads become 0).
  o->CompressionMethod = CheckedCompressionMethod(o->CompressionMethod);
  o->ZipPriority = CheckedZipPriority(ReadInt(ini, "ZipPriority", d.ZipPriority));
  o->ZipThreads = std::max(0, ReadInt(ini, "ZipThreads", d.ZipThreads));
  o->NotifyOnError = ReadFlag(ini, "NotifyOnError", d.NotifyOnError);
  o->NotifyOnSuccess = ReadFlag(ini, "NotifyOnSuccess", d.NotifyOnSuccess);
  o->MetricsFile = ReadText(ini, "MetricsFile", d.MetricsFile);
}

// Call it after ReadOptions, which sets all three fields to their defaults. The key "SUP" also
// finds the "Sup" that WriteSortOptions writes, since letter case does not count in keys.
void ReadSortOptions(const TIniFile& ini, TOptions* o) {
  const TOptions d;
  o->Sort = ReadFlag(ini, "Sort", d.Sort);
  o->Col = ReadInt(ini, "Col", d.Col);
  o->SUP = ReadFlag(ini, "SUP", d.SUP);
}

// Reads this one flag through an ini object of its own, so it needs no TOptions filled beforehand.
// When the file cannot be opened the answer is true, the same as for a missing key.
bool ReadShowLogo(const QString& path) {
  TIniFile ini;
  if (!ini.Open(path)) return true;
  return ReadFlag1(ini, "ShowLogo", true);
}

// Sets the keys in a fixed sequence and calls between_logs_and_temp, which may be empty, in the
// middle of it. IsItEnglishBuild, TrayHintShown, the sort keys and the window state are not set
// here, so a change to them in o is not stored by this call; apart from IsItEnglishBuild they have
// writers of their own below.
platform::Status WriteOptions(TIniFile* ini, const TOptions& o,
                              const std::function<void()>& between_logs_and_temp) {
  if (!ini->error().isEmpty()) return RefuseUnreadFile(*ini);
  auto text = [&](const char* key, const QString& v) { ini->WriteString(kOpt, QString::fromLatin1(key), v); };
  auto flag = [&](const char* key, bool v) { ini->WriteBool(kOpt, QString::fromLatin1(key), v); };
  auto num = [&](const char* key, int v) { ini->WriteInteger(kOpt, QString::fromLatin1(key), v); };

  num("Language", o.Language);
  text("PopUpPassword", StorePopUpPassword(o.PopUpPassword));
  text("SMTPPassword", StoreSmtpPassword(o.SMTPPassword));
  text("SMTPHost", o.SMTPHost);
  text("SMTPPort", o.SMTPPort);
  text("SMTPUser", o.SMTPUser);
  text("SMTPUserName", o.SMTPUserName);
  text("SMTPUserAddress", o.SMTPUserAddress);
  flag("SMTPUseProxy", o.SMTPUseProxy);
  text("SMTPProxy", o.SMTPProxy);
  text("SMTPProxyPort", o.SMTPProxyPort);
  num("SMTPSecurity", o.SMTPSecurity);
  text("SMTPCAFile", o.SMTPCAFile);
  text("SMTPCertSHA256", o.SMTPCertSHA256);
  flag("RunOnStartUp", o.RunOnStartUp);
  flag("ShowLogo", o.ShowLogo);
  flag("ShowTryIcon", o.ShowTryIcon);
  flag("DeleteinRecucledBin", o.DeleteinRecucledBin);
  flag("DisableDeepWhenNoPrefix", o.DisableDeepWhenNoPrefix);
  flag("ExitIfNoTasks", o.ExitIfNoTasks);
  flag("Enablesound", o.EnableSound);
  flag("PromtDelete", o.PromtDelete);
  flag("PromtExecute", o.PromtExecute);
  flag("PromtInterrupt", o.PromtInterrupt);
  flag("PromtAllexecute", o.PromtAllexecute);
  flag("PromtShare", o.PromtShare);
  num("PSDefaultAction", o.PSDefaultAction);
  flag("ExitWithoutDlg", o.ExitWithoutDlg);
  flag("ExitIfTodayNoTasks", o.ExitIfTodayNoTasks);
  num("MaxLogCount", o.MaxLogCount);
  num("MaxLog", o.MaxLog);
  // At this point ini already has the new log limits but not yet TempPath or the keys after it.
  // The test is needed because calling an empty std::function throws.
  if (between_logs_and_temp) between_logs_and_temp();
  text("TempPath", o.TempPath);
  flag("OutError", o.OutError);
  flag("OutWarnings", o.OutWarnings);
  flag("OutInfo", o.OutInfo);
  num("ColorError", o.ColorError);
  num("ColorWarnings", o.ColorWarnings);
  num("ColorInfo", o.ColorInfo);
  num("CompressionMethod", o.CompressionMethod);
  num("ZipPriority", o.ZipPriority);
  // Written only when set, so files of the usual settings stay as they were;
  // a count set before and now back to automatic leaves the file.
  if (o.ZipThreads != 0)
    num("ZipThreads", o.ZipThreads);
  else
    ini->DeleteKey(kOpt, QStringLiteral("ZipThreads"));
  flag("NotifyOnError", o.NotifyOnError);
  flag("NotifyOnSuccess", o.NotifyOnSuccess);
  // Set by hand for a node exporter: the dialog keeps what it does not show.
  if (!o.MetricsFile.isEmpty())
    text("MetricsFile", o.MetricsFile);
  else
    ini->DeleteKey(kOpt, QStringLiteral("MetricsFile"));
  return ini->UpdateFile(kOptionsFileMode);
}

// Sets just the three sort keys, so other changes waiting in o are not stored along with them.
platform::Status WriteSortOptions(TIniFile* ini, const TOptions& o) {
  if (!ini->error().isEmpty()) return RefuseUnreadFile(*ini);
  ini->WriteBool(kOpt, QStringLiteral("Sort"), o.Sort);
  ini->WriteInteger(kOpt, QStringLiteral("Col"), o.Col);
  ini->WriteBool(kOpt, QStringLiteral("Sup"), o.SUP);
  return ini->UpdateFile(kOptionsFileMode);
}

platform::Status WriteTrayHintShown(TIniFile* ini, bool shown) {
  if (!ini->error().isEmpty()) return RefuseUnreadFile(*ini);
  // Written as text because ReadOptions takes this key through ReadFlag1, for which nothing but
  // "1" is true.
  ini->WriteString(kOpt, QStringLiteral("TrayHintShown"), shown ? QStringLiteral("1") : QStringLiteral("0"));
  return ini->UpdateFile(kOptionsFileMode);
}

platform::Status SaveWindowState(TIniFile* ini, const TWindowState& w) {
  if (!ini->error().isEmpty()) return RefuseUnreadFile(*ini);
  const QString sec = QString::fromLatin1(kWindowStateSection);
  const std::pair<const char*, int> values[] = {
      {"Left", w.Left},   {"Top", w.Top},   {"Height", w.Height}, {"Width", w.Width},
      {"State", w.State}, {"SPos", w.SPos}, {"G1", w.G1},         {"G2", w.G2},
      {"G3", w.G3},       {"G4", w.G4},     {"G5", w.G5},         {"G6", w.G6},
      {"G7", w.G7},       {"G8", w.G8},     {"G9", w.G9},         {"G10", w.G10},
  };
  // These sixteen values are written as they are, -1 included, which reads back as "not set".
  for (const auto& [key, value] : values) ini->WriteInteger(sec, QString::fromLatin1(key), value);
  // Written once the editor has been closed, so older files stay as they were.
  if (w.EditorWidth > 0 && w.EditorHeight > 0) {
    // Both sizes must be positive: 800 by -1 writes neither. In that case sizes stored earlier
    // stay in the file, because the keys are not deleted.
    ini->WriteInteger(sec, QStringLiteral("EditorWidth"), w.EditorWidth);
    ini->WriteInteger(sec, QStringLiteral("EditorHeight"), w.EditorHeight);
  }
  return ini->UpdateFile(kOptionsFileMode);
}

// Prefers the short single-byte form and falls back to a marked hexadecimal one when the password
// or its scrambled text would not survive it. LoadPopUpPassword tells the two apart by the mark,
// so a change to either form has to be made in both functions.
QString StorePopUpPassword(const QString& plain) {
  const QByteArray single = ToSingleByte(plain);
  // Converting there and back shows whether each character fits the single-byte set; a password
  // with one that does not goes straight to the marked form.
  if (FromSingleByte(single) == plain) {
    // Scrambling can yield line breaks, blanks or quotes at the ends, even from an ordinary
    // password. A result that happens to begin with the mark is refused too, as the loader would
    // take it for the hexadecimal form.
    const QString stored = FromSingleByte(SimpleScramble(single));
    // The stored text must read back to the same bytes and survive the line.
    if (IsPlainIniValue(stored) && ToSingleByte(stored) == SimpleScramble(single) &&
        FromSingleByte(ToSingleByte(stored)) == stored &&
        !stored.startsWith(QLatin1String(kPopUpPasswordMark)))
      return stored;
  }
  // Hexadecimal digits survive the ini line whatever the bytes are, and UTF-8 covers characters
  // outside the single-byte set. The loader applies SimpleScramble again to get the bytes back, so
  // that function must remain its own inverse.
  return QLatin1String(kPopUpPasswordMark) + QString::fromLatin1(SimpleScramble(plain.toUtf8()).toHex());
}

QString LoadPopUpPassword(const QString& stored) {
  const QLatin1String mark(kPopUpPasswordMark);
  if (stored.startsWith(mark)) {
    const QString hex = stored.mid(mark.size());
    // fromHex skips characters that are not digits instead of failing, so the bytes are encoded
    // again and compared: "4x1f" yields "041f" and is not accepted. Upper-case digits pass,
    // because the comparison is made in lower case.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (hex.size() % 2 == 0 && bytes.toHex() == hex.toLatin1().toLower())
      return QString::fromUtf8(SimpleScramble(bytes));
  }
  // Reached by text without the mark and also by marked text whose rest is not proper hexadecimal;
  // both are read as the single-byte form, and no error is reported.
  return FromSingleByte(SimpleScramble(ToSingleByte(stored)));
}

// A password that survives the single-byte conversion is stored by ScrambleLetters without a mark.
// Any other is turned into UTF-8, chained and spelled by LetterHex behind the mark.
QString StoreSmtpPassword(const QString& plain) {
  if (FromSingleByte(ToSingleByte(plain)) == plain) return ScrambleLetters(plain);
  return QLatin1String(kSmtpPasswordMark) + LetterHex(ChainScramble(plain.toUtf8()));
}

// The mark alone selects the form. For a marked text it is cut off first, then the steps of
// StoreSmtpPassword are undone in reverse order: letters to bytes, unchaining, UTF-8 to text.
QString LoadSmtpPassword(const QString& stored) {
  const QLatin1String mark(kSmtpPasswordMark);
  if (stored.startsWith(mark))
    return QString::fromUtf8(ChainUnscramble(FromLetterHex(stored.mid(mark.size()))));
  return UnscrambleLetters(stored);
}

}  // namespace zem

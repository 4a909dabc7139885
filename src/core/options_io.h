// Reading and writing the program options of Zembrel.ini (sections "Options"
// and "WindowState"). Main thread only: the options file has one writer.
//
// The options are read in three steps at start: the language first, then
// everything else over the built-in defaults (with the window state and the
// checks of the compression and priority values), and the grid's sort keys
// once the tasks are loaded. Each write replaces the file durably; the file
// is created 0600 because it may hold the SMTP password. An options object
// whose file existed but could not be read (TIniFile::error()) writes
// nothing: the writes return an error and the file keeps its options.
#pragma once

#include <QString>
#include <functional>

#include "core/ini_file.h"
#include "core/options.h"

namespace zem {

inline constexpr char kOptionsFileName[] = "Zembrel.ini";
inline constexpr char kOptionsSection[] = "Options";
inline constexpr char kWindowStateSection[] = "WindowState";
inline constexpr unsigned kOptionsFileMode = 0600;

// Language and IsItEnglishBuild, read before anything else.
void ReadLanguageOptions(const TIniFile& ini, TOptions* options);

// Every other option of "Options" from ShowLogo to ShowTryIcon over the
// built-in defaults (Language and IsItEnglishBuild are kept; Sort, Col and SUP
// return to their defaults), the window state, then CompressionMethod and
// ZipPriority forced into their allowed sets.
void ReadOptions(const TIniFile& ini, TOptions* options);

// Sort, Col and SUP, read after the tasks have been loaded.
void ReadSortOptions(const TIniFile& ini, TOptions* options);

// ShowLogo as the entry sequence reads it before the main window exists:
// true when the value is "1" or the file cannot be read.
bool ReadShowLogo(const QString& path);

// The allowed sets: anything else becomes 6 and 3.
int CheckedCompressionMethod(int value);
int CheckedZipPriority(int value);

// Writes the options of the options dialog in the dialog's save order.
// between_logs_and_temp runs after MaxLog is set and before TempPath (the
// start-up entry is written there); it may be empty.
platform::Status WriteOptions(TIniFile* ini, const TOptions& options,
                              const std::function<void()>& between_logs_and_temp = {});

// The grid's three sort keys ("Sup" is the stored spelling of SUP).
platform::Status WriteSortOptions(TIniFile* ini, const TOptions& options);

// Section "WindowState". Callers ignore a failure.
platform::Status SaveWindowState(TIniFile* ini, const TWindowState& state);
// Writes only the key TrayHintShown.
[[nodiscard]] platform::Status WriteTrayHintShown(TIniFile* ini, bool shown);

// PopUpPassword as stored: the simple scramble of its Windows-1251 bytes,
// written as it is when that survives an INI line unchanged. A value that
// would not (a zero byte, a line break, blanks or quotes at either end, a byte
// without a character, characters outside Windows-1251, or a stored form that
// starts with the mark) is kept as kPopUpPasswordMark + hexadecimal digits of
// the simple scramble of its UTF-8 bytes.
inline constexpr char kPopUpPasswordMark[] = "{zem-hex}";
QString StorePopUpPassword(const QString& plain);
QString LoadPopUpPassword(const QString& stored);

// SMTPPassword as stored: the letter form of the chained scramble. A password
// with characters outside Windows-1251 would lose them in the single-byte form,
// so it is kept as kSmtpPasswordMark + the letter form of its UTF-8 bytes.
inline constexpr char kSmtpPasswordMark[] = "{zem-utf8}";
QString StoreSmtpPassword(const QString& plain);
QString LoadSmtpPassword(const QString& stored);

}  // namespace zem

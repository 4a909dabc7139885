// Archive names: the expansion of a task's date template with the moment of
// a run (FormatArchiveDate) and the full names of the main archive, the copies
// in the additional targets and the file on the FTP server.
//
// Day and month names and the locale's own date and time formats come from
// the user's LC_TIME locale; the date separator is always ".", so a template
// never makes folders by itself ("/" in a template is the date separator).
// A backslash in a prefix or in an expanded template still makes subfolders:
// the name builders turn it into "/".
#pragma once

#include <QLocale>
#include <QString>
#include <array>

#include "core/moment.h"

namespace zem {

struct TArhRecord;

// Regional values of the date template. Plain texts only, so one value can
// be used from any thread at the same time.
struct TRegionalSettings {
  // Index 0 is Sunday, as DayOfTheWeek - 1.
  std::array<QString, 7> short_day_names;
  std::array<QString, 7> long_day_names;
  // Names standing alone (mmm, mmmm) and as used inside a date (the locale's
  // long date format); they differ in Russian ("март" / "марта").
  std::array<QString, 12> short_month_names;
  std::array<QString, 12> long_month_names;
  std::array<QString, 12> short_month_names_in_date;
  std::array<QString, 12> long_month_names_in_date;
  // The locale's formats in Qt's pattern syntax (QLocale::dateFormat).
  QString short_date_format;
  QString long_date_format;
  QString short_time_format;
  QString long_time_format;
  QString am_text;
  QString pm_text;
  QChar date_separator{QLatin1Char('.')};
  QChar time_separator{QLatin1Char(':')};
};

TRegionalSettings RegionalSettingsFor(const QLocale& locale);
// The user's LC_TIME locale (QLocale::system()), read once per process.
const TRegionalSettings& SystemRegionalSettings();

// The expansion of a date template with a local moment: the tokens %dw, %dy,
// %wy and %wm (any letter case) become numbers, then the text is read as a
// date format. At most kMaxArchiveDateLength characters. No side effects.
inline constexpr int kMaxArchiveDateLength = 256;
QString FormatArchiveDate(const QString& date_template, TMoment moment);
QString FormatArchiveDate(const QString& date_template, TMoment moment, const TRegionalSettings& regional);

// The numbers behind the tokens: ISO day of the week (1 Monday .. 7 Sunday),
// day of the year, ISO 8601 week of the year (the number only, never the
// week-year) and the week of the month by the same rule (a week belongs to
// the month holding its Thursday).
int IsoDayOfWeek(TMoment moment);
int DayOfYear(TMoment moment);
int IsoWeekOfYear(TMoment moment);
int WeekOfMonth(TMoment moment);

// The extension of a run's names: empty in copy mode, "." + the external
// archiver's extension when one packs, else ".zip".
QString ArchiveExtFor(const TArhRecord& task, const QString& external_archiver_ext);

// folder without its trailing separators, "/", the prefix (never expanded),
// the expanded template and the extension; backslashes of the prefix and of
// the expanded template become "/".
QString BuildArchivePath(const QString& folder, const QString& prefix, const QString& date_template,
                         const QString& archive_ext, TMoment moment);

// Target, FileMsk_Prefix, FileMsk_ArhDateFormat.
QString MainArchivePath(const TArhRecord& task, const QString& archive_ext, TMoment moment);
// Target2 .. Target4 with their own prefix and template; target is 2, 3 or 4
// (anything else gives an empty text).
QString AdditionalArchivePath(const TArhRecord& task, int target, const QString& archive_ext, TMoment moment);

// The name on the FTP server, relative to DirTxt: FileMsk5_Prefix, the
// expanded FileMsk5_ArhDateFormat and the extension, with "/" between folder
// levels. date_text receives the expanded template in the same form.
QString FtpArchiveName(const TArhRecord& task, const QString& archive_ext, TMoment moment,
                       QString* date_text = nullptr);

// The name a copy is made under: the extension replaced by ".~tm" (added when
// there is none).
QString CopyTempPath(const QString& target_path);

}  // namespace zem

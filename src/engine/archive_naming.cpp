/*
 * Makes archive paths and names from a task's folder, prefix and date template for a given moment.
 * FormatArchiveDate first replaces the "%" tokens by numbers, then ExpandDateFormat reads the
 * result letter by letter into a TOut and hands the locale's own date and time formats to
 * AppendLocaleFormat. BuildArchivePath joins folder, prefix, date and extension for the main and
 * additional targets, while FtpArchiveName does the same without a folder. No clock is read here:
 * the caller passes the moment, so passing the same one to several calls keeps the names of one
 * run in step.
 */
#include "engine/archive_naming.h"

#include <QDate>
#include <QTime>

#include "tasks/arh_record.h"

namespace zem {
namespace {

// A moment taken apart once, so that all fields of a name come from the same instant. The day and
// month name arrays count from 0, hence the "- 1" wherever dow or month is an index.
struct TFields {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
  int dow = 1;  // 1 = Sunday
  TMoment moment = 0;
};

TFields Decode(TMoment m) {
  TFields f;
  DecodeDate(m, &f.year, &f.month, &f.day);
  DecodeTime(m, &f.hour, &f.minute, &f.second, &f.msec);
  f.dow = DayOfTheWeek(m);
  f.moment = m;
  return f;
}

// Pads with zeros but never shortens: 7 in two digits is "07", 123 in two digits stays "123".
// Callers that want a two-digit year take it modulo 100 first.
QString Number(int value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Output limited to kMaxArchiveDateLength characters: what does not fit is
// dropped, as with the fixed buffer the names were always made in.
class TOut {
 public:
  void Append(const QString& s) {
    const qsizetype room = kMaxArchiveDateLength - text_.size();
    if (room <= 0) return;
    text_ += s.left(room);
  }
  void Append(QChar c) { Append(QString(c)); }
  QString Take() {
    // The length limit can cut a surrogate pair in half; the lone first half is no valid character
    // and is dropped.
    if (!text_.isEmpty() && text_.back().isHighSurrogate()) text_.chop(1);
    return text_;
  }

 private:
  QString text_;
};

// Expands one of the locale's formats, written in Qt's pattern syntax.
void AppendLocaleFormat(const QString& fmt, const TFields& f, const TRegionalSettings& rs, TOut* out) {
  // As in Qt: h is on the 12-hour clock when the format shows a designator.
  bool twelve_hour = false;
  // Letters inside quotes are literal text and must not switch the clock. A doubled quote flips
  // the flag twice and so changes nothing.
  bool quoted = false;
  for (const QChar c : fmt) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) twelve_hour = true;
  }
  qsizetype i = 0;
  const qsizetype n = fmt.size();
  while (i < n) {
    const QChar c = fmt[i];
    qsizetype run = 1;
    while (i + run < n && fmt[i + run] == c) ++run;
    switch (c.unicode()) {
      case '\'': {
        // Quotes are used up in pairs: of three in a row, the first two give one quote character
        // and the third is read next, as the start of a literal.
        if (run >= 2) {  // '' is a quote
          out->Append(QString(run / 2, QLatin1Char('\'')));
          i += run / 2 * 2;
          continue;
        }
        qsizetype j = i + 1;
        QString lit;
        // Collects the literal up to its closing quote, a doubled quote inside standing for one.
        // Without a closing quote the rest of the format is literal; i then ends past n, which
        // stops the outer loop.
        while (j < n) {
          if (fmt[j] == QLatin1Char('\'')) {
            if (j + 1 < n && fmt[j + 1] == QLatin1Char('\'')) {
              lit += QLatin1Char('\'');
              j += 2;
              continue;
            }
            break;
          }
          lit += fmt[j++];
        }
        out->Append(lit);
        i = j + 1;
        continue;
      }
      case 'd':
        // Only four letters make one field; what is left of a longer run is read as a new one, so
        // "ddddd" gives the long day name and then the day number.
        run = std::min<qsizetype>(run, 4);
        if (run <= 2)
          out->Append(Number(f.day, static_cast<int>(run)));
        else if (run == 3)
          out->Append(rs.short_day_names[f.dow - 1]);
        else
          out->Append(rs.long_day_names[f.dow - 1]);
        break;
      case 'M':
        run = std::min<qsizetype>(run, 4);
        if (run <= 2)
          out->Append(Number(f.month, static_cast<int>(run)));
        else if (run == 3)
          out->Append(rs.short_month_names_in_date[f.month - 1]);
        else
          out->Append(rs.long_month_names_in_date[f.month - 1]);
        break;
      case 'y':
        // An odd letter left over is literal, as a lone "y" is: "yyy" in 2024 gives "24y".
        if (run >= 4) {
          run = 4;
          out->Append(Number(f.year, 4));
        } else if (run >= 2) {
          run = 2;
          out->Append(Number(f.year % 100, 2));
        } else {
          out->Append(c);
        }
        break;
      case 'h':
      case 'H': {
        run = std::min<qsizetype>(run, 2);
        int h = f.hour;
        // Midnight and noon both show 12: 0 becomes 12, 12 stays, 15 becomes 3.
        if (c == QLatin1Char('h') && twelve_hour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        out->Append(Number(h, static_cast<int>(run)));
        break;
      }
      case 'm':
        run = std::min<qsizetype>(run, 2);
        out->Append(Number(f.minute, static_cast<int>(run)));
        break;
      case 's':
        run = std::min<qsizetype>(run, 2);
        out->Append(Number(f.second, static_cast<int>(run)));
        break;
      case 'z':
        // Three letters pad to three digits, fewer are separate unpadded fields: 5 ms is "005" for
        // "zzz" and "5" for "z".
        run = run >= 3 ? 3 : 1;
        out->Append(Number(f.msec, static_cast<int>(run)));
        break;
      case 'A':
      case 'a': {
        // "AP"/"ap" or a lone "A"/"a": the designator, in that letter case.
        const bool pair = i + 1 < n && (fmt[i + 1] == QLatin1Char('P') || fmt[i + 1] == QLatin1Char('p'));
        const QString d = f.hour < 12 ? rs.am_text : rs.pm_text;
        out->Append(c == QLatin1Char('A') ? d.toUpper() : d.toLower());
        i += pair ? 2 : 1;
        continue;
      }
      case '/':
        run = 1;
        out->Append(rs.date_separator);
        break;
      default:
        run = 1;
        out->Append(c);
        break;
    }
    i += run;
  }
}

// A position at or past the end leaves an empty rest, which matches no word, so callers need no
// bounds check.
bool StartsWithNoCase(const QString& s, qsizetype at, const char* word) {
  return s.mid(at).startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// The date format language of the archive-name templates.
QString ExpandDateFormat(const QString& fmt, const TFields& f, const TRegionalSettings& rs) {
  TOut out;
  const qsizetype n = fmt.size();
  qsizetype i = 0;
  // The last letter token read, upper case. It tells minutes from months: in "hh:mm" the colon
  // leaves it at H, so "mm" is taken as N, the minutes, while in "yyyy-mm" it is Y and "mm" is the
  // month. Quoted text is skipped whole and does not change it.
  char last_token = ' ';
  bool twelve_hour = false;
  while (i < n) {
    const QChar starter = fmt[i];
    ++i;
    // Characters outside ASCII become token 0, which no case handles, so the default branch copies
    // them unchanged.
    char token = starter.unicode() < 128 ? static_cast<char>(starter.unicode()) : '\0';
    if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
    if (token >= 'A' && token <= 'Z') {
      if (token == 'M' && last_token == 'H') token = 'N';
      last_token = token;
    }
    // The length of the run of the same character, the one just read included.
    auto count = [&]() {
      // Compares with the character as written, so a change of letter case ends the run. It moves
      // i past the whole run even where the caller caps the number of digits: "hhh" is one
      // two-digit hour with no letter left over.
      int c = 1;
      while (i < n && fmt[i] == starter) {
        ++i;
        ++c;
      }
      return c;
    };
    switch (token) {
      case 'Y': {
        // One or two letters give two digits, three or more give four: 2024 is "24" for "yy" and
        // "2024" for "yyy".
        const int c = count();
        out.Append(c <= 2 ? Number(f.year % 100, 2) : Number(f.year, 4));
        break;
      }
      case 'G':
        // No alternative calendar is kept in the locales here: no era name.
        count();
        break;
      case 'E': {
        // Differs from Y in the single letter, which is not padded: 2005 is "5" for "e", "05" for
        // "ee" and "2005" for "eee".
        const int c = count();
        if (c == 1)
          out.Append(QString::number(f.year % 100));
        else if (c == 2)
          out.Append(Number(f.year % 100, 2));
        else
          out.Append(Number(f.year, 4));
        break;
      }
      case 'M': {
        const int c = count();
        if (c <= 2)
          out.Append(Number(f.month, c));
        else if (c == 3)
          out.Append(rs.short_month_names[f.month - 1]);
        else
          out.Append(rs.long_month_names[f.month - 1]);
        break;
      }
      case 'D': {
        // Runs grow from number to name to whole date: "d" and "dd" the day number, "ddd" and
        // "dddd" the day's name, five letters the locale's short date, six or more its long date.
        const int c = count();
        if (c <= 2)
          out.Append(Number(f.day, c));
        else if (c == 3)
          out.Append(rs.short_day_names[f.dow - 1]);
        else if (c == 4)
          out.Append(rs.long_day_names[f.dow - 1]);
        else
          AppendLocaleFormat(c == 5 ? rs.short_date_format : rs.long_date_format, f, rs, &out);
        break;
      }
      case 'H': {
        const int c = std::min(count(), 2);
        // 12-hour clock when an am/pm specifier follows before the next hour.
        bool quoted = false;
        // Looks ahead from behind the hour's own letters. The first unquoted "a" ends the search
        // whether or not it starts a designator, and so does another hour. Once set, twelve_hour
        // stays on for the rest of the template, so "hh am/pm" at 15:00 gives "03 pm" and later
        // hours follow the same clock.
        for (qsizetype p = i; p < n; ++p) {
          const QChar ch = fmt[p];
          if ((ch == QLatin1Char('a') || ch == QLatin1Char('A')) && !quoted) {
            if (StartsWithNoCase(fmt, p, "AM/PM") || StartsWithNoCase(fmt, p, "A/P") ||
                StartsWithNoCase(fmt, p, "AMPM"))
              twelve_hour = true;
            break;
          }
          if (ch == QLatin1Char('h') || ch == QLatin1Char('H')) break;
          if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) quoted = !quoted;
        }
        int h = f.hour;
        if (twelve_hour) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        out.Append(Number(h, c));
        break;
      }
      case 'N':
        out.Append(Number(f.minute, std::min(count(), 2)));
        break;
      case 'S':
        out.Append(Number(f.second, std::min(count(), 2)));
        break;
      case 'Z':
        out.Append(Number(f.msec, std::min(count(), 3)));
        break;
      case 'T':
        AppendLocaleFormat(count() == 1 ? rs.short_time_format : rs.long_time_format, f, rs, &out);
        break;
      case 'C':
        count();
        AppendLocaleFormat(rs.short_date_format, f, rs, &out);
        // At exactly midnight the date stands alone; milliseconds are not looked at.
        if (f.hour != 0 || f.minute != 0 || f.second != 0) {
          out.Append(QLatin1Char(' '));
          AppendLocaleFormat(rs.long_time_format, f, rs, &out);
        }
        break;
      case 'A': {
        // i is already past the "a", so p points back at it, and each branch below moves i by the
        // word's length less one. Longer words are tried before their own beginnings: "AAAA" would
        // otherwise be taken as "AAA" with a letter left over.
        const qsizetype p = i - 1;
        if (StartsWithNoCase(fmt, p, "AM/PM")) {
          // The designator in the letter case the template uses.
          out.Append(fmt.mid(f.hour >= 12 ? p + 3 : p, 2));
          i += 4;
          twelve_hour = true;
        } else if (StartsWithNoCase(fmt, p, "A/P")) {
          // The template's own letter is copied: in "a/p" the "p" stands two places after the "a".
          out.Append(fmt.mid(f.hour >= 12 ? p + 2 : p, 1));
          i += 2;
          twelve_hour = true;
        } else if (StartsWithNoCase(fmt, p, "AMPM")) {
          out.Append(f.hour < 12 ? rs.am_text : rs.pm_text);
          i += 3;
          twelve_hour = true;
        } else if (StartsWithNoCase(fmt, p, "AAAA")) {
          out.Append(rs.long_day_names[f.dow - 1]);
          i += 3;
        } else if (StartsWithNoCase(fmt, p, "AAA")) {
          out.Append(rs.short_day_names[f.dow - 1]);
          i += 2;
        } else {
          out.Append(starter);
        }
        break;
      }
      case '/':
        out.Append(rs.date_separator);
        break;
      case ':':
        out.Append(rs.time_separator);
        break;
      case '\'':
      case '"': {
        // Copied as it stands up to the same kind of quote, so the other kind may appear inside.
        // Without a closing quote the rest of the template is literal.
        const qsizetype start = i;
        while (i < n && fmt[i] != starter) ++i;
        out.Append(fmt.mid(start, i - start));
        if (i < n) ++i;
        break;
      }
      default:
        out.Append(starter);
        break;
    }
  }
  return out.Take();
}

QDate DateOf(TMoment m) {
  int y, mo, d;
  DecodeDate(m, &y, &mo, &d);
  return QDate(y, mo, d);
}

// The Thursday of the Monday-to-Sunday week that holds m.
QDate ThursdayOfWeek(TMoment m) {
  // ISO 8601 gives a week to the year its Thursday falls in, and the week numbers below rest on
  // that. Friday, 1 January 2021 is day 5, so 4 - 5 goes back one day, to 31 December 2020.
  const QDate d = DateOf(m);
  return d.addDays(4 - d.dayOfWeek());
}

QString StripTrailingSeparators(QString folder) {
  // A bare root "/" becomes empty here; BuildArchivePath puts the separator back.
  while (!folder.isEmpty() && (folder.back() == QLatin1Char('\\') || folder.back() == QLatin1Char('/')))
    folder.chop(1);
  return folder;
}

QString Slashes(QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// The extension as ExtractFileExt sees it: from the last "." of the name part.
qsizetype ExtensionStart(const QString& path) {
  // The search stops at a separator, so a dot in a folder's name is not taken for an extension:
  // "/a.b/c" gives -1.
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    const QChar c = path[i];
    if (c == QLatin1Char('.')) return i;
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) break;
  }
  return -1;
}

// Qt's long time formats end in the time zone ("HH:mm:ss t"); a zone in an
// archive name would change with daylight saving time and split a series, so
// the locale's time formats are used without it.
QString WithoutTimeZone(const QString& fmt) {
  QString out;
  bool quoted = false;
  for (const QChar c : fmt) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    // A "t" inside quotes is literal text and stays. The blank that stood before the zone is
    // trimmed off at the end.
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  return out.trimmed();
}

}  // namespace

TRegionalSettings RegionalSettingsFor(const QLocale& locale) {
  TRegionalSettings rs;
  for (int i = 0; i < 7; ++i) {
    // Index 0 is Sunday, to match TFields::dow less one.
    const int qt_day = i == 0 ? 7 : i;  // Qt counts Monday 1 .. Sunday 7
    rs.short_day_names[i] = locale.dayName(qt_day, QLocale::ShortFormat);
    rs.long_day_names[i] = locale.dayName(qt_day, QLocale::LongFormat);
  }
  for (int m = 1; m <= 12; ++m) {
    // Languages that inflect month names have two forms: the standalone one serves the templates'
    // "mmm" and "mmmm", the other stands beside a day number in the locale's own date formats.
    rs.short_month_names[m - 1] = locale.standaloneMonthName(m, QLocale::ShortFormat);
    rs.long_month_names[m - 1] = locale.standaloneMonthName(m, QLocale::LongFormat);
    rs.short_month_names_in_date[m - 1] = locale.monthName(m, QLocale::ShortFormat);
    rs.long_month_names_in_date[m - 1] = locale.monthName(m, QLocale::LongFormat);
  }
  rs.short_date_format = locale.dateFormat(QLocale::ShortFormat);
  rs.long_date_format = locale.dateFormat(QLocale::LongFormat);
  rs.short_time_format = WithoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
  rs.long_time_format = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
  rs.am_text = locale.amText();
  rs.pm_text = locale.pmText();
  return rs;
}

const TRegionalSettings& SystemRegionalSettings() {
  // Built on first use and kept until the program ends, so a later change of the system's locale
  // does not alter names within one process.
  static const TRegionalSettings settings = RegionalSettingsFor(QLocale::system());
  return settings;
}

// Monday is 1 and Sunday 7, unlike TFields::dow, where Sunday is 1.
int IsoDayOfWeek(TMoment m) { return DateOf(m).dayOfWeek(); }

int DayOfYear(TMoment m) { return DateOf(m).dayOfYear(); }

// Counts whole weeks before the Thursday: for 1 January 2021 that is day 366 of 2020, and 365 / 7
// + 1 gives week 53.
int IsoWeekOfYear(TMoment m) { return (ThursdayOfWeek(m).dayOfYear() - 1) / 7 + 1; }

// The week belongs to the month of its Thursday, so the first days of a month can count to the one
// before: 1 January 2021 gives (31 - 1) / 7 + 1 = 5, the fifth week of December.
int WeekOfMonth(TMoment m) { return (ThursdayOfWeek(m).day() - 1) / 7 + 1; }

QString FormatArchiveDate(const QString& date_template, TMoment moment) {
  return FormatArchiveDate(date_template, moment, SystemRegionalSettings());
}

QString FormatArchiveDate(const QString& date_template, TMoment moment, const TRegionalSettings& regional) {
  if (date_template.isEmpty()) return QString();
  QString t = date_template;
  // These tokens must go before the expansion, which would read their letters as day and year
  // fields; the digits put in their place pass through it unchanged. The numbers are not padded,
  // and tokens inside quotes are replaced too.
  t.replace(QLatin1String("%dw"), QString::number(IsoDayOfWeek(moment)), Qt::CaseInsensitive);
  t.replace(QLatin1String("%dy"), QString::number(DayOfYear(moment)), Qt::CaseInsensitive);
  t.replace(QLatin1String("%wy"), QString::number(IsoWeekOfYear(moment)), Qt::CaseInsensitive);
  t.replace(QLatin1String("%wm"), QString::number(WeekOfMonth(moment)), Qt::CaseInsensitive);
  return ExpandDateFormat(t, Decode(moment), regional);
}

QString ArchiveExtFor(const TArhRecord& task, const QString& external_archiver_ext) {
  // A plain copy has no archive extension. The external archiver's counts only when the inner zip
  // is off and ExecuteZip is on; with both off the name still ends in ".zip". The dot is added
  // here, so external_archiver_ext comes without one.
  if (task.ArchiveOrCopy == 1) return QString();
  if (!task.UseInnerZip && task.ExecuteZip) return QLatin1Char('.') + external_archiver_ext;
  return QStringLiteral(".zip");
}

QString BuildArchivePath(const QString& folder, const QString& prefix, const QString& date_template,
                         const QString& archive_ext, TMoment moment) {
  // Folder "/bak/", prefix "db_", template "yyyy-mm-dd" and ".zip" give "/bak/db_2024-03-05.zip"
  // for 5 March 2024. Backslashes in the prefix or the date become "/" and so name subfolders;
  // those inside the folder are left as they are.
  return StripTrailingSeparators(folder) + QLatin1Char('/') + Slashes(prefix) +
         Slashes(FormatArchiveDate(date_template, moment)) + archive_ext;
}

QString MainArchivePath(const TArhRecord& task, const QString& archive_ext, TMoment moment) {
  return BuildArchivePath(task.Target, task.FileMsk_Prefix, task.FileMsk_ArhDateFormat, archive_ext, moment);
}

QString AdditionalArchivePath(const TArhRecord& task, int target, const QString& archive_ext,
                              TMoment moment) {
  // Targets 2 to 4 each have their own folder, prefix and template. Any other number, 1 included,
  // gives an empty path.
  switch (target) {
    case 2:
      return BuildArchivePath(task.Target2, task.FileMsk2_Prefix, task.FileMsk2_ArhDateFormat, archive_ext,
                              moment);
    case 3:
      return BuildArchivePath(task.Target3, task.FileMsk3_Prefix, task.FileMsk3_ArhDateFormat, archive_ext,
                              moment);
    case 4:
      return BuildArchivePath(task.Target4, task.FileMsk4_Prefix, task.FileMsk4_ArhDateFormat, archive_ext,
                              moment);
    default:
      return QString();
  }
}

QString FtpArchiveName(const TArhRecord& task, const QString& archive_ext, TMoment moment,
                       QString* date_text) {
  const QString date = Slashes(FormatArchiveDate(task.FileMsk5_ArhDateFormat, moment));
  // Hands out the date exactly as it stands in the name, slashes converted; a caller that does not
  // need it passes null.
  if (date_text) *date_text = date;
  return Slashes(task.FileMsk5_Prefix) + date + archive_ext;
}

QString CopyTempPath(const QString& target_path) {
  // The extension is replaced, not added to: "/bak/x.zip" gives "/bak/x.~tm", in the same folder
  // as the target. A name without an extension gets ".~tm" appended.
  const qsizetype dot = ExtensionStart(target_path);
  return (dot >= 0 ? target_path.left(dot) : target_path) + QStringLiteral(".~tm");
}

}  // namespace zem

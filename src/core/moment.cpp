/*
 * Converts moments to and from calendar fields, clock time points and text. Dates pass through a
 * day count from 1970-01-01, shifted by kEpochOffset. The functions that take a moment apart go
 * through Split, so the date and the time of one moment come from the same rounded millisecond.
 * The Encode functions check no ranges; the text readers do that before they call them.
 */
#include "core/moment.h"

#include <QRegularExpression>
#include <cmath>
#include <ctime>

#include "platform/platform.h"

namespace zem {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Taking 399 off a negative year makes the truncating
  // division round down, so yoe stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Five months from March on have 153 days, and the formula spreads them: 1 March gives 0, 1
  // April gives (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int* y, int* m, int* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out before dividing by 365. Day 1460, the leap day that
  // ends the first four years, gives 1459 / 365 = 3; without them it would fall into year 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
  const unsigned mm = mp + (mp < 10 ? 3 : -9);
  *y = static_cast<int>(yy + (mm <= 2));
  *m = static_cast<int>(mm);
  *d = static_cast<int>(dd);
}

// 1899-12-30 is day 0 of a moment.
constexpr long long kEpochOffset = DaysFromCivil(1899, 12, 30);

// A moment split into whole days and milliseconds of the day, rounded to the
// millisecond so that 0.99999999 of a day reads as the next midnight.
void Split(TMoment m, long long* days, long long* ms) {
  const long long total = std::llround(m * kMSecsPerDay);
  long long d = total / 86400000LL;
  long long r = total % 86400000LL;
  // Division truncates towards zero, so a moment before day 0 borrows a day: -0.25 is -21600000 ms
  // and becomes day -1 with 64800000 ms, 18:00 on 29.12.1899.
  if (r < 0) {
    r += 86400000LL;
    --d;
  }
  *days = d;
  *ms = r;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 for a bad month also keeps the index inside kDays.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

TMoment EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                             kEpochOffset);
}

TMoment EncodeTime(int hour, int minute, int second, int msec) {
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
}

TMoment EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

void DecodeDate(TMoment m, int* year, int* month, int* day) {
  long long days, ms;
  Split(m, &days, &ms);
  CivilFromDays(days + kEpochOffset, year, month, day);
}

void DecodeTime(TMoment m, int* hour, int* minute, int* second, int* msec) {
  long long days, ms;
  Split(m, &days, &ms);
  *hour = static_cast<int>(ms / 3600000);
  *minute = static_cast<int>(ms / 60000 % 60);
  *second = static_cast<int>(ms / 1000 % 60);
  *msec = static_cast<int>(ms % 1000);
}

int DayOfTheWeek(TMoment m) {
  long long days, ms;
  Split(m, &days, &ms);
  // Day 0 (30.12.1899) was a Saturday.
  long long w = (days + 6) % 7;
  // Early days leave a negative remainder: day -7 gives -1, then 6, and so Saturday like day 0.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

TMoment DatePart(TMoment m) {
  long long days, ms;
  Split(m, &days, &ms);
  return static_cast<double>(days);
}

TMoment TimePart(TMoment m) {
  long long days, ms;
  Split(m, &days, &ms);
  return static_cast<double>(ms) / kMSecsPerDay;
}

TMoment MomentFromTimePoint(std::chrono::system_clock::time_point tp) {
  using namespace std::chrono;
  const auto ms_since = duration_cast<milliseconds>(tp.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ms_since / 1000);
  long long ms = ms_since % 1000;
  // Before 1970 the remainder can be negative: -1 ms becomes second -1 plus 999 ms, because
  // localtime_r takes whole seconds and the milliseconds must count forward.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  std::tm tm{};
  localtime_r(&secs, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                        static_cast<int>(ms));
}

std::chrono::system_clock::time_point TimePointFromMoment(TMoment m) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(m, &y, &mo, &d);
  DecodeTime(m, &h, &mi, &s, &ms);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value lets mktime find out itself whether summer time applies on that date.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  // The clock counts nanoseconds in 64 bits (about the years 1678 to 2262);
  // a moment outside that is held at the edge instead of overflowing.
  constexpr time_t kLimit = 9'000'000'000;  // seconds, within the clock's range
  if (t > kLimit) t = kLimit;
  if (t < -kLimit) t = -kLimit;
  return std::chrono::system_clock::from_time_t(t) + std::chrono::milliseconds(ms);
}

TMoment NowMoment() { return MomentFromTimePoint(platform::Now()); }

QString DateToStr(TMoment m) {
  int y, mo, d;
  DecodeDate(m, &y, &mo, &d);
  return QStringLiteral("%1.%2.%3")
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(mo, 2, 10, QLatin1Char('0'))
      .arg(y, 4, 10, QLatin1Char('0'));
}

QString TimeToStr(TMoment m) {
  int h, mi, s, ms;
  DecodeTime(m, &h, &mi, &s, &ms);
  return QStringLiteral("%1:%2:%3").arg(h).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString DateTimeToStr(TMoment m) {
  // TimePart is already rounded, so the exact comparison also catches a moment less than half a
  // millisecond away from midnight.
  if (TimePart(m) == 0.0) return DateToStr(m);
  return DateToStr(m) + QLatin1Char(' ') + TimeToStr(m);
}

bool TryStrToDate(const QString& s, TMoment* out) {
  static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4}|\\d{2})\\s*$"));
  const auto match = re.match(s);
  if (!match.hasMatch()) return false;
  const int d = match.captured(1).toInt();
  const int mo = match.captured(2).toInt();
  int y = match.captured(3).toInt();
  // Two-digit years 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999. The length is
  // tested rather than the value, so "0049" stays year 49.
  if (match.captured(3).length() == 2) y += y < 50 ? 2000 : 1900;
  if (!IsValidDate(y, mo, d)) return false;
  *out = EncodeDate(y, mo, d);
  return true;
}

bool TryStrToTime(const QString& s, TMoment* out) {
  static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
  const auto match = re.match(s);
  if (!match.hasMatch()) return false;
  const int h = match.captured(1).toInt();
  const int mi = match.captured(2).toInt();
  // The seconds are optional; the group is empty when they are absent.
  const int sec = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
  if (h > 23 || mi > 59 || sec > 59) return false;
  *out = EncodeTime(h, mi, sec);
  return true;
}

// Splits at the first blank; text without one is a date alone, meaning midnight. More blanks
// before the time do no harm, as TryStrToTime skips them. The result is stored only after both
// parts have been accepted, so a failure leaves the caller's value alone.
bool TryStrToDateTime(const QString& s, TMoment* out) {
  const QString t = s.trimmed();
  const qsizetype space = t.indexOf(QLatin1Char(' '));
  TMoment date = 0, time = 0;
  if (space < 0) {
    if (!TryStrToDate(t, &date)) return false;
    *out = date;
    return true;
  }
  if (!TryStrToDate(t.left(space), &date) || !TryStrToTime(t.mid(space + 1), &time)) return false;
  *out = date + time;
  return true;
}

}  // namespace zem

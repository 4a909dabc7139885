// Moments: local date-times as days since 30 December 1899 plus the fraction
// of the day (0 = none), and their one fixed text form, used in every file,
// in the log and in the grid whatever the locale.
#pragma once

#include <QString>
#include <chrono>

namespace zem {

using TMoment = double;

constexpr double kMSecsPerDay = 86400000.0;

TMoment EncodeDate(int year, int month, int day);
TMoment EncodeTime(int hour, int minute, int second, int msec = 0);
TMoment EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
bool IsValidDate(int year, int month, int day);
void DecodeDate(TMoment m, int* year, int* month, int* day);
void DecodeTime(TMoment m, int* hour, int* minute, int* second, int* msec);
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);
// 1 = Sunday ... 7 = Saturday.
int DayOfTheWeek(TMoment m);
// Whole days (the date part) and the fraction (the time part).
TMoment DatePart(TMoment m);
TMoment TimePart(TMoment m);

// Local time conversions through the process's time zone (TZ).
TMoment MomentFromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point TimePointFromMoment(TMoment m);
// The platform clock's "now" as a local moment.
TMoment NowMoment();

// "dd.MM.yyyy", "H:mm:ss", and "dd.MM.yyyy H:mm:ss" with the time left out at
// exactly midnight.
QString DateToStr(TMoment m);
QString TimeToStr(TMoment m);
QString DateTimeToStr(TMoment m);
// Readers accept what the writers write, also with a two-digit hour; false
// for empty or malformed text.
[[nodiscard]] bool TryStrToDate(const QString& s, TMoment* out);
[[nodiscard]] bool TryStrToTime(const QString& s, TMoment* out);
[[nodiscard]] bool TryStrToDateTime(const QString& s, TMoment* out);

}  // namespace zem

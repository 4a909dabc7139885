/*
 * Checks moments, which count days from 30.12.1899 with the time of day as a fraction, and their
 * conversion to text and back.
 */
#include "core/moment.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(Moment, KnownDaysAndForms) {
  struct Case {
    int y, m, d, h, mi, s;
    double moment;
    const char* text;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, "30.12.1899"},
      {1900, 3, 1, 0, 0, 0, 61, "01.03.1900"},
      {2004, 12, 31, 23, 5, 0, 38352 + 23.0 / 24 + 5.0 / 1440, "31.12.2004 23:05:00"},
      {2024, 2, 29, 9, 30, 0, 45351 + 9.5 / 24, "29.02.2024 9:30:00"},
  };
  for (const auto& c : cases) {
    const TMoment m = EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.s);
    EXPECT_NEAR(m, c.moment, 1e-9) << c.text;
    // A time of midnight is left out of the text, and the hour has no leading zero.
    EXPECT_EQ(DateTimeToStr(m).toStdString(), c.text);
    TMoment back = -1;
    ASSERT_TRUE(TryStrToDateTime(QString::fromUtf8(c.text), &back)) << c.text;
    EXPECT_NEAR(back, m, 1e-9) << c.text;
  }
}

TEST(Moment, ReaderRejectsMalformedAndAcceptsTwoDigitHour) {
  TMoment m = 0;
  EXPECT_TRUE(TryStrToTime("09:30:00", &m));
  EXPECT_NEAR(m, 9.5 / 24, 1e-12);
  for (const char* bad : {"", "abc", "31.02.2004", "25:00:00", "1.1"}) {
    EXPECT_FALSE(TryStrToDateTime(bad, &m) && TryStrToTime(bad, &m)) << bad;
  }
  // A day past the month's end is refused, not carried into March.
  EXPECT_FALSE(TryStrToDate("31.02.2004", &m));
}

TEST(Moment, WeekdayAndRoundingAtMidnight) {
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2026, 12, 20)), 1);  // a Sunday
  int h, mi, s, ms;
  // This is about 9 microseconds before midnight; it must round to 0:00:00, not to 23:59:59 or
  // hour 24.
  DecodeTime(EncodeDate(2020, 1, 1) - 1e-10, &h, &mi, &s, &ms);
  EXPECT_EQ(h * 3600 + mi * 60 + s, 0);
}

}  // namespace
}  // namespace zem

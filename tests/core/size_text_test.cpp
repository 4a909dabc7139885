/*
 * Checks the text SizeText gives a byte count: plain bytes below 1024, then units of 1024 with one
 * decimal, which 100 KB no longer shows.
 */
#include "core/size_text.h"

#include <gtest/gtest.h>

namespace zem {
namespace {

TEST(SizeText, RussianUnitsAndDecimalComma) {
  // 102348 / 1024 is 99.949, so it keeps its decimal as 99,9.
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 байт"},
      {563, "563 байт"},
      {1023, "1023 байт"},
      {1024, "1,0 КБ"},
      {70000, "68,4 КБ"},
      {102348, "99,9 КБ"},
      {102400, "100 КБ"},
      {1048575, "1,0 МБ"},  // 1023.999 KB: rounding carries to the next unit
      {5368709120LL, "5,0 ГБ"},
      {int64_t{3} << 40, "3,0 ТБ"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

}  // namespace
}  // namespace zem

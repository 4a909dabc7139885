#include "zip/zip_format.h"

#include <gtest/gtest.h>

namespace zem::zip {
namespace {

// Extra fields of kept entries: ZIP64 blocks go (they are written anew),
// other whole blocks stay, and a torn block at the end is dropped so that
// the new ZIP64 block appended after the kept ones parses.
TEST(ZipFormat, StripZip64ExtraKeepsOnlyWholeOtherBlocks) {
  const std::string ut("UT\x05\x00\x03\xee\xb6\x36\x42", 9);
  const std::string zip64("\x01\x00\x08\x00\x44\x04\x00\x00\x00\x00\x00\x00", 12);
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain", ut, ut},
      {"zip64 removed", ut + zip64, ut},
      {"zip64 first", zip64 + ut, ut},
      {"torn tail", ut + std::string("\x01\x00", 2), ut},
      {"block longer than the field", ut + std::string("\x0a\x00\x20\x00xyz", 7), ut},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripZip64Extra(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace zem::zip

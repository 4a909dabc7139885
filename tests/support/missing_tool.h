// A test that cannot run because a Debian package is missing: it skips on a
// developer's machine, but fails in CI (ZEMBREL_CI set and not "0"), where
// scripts/deps.sh installs every package and a skip would hide a check that
// never ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zem::test {

inline bool MissingToolsFail() {
  const char* ci = std::getenv("ZEMBREL_CI");
  return ci && *ci && std::strcmp(ci, "0") != 0;
}

}  // namespace zem::test

// Use in the test body: ZEM_SKIP_FOR_MISSING("systemctl is not installed");
#define ZEM_SKIP_FOR_MISSING(what)                                             \
  do {                                                                        \
    if (::zem::test::MissingToolsFail()) GTEST_FAIL() << what << " (see scripts/deps.sh)"; \
    GTEST_SKIP() << what;                                                     \
  } while (0)

// A small inotify watch limit for one test, without touching the machine's
// setting: the kernel counts a user's watches in every user namespace on
// the way up, so a test run inside a new user namespace
// (unshare -U -r) can set that namespace's own limit.
#pragma once

#include <string>

namespace zem::test {

// Whether this machine lets a test make a user namespace.
bool UserNamespacesWork();

// Runs the current test again in a process of its own inside a new user
// namespace whose limit of inotify watches is limit. In that process it
// returns true and the test goes on with the limit in force; in the calling
// process it waits for that run, fails the test when the run failed (with
// its output) and returns false.
bool RunWithWatchLimit(int limit);

}  // namespace zem::test

// Children run as the unprivileged user nobody, to prove what root's rights
// would hide (a read-only file, a folder that cannot be entered).
#pragma once

#include <string>
#include <vector>

namespace zem::test {

// A path to the executable that nobody can run: the executable itself when
// every folder above it lets others through, else a copy in a folder of
// /tmp made once per process (a clone below /root, say, is closed to
// nobody). The copy is removed when the process ends.
std::string ReachableByNobody(const std::string& executable);
// This test program, as above.
std::string SelfForNobody();
// command, run as nobody:nogroup without supplementary groups; every
// executable file named by an absolute path in it is made reachable.
std::vector<std::string> AsNobody(const std::vector<std::string>& command);
// The same as one shell command line in front of another one.
std::string AsNobodyPrefix();

}  // namespace zem::test

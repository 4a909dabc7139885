// Outside programs of the delivery layer (nmcli, smbclient), started from an
// argument vector without a shell, so no recipient, connection name or text
// can turn into an option or a second command.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zem {

struct TChildResult {
  bool started = false;    // false: the program could not be started
  bool timed_out = false;  // the deadline passed; the program was ended
  bool cancelled = false;  // cancel() answered true; the program was ended
  int exit_code = -1;      // exit status, or -1 when it ended by a signal
  std::string out;         // standard output
  std::string err;         // standard error, or why it did not start
};

// Runs argv[0] (looked up on PATH unless it holds a "/") with argv, feeds
// input to its standard input and collects both outputs. timeout_ms <= 0
// waits without limit. cancel is polled about every 100 ms. An ended child
// gets SIGTERM, and SIGKILL a second later, in its own process group so its
// helpers go too.
TChildResult RunChild(const std::vector<std::string>& argv, const std::string& input, int timeout_ms,
                      const std::function<bool()>& cancel = {});

// Starts RunChild on a thread of its own and returns at once; the outcome is
// dropped. The program gets at most timeout_ms.
void RunChildDetached(std::vector<std::string> argv, std::string input, int timeout_ms);

}  // namespace zem

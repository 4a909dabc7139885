/*
 * Turns the text of /proc/stat into idle and total tick counts. The path-taking reader loads the
 * file and passes its text to the parser, which walks it line by line and keeps the lines starting
 * with "cpu". The counts are running sums, so a load figure needs the difference between two
 * readings.
 */
#include <cerrno>
#include <charconv>

#include "platform/cpu_load.h"

namespace zem::platform {

bool ParseCpuTimes(std::string_view text, std::vector<TCpuTimes>* instances) {
  instances->clear();
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // A last line without a newline is still parsed, and the emptied view then ends the loop.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.substr(0, 3) != "cpu") continue;
    const size_t name_end = line.find(' ');
    if (name_end == std::string_view::npos) continue;
    line.remove_prefix(name_end);
    // user nice system idle iowait irq softirq steal guest guest_nice;
    // guest times are already inside user and nice.
    uint64_t v[8] = {};
    int fields = 0;
    while (fields < 8) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      if (line.empty()) break;
      auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), v[fields]);
      if (ec != std::errc()) break;
      line.remove_prefix(static_cast<size_t>(end - line.data()));
      ++fields;
    }
    // Fields not given stay zero, so a four-field line has no I/O wait. For "cpu 10 0 5 80 5 0 0 0
    // 3 0", idle is 85 and total 100; the guest 3 is never read.
    if (fields < 4) continue;  // older kernels give at least four
    TCpuTimes t;
    t.idle = v[3] + v[4];
    for (int i = 0; i < fields; ++i) t.total += v[i];
    instances->push_back(t);
  }
  return !instances->empty();
}

Status ReadCpuTimesFrom(const std::string& path, std::vector<TCpuTimes>* instances) {
  std::string text;
  Status st = ReadWholeFile(path, &text);
  if (!st.ok()) return st;
  if (!ParseCpuTimes(text, instances)) return Status::Error(EINVAL, path + ": no processor counters");
  return Status::Ok();
}

Status ReadCpuTimes(std::vector<TCpuTimes>* instances) { return ReadCpuTimesFrom("/proc/stat", instances); }

}  // namespace zem::platform

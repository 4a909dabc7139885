// How loading the task file grows with the number of tasks: writes task
// files of 1,000 to 8,000 full sections (every key, as the program saves
// them) into a temporary home, then times LoadTasks (each task also planned)
// in this process and `zembrel list` as a user runs it. The load must stay
// linear: the processor time per task may not grow with the file, and 1,000
// tasks must load in under 0.3 s of it. Exit code 1 when either fails.
//
//   build/bench/task_file_bench [COUNT...]
#include <stdlib.h>
#include <unistd.h>

#include <QString>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "platform/process.h"
#include "schedule/next_run.h"
#include "tasks/arh_list.h"
#include "tasks/task_file.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time of this thread: on a busy machine the wall-clock time
// also counts the other programs.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A task as the editor makes one, with long mask lists and every key set.
zem::TArhRecord SampleTask(int number, const zem::TOptions& options) {
  zem::TArhRecord t = zem::NewTaskRecord(options);
  t.Number = number;
  t.Description = QStringLiteral("Задание %1").arg(number);
  t.FileSourceMask = QStringLiteral("/srv/data/%1/*.*;/home/user/Документы/*.odt;/etc/*.conf").arg(number);
  t.FileSourceExcludeMask = QStringLiteral("*.tmp;*.bak;~*");
  t.Target = QStringLiteral("/backup/%1/").arg(number);
  t.FileMsk_Prefix = QStringLiteral("T%1_").arg(number);
  t.FileMsk_ArhDateFormat = QStringLiteral("yyyy_mm_dd");
  t.IsActive = true;
  t.ArhPeriod_PeriodID = number % 4;
  t.ArhPeriod_EveryDay = 1 + number % 5;
  t.DayOfWeek[1] = t.DayOfWeek[3] = true;
  t.MonthOfYear.fill(true);
  t.ArhPeriod_EveryMonth = 1 + number % 28;
  t.ArhPeriod_OneDate = zem::EncodeDate(2030, 1, 1);
  t.ArhPeriod_BeginTime = zem::EncodeTime(number % 24, 30, 0);
  t.UserName = QStringLiteral("backup");
  t.UserPassword = QStringLiteral("secret");
  t.PassTxt = QStringLiteral("ftp-secret");
  return t;
}

struct TRow {
  int count;
  double load;
  double cpu;
  double list;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 2000, 4000, 8000};

  char base_template[] = "/tmp/zembrel-task-bench-XXXXXX";
  if (!mkdtemp(base_template)) return 2;
  const std::string base = base_template;
  for (const char* d : {"home", "data", "config", "runtime"}) fs::create_directories(base + "/" + d);
  setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  setenv("ZEMBREL_FAKE_NOW", "2026-01-05 08:00:00", 1);
  zem::SetLogOptions(zem::TLogSettings{false, false, false});

  const QString home = QString::fromStdString(base + "/home");
  zem::TOptions options;
  std::vector<TRow> rows;
  for (const int count : counts) {
    {
      zem::TArhList list(home);
      for (int n = 1001; n < 1001 + count; ++n) list.Add(SampleTask(n, options));
      if (!list.SaveTasks()) return 2;
    }
    zem::TArhList list(home);
    if (!getenv("NOPLAN")) list.SetComputeNextRun(
        [](zem::TArhRecord& t, zem::TPlanReason reason) { zem::ComputeNextRun(t, reason); });
    const auto start = Clock::now();
    const double cpu_start = CpuSeconds();
    if (zem::LoadTasks(list, options) != zem::TLoadResult::kLoaded || list.Count() != count) return 2;
    const double load = Seconds(Clock::now() - start);
    const double cpu = CpuSeconds() - cpu_start;

    zem::platform::TProcessOptions po;
    po.output = zem::platform::TChildOutput::kCapture;
    const std::vector<std::string> cmd = {"env",
                                          "ZEMBREL_HOME=" + base + "/home",
                                          "XDG_DATA_HOME=" + base + "/data",
                                          "XDG_CONFIG_HOME=" + base + "/config",
                                          "XDG_RUNTIME_DIR=" + base + "/runtime",
                                          "QT_QPA_PLATFORM=offscreen",
                                          std::string(ZEMBREL_BINARY_DIR) + "/zembrel",
                                          "list"};
    const auto list_start = Clock::now();
    const auto r = zem::platform::RunToEnd(cmd, po, 600000);
    const double list_time = Seconds(Clock::now() - list_start);
    if (r.exit_code != 0) {
      std::fprintf(stderr, "zembrel list failed: %s\n", r.err.c_str());
      return 2;
    }
    rows.push_back({count, load, cpu, list_time});
  }
  fs::remove_all(base);

  std::printf("%8s %12s %12s %14s %14s\n", "tasks", "LoadTasks s", "of it CPU s", "CPU per task us",
              "zembrel list s");
  for (const TRow& row : rows)
    std::printf("%8d %12.3f %12.3f %14.1f %14.3f\n", row.count, row.load, row.cpu, row.cpu / row.count * 1e6,
                row.list);

  bool good = true;
  for (const TRow& row : rows)
    if (row.count == 1000 && row.cpu >= 0.3) {
      std::printf("FAIL: 1000 tasks load in %.3f s of processor time, not under 0.3 s\n", row.cpu);
      good = false;
    }
  // Linear growth: the time per task of the largest file within twice that
  // of the smallest (a quadratic load multiplies it by the size ratio).
  if (rows.size() >= 2) {
    const TRow& a = rows.front();
    const TRow& b = rows.back();
    const double growth = (b.cpu / b.count) / (a.cpu / a.count);
    std::printf("time per task grows %.2f times from %d to %d tasks\n", growth, a.count, b.count);
    if (growth > 2.0) {
      std::printf("FAIL: loading grows faster than the file\n");
      good = false;
    }
  }
  return good ? 0 : 1;
}

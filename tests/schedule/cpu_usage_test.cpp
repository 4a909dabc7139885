#include "schedule/cpu_usage.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace zem {
namespace {

using platform::Status;
using platform::TCpuTimes;

TEST(CpuTimes, ParsesEveryCpuLine) {
  const char* text =
      "cpu  100 0 50 800 50 0 0 0 0 0\n"
      "cpu0 60 0 20 400 20 0 0 0 7 0\n"
      "cpu1 40 0 30 400 30\n"
      "intr 12345 0 0\n"
      "cpu2 x\n"
      "ctxt 99\n";
  std::vector<TCpuTimes> v;
  ASSERT_TRUE(platform::ParseCpuTimes(text, &v));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].idle, 850u);
  EXPECT_EQ(v[0].total, 1000u);
  EXPECT_EQ(v[1].idle, 420u);
  EXPECT_EQ(v[1].total, 500u) << "guest time is inside user time already";
  EXPECT_EQ(v[2].total, 500u);
  EXPECT_FALSE(platform::ParseCpuTimes("intr 1\n", &v));
}

TEST(CpuTimes, ReadsTheSystemAndReportsAMissingFile) {
  std::vector<TCpuTimes> v;
  ASSERT_TRUE(platform::ReadCpuTimes(&v).ok());
  EXPECT_GE(v.size(), 2u) << "the aggregate line and at least one processor";
  test::TTempDir dir;
  const Status st = platform::ReadCpuTimesFrom(dir.File("stat"), &v);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("stat"), std::string::npos);
}

// A reader that returns prepared samples, then fails.
struct TScript {
  std::vector<std::vector<TCpuTimes>> samples;
  size_t next = 0;
  TCpuUsageThread::TReader Reader() {
    return [this](std::vector<TCpuTimes>* out) {
      if (next >= samples.size()) return Status::Error(EIO, "no more");
      *out = samples[next++];
      return Status::Ok();
    };
  }
};

TEST(CpuUsage, AveragesTheCutOffLoadOfEveryInstance) {
  TScript s;
  s.samples = {
      {{0, 0}, {0, 0}},
      // 1 - 25/100 = 75 %; 1 - 1/3 = 66.6.. cut to 66: (75 + 66) / 2 = 70.5, rounded 71
      {{25, 100}, {100, 300}},
      // no time passed on the first instance: it counts 0
      {{25, 100}, {100, 400}},
      // a processor went offline: the readings start afresh
      {{50, 200}},
  };
  TCpuUsageThread cpu(s.Reader());
  EXPECT_EQ(cpu.LoadPercent(), 0);
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 0) << "nothing to compare the first reading with";
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 71);
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 50);
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 0);
  cpu.SampleLoad();  // the reader fails
  EXPECT_EQ(cpu.LoadPercent(), 0);
}

TEST(CpuUsage, FailuresGiveZeroAndNeverEscape) {
  int calls = 0;
  TCpuUsageThread cpu([&](std::vector<TCpuTimes>* out) -> Status {
    if (++calls == 3) throw std::runtime_error("boom");
    *out = {{static_cast<uint64_t>(calls) * 10, static_cast<uint64_t>(calls) * 100}};
    return Status::Ok();
  });
  cpu.SampleLoad();
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 90);
  EXPECT_NO_THROW(cpu.SampleLoad());
  EXPECT_EQ(cpu.LoadPercent(), 0);
  cpu.ReleaseSampler();
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 0) << "after a release the next reading is a first one";
}

TEST(CpuUsage, BusyProcessorRaisesTheFigure) {
  TCpuUsageThread cpu;
  cpu.SampleLoad();
  EXPECT_EQ(cpu.LoadPercent(), 0);

  // Keep every processor busy and sample until the figure shows it; on a
  // loaded build machine a single sample can be low, so retry a few times.
  // Only the processors this process may use can be kept busy (CI may pin
  // it to a few of many); the figure is an average over all of them.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const unsigned all = std::max(1u, std::thread::hardware_concurrency());
  const unsigned n = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? std::max(1, CPU_COUNT(&allowed))
                         : all;
  const int expected = std::max(1, static_cast<int>(50.0 * std::min(n, all) / all));
  std::atomic<bool> stop{false};
  std::vector<std::thread> burners;
  for (unsigned i = 0; i < n; ++i)
    burners.emplace_back([&] {
      volatile uint64_t x = 0;
      while (!stop.load(std::memory_order_relaxed)) x = x + 1;
    });
  int best = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (best < expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cpu.SampleLoad();
    best = std::max(best, cpu.LoadPercent());
  }
  stop = true;
  for (auto& t : burners) t.join();
  EXPECT_GE(best, expected);
  EXPECT_LE(best, 100);
}

}  // namespace
}  // namespace zem

/*
 * Checks local time text, the tick count and the sleepers; the scaled sleeper runs against a
 * recorder, so its long waits take no real time.
 */
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Kelvarin::Platform {
namespace {

TEST(Time, LocalTimeFormatting) {
  // Local time depends on the zone, so it is pinned before the expected texts hold.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatLocalTime(1700000000, L"%d/%m/%y %H:%M:%S "), L"14/11/23 22:13:20 ");
  EXPECT_EQ(FormatLocalTime(0, L"%Y-%m-%d"), L"1970-01-01");
}

TEST(Time, TickCountIsMonotonicAndTheSleeperSleeps) {
  std::uint32_t before = SystemClock().TickCount();
  SystemSleeper().Sleep(20);
  std::uint32_t elapsed = SystemClock().TickCount() - before;
  EXPECT_GE(elapsed, 20u);
}

TEST(Time, ScaledSleeperShortensAndNeverLengthens) {
  struct Recorder : ISleeper {
    std::vector<std::uint32_t> waits;
    void Sleep(std::uint32_t milliseconds) override { waits.push_back(milliseconds); }
  } recorder;
  ScaledSleeper tenth(recorder, 10);
  tenth.Sleep(2000);
  tenth.Sleep(9999);
  // 4294967295 * 10 overflows 32 bits; the expected 429496729 needs a wider product, rounded down.
  tenth.Sleep(0xFFFFFFFFu);
  ScaledSleeper capped(recorder, 250);
  capped.Sleep(200);
  // Zero percent still waits one percent: 30000 becomes 300.
  ScaledSleeper floor(recorder, 0);
  floor.Sleep(30000);
  EXPECT_EQ(recorder.waits, (std::vector<std::uint32_t>{200, 999, 429496729u, 200, 300}));
}

}  // namespace
}  // namespace Kelvarin::Platform

#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Kelvarin::Platform {
namespace {

TEST(Time, LocalTimeFormatting) {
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

}  // namespace
}  // namespace Kelvarin::Platform

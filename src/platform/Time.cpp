/*
 * Formats local time, reads a monotonic tick and supplies the real clock and sleeper behind IClock
 * and ISleeper. RealClock takes its ticks from TickCount32, while ScaledSleeper shortens a wait
 * and hands it to the sleeper it wraps.
 */
#include "platform/Time.h"

#include <cwchar>
#include <thread>

namespace Kelvarin::Platform {

std::wstring FormatLocalTime(std::time_t when, std::wstring_view format) {
  std::tm local {};
  localtime_r(&when, &local);
  std::wstring fmt(format);
  wchar_t buffer[512];
  // The result is 0 when the text and its terminator exceed 512 wide characters, so a text too
  // long comes back empty, not cut.
  std::size_t n = std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], fmt.c_str(), &local);
  return std::wstring(buffer, n);
}

std::wstring FormatLocalTimeNow(std::wstring_view format) { return FormatLocalTime(std::time(nullptr), format); }

std::uint32_t TickCount32() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Unsigned subtraction of two ticks stays right across one wrap: 5 - 4294967290 gives 11.
  auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

namespace {

class RealClock final : public IClock {
 public:
  std::uint32_t TickCount() override { return TickCount32(); }
  std::time_t Now() override { return std::time(nullptr); }
};

class RealSleeper final : public ISleeper {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

ScaledSleeper::ScaledSleeper(ISleeper& inner, std::uint32_t percent)
    : inner_(inner), percent_(percent < 1 ? 1 : percent > 100 ? 100 : percent) {}

void ScaledSleeper::Sleep(std::uint32_t milliseconds) {
  // The 64-bit product cannot overflow; the division rounds down, so 50 ms at 1 percent sleeps 0
  // ms.
  inner_.Sleep(static_cast<std::uint32_t>(static_cast<std::uint64_t>(milliseconds) * percent_ / 100));
}

IClock& SystemClock() {
  static RealClock clock;
  return clock;
}

ISleeper& SystemSleeper() {
  static RealSleeper sleeper;
  return sleeper;
}

}  // namespace Kelvarin::Platform

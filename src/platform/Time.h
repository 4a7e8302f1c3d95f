#pragma once
// Local time formatting, monotonic milliseconds, and a clock and a sleeper that tests replace.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace Kelvarin::Platform {

// Local time in the C locale's wcsftime notation ("%d/%m/%y %H:%M:%S").
std::wstring FormatLocalTime(std::time_t when, std::wstring_view format);
std::wstring FormatLocalTimeNow(std::wstring_view format);

// Milliseconds of a monotonic clock, truncated to 32 bits (wraps after about 49 days).
std::uint32_t TickCount32();

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::uint32_t TickCount() = 0;
  virtual std::time_t Now() = 0;
};

class ISleeper {
 public:
  virtual ~ISleeper() = default;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// Sleeps the given share (1 to 100 percent) of every wait, through another sleeper: end-to-end
// tests shorten a program's fixed waits with it; it can never lengthen one.
class ScaledSleeper final : public ISleeper {
 public:
  ScaledSleeper(ISleeper& inner, std::uint32_t percent);
  void Sleep(std::uint32_t milliseconds) override;

 private:
  ISleeper& inner_;
  std::uint32_t percent_;
};

// The real clock and sleeper, shared by the whole process.
IClock& SystemClock();
ISleeper& SystemSleeper();

}  // namespace Kelvarin::Platform

#pragma once
// What a test needs to show that memory does not grow with what a child writes: shell text that
// writes megabytes of output, and this process's peak resident size (each test runs in a process
// of its own, so the peak is that of the test).

#include <sys/resource.h>

#include <cstddef>
#include <string>

namespace Kelvarin::Testing {

inline constexpr std::size_t kMegabyte = 1048576;

// Shell text that writes `megabytes` lines of a megabyte of "x" each to its standard output (the
// last without its line end).
inline std::string MegabyteLinesCommand(int megabytes) {
  return "head -c " + std::to_string(megabytes * kMegabyte) + " /dev/zero | tr '\\0' x | fold -w " +
         std::to_string(kMegabyte);
}

// This process's peak resident size so far, in kilobytes.
inline long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace Kelvarin::Testing

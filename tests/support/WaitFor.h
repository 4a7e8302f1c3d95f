#pragma once
// Waiting for a state a test needs (a row, a file, a process gone), looked at every 20 ms; the
// limit only stops a test whose state never comes.

#include <chrono>
#include <functional>
#include <thread>

namespace Kelvarin::Testing {

// True once `condition` holds, false when it still does not after `limit`.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace Kelvarin::Testing

#pragma once
// A FIFO that no one writes, as an operator may leave one where a file is looked for: opening it to
// read waits for a writer for ever. A test hands it to the code it tries in a thread of its own and
// waits for that thread a bounded time, so that the test ends, failing, however the code fares.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {

// Makes the FIFO; false when it could not be made.
inline bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0644) == 0; }

// Runs `work` in a thread of its own and waits for it up to `limit`: true when it ended by then.
// When it did not, the FIFO is opened for writing and closed again, which ends a read that waited
// for a writer, and the thread is waited for before this returns false.
inline bool EndsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& work,
                               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::atomic<bool> ended = false;
  std::thread worker([&] {
    work();
    ended = true;
  });
  const bool inTime = WaitFor([&] { return ended.load(); }, limit);
  while (!ended) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  return inTime;
}

}  // namespace Kelvarin::Testing

#include "platform/ProcessTree.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace Kelvarin::Platform {
namespace {

// Read by forked supervising processes too: an atomic that needs no lock.
std::atomic<int> theEndingLimit = kEndingLimitMilliseconds;
static_assert(std::atomic<int>::is_always_lock_free);

// Writes the decimal digits of `value` at `text`; returns how many.
std::size_t WriteDecimal(unsigned long value, char* text) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

int OpenOwnProc(int* error) {
  const auto failed = [error](int why) {
    if (error != nullptr) *error = why;
    return -1;
  };
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return failed(errno);
  // "self" names this process by its number in the namespace the /proc was mounted for.
  char self[24];
  const ssize_t length = ::readlinkat(proc, "self", self, sizeof self);
  // A /proc of another namespace has no "self" for this process; any other failure tells nothing.
  const int readError = length < 0 && errno != ENOENT ? errno : 0;
  char own[24];
  const std::size_t ownLength = WriteDecimal(static_cast<unsigned long>(::getpid()), own);
  bool same = length == static_cast<ssize_t>(ownLength);
  for (std::size_t i = 0; same && i < ownLength; ++i) same = self[i] == own[i];
  if (!same) {
    ::close(proc);
    return failed(readError);
  }
  return proc;
}

int ReadProcessStatusOf(int proc, pid_t pid, ProcessStatus& status) {
  // "<pid>/stat", written by hand: no formatting function is safe in a forked process.
  char path[32];
  std::size_t length = WriteDecimal(static_cast<unsigned long>(pid), path);
  for (const char c : "/stat") path[length++] = c;
  const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? ESRCH : errno;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  const int readError = n < 0 ? errno : 0;
  ::close(fd);
  if (n == 0 || readError == ESRCH) return ESRCH;
  if (n < 0) return readError;
  // "pid (name) state ppid pgrp ... flags ... starttime ...": the name may hold anything, so the
  // last ")" ends it; the group is the 2nd field after the state, the flags the 6th, the start
  // time the 19th, the end of the code the 24th.
  ssize_t at = n - 1;
  while (at >= 0 && text[at] != ')') --at;
  if (at < 0 || at + 2 >= n) return EIO;
  at += 2;
  status.state = text[at];
  unsigned long long fields[24] = {};
  for (int field = 0; field < 24 && at < n; ++field) {
    while (at < n && text[at] != ' ') ++at;
    ++at;
    for (; at < n && text[at] >= '0' && text[at] <= '9'; ++at) fields[field] = fields[field] * 10 + (text[at] - '0');
  }
  // PF_EXITING and PF_KTHREAD among the kernel's flags.
  constexpr unsigned long long kExiting = 0x4;
  constexpr unsigned long long kKernelThread = 0x00200000;
  status.parent = static_cast<pid_t>(fields[0]);
  status.group = static_cast<pid_t>(fields[1]);
  status.exiting = (fields[5] & kExiting) != 0;
  status.kernelThread = (fields[5] & kKernelThread) != 0;
  status.startTime = fields[18];
  status.codeEnd = fields[23];
  return 0;
}

int ReadProcessStatusOf(pid_t pid, ProcessStatus& status) {
  int error = 0;
  const int proc = OpenOwnProc(&error);
  if (proc < 0) return error != 0 ? error : EREMOTE;
  const int read = ReadProcessStatusOf(proc, pid, status);
  ::close(proc);
  return read;
}

Liveness ProcessLiveness(pid_t pid, unsigned long long startTime, int& error) {
  error = 0;
  const int proc = OpenOwnProc(&error);
  if (proc < 0) return Liveness::Unknown;
  ProcessStatus status;
  const int read = ReadProcessStatusOf(proc, pid, status);
  ::close(proc);
  if (read == ESRCH) return Liveness::Gone;
  if (read != 0) {
    error = read;
    return Liveness::Unknown;
  }
  return status.startTime == startTime && !IsEndingOrEnded(status) && status.state != 'X' ? Liveness::Runs
                                                                                          : Liveness::Gone;
}

long long MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void SetEndingLimit(int milliseconds) { theEndingLimit = milliseconds; }

int EndingLimitMilliseconds() { return theEndingLimit; }

void ShortenEndingLimitForTests() {
  const char* text = std::getenv("KVL_TEST_ENDING_LIMIT_MS");
  if (text == nullptr) return;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  long long milliseconds = 0;
  for (; *text >= '0' && *text <= '9' && milliseconds < kEndingLimitMilliseconds; ++text) {
    milliseconds = milliseconds * 10 + (*text - '0');
  }
  if (milliseconds >= 1 && milliseconds < kEndingLimitMilliseconds) SetEndingLimit(static_cast<int>(milliseconds));
}

long long EndingDeadline() { return MonotonicMilliseconds() + theEndingLimit; }

long long WaitDeadline(long long deadline, long long signalledAt) {
  return std::max(deadline, signalledAt + std::min(kEndingGraceMilliseconds, static_cast<int>(theEndingLimit)));
}

bool WaitForEnd(int processDescriptor, long long until) {
  pollfd ended{processDescriptor, POLLIN, 0};
  while (true) {
    const long long remaining = until - MonotonicMilliseconds();
    const int ready = ::poll(&ended, 1, static_cast<int>(std::clamp(remaining, 0LL, 60'000LL)));
    if (ready > 0) return true;
    if ((ready == 0 && remaining <= 0) || (ready < 0 && errno != EINTR)) return false;
  }
}

}  // namespace Kelvarin::Platform

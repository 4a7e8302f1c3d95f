#include "platform/ProcessTree.h"

namespace Kelvarin::Platform {

bool ReadProcessStatus(int proc, pid_t pid, ProcessStatus& status) {
  // "<pid>/stat", written by hand: no formatting function is safe in a forked process.
  char path[32];
  char digits[16];
  int count = 0;
  for (unsigned value = static_cast<unsigned>(pid); value != 0 || count == 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  std::size_t length = 0;
  while (count > 0) path[length++] = digits[--count];
  for (const char c : "/stat") path[length++] = c;
  const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  // "pid (name) state ppid pgrp ... starttime ...": the name may hold anything, so the last ")"
  // ends it; the flags are the 6th field after the state, the start time the 20th.
  ssize_t at = n - 1;
  while (at >= 0 && text[at] != ')') --at;
  if (at < 0 || at + 2 >= n) return false;
  at += 2;
  status.state = text[at];
  unsigned long long fields[20] = {};
  for (int field = 0; field < 20 && at < n; ++field) {
    while (at < n && text[at] != ' ') ++at;
    ++at;
    for (; at < n && text[at] >= '0' && text[at] <= '9'; ++at) fields[field] = fields[field] * 10 + (text[at] - '0');
  }
  constexpr unsigned long long kExiting = 0x4;  // PF_EXITING among the kernel's flags
  status.parent = static_cast<pid_t>(fields[0]);
  status.exiting = (fields[5] & kExiting) != 0;
  status.startTime = fields[18];
  return true;
}

bool ReadProcessStatus(pid_t pid, ProcessStatus& status) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return false;
  const bool read = ReadProcessStatus(proc, pid, status);
  ::close(proc);
  return read;
}

bool ProcessRuns(pid_t pid, unsigned long long startTime) {
  ProcessStatus status;
  return ReadProcessStatus(pid, status) && status.startTime == startTime && !IsEndingOrEnded(status) && status.state != 'X';
}

}  // namespace Kelvarin::Platform

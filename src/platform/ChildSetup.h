#pragma once
// What a forked process needs to become the child, prepared before the fork: between fork and
// exec only async-signal-safe calls are made, and the supervising process (a fork of a process
// with threads that never calls exec) makes no others either.

#include <sys/types.h>

#include <cstddef>

namespace Kelvarin::Platform {

struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* workingDirectory;  // empty: stay
  int streams[3];                // -1: keep this process's stream
  bool errorToOutput;
  bool pipes;                    // streams are pipes: no other descriptor is inherited
  const int* inherited;
  std::size_t inheritedCount;
  int errorPipe;                 // the reason exec failed goes here
};

// Writes `error` to the error pipe and ends the forked process.
[[noreturn]] void ChildExit(int errorPipe, int error);

// In the forked process: its own group, killed when `parent` goes, then the program.
[[noreturn]] void BecomeChild(const ChildSetup& setup, pid_t parent);

// Closes every descriptor but those in `keep` (sorted, ascending).
void CloseAllBut(const int* keep, std::size_t count);

}  // namespace Kelvarin::Platform

#pragma once
// The supervising process: a fork of this process that starts the child, reports on it through a
// pipe, and ends it and everything it started once the far end of its lifeline closes (this
// process is gone, or asks it to). It is this process's own child and carries a name of its own,
// so that a kill of every process named as this program leaves it to end what it guards.

#include <sys/types.h>

#include <cstdint>

#include "platform/ChildSetup.h"
#include "platform/FileDescriptor.h"

namespace Kelvarin::Platform {

// The name a supervising process shows in the process list and its command line.
inline constexpr char kSupervisorName[] = "kvl-run-guard";

// The supervising process's messages: the child's process id once it runs, then how it ended.
// Written at once, so that a reader never sees half a message.
struct SupervisorReport {
  std::int32_t kind;   // kChildStarted, or CLD_EXITED, CLD_KILLED, CLD_DUMPED
  std::int32_t value;  // the process id, the exit code or the signal
  // 1 when the child left nothing running: the supervising process ends right after this
  // message, so that its parent may wait for it at once.
  std::int32_t last;
};
inline constexpr std::int32_t kChildStarted = 0;

// True once the supervising process behind this report pipe has ended (its end is closed).
bool SupervisorGone(int reportPipe);

// The two ends of a supervising process's lifeline (close-on-exec): the supervising process holds
// `supervisorEnd`, this process alone `ownEnd`. False with the errno in `error` when none can be
// had.
bool MakeLifeline(FileDescriptor& supervisorEnd, FileDescriptor& ownEnd, int& error);

// Asks the supervising process behind `lifeline` (this process's end of it) to end what it
// guards by `deadline`, the deadline of this process's ending (monotonic milliseconds, one clock
// for both): the deadline goes through the lifeline, which then closes. A supervising process
// whose lifeline closes without a deadline (this process is gone) takes its own limit.
void CloseLifeline(FileDescriptor& lifeline, long long deadline);

// To be called before the fork: what the supervising process needs to take its name.
void PrepareSupervisorName();

// The forked supervising process's work; it ends with 0 once the child and all it started are
// gone, with another code when it had to leave a process it could not end.
[[noreturn]] void Supervise(const ChildSetup& setup, int lifeline, int reportPipe);

}  // namespace Kelvarin::Platform

#pragma once
// Processes left running that this process reaps as soon as they end, on a watcher thread of its
// own: the supervising processes of children whose objects are gone (what a host script left in
// the background), and children that came back to this process and are not its to end.

#include <sys/types.h>

#include "platform/Process.h"

namespace Kelvarin::Platform {

// The lifeline stays open, so that what the supervising process guards ends with this process,
// until it has ended and is reaped here. A supervising process that was killed is reaped at once,
// so that what it guarded is ended at once, not at this process's end (a kill of this process in
// between would leave it running).
void LeaveRunning(FileDescriptor lifeline, FileDescriptor report, pid_t supervisor);

// A child of this process that it leaves alone: reaped once it ends.
void ReapWhenEnded(pid_t child);

}  // namespace Kelvarin::Platform

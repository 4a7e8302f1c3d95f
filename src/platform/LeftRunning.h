#pragma once
// Processes left running that this process reaps as soon as they end, on a watcher thread of its
// own: the supervising processes of children whose objects are gone (what a host script left in
// the background), and children that are not this process's to end.

#include <sys/types.h>

#include "platform/FileDescriptor.h"

namespace Kelvarin::Platform {

// What is done once a watched process has ended, on the watcher's thread.
using WhenEnded = void (*)(pid_t);

// The lifeline stays open, so that what the supervising process guards ends with this process,
// until it has ended: `ended(supervisor)` then reaps it, at once (a supervising process that was
// killed leaves what it guarded to this process, which must end it before a kill of this process
// in between would leave it running). At this process's normal end the lifeline is closed, so
// that what is left ends now, and `ended` is called too.
void WatchSupervisor(FileDescriptor lifeline, FileDescriptor report, pid_t supervisor, WhenEnded ended);

// A child of this process that it leaves alone, named by a descriptor of it: reaped once it ends,
// then `ended(child)`. False when it was watched already.
bool WatchChild(FileDescriptor process, pid_t child, WhenEnded ended);

}  // namespace Kelvarin::Platform

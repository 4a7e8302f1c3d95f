#pragma once
// Processes left running that this process reaps as soon as they end, on a watcher thread of its
// own: the supervising processes of children whose objects are gone (what a host script left in
// the background), and children that are not this process's to end.

#include <sys/types.h>

#include <vector>

#include "platform/FileDescriptor.h"

namespace Kelvarin::Platform {

// What is done once a watched process has ended, on the watcher's thread: it must not wait, so
// that the watcher reaps every other process as soon as it ends.
using WhenEnded = void (*)(pid_t);

// The lifeline stays open, so that what the supervising process guards ends with this process,
// until it has ended: `ended(supervisor)` then reaps it, at once (a supervising process that was
// killed leaves what it guarded to this process, which must end it before a kill of this process
// in between would leave it running).
void WatchSupervisor(FileDescriptor lifeline, FileDescriptor report, pid_t supervisor, WhenEnded ended);

// A child of this process that it leaves alone, named by a descriptor of it: reaped once it ends,
// then `ended(child)`. False when it was watched already.
bool WatchChild(FileDescriptor process, pid_t child, WhenEnded ended);

// True while the child `pid` is watched (WatchChild): it has been looked at and left.
bool IsWatchedChild(pid_t pid);

// At this process's normal end: every supervising process watched is taken off the list, and its
// lifeline closed at once, asking it to end what it guards by `deadline` (CloseLifeline); their
// process ids, to be reaped by the caller.
std::vector<pid_t> CloseWatchedLifelines(long long deadline);

}  // namespace Kelvarin::Platform

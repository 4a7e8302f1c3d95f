#pragma once
// Children of this process that it did not fork itself. This process is a subreaper: what a
// supervising process that died before it could end it leaves comes back here, and so does what
// such a returned process leaves when it ends in turn. A process of a run is never in this
// process's own process group (each run has a group or session of its own), while a child that
// code loaded into this process forks is: such a child is left to its forker, who waits for it.
// Of the others, those of this process's runs (by their mark) are ended, one that cannot be ended
// or judged (its status or its mark cannot be read) is reported and left, and the rest are left
// alone and reaped when they end; a look that could not see every process says so. So are the
// children this process had when it started (inherited across exec).
//
// Each look at what came back runs to the deadline of the ending it belongs to. Looks do not wait
// for one another: a process descriptor keeps a second look's signal and reaping to the process it
// means, and a process left running is reported once and not looked at again.

#include <sys/types.h>

#include "platform/ProcessReports.h"

namespace Kelvarin::Platform {

// To be called at a program's start, before anything in it forks: its children are reaped when
// they end.
void ReapInheritedChildrenWhenTheyEnd();

// Waits for a supervising process of this process that is ending or has ended; only its own
// process id is waited for, never another child's. One that did not end by its own exit with 0
// left what it guarded to this process, which ends it here by `deadline` (monotonic milliseconds):
// what cannot be ended is reported as left by `occasion`, or by the kill of a supervising process
// that was killed.
void ReapSupervisor(pid_t supervisor, long long deadline, EndingOccasion occasion);

// As ReapSupervisor, for the watcher of processes left running (LeftRunning.h): the supervising
// process is reaped at once, and what it left is looked at on a thread of its own.
void ReapEndedSupervisor(pid_t supervisor);

// At this process's normal end: every supervising process left running is asked at once to end
// what it guards, all by one deadline, and reaped; what came back is ended here by that deadline,
// what cannot be ended is reported. Looks still running on threads of their own are waited for up
// to that deadline too, so that their reports are made while this process can still make them.
void EndLeftRunning();

}  // namespace Kelvarin::Platform

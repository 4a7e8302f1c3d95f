#pragma once
// Children of this process that it did not fork itself. This process is a subreaper: what a
// supervising process that died before it could end it leaves comes back here, and so does what
// such a returned process leaves when it ends in turn. A process of a run is never in this
// process's own process group (each run has a group or session of its own), while a child that
// code loaded into this process forks is: such a child is left to its forker, who waits for it.
// Of the others, those of this process's runs (by their mark) are ended, one that cannot be ended
// is reported, and the rest are left alone and reaped when they end. So are the children this
// process had when it started (inherited across exec).

#include <sys/types.h>

namespace Kelvarin::Platform {

// To be called at a program's start, before anything in it forks: its children are reaped when
// they end.
void ReapInheritedChildrenWhenTheyEnd();

// Waits for a supervising process of this process that is ending or has ended; only its own
// process id is waited for, never another child's. One that did not end by its own exit with 0
// (killed) left what it guarded to this process, which ends it here.
void ReapSupervisor(pid_t supervisor);

}  // namespace Kelvarin::Platform

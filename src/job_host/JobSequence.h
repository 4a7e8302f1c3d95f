#pragma once
// What the load and export objects share of the job's run: the sequence number their work files
// and tokens carry, and the operator notices an unattended job thread raises.

#include <cstdint>
#include <string>

#include "platform/Lookup.h"

namespace Kelvarin {

class CMainFrameShared;

// The job's sequence when it is known (1 or more), else a new sequence of this repository session
// drawn from kv_wrk_sequence. Failed, with the reason (also in the frame's texts and on standard
// error), when none can be drawn: a work file named with a number that was never drawn could be
// another run's. A drawn number is not kept: each call while the sequence is unknown draws a new
// one.
Platform::Lookup<std::int32_t> NextJobSequence(CMainFrameShared& frame, std::int32_t jobSequence);

// A notice for the operator. The job thread runs unattended, so nothing waits for an answer: the
// text goes to standard error and to the job thread's log.
void ShowOperatorNotice(CMainFrameShared& frame, const std::wstring& text);

}  // namespace Kelvarin

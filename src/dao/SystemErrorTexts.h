#pragma once
// System message texts for the log lines of the script runner, the target operations and the
// service clients. Both give an empty text for a code the system has no text for, and never fail.

#include <cstdint>
#include <string>

#include "platform/SystemMessage.h"

namespace Kelvarin {

// The text of a system error code (an errno value here), with the system's line end; empty for 0.
using Platform::FormatSystemMessage;

// The text of a Windows NTSTATUS code. This system has no table of those texts, so every code
// reads as one the system does not know: the text is empty.
std::string GetNtStatusMessage(std::uint32_t status);

}  // namespace Kelvarin

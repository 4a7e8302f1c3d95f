#pragma once
// Texts of system error codes and of the signals that end children.

#include <string>

namespace Kelvarin::Platform {

// The system's text of an errno value followed by a line end, as message tables give it;
// empty for 0 and for codes the system has no text for.
std::string FormatSystemMessage(int code);

// The system's text of a signal ("Killed"); empty for a number that is no signal.
std::string FormatSignalMessage(int signal);

}  // namespace Kelvarin::Platform

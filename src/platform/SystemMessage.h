#pragma once
// Texts of system error codes.

#include <string>

namespace Kelvarin::Platform {

// The system's text of an errno value followed by a line end, as message tables give it;
// empty for 0 and for codes the system has no text for.
std::string FormatSystemMessage(int code);

}  // namespace Kelvarin::Platform

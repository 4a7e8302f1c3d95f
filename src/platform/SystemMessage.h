#pragma once
// Texts of system error codes and of the signals that end children.

#include <cstdint>
#include <string>

namespace Kelvarin::Platform {

// The system's text of an errno value followed by a line end, as message tables give it;
// empty for 0 and for codes the system has no text for.
std::string FormatSystemMessage(int code);

// The text of the signal that ended a child whose exit code reads 128 plus the signal's number
// (as a shell and the child-process layer report it); empty for every other code.
std::string FormatExitSignalMessage(std::uint32_t exitCode);

}  // namespace Kelvarin::Platform

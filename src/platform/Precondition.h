#pragma once
// Precondition checks of the newer layers: a failed check is a logic error naming the place
// of the check, "Precondition failed at <file>:<line>".

#include <stdexcept>
#include <string>
#include <string_view>

namespace Kelvarin::Platform {

[[noreturn]] inline void ThrowPreconditionFailure(std::string_view file, int line) {
  // Keep the path from the source root on, so that the text does not depend on the build host.
  if (auto root = file.rfind("src/"); root != std::string_view::npos) file.remove_prefix(root);
  throw std::logic_error("Precondition failed at " + std::string(file) + ":" + std::to_string(line));
}

}  // namespace Kelvarin::Platform

#define KV_PRECONDITION(condition)                                      \
  do {                                                                  \
    if (!(condition)) ::Kelvarin::Platform::ThrowPreconditionFailure(__FILE__, __LINE__); \
  } while (false)

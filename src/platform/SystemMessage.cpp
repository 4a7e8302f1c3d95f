#include "platform/SystemMessage.h"

#include <csignal>
#include <cstring>

namespace Kelvarin::Platform {

std::string FormatSystemMessage(int code) {
  if (code <= 0) return {};
  const char* text = strerrordesc_np(code);
  if (text == nullptr) return {};
  return std::string(text) + "\n";
}

std::string FormatExitSignalMessage(std::uint32_t exitCode) {
  if (exitCode <= 128 || exitCode >= 128u + static_cast<std::uint32_t>(NSIG)) return {};
  const char* text = sigdescr_np(static_cast<int>(exitCode - 128));
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace Kelvarin::Platform

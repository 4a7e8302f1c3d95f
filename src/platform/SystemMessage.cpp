#include "platform/SystemMessage.h"

#include <cstring>

namespace Kelvarin::Platform {

std::string FormatSystemMessage(int code) {
  if (code <= 0) return {};
  const char* text = strerrordesc_np(code);
  if (text == nullptr) return {};
  return std::string(text) + "\n";
}

}  // namespace Kelvarin::Platform

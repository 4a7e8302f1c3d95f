/*
 * Looks up errno values and signal numbers in the GNU C library's fixed, untranslated texts, so
 * the wording does not follow the locale and unknown numbers give an empty string.
 */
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

std::string FormatSignalMessage(int signal) {
  if (signal <= 0 || signal >= NSIG) return {};
  const char* text = sigdescr_np(signal);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace Kelvarin::Platform

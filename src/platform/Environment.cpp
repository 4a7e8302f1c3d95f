/*
 * Builds a child's environment from three layers: the process's environ, the overlay, and the
 * caller's extra entries, a later layer winning by name. The overlay is one map of UTF-8 names and
 * values, and its mutex is held whenever it is read or changed. An empty overlay value is a stored
 * removal, which differs from having no entry: the first hides the process's variable, the second
 * lets it through.
 */
#include "platform/Environment.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Text.h"

extern char** environ;

namespace Kelvarin::Platform {
namespace {

struct Overlay {
  std::mutex mutex;
  // name -> value; an empty value means "removed for children".
  std::map<std::string, std::string> entries;
};

Overlay& TheOverlay() {
  static Overlay overlay;
  return overlay;
}

void Apply(std::map<std::string, std::string>& env, const std::string& entry) {
  // Splits at the first equals sign, so "A=b=c" sets A to "b=c" and "A=" removes A. An entry
  // without a name is ignored.
  auto eq = entry.find('=');
  if (eq == std::string::npos || eq == 0) return;
  std::string name = entry.substr(0, eq);
  std::string value = entry.substr(eq + 1);
  if (value.empty()) {
    env.erase(name);
  } else {
    env[name] = value;
  }
}

}  // namespace

void SetChildEnvironmentVariable(std::wstring_view name, std::wstring_view value) {
  auto& overlay = TheOverlay();
  std::lock_guard lock(overlay.mutex);
  overlay.entries[ToUtf8(name)] = ToUtf8(value);
}

void ResetChildEnvironmentVariable(std::wstring_view name) {
  auto& overlay = TheOverlay();
  std::lock_guard lock(overlay.mutex);
  overlay.entries.erase(ToUtf8(name));
}

std::optional<std::wstring> GetEnvironmentVariable(std::wstring_view name) {
  std::string narrow = ToUtf8(name);
  {
    auto& overlay = TheOverlay();
    std::lock_guard lock(overlay.mutex);
    auto it = overlay.entries.find(narrow);
    if (it != overlay.entries.end()) {
      if (it->second.empty()) return std::nullopt;
      return FromUtf8(it->second);
    }
  }
  const char* value = std::getenv(narrow.c_str());
  if (value == nullptr) return std::nullopt;
  return FromUtf8(value);
}

std::vector<std::string> BuildChildEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> env;
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
    std::string entry(*p);
    auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // Stored directly and not through Apply, so a variable that is empty in environ reaches the
    // child empty instead of being dropped.
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  {
    auto& overlay = TheOverlay();
    std::lock_guard lock(overlay.mutex);
    for (const auto& [name, value] : overlay.entries) Apply(env, name + "=" + value);
  }
  for (const auto& entry : extra) Apply(env, entry);
  // The map gives each name once, in sorted order.
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

std::size_t LongestEnvironmentEntry() {
  // MAX_ARG_STRLEN: 32 pages.
  const long page = ::sysconf(_SC_PAGESIZE);
  // With 4096-byte pages this is 131071: 131072 less one for the terminating NUL.
  return static_cast<std::size_t>(page > 0 ? page : 4096) * 32 - 1;
}

}  // namespace Kelvarin::Platform

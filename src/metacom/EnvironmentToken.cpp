#include "metacom/EnvironmentToken.h"

#include "platform/Environment.h"

namespace Kelvarin {

std::wstring MakeEnvironmentToken(std::wstring_view name) {
  if (name.empty()) return {};
  return std::wstring(kEnvironmentTokenPrefix) + std::wstring(name) + L"~";
}

EnvironmentTokenUse TranslateEnvironmentToken(std::wstring& text) {
  if (!text.starts_with(kEnvironmentTokenPrefix)) return {};
  // The closing character is dropped whatever it is.
  std::wstring_view name = std::wstring_view(text).substr(kEnvironmentTokenPrefix.size());
  if (name.empty()) return {};
  name.remove_suffix(1);
  EnvironmentTokenUse use{std::wstring(name), false};
  EnvironmentValue variable = GetEnvironmentValue(name);
  if (variable.found) {
    text = std::move(variable.value);
    use.found = true;
  }
  return use;
}

EnvironmentValue GetEnvironmentValue(std::wstring_view name) {
  // Such names cannot be in an environment; a NUL would also cut the name short.
  if (name.empty() || name.find_first_of(std::wstring_view(L"=\0", 2)) != std::wstring_view::npos) return {};
  std::optional<std::wstring> value = Platform::GetEnvironmentVariable(name);
  if (!value) return {};
  return {std::move(*value), true};
}

}  // namespace Kelvarin

/*
 * Checks a parameter's name and value against the room the repository has for them and builds the
 * refusal text when one is too long. An empty optional means the text fits; nothing is shortened
 * or stored here.
 */
#include "metacom/RepositoryParameters.h"

#include "platform/Text.h"

namespace Kelvarin {

std::optional<std::wstring> ParameterNameRefusal(std::wstring_view name, std::wstring_view outcome) {
  // The limit itself still fits: 256 characters pass and 257 are refused.
  if (name.size() <= kParameterNameLength) return std::nullopt;
  return Platform::Format(L"The name of the parameter %s is %d characters long, more than the %d a repository "
                          L"parameter's name holds: %s",
                          Platform::EscapeControlCharacters(name), static_cast<long long>(name.size()),
                          static_cast<long long>(kParameterNameLength), std::wstring(outcome));
}

std::optional<std::wstring> ParameterValueRefusal(std::wstring_view name, std::wstring_view value,
                                                  std::wstring_view outcome) {
  // The message names the parameter and the value's length but does not repeat the value, which
  // may run to thousands of characters.
  if (value.size() <= kParameterValueLength) return std::nullopt;
  return Platform::Format(L"The value of the parameter %s is %d characters long, more than the %d a repository "
                          L"parameter holds: %s",
                          Platform::EscapeControlCharacters(name), static_cast<long long>(value.size()),
                          static_cast<long long>(kParameterValueLength), std::wstring(outcome));
}

}  // namespace Kelvarin

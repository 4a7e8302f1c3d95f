#pragma once
// The repository's named parameters (dw_parameter) as the program writes them: a value has the
// room of dw_parameter_value, and one longer is refused by its name and length rather than handed
// to the repository, which would store it cut.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

// The characters dw_parameter_value holds.
inline constexpr std::size_t kParameterValueLength = 4000;

// "The value of the parameter NAME is N characters long, more than the 4000 a repository parameter
// holds: <outcome>"; nothing for a value that fits.
std::optional<std::wstring> ParameterValueRefusal(std::wstring_view name, std::wstring_view value,
                                                  std::wstring_view outcome);

}  // namespace Kelvarin

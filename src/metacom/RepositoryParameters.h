#pragma once
// The repository's named parameters (dw_parameter) as the program writes them: a name and a value
// have the room of dw_parameter_name and dw_parameter_value, and one longer is refused by its name
// and length rather than handed to the repository, which would store it cut. Beside them the
// room of a value of a job's parameters file, which stands for repository texts in a load's
// settings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

// The characters dw_parameter_name holds.
inline constexpr std::size_t kParameterNameLength = 256;
// The characters dw_parameter_value holds.
inline constexpr std::size_t kParameterValueLength = 4000;
// The characters a value of the parameters file may have.
inline constexpr std::size_t kLongestLoadParameterValue = 1000;

// "The name of the parameter NAME is N characters long, more than the 256 a repository parameter's
// name holds: <outcome>"; nothing for a name that fits.
std::optional<std::wstring> ParameterNameRefusal(std::wstring_view name, std::wstring_view outcome);
// "The value of the parameter NAME is N characters long, more than the 4000 a repository parameter
// holds: <outcome>"; nothing for a value that fits.
std::optional<std::wstring> ParameterValueRefusal(std::wstring_view name, std::wstring_view value,
                                                  std::wstring_view outcome);

}  // namespace Kelvarin

#pragma once
// Tokens written as a start text, a name and a closing "$" ("$P" name "$" for a repository
// parameter, "$KVL_EXP_" name "$" for an extended property).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

// Every token replaced by the value `lookup` gives for its name. A name without a value leaves
// its token as written, its closing "$" free to open the next token; a start without a closing
// "$" ends the scan and stays with the rest of the text. Values put in are not scanned again.
std::wstring ReplaceDollarTokens(const std::wstring& text, std::wstring_view tokenStart,
                                 const std::function<std::optional<std::wstring>(const std::wstring&)>& lookup);

}  // namespace Kelvarin

#pragma once
// Tokens written as a start text, a name and a closing "$" ("$P" name "$" for a repository
// parameter, "$KVL_EXP_" name "$" for an extended property).

#include <functional>
#include <string>
#include <string_view>

#include "platform/Lookup.h"

namespace Kelvarin {

// Every token replaced by the value `lookup` finds for its name. A name the lookup answers absent
// for leaves its token as written, its closing "$" free to open the next token; a start without a
// closing "$" ends the scan and stays with the rest of the text. Values put in are not scanned
// again. The text with its tokens replaced, or the failure of the first lookup that failed: a
// token whose value could not be read is never left in place as if it had none.
Platform::Lookup<std::wstring> ReplaceDollarTokens(
    const std::wstring& text, std::wstring_view tokenStart,
    const std::function<Platform::Lookup<std::wstring>(const std::wstring&)>& lookup);

}  // namespace Kelvarin

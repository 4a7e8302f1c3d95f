#pragma once
// The Hadoop attribute text of a connection: pairs written as name "[KVH]" value "[KVH]".

#include <map>
#include <string>
#include <string_view>

namespace Kelvarin {

// Adds the pairs of `text` to `attributes` (a later pair replaces an earlier one of the same
// name). False with `error` set for an empty text or a name without its closing marker (the pairs
// before it stay); false with `error` empty when characters without a marker remain at the end.
bool ParseHadoopConnectionAttributes(std::wstring_view text, std::map<std::wstring, std::wstring>& attributes,
                                     std::wstring& error);

}  // namespace Kelvarin

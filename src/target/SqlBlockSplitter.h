#pragma once
// The statements of an SQL block: texts separated by a separator text ("<EOS>" unless the
// repository stores another). A separator inside a single-quoted literal does not split; a line
// end ends any literal, so a lone quote hides nothing beyond its own line.

#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::TargetAccess {

// The pieces before each separator as they are, then the rest with trailing white space
// removed when that leaves text. An empty separator splits nothing.
std::vector<std::wstring> SplitStatements(std::wstring_view text, std::wstring_view separator);

}  // namespace Kelvarin::TargetAccess

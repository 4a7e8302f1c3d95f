#pragma once
// Comment removal for SQL texts: statements that the target operations run, and the transform
// code of load columns.

#include <string>
#include <string_view>

namespace Kelvarin {

// The text without its line comments ("--" up to and including the line end, "\r\n" or "\n",
// and one empty line right after it) and block comments ("/*" ... "*/"; each "*/" removes only
// the innermost comment it closes, and an opening without a closing stays), trimmed at both
// ends. Text inside a literal or a quoted name ('...' or "...", a doubled quote staying inside)
// is never a comment of either kind, and "--" inside a block comment is no line comment.
std::wstring StripSqlLineComments(std::wstring text);

// The code without its line comments: each "--" through the next line feed, or to the end when
// none follows. As above, text inside a literal or a quoted name is never a comment, nor is "--"
// inside a block comment; block comments stay, and nothing is trimmed.
std::wstring RemoveDashComments(std::wstring_view code);

}  // namespace Kelvarin

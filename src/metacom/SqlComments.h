#pragma once
// Comment removal for SQL texts that the target operations run.

#include <string>

namespace Kelvarin {

// The text without its line comments ("--" up to and including the line end, "\r\n" or "\n",
// and one empty line right after it) and block comments ("/*" ... "*/"; each "*/" removes only
// the innermost comment it closes, and an opening without a closing stays), trimmed at both
// ends. Text inside a literal or a quoted name ('...' or "...", a doubled quote staying inside)
// is never a comment of either kind, and "--" inside a block comment is no line comment.
std::wstring StripSqlLineComments(std::wstring text);

}  // namespace Kelvarin

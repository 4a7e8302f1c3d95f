#include "metacom/SqlComments.h"

#include <string_view>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The length of the line end at `position` ("\r\n" or "\n"), 0 when there is none.
std::size_t LineEndAt(std::wstring_view text, std::size_t position) {
  if (text.substr(position, 2) == L"\r\n") return 2;
  if (text.substr(position, 1) == L"\n") return 1;
  return 0;
}

std::wstring RemoveLineComments(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  bool inLiteral = false;
  for (std::size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (inLiteral) {
      // A doubled quote closes and reopens the literal.
      if (c == L'\'') inLiteral = false;
      out += c;
      ++i;
    } else if (c == L'\'') {
      inLiteral = true;
      out += c;
      ++i;
    } else if (text.substr(i, 2) == L"/*") {
      // Kept whole for the block-comment pass, whatever it holds.
      const std::size_t close = text.find(L"*/", i + 2);
      const std::size_t end = close == std::wstring_view::npos ? text.size() : close + 2;
      out += text.substr(i, end - i);
      i = end;
    } else if (text.substr(i, 2) == L"--") {
      const std::size_t newline = text.find(L'\n', i + 2);
      if (newline == std::wstring_view::npos) break;
      i = newline + 1;
      i += LineEndAt(text, i);  // the empty line after a comment line goes with it
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Each "*/" removes the innermost comment it closes; the scan goes on after it, so the outer
// part of a nested comment stays.
std::wstring RemoveBlockComments(std::wstring_view text) {
  std::wstring out;
  for (;;) {
    const std::size_t first = text.find(L"/*");
    if (first == std::wstring_view::npos) break;
    const std::size_t close = text.find(L"*/", first + 2);
    if (close == std::wstring_view::npos) break;
    const std::size_t start = text.rfind(L"/*", close - 2);
    out += text.substr(0, start);
    text.remove_prefix(close + 2);
  }
  return out + std::wstring(text);
}

}  // namespace

std::wstring StripSqlLineComments(std::wstring text) {
  return Platform::Trim(RemoveBlockComments(RemoveLineComments(Platform::TrimLeft(text))));
}

}  // namespace Kelvarin

#include "metacom/SqlComments.h"

#include <string_view>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

bool IsQuote(wchar_t c) { return c == L'\'' || c == L'"'; }

// Just after the closing quote of the literal (or quoted name) that opens at `start`; a doubled
// quote stays inside. The end of the text when it is never closed.
std::size_t QuotedEnd(std::wstring_view text, std::size_t start) {
  const wchar_t quote = text[start];
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] != quote) continue;
    if (i + 1 < text.size() && text[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

// The length of the line end at `position` ("\r\n" or "\n"), 0 when there is none.
std::size_t LineEndAt(std::wstring_view text, std::size_t position) {
  if (text.substr(position, 2) == L"\r\n") return 2;
  if (text.substr(position, 1) == L"\n") return 1;
  return 0;
}

// The text with every literal and quoted name copied whole; at any other position `atText` copies
// (or skips) what stands there and gives the position after it.
template <typename AtText>
std::wstring CopyOutsideLiterals(std::wstring_view text, AtText atText) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsQuote(text[i])) {
      const std::size_t end = QuotedEnd(text, i);
      out += text.substr(i, end - i);
      i = end;
    } else {
      i = atText(i, out);
    }
  }
  return out;
}

// `emptyLineToo`: the empty line right after a comment goes with it.
std::wstring RemoveLineComments(std::wstring_view text, bool emptyLineToo) {
  return CopyOutsideLiterals(text, [text, emptyLineToo](std::size_t i, std::wstring& out) {
    if (text.substr(i, 2) == L"/*") {
      // Kept whole for the block-comment pass, whatever it holds.
      const std::size_t close = text.find(L"*/", i + 2);
      const std::size_t end = close == std::wstring_view::npos ? text.size() : close + 2;
      out += text.substr(i, end - i);
      return end;
    }
    if (text.substr(i, 2) == L"--") {
      const std::size_t newline = text.find(L'\n', i + 2);
      if (newline == std::wstring_view::npos) return text.size();
      return newline + 1 + (emptyLineToo ? LineEndAt(text, newline + 1) : 0);
    }
    out += text[i];
    return i + 1;
  });
}

// Each "*/" removes the innermost comment it closes; the scan goes on after it, so the outer
// part of a nested comment stays. An opening without a closing stays with the rest of the text.
std::wstring RemoveBlockComments(std::wstring_view text) {
  return CopyOutsideLiterals(text, [text](std::size_t i, std::wstring& out) {
    const std::size_t close = text.substr(i, 2) == L"/*" ? text.find(L"*/", i + 2) : std::wstring_view::npos;
    if (close == std::wstring_view::npos) {
      out += text[i];
      return i + 1;
    }
    const std::size_t innermost = text.rfind(L"/*", close - 2);
    out += text.substr(i, innermost - i);
    return close + 2;
  });
}

}  // namespace

std::wstring StripSqlLineComments(std::wstring text) {
  return Platform::Trim(RemoveBlockComments(RemoveLineComments(Platform::TrimLeft(text), true)));
}

std::wstring RemoveDashComments(std::wstring_view code) { return RemoveLineComments(code, false); }

}  // namespace Kelvarin

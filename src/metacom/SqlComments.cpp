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

std::wstring RemoveLineComments(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsQuote(text[i])) {
      const std::size_t end = QuotedEnd(text, i);
      out += text.substr(i, end - i);
      i = end;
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
      out += text[i++];
    }
  }
  return out;
}

// Each "*/" removes the innermost comment it closes; the scan goes on after it, so the outer
// part of a nested comment stays.
std::wstring RemoveBlockComments(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsQuote(text[i])) {
      const std::size_t end = QuotedEnd(text, i);
      out += text.substr(i, end - i);
      i = end;
    } else if (text.substr(i, 2) == L"/*") {
      const std::size_t close = text.find(L"*/", i + 2);
      if (close == std::wstring_view::npos) {
        out += text.substr(i);
        break;
      }
      const std::size_t innermost = text.rfind(L"/*", close - 2);
      out += text.substr(i, innermost - i);
      i = close + 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

std::wstring StripSqlLineComments(std::wstring text) {
  return Platform::Trim(RemoveBlockComments(RemoveLineComments(Platform::TrimLeft(text))));
}

}  // namespace Kelvarin

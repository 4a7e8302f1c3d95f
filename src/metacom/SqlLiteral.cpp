/*
 * Turns texts into the inside of single-quoted SQL literals, without the enclosing quotes, and
 * names into complete double-quoted identifiers.
 */
#include "metacom/SqlLiteral.h"

#include "platform/Text.h"

namespace Kelvarin {

std::wstring DoubleSingleQuotesInRecord(std::wstring_view text) {
  std::wstring literal = DoubleSingleQuotesInData(text);
  for (wchar_t& c : literal) {
    if (c == L'\0') c = Platform::kReplacementCharacter;
  }
  return literal;
}

std::wstring CutAndDoubleSingleQuotesInRecord(std::wstring_view text, std::size_t maxLength) {
  // With `maxLength` 3, "ab'cd" becomes "ab''": the literal may exceed the limit, the stored value
  // does not.
  return DoubleSingleQuotesInRecord(text.substr(0, maxLength));
}

std::wstring DoubleSingleQuotesInData(std::wstring_view text) { return Platform::Replace(text, L"'", L"''"); }

std::wstring QuoteTeradataName(std::wstring_view name) {
  return L"\"" + Platform::Replace(name, L"\"", L"\"\"") + L"\"";
}

}  // namespace Kelvarin

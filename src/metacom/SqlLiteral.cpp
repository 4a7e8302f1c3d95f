#include "metacom/SqlLiteral.h"

#include "platform/Text.h"

namespace Kelvarin {

std::wstring DoubleSingleQuotes(std::wstring_view text) {
  std::wstring literal;
  literal.reserve(text.size() + 2);
  for (wchar_t c : text) {
    if (c == L'\'') literal += L'\'';
    literal += c == L'\0' ? Platform::kReplacementCharacter : c;
  }
  return literal;
}

std::wstring DoubleSingleQuotesInScript(std::wstring_view text) { return Platform::Replace(text, L"'", L"''"); }

std::wstring CutAndDoubleSingleQuotes(std::wstring_view text, std::size_t maxLength) {
  return DoubleSingleQuotes(text.substr(0, maxLength));
}

std::wstring QuoteTeradataName(std::wstring_view name) {
  return L"\"" + Platform::Replace(name, L"\"", L"\"\"") + L"\"";
}

}  // namespace Kelvarin

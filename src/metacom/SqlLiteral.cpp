#include "metacom/SqlLiteral.h"

#include "platform/Text.h"

namespace Kelvarin {

std::wstring DoubleSingleQuotes(std::wstring_view text) { return Platform::Replace(text, L"'", L"''"); }

std::wstring CutAndDoubleSingleQuotes(std::wstring_view text, std::size_t maxLength) {
  return DoubleSingleQuotes(text.substr(0, maxLength));
}

}  // namespace Kelvarin

// The column types of the TPT jobs' schemas.

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {

// Only CHAR and VARCHAR types with a bracketed length are resized, and only for a UTF16 or UTF8
// set or when widen is set. Everything else returns the normalised type, so charToVarchar has no
// effect on a type that is not resized.
std::wstring TargetOperations::GetTptColumnType(const std::wstring& dataType, bool widen,
                                                const std::wstring& characterSet, bool charToVarchar) {
  std::wstring result = NormaliseIdentityDataType(dataType);
  if (Platform::ToUpper(Platform::Trim(result)) == L"DATE") result = L"ANSIDATE";
  const std::wstring type = Platform::ToUpper(Platform::Trim(dataType));
  const std::wstring set = Platform::ToUpper(characterSet);
  const bool utf16 = set.find(L"UTF16") != std::wstring::npos;
  const bool utf8 = set.find(L"UTF8") != std::wstring::npos;
  if (!utf16 && !utf8 && !widen) return result;
  const std::size_t open = type.find(L'(');
  if (open == std::wstring::npos) return result;
  std::wstring base = type.substr(0, open);
  if (charToVarchar && base == L"CHAR") base = L"VARCHAR";
  if (base != L"VARCHAR" && base != L"CHAR") return result;
  if (type.find(L')') == std::wstring::npos) return result;
  std::int32_t length = ReadLeadingDigits(std::wstring_view(type).substr(open + 1));
  // Widening comes before the multiplication, so the three extra characters are scaled too:
  // VARCHAR(50) widened becomes VARCHAR(106) for UTF16, (50 + 3) * 2, and VARCHAR(159) for UTF8.
  if (widen) length += 3;
  if (utf16) {
    length *= 2;
  } else if (utf8) {
    length *= 3;
  }
  return Platform::Format(L"%s(%d)", base, length);
}

}  // namespace Kelvarin::TargetAccess

/*
 * Expands "$" tokens in a file name one pair at a time, rescanning from the start after each. A
 * token is tried as the sequence first and then by DateTimeText; one that neither takes ends the
 * work, even when later pairs could be replaced.
 */
#include "loads/LoadFileTokens.h"

#include "platform/Text.h"

namespace Kelvarin {
namespace {

bool Holds(const std::wstring& token, const wchar_t* letters) { return token.find(letters) != std::wstring::npos; }

// The order is fixed and other characters of the token are dropped: "DD-MM" on the fifth of March
// gives "0305".
std::optional<std::wstring> DateTimeText(const std::wstring& token, const std::tm& now, bool twoDigitYearIsDate) {
  const bool fullYear = Holds(token, L"YYYY");
  const bool shortYear = Holds(token, L"YY");
  const bool month = Holds(token, L"MM"), day = Holds(token, L"DD"), hour = Holds(token, L"HH"),
             minute = Holds(token, L"MI"), second = Holds(token, L"SS");
  // Without `twoDigitYearIsDate`, "YY" alone gives nothing, yet "YYMM" passes through its "MM" and
  // still writes the two-digit year.
  if (!(fullYear || (shortYear && twoDigitYearIsDate) || month || day || hour || minute || second)) {
    return std::nullopt;
  }
  std::wstring text;
  if (fullYear) {
    text += Platform::Format(L"%04d", now.tm_year + 1900);
  } else if (shortYear) {
    text += Platform::Format(L"%02d", (now.tm_year + 1900) % 100);
  }
  if (month) text += Platform::Format(L"%02d", now.tm_mon + 1);
  if (day) text += Platform::Format(L"%02d", now.tm_mday);
  if (hour) text += Platform::Format(L"%02d", now.tm_hour);
  if (minute) text += Platform::Format(L"%02d", now.tm_min);
  if (second) text += Platform::Format(L"%02d", now.tm_sec);
  return text;
}

}  // namespace

std::optional<std::wstring> ReplaceLoadFileTokens(std::wstring text, const std::tm& now, bool twoDigitYearIsDate,
                                                  const std::function<std::optional<std::int32_t>()>& sequence) {
  while (true) {
    const std::size_t first = text.find(L'$');
    if (first == std::wstring::npos) return text;
    const std::size_t second = text.find(L'$', first + 1);
    if (second == std::wstring::npos) return text;
    const std::wstring token = text.substr(first + 1, second - first - 1);
    std::wstring value;
    if (Platform::EqualsNoCase(token, L"SEQUENCE")) {
      // Drawn anew for each "SEQUENCE" pair, so a name with two of them calls `sequence` twice.
      const std::optional<std::int32_t> number = sequence();
      if (!number) return std::nullopt;
      value = Platform::Format(L"%d", *number);
    } else if (auto dateTime = DateTimeText(token, now, twoDigitYearIsDate)) {
      value = *dateTime;
    } else {
      return text;
    }
    // Both "$" go and the value brings none, so the loop ends.
    text.replace(first, second - first + 1, value);
  }
}

}  // namespace Kelvarin

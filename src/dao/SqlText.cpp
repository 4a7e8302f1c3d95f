/*
 * Turns values into SQL literal text and checks texts that callers supply ready for splicing. The
 * Require functions throw before a statement can be built, the formatting functions return new
 * strings, and nothing here runs SQL or keeps state.
 */
#include "dao/SqlText.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <stdexcept>

#include "metacom/SqlLiteral.h"

namespace Kelvarin::Dao {
namespace {

// ODBC counts a timestamp's fraction in billionths of a second, so valid values stay below this.
constexpr SQLUINTEGER kBillion = 1'000'000'000;

}  // namespace

std::wstring EscapeQuotes(std::wstring_view text) { return DoubleSingleQuotesInData(text); }

std::wstring QuoteSqlString(std::wstring_view text) { return L"'" + EscapeQuotes(text) + L"'"; }

void RequireQuotesDoubled(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\'') continue;
    if (i + 1 == text.size() || text[i + 1] != L'\'') {
      throw std::invalid_argument("A text value holds a single quote that is not doubled");
    }
    // Steps over the second quote of the pair. Three quotes in a row are thus refused: the first
    // two make a pair and the third stands alone.
    ++i;
  }
}

bool IsDecimalInteger(std::wstring_view text) {
  // A lone minus sign fails, as its size of 1 is not greater than the 1 skipped. The range is not
  // checked, so a number too large for a key still passes.
  const std::size_t digits = !text.empty() && text.front() == L'-' ? 1 : 0;
  return text.size() > digits && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(),
                                             [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

void RequireDecimalKeyList(std::wstring_view keys) {
  const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  std::size_t i = 0;
  // Each pass reads one key with its blanks and then needs the end or a comma. "1, -2" passes; "1
  // 2" stops at the missing comma, and "1," at the next pass, which finds no digit.
  while (true) {
    while (i < keys.size() && isBlank(keys[i])) ++i;
    if (i < keys.size() && keys[i] == L'-') ++i;
    const std::size_t digits = i;
    while (i < keys.size() && isDigit(keys[i])) ++i;
    if (i == digits) break;
    while (i < keys.size() && isBlank(keys[i])) ++i;
    if (i == keys.size()) return;
    if (keys[i] != L',') break;
    ++i;
  }
  throw std::invalid_argument("A key list holds decimal keys separated by commas, and at least one");
}

std::wstring TimestampToSqlText(const SQL_TIMESTAMP_STRUCT& timestamp, std::uint32_t fractionDigits) {
  // A larger fraction would print as ten digits and shift its value by one place.
  if (timestamp.fraction >= kBillion) throw std::logic_error("Data is not valid");
  std::wstring text = fmt::format(L"{:04}-{:02}-{:02} {:02}:{:02}:{:02}", timestamp.year, timestamp.month,
                                  timestamp.day, timestamp.hour, timestamp.minute, timestamp.second);
  if (fractionDigits == 0) return text;
  // Leading zeros carry the place value: 5000000 becomes "005000000", and three digits of it are
  // "005".
  std::wstring fraction = fmt::format(L"{:09}", timestamp.fraction);
  fraction.resize(fractionDigits, L'0');  // cut to the digits asked for, or fill on the right
  return text + L"." + fraction;
}

std::wstring QuoteTimestamp(const SQL_TIMESTAMP_STRUCT& timestamp, std::uint32_t fractionDigits) {
  return L"'" + TimestampToSqlText(timestamp, fractionDigits) + L"'";
}

std::wstring OracleDateLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) {
  return fmt::format(L"TO_DATE('{:04}-{:02}-{:02} {:02}:{:02}:{:02}', 'yyyy-mm-dd hh24:mi:ss')", timestamp.year,
                     timestamp.month, timestamp.day, timestamp.hour, timestamp.minute, timestamp.second);
}

std::vector<std::wstring> IntegersToStrings(const std::vector<std::int32_t>& values) {
  std::vector<std::wstring> texts;
  texts.reserve(values.size());
  for (std::int32_t value : values) texts.push_back(std::to_wstring(value));
  return texts;
}

std::wstring ToUpperCopy(std::wstring_view text, const std::locale& locale) {
  std::wstring upper(text);
  // Converts in place, one character for one, so the length never changes.
  std::use_facet<std::ctype<wchar_t>>(locale).toupper(upper.data(), upper.data() + upper.size());
  return upper;
}

}  // namespace Kelvarin::Dao

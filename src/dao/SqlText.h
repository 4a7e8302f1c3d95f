#pragma once
// The literal forms that data-access statements splice their values in with: quoted text,
// timestamps, key lists. Every text value goes through EscapeQuotes or QuoteSqlString, so a
// value can never end its literal early.

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::Dao {

// Every single quote doubled (DoubleSingleQuotesInData); no quotes are added. What the data-access
// statements write and look up is the repository's data: a NUL stays, and the statement that holds
// it is refused where it is sent, never run with another character in its place.
std::wstring EscapeQuotes(std::wstring_view text);
// The text as a quoted SQL literal: 'O''Neil'.
std::wstring QuoteSqlString(std::wstring_view text);
// For the few statements that take their callers' texts with the quotes already doubled: a text
// with a single quote that is not doubled ("o'clock", not "o''clock") would end its literal
// early, so it is refused (std::invalid_argument) before any statement is built.
void RequireQuotesDoubled(std::wstring_view text);
// Whether the text is one decimal integer (digits after an optional minus sign, nothing else), as
// a key that goes into a statement unquoted must be.
bool IsDecimalInteger(std::wstring_view text);
// For the statements that take a caller's list of keys as SQL text (the inside of an IN list):
// anything but decimal integers separated by commas, with blanks around them allowed, is
// refused (std::invalid_argument) before any statement is built; so is an empty list.
void RequireDecimalKeyList(std::wstring_view keys);

// "yyyy-mm-dd hh:mi:ss.f..." with exactly `fractionDigits` digits after the point (the leading
// digits of the fraction of a second, cut, not rounded); no point at all for 0 digits. No quotes.
// A fraction of a second or more is refused as not valid.
std::wstring TimestampToSqlText(const SQL_TIMESTAMP_STRUCT& timestamp, std::uint32_t fractionDigits);
// The same between single quotes: '2024-01-02 03:04:05.000'.
std::wstring QuoteTimestamp(const SQL_TIMESTAMP_STRUCT& timestamp, std::uint32_t fractionDigits);
// TO_DATE('yyyy-mm-dd hh:mi:ss', 'yyyy-mm-dd hh24:mi:ss'); the fraction is not written.
std::wstring OracleDateLiteral(const SQL_TIMESTAMP_STRUCT& timestamp);

// Each integer in decimal, in order; the caller joins them.
std::vector<std::wstring> IntegersToStrings(const std::vector<std::int32_t>& values);

// Upper-cased with the locale's wide-character classification.
std::wstring ToUpperCopy(std::wstring_view text, const std::locale& locale);

}  // namespace Kelvarin::Dao

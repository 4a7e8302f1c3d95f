#include "odbc_client/ColumnData.h"

#include <algorithm>
#include <vector>

#include "odbc_client/KvOdbcEntryPoints.h"

namespace Kelvarin {
namespace {

// The most characters one call asks for: a part stays well within what the shared-memory
// server reads at once, whatever the value's length.
constexpr std::size_t kLargestPart = std::size_t{1} << 20;

template <typename Unit>
SQLRETURN GetWholeCharacters(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, std::size_t expected,
                             ColumnValue<std::basic_string<Unit>>& text) {
  text = {};
  std::size_t room = std::clamp<std::size_t>(expected, 1, kLargestPart);
  std::vector<Unit> buffer;
  SQLRETURN last = SQL_SUCCESS;
  for (bool first = true;; first = false) {
    // Room for the part and its terminator, filled with a unit no driver writes after it.
    buffer.assign(room + 1, static_cast<Unit>(~Unit{}));
    SQLLEN indicator = 0;
    const SQLRETURN result = SQLGetData(statement, column, cType, buffer.data(),
                                        static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &indicator);
    // A part that ended the value just when it filled its room is followed by no more.
    if (result == SQL_NO_DATA) return first ? SQL_ERROR : last;
    if (!Succeeded(result)) return result;
    last = result;
    if (indicator == SQL_NULL_DATA) return result;
    text.isNull = false;
    std::size_t units = 0;
    bool more = false;
    if (indicator >= 0) {
      const auto left = static_cast<std::size_t>(indicator) / sizeof(Unit);
      units = std::min(left, room);
      more = left > room;
      room = std::clamp<std::size_t>(left - units, 1, kLargestPart);
    } else {
      // No length: the part ends at the last zero unit, its terminator.
      const auto end = std::find(buffer.rbegin(), buffer.rend(), Unit{});
      units = std::min<std::size_t>(end == buffer.rend() ? room : buffer.rend() - end - 1, room);
      more = result == SQL_SUCCESS_WITH_INFO && units == room;
      room = std::min(room * 2, kLargestPart);
    }
    text.value.append(buffer.data(), units);
    if (!more) return result;
  }
}

}  // namespace

SQLRETURN GetWholeText(KvOdbcHandle statement, SQLUSMALLINT column, std::size_t expected,
                       ColumnValue<std::u16string>& text) {
  return GetWholeCharacters(statement, column, SQL_C_WCHAR, expected, text);
}

SQLRETURN GetWholeNarrowText(KvOdbcHandle statement, SQLUSMALLINT column, std::size_t expected,
                             ColumnValue<std::string>& text) {
  return GetWholeCharacters(statement, column, SQL_C_CHAR, expected, text);
}

SQLRETURN GetInteger(KvOdbcHandle statement, SQLUSMALLINT column, ColumnValue<SQLINTEGER>& integer) {
  integer = {};
  SQLLEN indicator = 0;
  const SQLRETURN result = SQLGetData(statement, column, SQL_C_SLONG, &integer.value, sizeof integer.value, &indicator);
  integer.isNull = !Succeeded(result) || indicator == SQL_NULL_DATA;
  if (integer.isNull) integer.value = 0;
  return result;
}

}  // namespace Kelvarin

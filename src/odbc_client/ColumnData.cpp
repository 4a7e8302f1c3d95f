#include "odbc_client/ColumnData.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_client/KvOdbcEntryPoints.h"

namespace Kelvarin {
namespace {

// The most characters one call asks for; the server program reads a value into a buffer of its
// own, and each part must fit it whole with its terminator.
constexpr std::size_t kLargestPart = std::size_t{1} << 20;
static_assert((kLargestPart + 1) * sizeof(char16_t) <= kLargestValueBuffer,
              "a part the reader asks for must fit the server program's value buffer");

// Whether the statement's last call left the driver's word that the value goes on past the part
// it wrote (SQLSTATE 01004, string data right truncated).
bool MoreIsLeft(KvOdbcHandle statement) {
  for (SQLSMALLINT record = 1;; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLWCHAR message[256] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetDiagRecW(SQL_HANDLE_STMT, statement, record, state, &nativeError, message, 256, &length))) {
      return false;
    }
    if (std::u16string_view(reinterpret_cast<const char16_t*>(state), 5) == u"01004") return true;
  }
}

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
    // More is read only while the driver says more is left: a part may fill less than its room (a
    // driver that cuts only between whole characters), and one that fills it may end the value.
    const bool more = result == SQL_SUCCESS_WITH_INFO && MoreIsLeft(statement);
    std::size_t units = 0;
    if (!more && indicator >= 0) {
      units = std::min(static_cast<std::size_t>(indicator) / sizeof(Unit), room);
    } else {
      // The part ends at its terminator, the last zero unit written.
      const auto end = std::find(buffer.rbegin(), buffer.rend(), Unit{});
      units = std::min<std::size_t>(end == buffer.rend() ? room : buffer.rend() - end - 1, room);
    }
    text.value.append(buffer.data(), units);
    if (!more) return result;
    // Room for what the driver says is left; without a length, twice the last.
    const std::size_t total = indicator >= 0 ? static_cast<std::size_t>(indicator) / sizeof(Unit) : 0;
    room = indicator >= 0 ? std::clamp<std::size_t>(total > units ? total - units : 1, 1, kLargestPart)
                          : std::min(room * 2, kLargestPart);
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

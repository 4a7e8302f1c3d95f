#pragma once
// The values of the current row read with SQLGetData, column by column: a text whole, however
// long. It comes in parts, each call taking up where the last one ended, with room for as much as
// the driver says is left, so that nothing is ever kept cut; a NUL inside a text is kept with the
// rest. Another part is read while the driver says more is left (SQL_SUCCESS_WITH_INFO with
// SQLSTATE 01004), never because a part filled its room: a driver may write less than the room (it
// cuts only between whole characters), and a part that fills it may be the last. A part that more
// follows, or whose length the driver does not report (SQL_NO_TOTAL), ends at its terminator: the
// buffer is filled with a unit that is not zero before each call, so the terminator is the last
// zero unit in it, however many NULs the text holds. The caller reads a row's columns in ascending
// order, as many drivers require.

#include <cstddef>
#include <string>

#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

// A column read by these calls: its value, and whether it was NULL (the value is then empty or 0).
template <typename Value>
struct ColumnValue {
  Value value{};
  bool isNull = true;
};

// Column `column` (from 1) of the current row of `statement`: wide text (UTF-16 units as the
// driver gives them), 8-bit text, or a 32-bit integer. The first part of a text has room for
// `expected` characters (the column's width: one call for every value that fits its column). The
// result is the last call's code; a failure leaves its diagnostic on the statement.
SQLRETURN GetWholeText(KvOdbcHandle statement, SQLUSMALLINT column, std::size_t expected,
                       ColumnValue<std::u16string>& text);
SQLRETURN GetWholeNarrowText(KvOdbcHandle statement, SQLUSMALLINT column, std::size_t expected,
                             ColumnValue<std::string>& text);
SQLRETURN GetInteger(KvOdbcHandle statement, SQLUSMALLINT column, ColumnValue<SQLINTEGER>& integer);

}  // namespace Kelvarin

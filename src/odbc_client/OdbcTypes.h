#pragma once
// The ODBC types and constants of the driver manager's headers (SQLWCHAR is UTF-16 there).
// Only the declarations are used: the program never links the driver manager.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/Text.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide text must be UTF-16");
static_assert(sizeof(SQLLEN) == 8, "SQLLEN must be 64-bit");

namespace Kelvarin {

// UTF-16 program text (Platform::ToSqlWide) handed to ODBC as wide text, null-terminated.
inline const SQLWCHAR* AsSqlWChar(const std::u16string& text) {
  return reinterpret_cast<const SQLWCHAR*>(text.c_str());
}

// The length a statement's text is sent with: statements always go with their length, never as
// a null-terminated text, so that a NUL inside one cannot cut it short.
inline SQLINTEGER SqlTextLength(const std::u16string& text) { return static_cast<SQLINTEGER>(text.size()); }

// SQL_SUCCESS_WITH_INFO counts as success: the information is a diagnostic, not a failure.
inline bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// How many units of a bound text buffer of `capacity` units (one more holds the terminator) hold
// the fetched value, never past capacity: as many as the driver reported (`indicator`, in bytes),
// a NUL among them, else (no length reported) up to the terminator.
template <typename Unit>
std::size_t BoundTextUnits(const Unit* units, std::size_t capacity, SQLLEN indicator) {
  if (indicator >= 0) return std::min(capacity, static_cast<std::size_t>(indicator) / sizeof(Unit));
  std::size_t used = 0;
  while (used < capacity && units[used] != 0) ++used;
  return used;
}

// The text of a bound wide buffer of `capacity` units (BoundTextUnits); NULL reads empty. A cut
// at the capacity that falls between the two halves of a character outside the basic plane drops
// the lone half.
inline std::wstring BoundText(const SQLWCHAR* units, std::size_t capacity, SQLLEN indicator) {
  if (indicator == SQL_NULL_DATA) return {};
  std::size_t used = BoundTextUnits(units, capacity, indicator);
  if (used > 0 && units[used - 1] >= 0xD800 && units[used - 1] <= 0xDBFF) --used;
  return Platform::FromSqlWide(units, static_cast<std::ptrdiff_t>(used));
}

}  // namespace Kelvarin

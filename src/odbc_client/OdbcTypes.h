#pragma once
// The ODBC types and constants of the driver manager's headers (SQLWCHAR is UTF-16 there).
// Only the declarations are used: the program never links the driver manager.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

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

}  // namespace Kelvarin

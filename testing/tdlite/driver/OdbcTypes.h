#pragma once
// ODBC's view of the engine's types and values: column descriptions, and the conversions between
// engine values and the application's C buffers (result columns, parameters).

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>

#include "testing/tdlite/driver/Diagnostics.h"
#include "testing/tdlite/engine/Value.h"

namespace Kelvarin::Testing::TdLite::Driver {

struct OdbcType {
  SQLSMALLINT sqlType = SQL_VARCHAR;      // concise type (SQL_TYPE_TIMESTAMP, or SQL_TIMESTAMP for ODBC 2)
  SQLSMALLINT verboseType = SQL_VARCHAR;  // SQL_DATETIME for the date and time types
  SQLSMALLINT datetimeCode = 0;           // SQL_CODE_DATE, ... for SQL_DATETIME
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  SQLLEN octetLength = 0;
  SQLLEN displaySize = 0;
  SQLSMALLINT numericRadix = 0;  // 10 for numbers, 0 for none
  SQLSMALLINT defaultCType = SQL_C_CHAR;
  std::string typeName;
  bool text = false;
};

OdbcType DescribeType(const TypeInfo& type, bool odbc3);

enum class Conversion { Ok, Truncated, Failed };

// Writes `value` into an application buffer as C type `cType` (SQL_C_DEFAULT taken from `type`).
// `offset` (SQLGetData's position in a long value, or nullptr) is where this part starts and is
// moved past what was written. A text cut to the buffer ends before a character that does not fit
// whole when `wholeCharacters` is set, else wherever the buffer ends. Failures are recorded in
// `diagnostics`.
Conversion PutValue(const Value& value, const TypeInfo& type, bool odbc3, SQLSMALLINT cType, SQLPOINTER target,
                    SQLLEN bufferLength, SQLLEN* indicator, std::size_t* offset, Diagnostics& diagnostics,
                    bool wholeCharacters = false);

// The engine value of an input parameter buffer; false (with a diagnostic) when it cannot be read.
bool ReadParameter(SQLSMALLINT cType, SQLSMALLINT sqlType, SQLPOINTER value, SQLLEN bufferLength, const SQLLEN* indicator,
                   Value& result, Diagnostics& diagnostics);

}  // namespace Kelvarin::Testing::TdLite::Driver

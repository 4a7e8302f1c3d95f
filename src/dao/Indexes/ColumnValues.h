#pragma once
// Values of many-column inserts and updates, each kept with its column: an integer is written in
// decimal, a text as a quoted literal with its single quotes doubled, a timestamp between quotes
// with the fraction digits the repository type takes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::Dao {

using ColumnValue = std::variant<std::int32_t, std::wstring, SQL_TIMESTAMP_STRUCT>;

struct ColumnAssignment {
  const wchar_t* column;
  ColumnValue value;
};

using ColumnAssignments = std::vector<ColumnAssignment>;

// How a value is written; `quoteNumbers` puts an integer between single quotes too.
struct LiteralForm {
  std::uint32_t fractionDigits;
  bool quoteNumbers = false;
};

std::wstring SqlLiteral(const ColumnValue& value, LiteralForm form);

// The column names joined with ", ".
std::wstring ColumnNameList(const ColumnAssignments& columns);
// The values joined with ", ".
std::wstring ValueList(const ColumnAssignments& columns, LiteralForm form);
// prefix + "column = value" for each column, joined with ", ".
std::wstring SetList(const ColumnAssignments& columns, LiteralForm form, const std::wstring& prefix);

}  // namespace Kelvarin::Dao

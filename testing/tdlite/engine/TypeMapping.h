#pragma once
// Column types: Teradata-like declared types ("VARCHAR(64)", "TIMESTAMP(6)", "DECIMAL(18,2)")
// mapped to neutral kinds that the ODBC driver and the DBC catalog views describe further.

#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Testing::TdLite {

struct Value;

enum class SqlKind {
  Char, VarChar, LongVarChar, TinyInt, SmallInt, Integer, BigInt, Decimal, Double,
  Date, Time, Timestamp, Binary, VarBinary, LongVarBinary
};

struct TypeInfo {
  SqlKind kind = SqlKind::VarChar;
  long long length = 255;  // characters of text, bytes of binary, digits of numbers, characters of times
  int scale = 0;           // digits after the decimal point, or fractional-second digits
  std::string typeName = "VARCHAR";

  bool IsText() const { return kind == SqlKind::Char || kind == SqlKind::VarChar || kind == SqlKind::LongVarChar; }
};

// The type of a column declared so; an empty or unknown declaration gives nullopt-like VARCHAR(255)
// with `known` false.
TypeInfo TypeFromDeclaration(std::string_view declared, bool* known = nullptr);

// The type of a computed column, judged from the values it holds.
TypeInfo TypeFromValues(const std::vector<std::vector<Value>>& rows, std::size_t column);

// DBC.ColumnsV's ColumnType code ("CV", "I", "TS", ...) and ColumnLength in bytes.
std::string TeradataColumnType(const TypeInfo& type);
long long TeradataColumnLength(const TypeInfo& type);

}  // namespace Kelvarin::Testing::TdLite

/*
 * Builds a TypeInfo for a column, either from its declared type or from the values it holds, and
 * turns a TypeInfo into catalog type codes and byte lengths. A declaration is upper-cased, split
 * into a base name and numeric arguments, and matched against known base names; what matches none
 * is classed by substrings. The value-based path serves columns without a declaration and picks
 * one type wide enough for the mix it finds. The two catalog functions read only the finished
 * TypeInfo, so they work the same for both sources.
 */
#include "testing/tdlite/engine/TypeMapping.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/Value.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// "VARCHAR(64) CHARACTER SET LATIN" gives base "VARCHAR" and arguments {64}.
void SplitDeclaration(const std::string& upper, std::string& base, std::vector<long long>& arguments) {
  std::size_t open = upper.find('(');
  // Without a parenthesis open is npos, so the whole text becomes the base and no arguments are
  // added.
  base = upper.substr(0, open);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (open == std::string::npos) return;
  // Text after the closing parenthesis is ignored, so TIMESTAMP(6) WITH TIME ZONE is matched as
  // TIMESTAMP with argument 6.
  std::size_t close = upper.find(')', open);
  std::string inside = upper.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  std::size_t start = 0;
  while (start <= inside.size()) {
    std::size_t comma = inside.find(',', start);
    std::string piece = inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // For DECIMAL(18, 2) the pieces are "18" and " 2"; atoll skips the leading blank, giving 18
    // and 2. A piece that is not a number gives 0.
    arguments.push_back(std::atoll(piece.c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

TypeInfo Make(SqlKind kind, long long length, int scale, std::string name) {
  return TypeInfo{kind, length, scale, std::move(name)};
}

// The decimal point takes one more character than the digits: TIMESTAMP(6) is 19 + 7 = 26
// characters long, and TIMESTAMP(0) stays 19.
long long TimeLength(long long base, int fraction) { return base + (fraction > 0 ? fraction + 1 : 0); }

}  // namespace

TypeInfo TypeFromDeclaration(std::string_view declared, bool* known) {
  std::string upper = UpperAscii(declared);
  std::string base;
  std::vector<long long> args;
  SplitDeclaration(upper, base, args);
  // The fallback applies only to an absent argument; a written 0 is kept, so TIME(0) has no
  // fraction while plain TIME has six digits.
  auto arg = [&](std::size_t i, long long fallback) { return i < args.size() ? args[i] : fallback; };
  // Set before the matching so that each early return below leaves it true; only the fallback part
  // resets it.
  if (known) *known = true;

  if (base == "INTEGER" || base == "INT") return Make(SqlKind::Integer, 10, 0, "INTEGER");
  if (base == "SMALLINT") return Make(SqlKind::SmallInt, 5, 0, "SMALLINT");
  if (base == "BIGINT") return Make(SqlKind::BigInt, 19, 0, "BIGINT");
  if (base == "BYTEINT" || base == "TINYINT") return Make(SqlKind::TinyInt, 3, 0, "BYTEINT");
  if (base == "DECIMAL" || base == "NUMERIC" || base == "DEC" || base == "NUMBER") {
    return Make(SqlKind::Decimal, arg(0, 5), static_cast<int>(arg(1, 0)), "DECIMAL");
  }
  if (base == "FLOAT" || base == "REAL" || base == "DOUBLE" || base == "DOUBLE PRECISION") {
    return Make(SqlKind::Double, 15, 0, "FLOAT");
  }
  if (base == "CHAR" || base == "CHARACTER") return Make(SqlKind::Char, arg(0, 1), 0, "CHAR");
  if (base == "VARCHAR" || base == "CHARACTER VARYING" || base == "CHAR VARYING") {
    return Make(SqlKind::VarChar, arg(0, 255), 0, "VARCHAR");
  }
  if (base == "CLOB" || base == "TEXT" || base == "LONG VARCHAR") {
    return Make(SqlKind::LongVarChar, arg(0, 2097088000), 0, "CLOB");
  }
  if (base == "DATE") return Make(SqlKind::Date, 10, 0, "DATE");
  if (base == "TIME") {
    int fraction = static_cast<int>(arg(0, 6));
    return Make(SqlKind::Time, TimeLength(8, fraction), fraction, "TIME");
  }
  if (base == "TIMESTAMP") {
    int fraction = static_cast<int>(arg(0, 6));
    return Make(SqlKind::Timestamp, TimeLength(19, fraction), fraction, "TIMESTAMP");
  }
  if (base == "BYTE") return Make(SqlKind::Binary, arg(0, 1), 0, "BYTE");
  if (base == "VARBYTE") return Make(SqlKind::VarBinary, arg(0, 255), 0, "VARBYTE");
  if (base == "BLOB") return Make(SqlKind::LongVarBinary, arg(0, 2097088000), 0, "BLOB");

  // From here the whole declaration is searched, and the order decides: INT comes first, so a name
  // holding both INT and CHAR becomes BIGINT. An empty declaration reaches the last return.
  if (known) *known = false;
  // SQLite's own affinity rules for anything else.
  if (upper.find("INT") != std::string::npos) return Make(SqlKind::BigInt, 19, 0, "BIGINT");
  if (upper.find("CHAR") != std::string::npos || upper.find("TEXT") != std::string::npos) {
    return Make(SqlKind::VarChar, 255, 0, "VARCHAR");
  }
  if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
      upper.find("DOUB") != std::string::npos) {
    return Make(SqlKind::Double, 15, 0, "FLOAT");
  }
  return Make(SqlKind::VarChar, 255, 0, "VARCHAR");
}

// Each row must have a value at this column index, since it is not checked. Nulls leave the flags
// untouched and so do not affect the type.
TypeInfo TypeFromValues(const std::vector<std::vector<Value>>& rows, std::size_t column) {
  bool anyText = false, anyReal = false, anyInteger = false, anyBlob = false, wide = false;
  std::size_t longest = 1;
  for (const auto& row : rows) {
    const Value& v = row[column];
    switch (v.kind) {
      case Value::Kind::Null: break;
      case Value::Kind::Integer:
        anyInteger = true;
        // One value outside the 32-bit range widens the column: 2147483647 still fits INTEGER,
        // 2147483648 makes it BIGINT.
        if (v.integer > 2147483647LL || v.integer < -2147483648LL) wide = true;
        break;
      case Value::Kind::Real: anyReal = true; break;
      case Value::Kind::Text: anyText = true; longest = std::max(longest, v.text.size()); break;
      case Value::Kind::Blob: anyBlob = true; longest = std::max(longest, v.text.size()); break;
    }
  }
  // Text wins over the other kinds, because numbers can be shown as text but not the reverse. With
  // no rows or only nulls no flag is set, and the length becomes 255 instead of the starting 1.
  if (anyText || (!anyReal && !anyInteger && !anyBlob)) {
    return Make(SqlKind::VarChar, static_cast<long long>(std::max<std::size_t>(longest, anyText ? 1 : 255)), 0,
                "VARCHAR");
  }
  if (anyBlob) return Make(SqlKind::VarBinary, static_cast<long long>(longest), 0, "VARBYTE");
  if (anyReal) return Make(SqlKind::Double, 15, 0, "FLOAT");
  return wide ? Make(SqlKind::BigInt, 19, 0, "BIGINT") : Make(SqlKind::Integer, 10, 0, "INTEGER");
}

std::string TeradataColumnType(const TypeInfo& type) {
  switch (type.kind) {
    case SqlKind::Char: return "CF";
    case SqlKind::VarChar: return "CV";
    case SqlKind::LongVarChar: return "CO";
    case SqlKind::TinyInt: return "I1";
    case SqlKind::SmallInt: return "I2";
    case SqlKind::Integer: return "I";
    case SqlKind::BigInt: return "I8";
    case SqlKind::Decimal: return "D";
    case SqlKind::Double: return "F";
    case SqlKind::Date: return "DA";
    case SqlKind::Time: return "AT";
    case SqlKind::Timestamp: return "TS";
    case SqlKind::Binary: return "BF";
    case SqlKind::VarBinary: return "BV";
    case SqlKind::LongVarBinary: return "BO";
  }
  return "CV";
}

long long TeradataColumnLength(const TypeInfo& type) {
  // Numbers and dates report storage bytes rather than the digits or characters held in length: a
  // DATE has length 10 but gives 4.
  switch (type.kind) {
    case SqlKind::TinyInt: return 1;
    case SqlKind::SmallInt: return 2;
    case SqlKind::Integer: return 4;
    case SqlKind::BigInt: return 8;
    case SqlKind::Double: return 8;
    case SqlKind::Date: return 4;
    case SqlKind::Decimal:
      // Storage grows with the digit count: DECIMAL(9,2) takes 4 bytes, DECIMAL(10,2) takes 8 and
      // DECIMAL(19,0) takes 16. The scale plays no part.
      return type.length <= 2 ? 1 : type.length <= 4 ? 2 : type.length <= 9 ? 4 : type.length <= 18 ? 8 : 16;
    default: return type.length;
  }
}

}  // namespace Kelvarin::Testing::TdLite

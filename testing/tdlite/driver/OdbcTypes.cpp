/*
 * Translates between the engine's values and the C buffers of an ODBC application, in both
 * directions, and describes engine column types in ODBC terms. On the way out, PutValue settles
 * NULL and the default C type, then passes the value to a writer for integers, reals, dates and
 * times, or bytes. On the way in, ReadParameter builds an engine value from a bound buffer and
 * shares the number parsing with the integer and real writers. Nothing is remembered between
 * calls: the caller holds the offset into a long value, and failures go to the caller's
 * diagnostics.
 */
#include "testing/tdlite/driver/OdbcTypes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "testing/tdlite/driver/DriverText.h"
#include "testing/tdlite/engine/DateTime.h"

namespace Kelvarin::Testing::TdLite::Driver {

namespace {

// Sets both type codes to the same value, which is right for types other than dates and times;
// DateTimeType corrects the verbose code afterwards. The text flag and the datetime code keep
// their defaults unless the caller sets them.
OdbcType Make(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLLEN octets, SQLLEN display, SQLSMALLINT radix,
              SQLSMALLINT cType, std::string name) {
  OdbcType t;
  t.sqlType = t.verboseType = sqlType;
  t.columnSize = size;
  t.decimalDigits = digits;
  t.octetLength = octets;
  t.displaySize = display;
  t.numericRadix = radix;
  t.defaultCType = cType;
  t.typeName = std::move(name);
  return t;
}

// ODBC 2 and ODBC 3 use different codes for the same date and time types, so both the SQL type and
// the default C type follow the application's version. The type's length serves as column size,
// octet length and display size alike.
OdbcType DateTimeType(SQLSMALLINT odbc3Type, SQLSMALLINT odbc2Type, SQLSMALLINT code, bool odbc3, const TypeInfo& type,
                      SQLSMALLINT cType3, SQLSMALLINT cType2) {
  SQLULEN size = static_cast<SQLULEN>(type.length);
  OdbcType t = Make(odbc3 ? odbc3Type : odbc2Type, size, static_cast<SQLSMALLINT>(type.scale), static_cast<SQLLEN>(size),
                    static_cast<SQLLEN>(size), 0, odbc3 ? cType3 : cType2, type.typeName);
  // A timestamp for an ODBC 3 application thus has SQL_TYPE_TIMESTAMP as its concise type,
  // SQL_DATETIME as its verbose type, and SQL_CODE_TIMESTAMP to tell it from a date or a time.
  t.verboseType = SQL_DATETIME;
  t.datetimeCode = code;
  return t;
}

// A value with no text form becomes an empty string, so parsers and error messages have a string
// to work with in each case.
std::string TextOf(const Value& value) { return value.AsText().value_or(""); }

// A value as text, laid out as Teradata returns its column type: DECIMAL(p,s) with s digits after
// the point, TIMESTAMP(n) with n fraction digits, DATE as YYYY-MM-DD.
std::string DisplayText(const Value& value, const TypeInfo& type) {
  // A decimal column can also hold a text value; that one skips the number formatting and is
  // returned as it stands.
  bool number = value.kind == Value::Kind::Integer || value.kind == Value::Kind::Real;
  if (type.kind == SqlKind::Decimal && number) {
    char text[64];
    double real = value.kind == Value::Kind::Integer ? static_cast<double>(value.integer) : value.real;
    // At scale 2, the integer 5 becomes 5.00 and the real 2.5 becomes 2.50.
    std::snprintf(text, sizeof text, "%.*f", type.scale, real);
    return text;
  }
  if ((type.kind == SqlKind::Timestamp || type.kind == SqlKind::Date) && value.kind == Value::Kind::Text) {
    // Text that does not parse as a timestamp falls through to the plain text at the end instead
    // of failing.
    if (auto stamp = ParseTimestamp(value.text)) {
      return type.kind == SqlKind::Date ? FormatDate(*stamp) : FormatTimestamp(*stamp, type.scale);
    }
  }
  return TextOf(value);
}

// A number held by a value; false when the value is text that is not a number.
bool ReadNumber(const Value& value, double& number, long long& integer, bool& isInteger) {
  // On success the double is set in each case, but the long long only when isInteger is true, so
  // callers must test that flag before using it.
  switch (value.kind) {
    case Value::Kind::Integer:
      integer = value.integer;
      number = static_cast<double>(integer);
      isInteger = true;
      return true;
    case Value::Kind::Real:
      number = value.real;
      isInteger = false;
      return true;
    default: {
      std::string text = TextOf(value);
      const char* begin = text.c_str();
      char* end = nullptr;
      // strtoll sets errno on overflow but does not clear it on success, so an old error would
      // make a good number look too large.
      errno = 0;
      long long asInteger = std::strtoll(begin, &end, 10);
      while (end && *end == ' ') ++end;
      // Text must be used up to its end, apart from trailing blanks. So "42  " is the integer 42,
      // while "4.5" stops at the point and "9223372036854775808" overflows, and both go on to the
      // second attempt as a double.
      if (end != begin && *end == '\0' && errno == 0) {
        integer = asInteger;
        number = static_cast<double>(asInteger);
        isInteger = true;
        return true;
      }
      // Takes fractions, exponents and integers too large for long long: "1e3" gives 1000 with
      // isInteger false. Empty text fails here too, since nothing moves the end pointer.
      number = std::strtod(begin, &end);
      while (end && *end == ' ') ++end;
      isInteger = false;
      return end != begin && *end == '\0';
    }
  }
}

// SQLSTATE 22018: a text that is not a value of the bound C type.
Conversion InvalidCharacterValue(const Value& value, Diagnostics& diagnostics) {
  // Returns Failed after posting the error, so a writer can hand the result straight back to its
  // caller.
  diagnostics.Error("22018", "Invalid character value for conversion: '" + TextOf(value) + "'.");
  return Conversion::Failed;
}

// Brings the value to a long long first, whatever its source, and then checks it against the
// limits of the target type. The buffer and the indicator are written only after the checks have
// passed, so a failed conversion leaves both untouched.
template <typename T>
Conversion PutInteger(const Value& value, SQLPOINTER target, SQLLEN* indicator, Diagnostics& diagnostics) {
  double number = 0;
  long long integer = 0;
  bool isInteger = false;
  if (!ReadNumber(value, number, integer, isInteger)) {
    return InvalidCharacterValue(value, diagnostics);
  }
  if (!isInteger) {
    // Cuts toward zero: 3.9 becomes 3 and -3.9 becomes -3.
    number = std::trunc(number);
    if (number < static_cast<double>(std::numeric_limits<long long>::min()) ||
        number > static_cast<double>(std::numeric_limits<long long>::max())) {
      diagnostics.Error("22003", "Numeric value out of range.");
      return Conversion::Failed;
    }
    integer = static_cast<long long>(number);
  }
  // Signed limits fit in a long long and can be compared there. For SQLSCHAR, 200 lies above 127
  // and ends in 22003.
  if constexpr (std::numeric_limits<T>::is_signed) {
    if (integer < static_cast<long long>(std::numeric_limits<T>::min()) ||
        integer > static_cast<long long>(std::numeric_limits<T>::max())) {
      diagnostics.Error("22003", "Numeric value out of range.");
      return Conversion::Failed;
    }
  } else {
    // The test for a negative number has to come before the cast: as unsigned, -1 would turn into
    // the largest 64-bit value and pass as a valid SQLUBIGINT. The comparison is unsigned because
    // that type's maximum does not fit in a long long.
    if (integer < 0 || static_cast<unsigned long long>(integer) > static_cast<unsigned long long>(std::numeric_limits<T>::max())) {
      diagnostics.Error("22003", "Numeric value out of range.");
      return Conversion::Failed;
    }
  }
  // A null target skips only the copy; the checks above have run and the indicator still gets the
  // size.
  if (target) *static_cast<T*>(target) = static_cast<T>(integer);
  if (indicator) *indicator = sizeof(T);
  return Conversion::Ok;
}

// ReadNumber fills the double for integers as well, so its two integer outputs are not needed
// here.
template <typename T>
Conversion PutReal(const Value& value, SQLPOINTER target, SQLLEN* indicator, Diagnostics& diagnostics) {
  double number = 0;
  long long integer = 0;
  bool isInteger = false;
  if (!ReadNumber(value, number, integer, isInteger)) {
    return InvalidCharacterValue(value, diagnostics);
  }
  if (target) *static_cast<T*>(target) = static_cast<T>(number);
  if (indicator) *indicator = sizeof(T);
  return Conversion::Ok;
}

// Tries the text as a full date and time first and only then as a time alone. "10:30:00" is
// retried as "0001-01-01 10:30:00", so a time read as a timestamp carries the first day of year 1.
bool ParseStamp(const Value& value, Timestamp& stamp) {
  std::string text = TextOf(value);
  if (auto parsed = ParseTimestamp(text)) {
    stamp = *parsed;
    return true;
  }
  if (auto parsed = ParseTimestamp("0001-01-01 " + text)) {  // a time of day alone
    stamp = *parsed;
    return true;
  }
  return false;
}

// Parses the value to a full timestamp whatever the column type, and lets the C type choose which
// parts to copy. The old and new ODBC codes share a case because they use the same structure.
Conversion PutDateTime(const Value& value, SQLSMALLINT cType, SQLPOINTER target, SQLLEN* indicator, Diagnostics& diagnostics) {
  Timestamp stamp;
  if (!ParseStamp(value, stamp)) {
    return InvalidCharacterValue(value, diagnostics);
  }
  switch (cType) {
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
      // The fraction of the ODBC structure counts nanoseconds, hence the factor of 1000: 123456
      // microseconds become 123456000.
      SQL_TIMESTAMP_STRUCT t{static_cast<SQLSMALLINT>(stamp.year), static_cast<SQLUSMALLINT>(stamp.month),
                             static_cast<SQLUSMALLINT>(stamp.day), static_cast<SQLUSMALLINT>(stamp.hour),
                             static_cast<SQLUSMALLINT>(stamp.minute), static_cast<SQLUSMALLINT>(stamp.second),
                             static_cast<SQLUINTEGER>(stamp.microsecond) * 1000u};
      // Copied as bytes, so the application's buffer need not be aligned for the structure.
      if (target) std::memcpy(target, &t, sizeof t);
      if (indicator) *indicator = sizeof t;
      return Conversion::Ok;
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      SQL_DATE_STRUCT d{static_cast<SQLSMALLINT>(stamp.year), static_cast<SQLUSMALLINT>(stamp.month),
                        static_cast<SQLUSMALLINT>(stamp.day)};
      if (target) std::memcpy(target, &d, sizeof d);
      if (indicator) *indicator = sizeof d;
      return Conversion::Ok;
    }
    // PutValue sends only date, time and timestamp types here, so what remains is one of the two
    // time codes.
    default: {
      SQL_TIME_STRUCT t{static_cast<SQLUSMALLINT>(stamp.hour), static_cast<SQLUSMALLINT>(stamp.minute),
                        static_cast<SQLUSMALLINT>(stamp.second)};
      if (target) std::memcpy(target, &t, sizeof t);
      if (indicator) *indicator = sizeof t;
      return Conversion::Ok;
    }
  }
}

// Text and binary: the part from `offset` on, cut to the buffer (with `wholeCharacters`, before
// the first character that does not fit whole).
Conversion PutBytes(const Value& value, const TypeInfo& type, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                    SQLLEN* indicator, std::size_t* offset, bool wholeCharacters) {
  // The offset counts UTF-16 units for SQL_C_WCHAR and bytes for the other types, so the pieces of
  // one value have to be read with the same kind of C type. Without an offset the value is written
  // from its start.
  std::size_t start = offset ? *offset : 0;
  if (cType == SQL_C_WCHAR) {
    std::u16string wide = ToUtf16(DisplayText(value, type));
    std::size_t total = wide.size();
    std::size_t remaining = start < total ? total - start : 0;
    // The buffer length is in bytes, and one unit is kept for the terminator: with two-byte units,
    // 10 bytes leave room for 4. A buffer too small for one unit has no room at all.
    std::size_t room = bufferLength >= static_cast<SQLLEN>(sizeof(SQLWCHAR)) ? static_cast<std::size_t>(bufferLength) / sizeof(SQLWCHAR) - 1 : 0;
    std::size_t n = std::min(room, remaining);
    const auto highSurrogate = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    // A high surrogate at the cut would lose its second half to the next piece, so the cut moves
    // one unit back. Nothing changes when the rest of the text fits.
    if (wholeCharacters && n > 0 && n < remaining && highSurrogate(wide[start + n - 1])) --n;
    if (target && bufferLength >= static_cast<SQLLEN>(sizeof(SQLWCHAR))) {
      std::memcpy(target, wide.data() + start, n * sizeof(SQLWCHAR));
      static_cast<SQLWCHAR*>(target)[n] = 0;
    }
    // Reports the bytes left before this call, not the bytes copied. For 10 two-byte units read 4
    // at a time, the indicator shows 20, 12 and 4, and the result is Truncated, Truncated and Ok.
    if (indicator) *indicator = static_cast<SQLLEN>(remaining * sizeof(SQLWCHAR));
    if (offset) *offset = start + n;
    return n < remaining ? Conversion::Truncated : Conversion::Ok;
  }
  // Only a blob read as binary gives its stored bytes. Other values read as binary give the same
  // display text as a character read, but without a terminator.
  std::string bytes = cType == SQL_C_BINARY && value.kind == Value::Kind::Blob ? value.text : DisplayText(value, type);
  std::size_t total = bytes.size();
  std::size_t remaining = start < total ? total - start : 0;
  bool terminated = cType == SQL_C_CHAR;
  // With a character buffer of 1 byte the room is 0, yet the terminator is still written below.
  std::size_t room = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) - (terminated ? 1 : 0) : 0;
  std::size_t n = std::min(room, remaining);
  // UTF-8 bytes after the first of a character have 10 as their top two bits. If the first byte
  // left out is such a byte, the cut lies inside a character and moves back. For an "a" followed
  // by a two-byte character and room for 2, byte 2 is a continuation, so only the "a" is copied.
  const auto continuation = [&](std::size_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
  if (wholeCharacters && cType == SQL_C_CHAR) {
    while (n > 0 && n < remaining && continuation(start + n)) --n;
  }
  if (target && bufferLength > 0) {
    std::memcpy(target, bytes.data() + start, n);
    if (terminated) static_cast<char*>(target)[n] = '\0';
  }
  // The terminator is not counted, so an application that wants the rest in one piece must allow
  // one byte more for character data.
  if (indicator) *indicator = static_cast<SQLLEN>(remaining);
  if (offset) *offset = start + n;
  return n < remaining ? Conversion::Truncated : Conversion::Ok;
}

// Takes the default from the column's own description: an Integer column gives SQL_C_SLONG and a
// Decimal one SQL_C_CHAR. The ODBC version matters only for dates and times.
SQLSMALLINT ResolveDefault(SQLSMALLINT cType, const TypeInfo& type, bool odbc3) {
  return cType == SQL_C_DEFAULT ? DescribeType(type, odbc3).defaultCType : cType;
}

}  // namespace

// Gives the codes and sizes an application sees for a column. PutValue depends on it as well,
// through the default C type, so a changed default also changes what is written to buffers bound
// with SQL_C_DEFAULT.
OdbcType DescribeType(const TypeInfo& type, bool odbc3) {
  SQLULEN length = static_cast<SQLULEN>(type.length);
  switch (type.kind) {
    case SqlKind::Char:
    case SqlKind::VarChar:
    case SqlKind::LongVarChar: {
      SQLSMALLINT sqlType = type.kind == SqlKind::Char ? SQL_CHAR : type.kind == SqlKind::VarChar ? SQL_VARCHAR : SQL_LONGVARCHAR;
      OdbcType t = Make(sqlType, length, 0, static_cast<SQLLEN>(length), static_cast<SQLLEN>(length), 0, SQL_C_CHAR, type.typeName);
      // Set only for the three character kinds; the other descriptions keep the default.
      t.text = true;
      return t;
    }
    // The numbers are digits, scale, bytes, display width and radix. A one-byte integer has up to
    // 3 digits and needs 4 characters with its sign, as in -128; the integer types after it follow
    // the same pattern.
    case SqlKind::TinyInt: return Make(SQL_TINYINT, 3, 0, 1, 4, 10, SQL_C_STINYINT, type.typeName);
    case SqlKind::SmallInt: return Make(SQL_SMALLINT, 5, 0, 2, 6, 10, SQL_C_SSHORT, type.typeName);
    case SqlKind::Integer: return Make(SQL_INTEGER, 10, 0, 4, 11, 10, SQL_C_SLONG, type.typeName);
    case SqlKind::BigInt: return Make(SQL_BIGINT, 19, 0, 8, 20, 10, SQL_C_SBIGINT, type.typeName);
    case SqlKind::Decimal:
      // Two characters are added for the sign and the decimal point, so DECIMAL(10,2) has a
      // display size of 12.
      return Make(SQL_DECIMAL, length, static_cast<SQLSMALLINT>(type.scale), static_cast<SQLLEN>(length) + 2,
                  static_cast<SQLLEN>(length) + 2, 10, SQL_C_CHAR, type.typeName);
    case SqlKind::Double: return Make(SQL_DOUBLE, 15, 0, 8, 24, 10, SQL_C_DOUBLE, type.typeName);
    case SqlKind::Date: return DateTimeType(SQL_TYPE_DATE, SQL_DATE, SQL_CODE_DATE, odbc3, type, SQL_C_TYPE_DATE, SQL_C_DATE);
    case SqlKind::Time: return DateTimeType(SQL_TYPE_TIME, SQL_TIME, SQL_CODE_TIME, odbc3, type, SQL_C_TYPE_TIME, SQL_C_TIME);
    case SqlKind::Timestamp:
      return DateTimeType(SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP, SQL_CODE_TIMESTAMP, odbc3, type, SQL_C_TYPE_TIMESTAMP,
                          SQL_C_TIMESTAMP);
    case SqlKind::Binary:
      // The display size is doubled because a byte is shown as two hexadecimal digits.
      return Make(SQL_BINARY, length, 0, static_cast<SQLLEN>(length), static_cast<SQLLEN>(length) * 2, 0, SQL_C_BINARY, type.typeName);
    case SqlKind::VarBinary:
      return Make(SQL_VARBINARY, length, 0, static_cast<SQLLEN>(length), static_cast<SQLLEN>(length) * 2, 0, SQL_C_BINARY, type.typeName);
    case SqlKind::LongVarBinary:
      return Make(SQL_LONGVARBINARY, length, 0, static_cast<SQLLEN>(length), static_cast<SQLLEN>(length) * 2, 0, SQL_C_BINARY,
                  type.typeName);
  }
  // Reached for a kind without a case above. The type's own length and name are then ignored in
  // favour of a plain VARCHAR of 255.
  return Make(SQL_VARCHAR, 255, 0, 255, 255, 0, SQL_C_CHAR, "VARCHAR");
}

Conversion PutValue(const Value& value, const TypeInfo& type, bool odbc3, SQLSMALLINT cType, SQLPOINTER target,
                    SQLLEN bufferLength, SQLLEN* indicator, std::size_t* offset, Diagnostics& diagnostics,
                    bool wholeCharacters) {
  // NULL is handled before the C type is looked at, so it succeeds even for a C type that has no
  // conversion. It can be told only through the indicator, which makes a missing indicator an
  // error; the target buffer is left as it was.
  if (value.IsNull()) {
    if (!indicator) {
      diagnostics.Error("22002", "Indicator variable required but not supplied.");
      return Conversion::Failed;
    }
    *indicator = SQL_NULL_DATA;
    return Conversion::Ok;
  }
  // From here on the type is a concrete one, since DescribeType does not give SQL_C_DEFAULT as a
  // default.
  cType = ResolveDefault(cType, type, odbc3);
  switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: return PutBytes(value, type, cType, target, bufferLength, indicator, offset, wholeCharacters);
    // Binary data has no characters to keep whole, so it may be cut at any byte. The number and
    // date writers below take neither buffer length nor offset: they write the full fixed size and
    // leave the offset unchanged.
    case SQL_C_BINARY: return PutBytes(value, type, SQL_C_BINARY, target, bufferLength, indicator, offset, false);
    case SQL_C_SLONG:
    case SQL_C_LONG: return PutInteger<SQLINTEGER>(value, target, indicator, diagnostics);
    case SQL_C_ULONG: return PutInteger<SQLUINTEGER>(value, target, indicator, diagnostics);
    case SQL_C_SSHORT:
    case SQL_C_SHORT: return PutInteger<SQLSMALLINT>(value, target, indicator, diagnostics);
    case SQL_C_USHORT: return PutInteger<SQLUSMALLINT>(value, target, indicator, diagnostics);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: return PutInteger<SQLSCHAR>(value, target, indicator, diagnostics);
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return PutInteger<SQLCHAR>(value, target, indicator, diagnostics);
    case SQL_C_SBIGINT: return PutInteger<SQLBIGINT>(value, target, indicator, diagnostics);
    case SQL_C_UBIGINT: return PutInteger<SQLUBIGINT>(value, target, indicator, diagnostics);
    case SQL_C_DOUBLE: return PutReal<SQLDOUBLE>(value, target, indicator, diagnostics);
    case SQL_C_FLOAT: return PutReal<SQLREAL>(value, target, indicator, diagnostics);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: return PutDateTime(value, cType, target, indicator, diagnostics);
    default:
      diagnostics.Error("HYC00", "Conversion to C type " + std::to_string(cType) + " is not supported.");
      return Conversion::Failed;
  }
}

// Returns false only after posting an error; a NULL parameter is a success with a null value. The
// indicator is checked before the value pointer is read, because for NULL and execution-time data
// that pointer need not lead to a value.
bool ReadParameter(SQLSMALLINT cType, SQLSMALLINT sqlType, SQLPOINTER value, SQLLEN bufferLength, const SQLLEN* indicator,
                   Value& result, Diagnostics& diagnostics) {
  if (indicator && *indicator == SQL_NULL_DATA) {
    result = Value::Null();
    return true;
  }
  // Lengths promised for execution time are encoded as -100 minus the length, so 50 bytes arrive
  // as -150. SQL_NTS is -3 and passes this test.
  if (indicator && (*indicator == SQL_DATA_AT_EXEC || *indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
    diagnostics.Error("HYC00", "Parameters supplied at execution time are not supported.");
    return false;
  }
  // A missing buffer counts as NULL, so the reads below can rely on a non-null pointer.
  if (!value) {
    result = Value::Null();
    return true;
  }
  // SQL types without a case of their own, DECIMAL among them, are read as character text. The
  // step at the end then turns that text into a number where the SQL type is numeric.
  if (cType == SQL_C_DEFAULT) {
    switch (sqlType) {
      case SQL_INTEGER: cType = SQL_C_SLONG; break;
      case SQL_SMALLINT: cType = SQL_C_SSHORT; break;
      case SQL_TINYINT: cType = SQL_C_STINYINT; break;
      case SQL_BIGINT: cType = SQL_C_SBIGINT; break;
      case SQL_DOUBLE:
      case SQL_FLOAT: cType = SQL_C_DOUBLE; break;
      case SQL_REAL: cType = SQL_C_FLOAT; break;
      case SQL_TYPE_TIMESTAMP:
      case SQL_TIMESTAMP: cType = SQL_C_TYPE_TIMESTAMP; break;
      case SQL_TYPE_DATE:
      case SQL_DATE: cType = SQL_C_TYPE_DATE; break;
      case SQL_BINARY:
      case SQL_VARBINARY:
      case SQL_LONGVARBINARY: cType = SQL_C_BINARY; break;
      case SQL_WCHAR:
      case SQL_WVARCHAR:
      case SQL_WLONGVARCHAR: cType = SQL_C_WCHAR; break;
      default: cType = SQL_C_CHAR; break;
    }
  }
  // Without an indicator, text is taken to end at its terminator.
  SQLLEN length = indicator ? *indicator : SQL_NTS;
  switch (cType) {
    case SQL_C_CHAR: {
      const char* chars = static_cast<const char*>(value);
      // A known buffer length bounds the search for the terminator: a 4-byte buffer filled with
      // "abcd" and no terminator gives 4 characters. With a length of 0 the terminator must be
      // there, as the search has no other end.
      std::size_t n = length == SQL_NTS ? ::strnlen(chars, bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : SIZE_MAX)
                                        : static_cast<std::size_t>(length);
      result = Value::Of(std::string(chars, n));
      break;
    }
    case SQL_C_WCHAR:
      result = Value::Of(FromWide(static_cast<const SQLWCHAR*>(value),
                                  length == SQL_NTS ? SQL_NTS : static_cast<SQLINTEGER>(length / static_cast<SQLLEN>(sizeof(SQLWCHAR)))));
      break;
    case SQL_C_BINARY: result = Value::OfBlob(std::string(static_cast<const char*>(value), static_cast<std::size_t>(length))); break;
    case SQL_C_SLONG:
    case SQL_C_LONG: result = Value::Of(static_cast<long long>(*static_cast<SQLINTEGER*>(value))); break;
    case SQL_C_ULONG: result = Value::Of(static_cast<long long>(*static_cast<SQLUINTEGER*>(value))); break;
    case SQL_C_SSHORT:
    case SQL_C_SHORT: result = Value::Of(static_cast<long long>(*static_cast<SQLSMALLINT*>(value))); break;
    case SQL_C_USHORT: result = Value::Of(static_cast<long long>(*static_cast<SQLUSMALLINT*>(value))); break;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT: result = Value::Of(static_cast<long long>(*static_cast<SQLSCHAR*>(value))); break;
    case SQL_C_UTINYINT:
    case SQL_C_BIT: result = Value::Of(static_cast<long long>(*static_cast<SQLCHAR*>(value))); break;
    case SQL_C_SBIGINT: result = Value::Of(static_cast<long long>(*static_cast<SQLBIGINT*>(value))); break;
    case SQL_C_UBIGINT: result = Value::Of(static_cast<long long>(*static_cast<SQLUBIGINT*>(value))); break;
    case SQL_C_DOUBLE: result = Value::Of(static_cast<double>(*static_cast<SQLDOUBLE*>(value))); break;
    case SQL_C_FLOAT: result = Value::Of(static_cast<double>(*static_cast<SQLREAL*>(value))); break;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
      const auto* t = static_cast<const SQL_TIMESTAMP_STRUCT*>(value);
      // Nanoseconds are cut to microseconds: 123456789 becomes 123456.
      Timestamp stamp{t->year, t->month, t->day, t->hour, t->minute, t->second, static_cast<int>(t->fraction / 1000)};
      // Fraction digits are written only when some are left, so a fraction below 1000 nanoseconds
      // gives a text without a fraction.
      result = Value::Of(FormatTimestamp(stamp, stamp.microsecond ? 6 : 0));
      break;
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      const auto* d = static_cast<const SQL_DATE_STRUCT*>(value);
      result = Value::Of(FormatDate(Timestamp{d->year, d->month, d->day, 0, 0, 0, 0}));
      break;
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      const auto* t = static_cast<const SQL_TIME_STRUCT*>(value);
      // Only the time fields carry data; the year, month and day are filled with 1 to complete the
      // structure.
      result = Value::Of(FormatTime(Timestamp{1, 1, 1, t->hour, t->minute, t->second, 0}, 0));
      break;
    }
    default:
      diagnostics.Error("HYC00", "Parameters of C type " + std::to_string(cType) + " are not supported.");
      return false;
  }
  // Text for a numeric parameter becomes a number when it reads as one, as a typed bind would.
  bool numeric = sqlType == SQL_INTEGER || sqlType == SQL_SMALLINT || sqlType == SQL_TINYINT || sqlType == SQL_BIGINT ||
                 sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC || sqlType == SQL_DOUBLE || sqlType == SQL_FLOAT ||
                 sqlType == SQL_REAL;
  if (numeric && result.kind == Value::Kind::Text) {
    double number = 0;
    long long integer = 0;
    bool isInteger = false;
    // For an INTEGER parameter "42" becomes the integer 42, and "4.5" becomes the real 4.5 without
    // being rounded to the declared type. Text that is not a number stays text and is not reported
    // as an error here.
    if (ReadNumber(result, number, integer, isInteger)) result = isInteger ? Value::Of(integer) : Value::Of(number);
  }
  return true;
}

}  // namespace Kelvarin::Testing::TdLite::Driver

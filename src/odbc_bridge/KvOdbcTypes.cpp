/*
 * Turns an application's bound input buffers into a list written to the wire, and puts values read
 * from the wire back into bound buffers. CollectInputParameterValues settles each indicator first,
 * and WriteParameterValues then derives the byte count from it, so a list passes through them in
 * that order. The list holds addresses, not copies, so the buffers must stay alive and unchanged
 * until it is written. FixedCTypeSize serves both directions, sizing values whose type alone
 * determines their length. Text arguments take a separate path that copies them.
 */
#include "odbc_bridge/KvOdbcTypes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "odbc_bridge/NarrowOrThrow.h"

namespace Kelvarin {
namespace {

bool IsCharacterType(SQLSMALLINT cType) { return cType == SQL_C_CHAR || cType == SQL_C_WCHAR; }

// Units before the first zero unit, looked for within `limit` bytes.
template <typename Unit>
std::uint64_t MeasureTerminated(const void* data, std::uint64_t limit) {
  const auto* units = static_cast<const Unit*>(data);
  // Testing `count + 1` units against the limit keeps the read inside the buffer: with a limit of
  // 5 bytes and two-byte units, at most 2 units are examined and the result is at most 4.
  std::uint64_t count = 0;
  while ((count + 1) * sizeof(Unit) <= limit && units[count] != 0) ++count;
  return count * sizeof(Unit);
}

// The indicator of an input parameter as the wire carries it.
std::int64_t ResolveIndicator(const BoundColumn& binding) {
  const std::optional<std::uint64_t> fixed = FixedCTypeSize(binding.cType);
  // Without an indicator ODBC takes character data as terminated and other data as whole.
  std::int64_t indicator = SQL_NTS;
  if (binding.indicator != nullptr) {
    indicator = *binding.indicator;
  } else if (!IsCharacterType(binding.cType)) {
    return NarrowOrThrow<std::int64_t>(fixed.value_or(binding.bufferLength));
  }
  // Null and default are negative too, so they have to pass before the rejections below. A length
  // of 0 or more goes on unmeasured, even for a fixed-size type.
  if (indicator == SQL_DEFAULT_PARAM || indicator == SQL_NULL_DATA || indicator >= 0) return indicator;
  if (indicator == SQL_NTS) {
    // Fixed-length values are whole whatever their indicator says.
    if (fixed.has_value()) return NarrowOrThrow<std::int64_t>(*fixed);
    // A buffer length of 0 sets no bound: ODBC does not ask for one with input data.
    const std::uint64_t limit =
        binding.bufferLength > 0 ? binding.bufferLength : std::numeric_limits<std::uint64_t>::max();
    switch (binding.cType) {
      case SQL_C_WCHAR:
        KV_PRECONDITION(binding.data != nullptr);
        return NarrowOrThrow<std::int64_t>(MeasureTerminated<char16_t>(binding.data, limit));
      case SQL_C_CHAR:
        KV_PRECONDITION(binding.data != nullptr);
        return NarrowOrThrow<std::int64_t>(MeasureTerminated<char>(binding.data, limit));
      // Binary data has no terminator to look for, so its length must come from the indicator or,
      // without one, from the buffer length.
      default: throw std::logic_error("Unsupported data type (" + std::to_string(binding.cType) + ") for SQL_NTS");
    }
  }
  if (indicator == SQL_DATA_AT_EXEC) throw std::logic_error("SQLBindParameter: SQL_DATA_AT_EXEC not supported");
  throw std::logic_error("SQLBindParameter: unsupported length: " + std::to_string(indicator));
}

// The number of data bytes sent for one input value.
std::uint64_t SentByteCount(const ParameterValue& value) {
  if (value.indicator == SQL_NULL_DATA || value.indicator == SQL_DEFAULT_PARAM) return 0;
  if (value.indicator == SQL_NO_TOTAL) return value.bufferLength;
  if (value.indicator < 0) throw std::runtime_error(std::to_string(value.indicator) + " is out of range: < 0");
  // A non-negative indicator does not affect the size here: a SQL_C_LONG with indicator 0 still
  // sends 4 bytes.
  if (auto fixed = FixedCTypeSize(value.cType)) return *fixed;
  const std::uint64_t limit = value.bufferLength > 0 ? value.bufferLength : std::numeric_limits<std::uint64_t>::max();
  const auto indicator = static_cast<std::uint64_t>(value.indicator);
  // Text is sent with its terminator where the buffer has room: "abc" as SQL_C_CHAR has indicator
  // 3 and sends 4 bytes, but from a 3-byte buffer only 3.
  switch (value.cType) {
    case SQL_C_WCHAR: return std::min(limit, indicator + sizeof(char16_t));
    case SQL_C_CHAR: return std::min(limit, indicator + 1);
    default: return std::min(limit, indicator);
  }
}

}  // namespace

std::optional<std::uint64_t> FixedCTypeSize(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_FLOAT: return 4;
    case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
    case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_BIT: return 1;
    case SQL_C_SBIGINT: case SQL_C_UBIGINT: case SQL_C_DOUBLE: return 8;
    case SQL_C_DATE: case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TIME: case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_NUMERIC: return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_GUID: return sizeof(SQLGUID);
    default:
      // The interval codes are consecutive and share one struct, so a range test covers them.
      if (cType >= SQL_C_INTERVAL_YEAR && cType <= SQL_C_INTERVAL_MINUTE_TO_SECOND) return sizeof(SQL_INTERVAL_STRUCT);
      return std::nullopt;
  }
}

std::uint64_t ValueCapacity(SQLSMALLINT cType, std::uint64_t bufferLength) {
  return FixedCTypeSize(cType).value_or(bufferLength);
}

std::vector<ParameterValue> CollectInputParameterValues(const std::vector<BoundParameter>& parameters) {
  std::vector<ParameterValue> values;
  for (std::size_t number = 0; number < parameters.size(); ++number) {
    const BoundParameter& parameter = parameters[number];
    // The position in the vector is the parameter number, so skipped entries leave gaps: inputs at
    // 1 and 3 with an output at 2 give entries numbered 1 and 3.
    if (parameter.ioType != SQL_PARAM_INPUT) continue;
    const BoundColumn& binding = parameter.column;
    ParameterValue value;
    value.indicator = ResolveIndicator(binding);
    value.number = NarrowOrThrow<std::uint16_t>(number);
    value.cType = binding.cType;
    value.data = binding.data;
    value.bufferLength = binding.bufferLength;
    values.push_back(value);
  }
  return values;
}

void WriteParameterValues(BufferView& view, const std::vector<ParameterValue>& values) {
  view.Write(NarrowOrThrow<std::uint32_t>(values.size()));
  for (const ParameterValue& value : values) {
    view.Write(value.number);
    view.Write(NarrowOrThrow<std::int32_t>(value.indicator));
    const std::uint64_t byteCount = SentByteCount(value);
    // The count is written beside the indicator because the two can differ: a null has a negative
    // indicator and 0 bytes, and text may include a terminator.
    view.Write(NarrowOrThrow<std::uint32_t>(byteCount));
    if (byteCount > 0) KV_PRECONDITION(value.data != nullptr);
    view.WriteBytes(value.data, byteCount);
  }
}

bool StoreReturnedValue(BufferView& view, BoundColumn& binding, std::int32_t indicator, std::uint32_t byteCount) {
  // Stored ahead of the returns below, so that null and cut values report their indicator too.
  if (binding.indicator != nullptr) *binding.indicator = indicator;
  KV_PRECONDITION(binding.data != nullptr);
  if (byteCount == 0) return false;
  // Takes the full count even when the value will be cut, so that the view then stands at the next
  // entry.
  const std::uint8_t* bytes = view.ReadBytes(byteCount);
  const std::uint64_t capacity = ValueCapacity(binding.cType, binding.bufferLength);
  if (byteCount <= capacity) {
    std::memcpy(binding.data, bytes, byteCount);
    return false;
  }
  // Cut to the buffer; character data ends with a terminator inside it.
  auto* target = static_cast<std::uint8_t*>(binding.data);
  if (binding.cType == SQL_C_WCHAR) {
    // Whole units only: a 7-byte buffer holds 3, so 2 units are copied, the third becomes the
    // terminator and the last byte is left alone.
    const std::uint64_t units = capacity / sizeof(char16_t);
    if (units > 0) {
      std::memcpy(target, bytes, (units - 1) * sizeof(char16_t));
      std::memset(target + (units - 1) * sizeof(char16_t), 0, sizeof(char16_t));
    }
  } else if (binding.cType == SQL_C_CHAR) {
    if (capacity > 0) {
      std::memcpy(target, bytes, capacity - 1);
      target[capacity - 1] = 0;
    }
  } else {
    std::memcpy(target, bytes, capacity);
  }
  return true;
}

std::string CountedNarrowText(const SQLCHAR* text, std::int64_t length) {
  if (text == nullptr) return {};
  const char* characters = reinterpret_cast<const char*>(text);
  // The added 1 keeps the terminator within the string's size: "abc" gives size 4, as a length of
  // 3 does below.
  if (length == SQL_NTS) return std::string(characters, std::strlen(characters) + 1);
  if (length < 0) return {};
  // Exactly `length` units are read with no search for a zero, so the text needs no terminator and
  // zeros inside it are kept. A length of 0 gives size 1, unlike the size 0 of a null text.
  std::string counted(characters, static_cast<std::size_t>(length));
  counted.push_back('\0');
  return counted;
}

std::u16string CountedWideText(const SQLWCHAR* text, std::int64_t length) {
  if (text == nullptr) return {};
  const auto* units = reinterpret_cast<const char16_t*>(text);
  // The length counts 16-bit units, not characters, so a surrogate pair counts as 2.
  if (length == SQL_NTS) return std::u16string(units, std::char_traits<char16_t>::length(units) + 1);
  if (length < 0) return {};
  std::u16string counted(units, static_cast<std::size_t>(length));
  counted.push_back(u'\0');
  return counted;
}

}  // namespace Kelvarin

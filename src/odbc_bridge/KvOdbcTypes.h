#pragma once
// ODBC type helpers shared by the shared-memory client and the server program: the client's
// record of an application's bound buffers, the parameter value list sent with an execute, the
// returned value list that comes back (fetched rows, output parameters), and the conversion of
// ODBC text arguments into counted texts.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "odbc_bridge/BufferView.h"

namespace Kelvarin {

// An application buffer bound to a column (or, inside BoundParameter, to a parameter). The
// buffers are the application's; only their addresses are kept.
struct BoundColumn {
  SQLSMALLINT cType = 0;
  SQLPOINTER data = nullptr;
  std::uint32_t bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

struct BoundParameter {
  SQLSMALLINT ioType = 0;  // SQL_PARAM_INPUT or SQL_PARAM_OUTPUT; 0 for a number never bound
  BoundColumn column;
};

// The current value of one input parameter, as read from the application's buffers.
struct ParameterValue {
  std::uint16_t number = 0;
  SQLSMALLINT cType = 0;
  const void* data = nullptr;
  std::uint64_t bufferLength = 0;
  std::int64_t indicator = 0;
};

// The size of a C type whose values have a fixed length (ODBC ignores the buffer length given
// for those); no value for the character, binary and unknown types.
std::optional<std::uint64_t> FixedCTypeSize(SQLSMALLINT cType);

// How many bytes a value of this C type may occupy in a buffer of this length.
std::uint64_t ValueCapacity(SQLSMALLINT cType, std::uint64_t bufferLength);

// The input parameters of a statement, in number order, with their indicators resolved
// (SQL_NTS measured). Output parameters and numbers never bound give no entry.
std::vector<ParameterValue> CollectInputParameterValues(const std::vector<BoundParameter>& parameters);

// The parameter value list: a count, then per entry its number, indicator and data bytes.
void WriteParameterValues(BufferView& view, const std::vector<ParameterValue>& values);

// Reads a returned value list and stores each value through the binding its index names (a
// value for an index beyond `bindings` is an out-of-range error). A value longer than its
// buffer is cut to the buffer (character data keeps a terminator) and the indicator keeps the
// length the server gave, as a driver reports truncation; the result says whether any was cut.
template <typename Bindings, typename BindingAt>
bool ReadReturnedValues(BufferView& view, Bindings& bindings, BindingAt bindingAt);
bool StoreReturnedValue(BufferView& view, BoundColumn& binding, std::int32_t indicator, std::uint32_t byteCount);

inline bool ReadReturnedValues(BufferView& view, std::vector<BoundColumn>& columns) {
  return ReadReturnedValues(view, columns, [](BoundColumn& column) -> BoundColumn& { return column; });
}
inline bool ReadReturnedValues(BufferView& view, std::vector<BoundParameter>& parameters) {
  return ReadReturnedValues(view, parameters, [](BoundParameter& parameter) -> BoundColumn& { return parameter.column; });
}

template <typename Bindings, typename BindingAt>
bool ReadReturnedValues(BufferView& view, Bindings& bindings, BindingAt bindingAt) {
  bool truncated = false;
  const auto count = view.Read<std::uint32_t>();
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto index = view.Read<std::uint16_t>();
    const auto indicator = view.Read<std::int32_t>();
    const auto byteCount = view.Read<std::uint32_t>();
    BoundColumn& binding = bindingAt(bindings.at(index));
    truncated = StoreReturnedValue(view, binding, indicator, byteCount) || truncated;
  }
  return truncated;
}

// ODBC text arguments as counted texts that always end with a terminator: a null text gives an
// empty text, SQL_NTS takes the text up to and including its terminator, a length L >= 0 takes L
// units and adds a terminator, any other negative length gives an empty text.
std::string CountedNarrowText(const SQLCHAR* text, std::int64_t length);
std::u16string CountedWideText(const SQLWCHAR* text, std::int64_t length);

}  // namespace Kelvarin

#pragma once
// Value holders carry no setters: a test that hands a row of them to a data-access object writes
// the values where a driver would.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Testing {

inline Rdbms::IntegerDataType IntegerHolder(std::int32_t value) {
  Rdbms::IntegerDataType holder;
  std::memcpy(holder.GetDataPointer(), &value, sizeof value);
  *holder.GetIndicatorPointer() = sizeof value;
  return holder;
}

// Holding exactly the text: its buffer is the text's length and a terminator.
inline Rdbms::WideTextDataType TextHolder(std::wstring_view text) {
  std::u16string units = Platform::ToSqlWide(text);
  Rdbms::WideTextDataType source;
  source.Allocate(units.size() + 1, 0);
  std::memcpy(source.GetDataPointer(), units.data(), units.size() * sizeof(char16_t));
  *source.GetIndicatorPointer() = static_cast<SQLLEN>(units.size() * sizeof(char16_t));
  return source;
}

}  // namespace Kelvarin::Testing

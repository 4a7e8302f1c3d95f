#pragma once
// A fixed-size value held in the object itself: a 32-bit integer or an ODBC timestamp. Its
// indicator is -1 for NULL and the value's size for a value; anything else is refused on read.

#include <cstdint>
#include <stdexcept>

#include "rdbms/BaseDataType.h"

namespace Kelvarin::Rdbms {

template <typename T, SQLSMALLINT CType>
class ScalarDataType final : public BaseDataType<CType> {
 public:
  ScalarDataType() = default;

  // A copy of a NULL holder is NULL; a holder whose indicator is not the value's size is refused.
  ScalarDataType(const ScalarDataType& other) : BaseDataType<CType>() {
    if (other.indicator_ == SQL_NULL_DATA) return;
    if (other.indicator_ != kSize) throw std::logic_error(kInvalidDataText);
    value_ = other.value_;
    this->indicator_ = kSize;
  }
  ScalarDataType& operator=(const ScalarDataType& other) {
    ScalarDataType copy(other);
    value_ = copy.value_;
    this->indicator_ = copy.indicator_;
    return *this;
  }

  void Allocate(std::uint64_t itemCount, std::int32_t) override {
    if (itemCount != 1) throw std::logic_error("Item count must be 1");
  }
  SQLLEN GetBufferLength() const override { return kSize; }
  SQLPOINTER GetDataPointer() override { return &value_; }
  SQLULEN GetColumnSize() const override { return 0; }

  bool IsNull() const { return this->IsNullIndicator(); }
  const T& Value() const {
    if (this->indicator_ == SQL_NULL_DATA) throw std::logic_error(kNullValueText);
    if (this->indicator_ != kSize) throw std::logic_error(kInvalidDataText);
    return value_;
  }

 private:
  static constexpr SQLLEN kSize = sizeof(T);
  T value_{};
};

using IntegerDataType = ScalarDataType<std::int32_t, SQL_C_SLONG>;
using TimestampDataType = ScalarDataType<SQL_TIMESTAMP_STRUCT, SQL_C_TIMESTAMP>;

static_assert(sizeof(SQL_TIMESTAMP_STRUCT) == 16);

}  // namespace Kelvarin::Rdbms

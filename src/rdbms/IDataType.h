#pragma once
// A value holder: owns the buffer the driver writes a column or parameter into and the
// length/indicator word beside it. Bound by the statement, read by the row after each fetch.

#include <cstdint>

#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::Rdbms {

class IDataType {
 public:
  virtual ~IDataType() = default;

  // Prepares the buffer for `itemCount` items; `mode` 1 lets a text holder accept a value that
  // fills its buffer (a cut value), 0 refuses it.
  virtual void Allocate(std::uint64_t itemCount, std::int32_t mode) = 0;
  virtual SQLSMALLINT GetCType() const = 0;
  virtual SQLLEN GetBufferLength() const = 0;
  virtual SQLPOINTER GetDataPointer() = 0;
  virtual SQLLEN* GetIndicatorPointer() = 0;
  // The column size given when the holder is bound as a parameter.
  virtual SQLULEN GetColumnSize() const = 0;
};

}  // namespace Kelvarin::Rdbms

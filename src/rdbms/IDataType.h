#pragma once
// A value holder: owns the buffer the driver writes a column or parameter into and the
// length/indicator word beside it. Bound by the statement, read by the row after each fetch. A
// value the driver cut to the buffer is read again whole by the statement before the row sees it.

#include <cstdint>

#include "odbc_client/KvOdbcHandle.h"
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
  // Whether the fetch cut the value to the buffer (a text longer than its room, or of a length
  // the driver did not report); a fixed-size value never is.
  virtual bool IsCut() const { return false; }
  // Reads column `number` of the statement's current row whole into the holder, which grows to
  // hold it (odbc_client/ColumnData.h); no column of the statement may be bound meanwhile. The
  // last call's code.
  virtual SQLRETURN ReadWhole(KvOdbcHandle, SQLUSMALLINT) { return SQL_SUCCESS; }
};

}  // namespace Kelvarin::Rdbms

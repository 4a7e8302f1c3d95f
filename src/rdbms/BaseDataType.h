#pragma once
// What every value holder shares: its ODBC C type and the length/indicator word, NULL at first.

#include "rdbms/IDataType.h"

namespace Kelvarin::Rdbms {

inline constexpr const char* kNullValueText = "Can't access null object";
inline constexpr const char* kInvalidDataText = "Data is not valid";

template <SQLSMALLINT CType>
class BaseDataType : public IDataType {
 public:
  SQLSMALLINT GetCType() const final { return CType; }
  SQLLEN* GetIndicatorPointer() final { return &indicator_; }
  bool IsNullIndicator() const { return indicator_ == SQL_NULL_DATA; }
  // The length in bytes the driver reported, also for a value it cut to the buffer.
  SQLLEN GetIndicator() const { return indicator_; }

 protected:
  SQLLEN indicator_ = SQL_NULL_DATA;
};

}  // namespace Kelvarin::Rdbms

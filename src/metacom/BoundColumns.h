#pragma once
// Result columns bound to a repository statement. Each column owns a buffer of a fixed
// capacity; a NULL reads as 0 or the empty text, and a longer value arrives cut to the capacity
// (never past the buffer, whatever length the driver reports). A text is read whole: every
// character the driver counted, a NUL among them, so that a value is never cut short by
// accident; where a text leaves the program, a NUL in it is refused there.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

class BoundColumn {
 public:
  virtual ~BoundColumn() = default;
  BoundColumn() = default;
  BoundColumn(const BoundColumn&) = delete;
  BoundColumn& operator=(const BoundColumn&) = delete;

  // Binds the buffer as column `number` (from 1) of the statement.
  virtual SQLRETURN Bind(KvOdbcHandle statement, SQLUSMALLINT number) = 0;
  bool IsNull() const { return indicator_ == SQL_NULL_DATA; }
  SQLLEN Indicator() const { return indicator_; }

 protected:
  SQLLEN indicator_ = SQL_NULL_DATA;  // a column never fetched reads as NULL
};

// Wide text of at most `capacity` characters (UTF-16 units, as the driver counts them).
class TextColumn : public BoundColumn {
 public:
  explicit TextColumn(std::size_t capacity);
  SQLRETURN Bind(KvOdbcHandle statement, SQLUSMALLINT number) override;
  std::wstring Value() const;

 private:
  std::vector<SQLWCHAR> buffer_;  // capacity + 1 units, the last for the terminator
};

// 8-bit text of at most `capacity` bytes, read as Latin-1 characters.
class NarrowTextColumn : public BoundColumn {
 public:
  explicit NarrowTextColumn(std::size_t capacity);
  SQLRETURN Bind(KvOdbcHandle statement, SQLUSMALLINT number) override;
  std::wstring Value() const;

 private:
  std::vector<SQLCHAR> buffer_;
};

// A 32-bit signed integer.
class IntegerColumn : public BoundColumn {
 public:
  SQLRETURN Bind(KvOdbcHandle statement, SQLUSMALLINT number) override;
  std::int32_t Value() const { return IsNull() ? 0 : value_; }
  std::optional<std::int32_t> OptionalValue() const;

 private:
  SQLINTEGER value_ = 0;
};

// Binds the columns as columns 1, 2, ... in list order. A bind that fails shows itself at the
// fetch, so the codes are not collected here.
void BindColumns(KvOdbcHandle statement, std::initializer_list<BoundColumn*> columns);

}  // namespace Kelvarin

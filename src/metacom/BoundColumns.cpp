/*
 * Binds result columns by giving the driver the addresses of each column's own buffer and
 * indicator, which later fetches fill and Value() reads. A column must therefore stay alive while
 * its statement can still fetch into it, and each fetch overwrites the value before.
 */
#include "metacom/BoundColumns.h"

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {

TextColumn::TextColumn(std::size_t capacity) : buffer_(capacity + 1, 0) {}

SQLRETURN TextColumn::Bind(KvOdbcHandle statement, SQLUSMALLINT number) {
  // The driver takes the buffer's size in bytes, terminator included, while BoundText below gets
  // the capacity in units without it.
  return SQLBindCol(statement, number, SQL_C_WCHAR, buffer_.data(),
                    static_cast<SQLLEN>(buffer_.size() * sizeof(SQLWCHAR)), &indicator_);
}

std::wstring TextColumn::Value() const {
  return IsNull() ? std::wstring() : BoundText(buffer_.data(), buffer_.size() - 1, indicator_);
}

NarrowTextColumn::NarrowTextColumn(std::size_t capacity) : buffer_(capacity + 1, 0) {}

SQLRETURN NarrowTextColumn::Bind(KvOdbcHandle statement, SQLUSMALLINT number) {
  return SQLBindCol(statement, number, SQL_C_CHAR, buffer_.data(), static_cast<SQLLEN>(buffer_.size()), &indicator_);
}

std::wstring NarrowTextColumn::Value() const {
  if (IsNull()) return {};
  const std::size_t used = BoundTextUnits(buffer_.data(), buffer_.size() - 1, indicator_);
  // Each byte becomes one wide character of the same number, with no code page applied.
  return std::wstring(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used));
}

SQLRETURN IntegerColumn::Bind(KvOdbcHandle statement, SQLUSMALLINT number) {
  return SQLBindCol(statement, number, SQL_C_SLONG, &value_, sizeof value_, &indicator_);
}

std::optional<std::int32_t> IntegerColumn::OptionalValue() const {
  if (IsNull()) return std::nullopt;
  return value_;
}

void BindColumns(KvOdbcHandle statement, std::initializer_list<BoundColumn*> columns) {
  SQLUSMALLINT number = 0;
  for (BoundColumn* column : columns) column->Bind(statement, ++number);
}

}  // namespace Kelvarin

#include "metacom/RowReader.h"

#include <type_traits>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Precondition.h"
#include "platform/Text.h"

namespace Kelvarin {

template <typename Unit>
SQLRETURN TextColumnOf<Unit>::Read(KvOdbcHandle statement, SQLUSMALLINT number) {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return GetWholeText(statement, number, width_, value_);
  } else {
    return GetWholeNarrowText(statement, number, width_, value_);
  }
}

template <typename Unit>
std::wstring TextColumnOf<Unit>::Value() const {
  if constexpr (std::is_same_v<Unit, char16_t>) {
    return Platform::FromSqlWide(value_.value);
  } else {
    std::wstring text;
    for (char byte : value_.value) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return text;
  }
}

template class TextColumnOf<char16_t>;
template class TextColumnOf<char>;

SQLRETURN IntegerColumn::Read(KvOdbcHandle statement, SQLUSMALLINT number) {
  return GetInteger(statement, number, value_);
}

std::optional<std::int32_t> IntegerColumn::OptionalValue() const {
  if (IsNull()) return std::nullopt;
  return value_.value;
}

RowReader::RowReader(KvOdbcHandle statement, std::initializer_list<ResultColumn*> columns) : statement_(statement) {
  // Values are read with SQLGetData: no column of the statement may keep a buffer bound.
  SQLFreeStmt(statement_, SQL_UNBIND);
  SQLUSMALLINT number = 0;
  for (ResultColumn* column : columns) columns_.emplace_back(++number, column);
}

void RowReader::Add(ResultColumn& column, SQLUSMALLINT number) {
  // A driver may read a row's columns only in ascending order.
  KV_PRECONDITION(columns_.empty() || columns_.back().first < number);
  columns_.emplace_back(number, &column);
}

SQLRETURN RowReader::Fetch() {
  const SQLRETURN fetched = SQLFetch(statement_);
  if (!Succeeded(fetched)) return fetched;
  for (auto& [number, column] : columns_) {
    const SQLRETURN read = column->Read(statement_, number);
    // A row that was fetched has every column: a column without data is a failed read, never the
    // end of the rows.
    if (read == SQL_NO_DATA) return SQL_ERROR;
    if (!Succeeded(read)) return read;
  }
  return fetched;
}

}  // namespace Kelvarin

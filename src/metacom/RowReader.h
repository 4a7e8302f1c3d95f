#pragma once
// The rows of a repository statement's result read column by column after each fetch, each value
// whole (odbc_client/ColumnData.h): a text of any length, a NUL inside it kept. A column's width
// is the room of the first part of its value read, never a limit. A NULL reads as 0 or the empty
// text, and so does a column of a row never fetched. Where a text leaves the program, a NUL in
// it is refused there.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "odbc_client/ColumnData.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

class ResultColumn {
 public:
  virtual ~ResultColumn() = default;
  ResultColumn() = default;
  ResultColumn(const ResultColumn&) = delete;
  ResultColumn& operator=(const ResultColumn&) = delete;

  // Reads column `number` (from 1) of the statement's current row.
  virtual SQLRETURN Read(KvOdbcHandle statement, SQLUSMALLINT number) = 0;
  virtual bool IsNull() const = 0;
};

// Text of `Unit`s: wide (UTF-16 units, as the driver counts them) or 8-bit, read as Latin-1
// characters; `width` units is the column's width.
template <typename Unit>
class TextColumnOf final : public ResultColumn {
 public:
  explicit TextColumnOf(std::size_t width) : width_(width) {}
  SQLRETURN Read(KvOdbcHandle statement, SQLUSMALLINT number) override;
  bool IsNull() const override { return value_.isNull; }
  std::wstring Value() const;

 private:
  std::size_t width_;
  ColumnValue<std::basic_string<Unit>> value_;
};

using TextColumn = TextColumnOf<char16_t>;
using NarrowTextColumn = TextColumnOf<char>;

// A 32-bit signed integer.
class IntegerColumn : public ResultColumn {
 public:
  SQLRETURN Read(KvOdbcHandle statement, SQLUSMALLINT number) override;
  bool IsNull() const override { return value_.isNull; }
  std::int32_t Value() const { return value_.value; }
  std::optional<std::int32_t> OptionalValue() const;

 private:
  ColumnValue<SQLINTEGER> value_;
};

// The columns a statement's rows are read into: those of the list as columns 1, 2, ..., and any
// added with their numbers, all read in the order of their numbers.
class RowReader {
 public:
  RowReader(KvOdbcHandle statement, std::initializer_list<ResultColumn*> columns);
  // Column `number` of the result, above those read so far.
  void Add(ResultColumn& column, SQLUSMALLINT number);

  // Fetches the next row and reads its columns: SQL_NO_DATA after the last row only, else the
  // fetch's code or that of the first read that failed (its diagnostic is the statement's; a read
  // that found no data is SQL_ERROR).
  SQLRETURN Fetch();

 private:
  KvOdbcHandle statement_;
  std::vector<std::pair<SQLUSMALLINT, ResultColumn*>> columns_;
};

}  // namespace Kelvarin

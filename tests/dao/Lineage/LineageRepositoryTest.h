#pragma once
// The seeded repository the lineage, column-relationship and object-usage tests run on: the
// Teradata test repository with helpers that add the table objects and columns of any kind, and
// small readers of row sets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/RowSet.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Testing {

class LineageRepositoryTest : public TdLiteRepositoryTest {
 protected:
  // An object of kv_obj_object and its row in the kind's table (<prefix>_obj_key and
  // <prefix>_table_name, and any further columns); returns the object key.
  int AddTableObject(const std::string& name, int objectType, const std::string& table, const std::string& prefix,
                     const Repository::ColumnValues& columns = {});
  // A column of an object in a column table (<prefix>_obj_key, _col_name, _src_table, _src_column,
  // _order and any further columns); returns the column key.
  int AddColumn(const std::string& table, const std::string& prefix, int objectKey, const std::string& name,
                const std::string& sourceTable, const std::string& sourceColumn, int order,
                const Repository::ColumnValues& columns = {});
  void AddToProject(int objectKey, int projectKey);
  // Runs SQLite statements on the repository file, whose database is "main".
  void Run(const std::string& sql) const;
};

// Each row of a row set, as `read` gives it, from the current row to the end.
template <typename Row, typename Read>
auto ReadAll(const std::shared_ptr<Dao::IRowSet<Row>>& rows, Read read) {
  std::vector<decltype(read(rows->Current()))> values;
  for (; !rows->IsEnd(); rows->MoveNext()) values.push_back(read(rows->Current()));
  return values;
}

// A text value, or "<NULL>".
inline std::wstring TextOrNull(const Rdbms::WideTextDataType& text) {
  return text.IsNull() ? L"<NULL>" : Rdbms::ToWString(text);
}
// An integer value, or -999 for NULL.
inline std::int32_t NumberOrNull(const Rdbms::IntegerDataType& number) { return number.IsNull() ? -999 : number.Value(); }

// The text of the exception that `action` throws, or "no exception".
template <typename Action>
std::string ExceptionText(Action action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no exception";
}

}  // namespace Kelvarin::Testing

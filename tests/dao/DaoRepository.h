#pragma once
// A fresh repository (every table of the schema) in the Teradata-dialect test data source, a
// caller's connection to it through the driver manager, factories over that connection, and the
// seed helpers that fill the repository file directly.
//
//   class MyTest : public Testing::DaoRepositoryTest {};
//   TEST_F(MyTest, ...) {
//     const int stage = AddTableObject("Stage O'Brien", 7, "kv_stage_tab", "st");
//     auto rows = Factory().CreateGetTableSources(nullptr)->GetSources(7, stage, 0, 0, -1, false);
//   }

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/RowSet.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/dao/DaoCallerHandles.h"
#include "tests/dao/DaoDataSources.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

class DaoRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The factory of a Teradata repository, made on first use.
  TwoConnectionMetadataDaoFactory& Factory();
  // A factory whose settings name another repository type (the settings are copied when it is
  // made; Factory() keeps its own).
  std::unique_ptr<TwoConnectionMetadataDaoFactory> MakeFactory(std::int32_t repositoryType);

  Repository::RepositorySeed& Seed() { return *seed_; }
  // An object of kv_obj_object and its row in the kind's table (<prefix>_obj_key and
  // <prefix>_table_name, and any further columns); returns the object key.
  int AddTableObject(const std::string& name, int objectType, const std::string& table, const std::string& prefix,
                     const Repository::ColumnValues& columns = {}, int targetKey = 0);
  // A column of an object in a column table (<prefix>_obj_key, _col_name, _src_table, _src_column,
  // _order and any further columns); returns the column key.
  int AddColumn(const std::string& table, const std::string& prefix, int objectKey, const std::string& name,
                const std::string& sourceTable, const std::string& sourceColumn, int order,
                const Repository::ColumnValues& columns = {});
  void AddToProject(int objectKey, int projectKey);

  // Runs SQLite statements on the repository file, whose database is "main".
  void Run(const std::string& sql) const;

  TempFolder folder_;
  DaoConnectionSettings settings_;
  std::unique_ptr<CallerHandles> handles_;

 private:
  sqlite3* db_ = nullptr;
  std::unique_ptr<Repository::RepositorySeed> seed_;
  std::unique_ptr<TwoConnectionMetadataDaoFactory> factory_;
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

#pragma once
// What the tests of the data-access families run on.
//
// TdLiteRepositoryTest: a fresh repository (every table of the schema) behind the Teradata test
// data source, the process-wide settings of a Teradata repository, a caller's handles and a
// factory over them. The data-access objects go through the factory, the access layer and the
// driver manager; the test seeds and checks rows over a connection of its own to the repository
// file.
//
// FactoryOfRepositoryType: a factory of a repository type that cannot run here (SQL Server, Db2,
// Oracle), without connections; its objects run on the statement they are given, a
// RecordingStatement, so that a test sees the texts each flavour sends.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "rdbms/ColumnBinding.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/dao/CallerHandles.h"
#include "tests/dao/DaoDataSources.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

class TdLiteRepositoryTest : public ::testing::Test {
 protected:
  // `answers`: the data source's scripted answers (TdLiteDaoDataSource), none by default.
  explicit TdLiteRepositoryTest(std::string answers = {}) : answers_(std::move(answers)) {}
  void SetUp() override;

  TwoConnectionMetadataDaoFactory& Factory() { return *factory_; }
  // A further factory over the same handles whose settings name another repository type (the
  // process-wide settings are copied when it is made; Factory() keeps its own).
  std::unique_ptr<TwoConnectionMetadataDaoFactory> MakeFactory(std::int32_t repositoryType);
  const CallerHandles& Handles() const { return *handles_; }
  Repository::RepositorySeed& Seed() { return *seed_; }
  sqlite3* Db() const { return db_.get(); }

  // The rows of a query on the repository file, each as its columns joined with "|" (NULL as
  // "NULL"), in the query's order.
  std::vector<std::string> Rows(const std::string& sql) const;
  // The one value of a query of one row and column.
  std::optional<std::string> Value(const std::string& sql) const;
  std::int64_t Count(const std::string& table) const;

 private:
  std::string answers_;
  TempFolder folder_;
  DaoConnectionSettings settings_;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
  std::optional<Repository::RepositorySeed> seed_;
  std::unique_ptr<CallerHandles> handles_;
  std::unique_ptr<TwoConnectionMetadataDaoFactory> factory_;
};

std::unique_ptr<TwoConnectionMetadataDaoFactory> FactoryOfRepositoryType(std::int32_t repositoryType);

// The column names of a row class's column map, in order, and of a repository table of the test
// schema: a row that reads a whole table must map every column in the table's order.
template <typename Row>
std::vector<std::string> ColumnMapNames() {
  Row row;
  std::vector<std::string> names;
  for (const Rdbms::ColumnBinding& column : row.GetColumnBindings()) names.push_back(Platform::ToUtf8(column.name));
  return names;
}
std::vector<std::string> TableColumnNames(const std::string& table);

// The repository types whose flavours the recording tests cover.
inline constexpr std::int32_t kSqlServer = 2;
inline constexpr std::int32_t kDb2 = 3;
inline constexpr std::int32_t kTeradata = 4;
inline constexpr std::int32_t kOracle = 5;

// What ends a statement on a repository type: nothing on Oracle, ";" on the others.
inline std::wstring StatementEnd(std::int32_t type) { return type == kOracle ? L"" : L";"; }

// A text column's value for assertions; "<NULL>" for NULL.
inline std::string Utf8(const Rdbms::WideTextDataType& text) {
  return text.IsNull() ? "<NULL>" : Platform::ToUtf8(Rdbms::ToWString(text));
}

// Whether a factory's object is a `Class`.
template <typename Class, typename Interface>
bool Is(const std::shared_ptr<Interface>& object) {
  return dynamic_cast<Class*>(object.get()) != nullptr;
}

// Whether the factory built exactly that class.
template <typename Expected, typename Interface>
bool IsOfClass(const std::shared_ptr<Interface>& object) {
  return object != nullptr && typeid(*object) == typeid(Expected);
}

// Whether the factory built the flavour class of the repository type.
template <typename SqlServer, typename Db2, typename Teradata, typename Oracle, typename Interface>
bool IsFlavourOf(std::int32_t repositoryType, const std::shared_ptr<Interface>& object) {
  switch (repositoryType) {
    case kSqlServer: return IsOfClass<SqlServer>(object);
    case kDb2: return IsOfClass<Db2>(object);
    case kTeradata: return IsOfClass<Teradata>(object);
    case kOracle: return IsOfClass<Oracle>(object);
    default: return false;
  }
}

// Each creation refuses the factory's repository type with "Unsupported metadata repository type".
void ExpectEachRefusesTheRepositoryType(const std::vector<std::function<void()>>& creations);

}  // namespace Kelvarin::Testing

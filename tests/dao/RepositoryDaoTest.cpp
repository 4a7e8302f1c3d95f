/*
 * Builds the repository that a test runs on and the helpers that look into it. SetUp creates the
 * database file, then the connection settings, the caller's handles and the factory, each step
 * using the one before, and last opens a direct SQLite connection for seeding. Rows, Value and
 * Count query over that direct connection, so they see what is stored without passing through the
 * data-access objects. The free functions need no fixture.
 */
#include "tests/dao/RepositoryDaoTest.h"

#include <stdexcept>

#include "metacom/MetadataSettings.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/dao/DaoDataSources.h"

namespace Kelvarin::Testing {

void TdLiteRepositoryTest::SetUp() {
  const std::filesystem::path file = folder_ / "kvrepo.db";  // the file the data source attaches as kvrepo
  Repository::CreateRepositoryDatabase(file);
  settings_ = TdLiteDaoDataSource(answers_).prepare(folder_.Path());
  handles_ = std::make_unique<CallerHandles>(settings_);
  factory_ = MakeFactory(kTeradata);
  sqlite3* raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) throw std::runtime_error("cannot open the repository file");
  db_.reset(raw);
  // Two connections share the file, so a statement that meets the other's lock retries for up to
  // 10000 ms before it reports busy.
  sqlite3_busy_timeout(raw, 10000);
  // The file is the main database of this connection, whereas the data source knows it as kvrepo.
  seed_.emplace(raw, "main");
}

// The settings must be written before the factory is made, because it takes its copy at that
// moment. Both of its connections are the one caller's connection.
std::unique_ptr<TwoConnectionMetadataDaoFactory> TdLiteRepositoryTest::MakeFactory(std::int32_t repositoryType) {
  InitialiseMetadataSettings(settings_.dataSource, settings_.user, settings_.password, L"kvrepo",
                             TdLiteDaoDataSource().tableQualifier, L"", repositoryType, settings_.architecture);
  return std::make_unique<TwoConnectionMetadataDaoFactory>(handles_->environment, handles_->connection,
                                                           handles_->connection);
}

std::vector<std::string> TdLiteRepositoryTest::Rows(const std::string& sql) const {
  std::vector<std::string> rows;
  Repository::SqliteStatement statement(Db(), sql);
  while (statement.Step()) {
    std::string row;
    for (int column = 0; column < statement.ColumnCount(); ++column) {
      if (column > 0) row += "|";
      row += statement.OptionalText(column).value_or("NULL");
    }
    rows.push_back(row);
  }
  return rows;
}

// Reads the first column of the first row. A stored NULL comes back as no value, while a query
// without a row throws, so the two cannot be confused.
std::optional<std::string> TdLiteRepositoryTest::Value(const std::string& sql) const {
  Repository::SqliteStatement statement(Db(), sql);
  if (!statement.Step()) throw std::runtime_error("no row from " + sql);
  return statement.OptionalText(0);
}

std::int64_t TdLiteRepositoryTest::Count(const std::string& table) const {
  return std::stoll(Value("SELECT COUNT(*) FROM " + table).value());
}

// An unknown table throws, so a mistyped name is not compared as an empty column list.
std::vector<std::string> TableColumnNames(const std::string& table) {
  const Repository::TableDefinition* definition = Repository::FindRepositoryTable(table);
  if (definition == nullptr) throw std::invalid_argument("Not a repository table: " + table);
  std::vector<std::string> names;
  for (const Repository::ColumnDefinition& column : definition->columns) names.push_back(column.name);
  return names;
}

void ExpectEachRefusesTheRepositoryType(const std::vector<std::function<void()>>& creations) {
  for (const auto& create : creations) {
    try {
      create();
      // Reached only when the creation returned normally; the failure is recorded and the loop
      // goes on to the next creation.
      ADD_FAILURE() << "the repository type was accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unsupported metadata repository type");
    }
  }
}

// The handles are empty, so the objects have to be given a statement. The qualifier with its dot
// is what puts kvrepo. before the table names in the recorded texts.
std::unique_ptr<TwoConnectionMetadataDaoFactory> FactoryOfRepositoryType(std::int32_t repositoryType) {
  InitialiseMetadataSettings(L"kv_recording", L"kvuser", L"", L"kvrepo", L"kvrepo.", L"", repositoryType,
                             DsnArchitecture::Bits64);
  return std::make_unique<TwoConnectionMetadataDaoFactory>(KvOdbcHandle(), KvOdbcHandle(), KvOdbcHandle());
}

}  // namespace Kelvarin::Testing

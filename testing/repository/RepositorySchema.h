#pragma once
// The repository database of the test data source: every table the job runner reads and writes,
// created with SQLite DDL in one SQLite file that the engine attaches under the repository's
// database name (tests use "kvrepo").

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Testing::Repository {

struct ColumnDefinition {
  std::string name;
  std::string type;     // Teradata-like declared type: INTEGER, VARCHAR(64), CHAR(1), TIMESTAMP(6), ...
  bool isKey = false;   // INTEGER PRIMARY KEY: inserting NULL makes the next key
  bool IsText() const;  // text columns compare without regard to case
};

struct TableDefinition {
  std::string name;
  std::vector<ColumnDefinition> columns{};
  std::vector<std::vector<std::string>> indexes{};  // column lists of non-unique indexes
  bool HasColumn(std::string_view column) const;
};

// Every table, in creation order.
const std::vector<TableDefinition>& RepositoryTables();
// The table of that name (exact, lower case), or nullptr.
const TableDefinition* FindRepositoryTable(std::string_view name);

// Creates every table and index in the database attached as `database` ("main" for the
// connection's own file). Fails when a table already exists.
void CreateRepositorySchema(sqlite3* db, const std::string& database);

// Creates a new repository file (WAL journal, so that several processes share it) holding every
// table. Fails when the file exists.
void CreateRepositoryDatabase(const std::filesystem::path& file);

}  // namespace Kelvarin::Testing::Repository

// The repository's tables, column by column in the order the job runner relies on.
// The tables come from the family files listed in SchemaBuilding.h.

#include "testing/repository/RepositorySchema.h"

#include "testing/repository/SchemaBuilding.h"
#include "testing/repository/SqliteStatement.h"

#include <memory>

namespace Kelvarin::Testing::Repository {

namespace {

std::vector<TableDefinition> BuildTables() {
  std::vector<TableDefinition> tables;
  // The list macro turns into one function address per family, so tables keep the order of that
  // list and, within a family, the order its function returns.
  for (auto part : {
#define KV_LIST_SCHEMA_PART(name) &name,
           KV_REPOSITORY_SCHEMA_PARTS(KV_LIST_SCHEMA_PART)
#undef KV_LIST_SCHEMA_PART
       }) {
    for (auto& table : part()) tables.push_back(std::move(table));
  }
  return tables;
}

std::string ColumnDdl(const ColumnDefinition& column) {
  std::string ddl = QuoteIdentifier(column.name) + " " + column.type;
  // SQLite makes a column an alias of the row id only for the exact type INTEGER with PRIMARY KEY;
  // this is what gives a NULL key the next number.
  if (column.isKey) ddl += " PRIMARY KEY";
  if (column.IsText()) ddl += " COLLATE NOCASE";
  return ddl;
}

}  // namespace

bool ColumnDefinition::IsText() const {
  // VARCHAR(64) and CHAR(1) match by substring, while CLOB must be the whole type. The NOCASE
  // collation this selects folds ASCII letters only.
  return type.find("CHAR") != std::string::npos || type == "CLOB";
}

bool TableDefinition::HasColumn(std::string_view column) const {
  for (const auto& c : columns) {
    if (c.name == column) return true;
  }
  return false;
}

const std::vector<TableDefinition>& RepositoryTables() {
  static const std::vector<TableDefinition> tables = BuildTables();
  return tables;
}

const TableDefinition* FindRepositoryTable(std::string_view name) {
  for (const auto& table : RepositoryTables()) {
    // The pointer stays valid until the program ends, because the static list is const once built.
    if (table.name == name) return &table;
  }
  return nullptr;
}

void CreateRepositorySchema(sqlite3* db, const std::string& database) {
  WriteTransaction transaction(db);
  for (const auto& table : RepositoryTables()) {
    std::string ddl = "CREATE TABLE " + QualifiedName(database, table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      ddl += (i ? ", " : "") + ColumnDdl(table.columns[i]);
    }
    ExecuteSql(db, ddl + ")");
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
      std::string columns;
      for (const auto& column : table.indexes[i]) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column);
      // SQLite takes the database name on the index, not on the table after ON. Numbers start at
      // 1, so a first index on kv_load_col is named kv_load_col_i1.
      ExecuteSql(db, "CREATE INDEX " + QualifiedName(database, table.name + "_i" + std::to_string(i + 1)) + " ON " +
                         QuoteIdentifier(table.name) + " (" + columns + ")");
    }
  }
  transaction.Commit();
}

void CreateRepositoryDatabase(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) throw SqliteError("The repository " + file.string() + " exists already", SQLITE_CANTOPEN);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite can return a handle even when opening fails, so it is owned before the check and still
  // open when its error text is read.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) {
    throw SqliteError("Cannot create the repository " + file.string() + ": " +
                      (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)), rc);
  }
  sqlite3_busy_timeout(db.get(), 10000);
  // SQLite cannot switch to WAL inside a transaction, so this comes before the schema is created.
  ExecuteSql(db.get(), "PRAGMA journal_mode=WAL");
  CreateRepositorySchema(db.get(), "main");
}

}  // namespace Kelvarin::Testing::Repository

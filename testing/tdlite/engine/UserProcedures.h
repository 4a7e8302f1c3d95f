#pragma once
// User procedures: procedures that a test or the demo scripts as rows of the table
// tdlite.user_procedure in the data source's system file. A call runs the procedure's SQL (a
// Teradata-dialect request whose "?1", "?2", ... are the call's arguments), then gives its output
// markers the values of the first row of its outputs query, then raises its error when it has one
// (which undoes what its SQL did).

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Kelvarin::Testing::TdLite {

struct UserProcedure {
  std::string database;
  std::string name;
  std::string sql;                                  // may be empty
  std::vector<std::optional<std::string>> outputs;  // the output markers' values, in order
  std::string outputsSql;                           // or a query giving them (used when not empty)
  std::string errorSqlState = "HY000";              // raised when errorCode is not 0
  // A Teradata error code, reported as the negative native error; a negative value stands for a
  // native error of the driver itself and is reported as that positive number.
  int errorCode = 0;
  std::string errorText;
};

// The schema name of the system file in every session.
constexpr const char* kSystemSchema = "tdlite";

// Creates the engine's tables in the system file attached as `schema` when they are missing.
void EnsureSystemTables(sqlite3* db, const std::string& schema);

// Adds or replaces a user procedure in a system file (created when missing).
void DefineUserProcedure(const std::filesystem::path& systemFile, const UserProcedure& procedure);

// Reads a user procedure from the attached system file; nullopt when there is none.
std::optional<UserProcedure> FindUserProcedure(sqlite3* db, const std::string& database, const std::string& name);

}  // namespace Kelvarin::Testing::TdLite

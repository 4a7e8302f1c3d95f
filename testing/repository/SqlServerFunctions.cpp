// A SQLite extension that gives Debian's SQLite driver the SQL Server functions the repository's
// statements use where the tests take that driver for a SQL Server repository: db_name(), the
// connection's current database, which for a SQLite file is "main".

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT1

namespace {

void CurrentDatabaseName(sqlite3_context* context, int, sqlite3_value**) {
  sqlite3_result_text(context, "main", -1, SQLITE_STATIC);
}

}  // namespace

extern "C" int sqlite3_extension_init(sqlite3* db, char**, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return sqlite3_create_function_v2(db, "db_name", 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    CurrentDatabaseName, nullptr, nullptr, nullptr);
}

// A SQLite extension that makes LIKE compare by case on each connection of Debian's SQLite driver
// that loads it, as LIKE does on a SQL Server repository of a case-sensitive collation: the data
// source that stands for such a repository loads it at each connect.

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT1

extern "C" int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, error);
}

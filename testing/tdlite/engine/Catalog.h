#pragma once
// What the attached databases hold, read from SQLite's own catalogs: the source of the DBC views
// and of the ODBC catalog functions.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "testing/tdlite/engine/TypeMapping.h"

namespace Kelvarin::Testing::TdLite {

struct CatalogTable {
  std::string database;
  std::string name;
  std::string kind;  // "T" table, "V" view, as DBC.TablesV's TableKind
  std::string sql;   // the definition SQLite keeps
};

struct CatalogColumn {
  std::string database;
  std::string table;
  std::string name;
  std::string declaredType;
  TypeInfo type;
  bool nullable = true;
  std::string defaultValue;  // as SQLite keeps it; empty for none
  int ordinal = 0;           // from 1
  bool identity = false;     // an INTEGER PRIMARY KEY column: NULL generates its key
};

class Catalog {
 public:
  Catalog(sqlite3* db, std::vector<std::string> databases);

  std::vector<CatalogTable> Tables() const;
  std::vector<CatalogColumn> Columns(const CatalogTable& table) const;

  // Fills temp.tdlite_dbc_<view> (see CatalogTableName) for one DBC view.
  void Materialize(const std::string& view, const std::string& userName, const std::string& defaultDatabase) const;

 private:
  sqlite3* db_;
  std::vector<std::string> databases_;
};

// An ODBC search pattern ('%' any text, '_' one character, '\' escapes) matched without regard to
// case, or by case with `byCase`.
bool MatchesPattern(std::string_view text, std::string_view pattern, bool byCase = false);

}  // namespace Kelvarin::Testing::TdLite

#pragma once
// Teradata DDL in SQLite's terms. CREATE TABLE keeps the declared Teradata types (so that result
// columns describe themselves as such), makes text columns compare without regard to case, turns
// an identity column into SQLite's INTEGER PRIMARY KEY and a unique primary index into a unique
// constraint, and drops what SQLite has no use for (FALLBACK, journals, FORMAT, TITLE, COMPRESS...).
// Secondary and hash indexes become SQLite indexes whose names keep the Teradata names; comments
// (COMMENT ON) are kept in the system file.

#include <string>
#include <vector>

#include "testing/tdlite/engine/SqlTree.h"

namespace Kelvarin::Testing::TdLite {

struct RewriteContext;

// The SQLite statements for one DDL statement (CREATE, REPLACE, DROP, ALTER, RENAME, COMMENT),
// run in order. Unqualified new objects go into `defaultDatabase`.
// The SQLite names of a table's secondary index and of a hash index.
inline constexpr const char* kSecondaryIndexPrefix = "tdlite_index~";
inline constexpr const char* kHashIndexPrefix = "tdlite_hash~";
std::string SecondaryIndexName(const std::string& table, const std::string& name);
std::string HashIndexName(const std::string& name);

// LOCKING [ROW | TABLE t | DATABASE d] FOR ACCESS|READ|WRITE|EXCLUSIVE [MODE] [NOWAIT] before a
// statement or a view's SELECT: SQLite's transactions give what the lock asks for.
void RemoveLockingModifier(Nodes& nodes);
std::vector<std::string> TranslateDdl(Nodes statement, const std::string& defaultDatabase, RewriteContext& context);

}  // namespace Kelvarin::Testing::TdLite

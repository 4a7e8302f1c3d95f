#pragma once
// Teradata DDL in SQLite's terms. CREATE TABLE keeps the declared Teradata types (so that result
// columns describe themselves as such), makes text columns compare without regard to case, turns
// an identity column into SQLite's INTEGER PRIMARY KEY and a unique primary index into a unique
// constraint, and drops what SQLite has no use for (FALLBACK, journals, FORMAT, TITLE, COMPRESS...).

#include <string>
#include <vector>

#include "testing/tdlite/engine/SqlTree.h"

namespace Kelvarin::Testing::TdLite {

struct RewriteContext;

// The SQLite statements for one DDL statement (CREATE, REPLACE, DROP, ALTER, RENAME), run in
// order. Unqualified new objects go into `defaultDatabase`.
std::vector<std::string> TranslateDdl(Nodes statement, const std::string& defaultDatabase, RewriteContext& context);

}  // namespace Kelvarin::Testing::TdLite

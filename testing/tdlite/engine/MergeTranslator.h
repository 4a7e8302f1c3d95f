#pragma once
// MERGE INTO target USING source ON (condition) WHEN MATCHED THEN UPDATE SET ... | DELETE
// [WHEN NOT MATCHED THEN INSERT ...] as statements SQLite runs, inside the request's transaction:
// the source rows are kept in a temporary table and marked when a target row matches them, so
// that the update (or delete) and the insert each see the target as it was before the MERGE.

#include <string>
#include <vector>

#include "testing/tdlite/engine/SqlTree.h"

namespace Kelvarin::Testing::TdLite {

struct PlannedSql {
  std::string text;
  bool countsRows = false;  // its changed rows count toward the statement's row count
};

// `statement` has had its expressions rewritten already.
std::vector<PlannedSql> TranslateMerge(const Nodes& statement);

}  // namespace Kelvarin::Testing::TdLite

#pragma once
// Rewrites the Teradata expressions of one statement into SQLite's: special-syntax functions
// (CAST, TRIM, POSITION, SUBSTRING, EXTRACT), renamed functions, CURRENT_TIMESTAMP and SESSION,
// typed literals, interval arithmetic, SELECT TOP n, the DBC catalog views and scalar subqueries
// (which fail when they yield more than one row). Each rule works on the nodes of one
// parenthesis level; levels are rewritten from the innermost outwards.

#include <set>
#include <string>

#include "testing/tdlite/engine/SqlTree.h"

namespace Kelvarin::Testing::TdLite {

struct RewriteContext {
  std::set<std::string> catalogViews;  // DBC views the statement reads ("TABLESV", ...)
};

void RewriteExpressions(Nodes& nodes, RewriteContext& context);

// Column titles of a select list ("x (TITLE 'Amount')") only label the column: they are removed.
void RemoveTitles(Nodes& select);

// Text literals and parameter markers compare without regard to case, as in a Teradata session:
// each gets COLLATE NOCASE. Applied last, to the whole statement.
void CollateLiterals(Nodes& nodes);

// The name of the temporary table that stands for a DBC view, or empty when `view` is none.
std::string CatalogTableName(const std::string& view);

}  // namespace Kelvarin::Testing::TdLite

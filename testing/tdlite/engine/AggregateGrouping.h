#pragma once
// Teradata refuses a query whose select list holds an aggregate beside a value that is none (a
// column outside every aggregate's argument, a scalar subquery) when it has no GROUP BY: error
// 3504, "Selected non-aggregate values must be part of the associated group." Literals, markers
// and functions of no column may stand beside aggregates. SQLite takes such a list and answers
// with the values of some row; this check refuses it as Teradata does, so that a statement that
// only SQLite would take fails here too. A list it cannot read with certainty (a word it does not
// know for a keyword, a window function) is taken.

#include "testing/tdlite/engine/SqlTree.h"

namespace Kelvarin::Testing::TdLite {

// Throws EngineError (3504) for the first query of the statement, at any depth, whose select list
// mixes aggregates and non-aggregate values without GROUP BY.
void RefuseUngroupedAggregates(const Nodes& statement);

}  // namespace Kelvarin::Testing::TdLite

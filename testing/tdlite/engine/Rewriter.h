#pragma once
// Turns a Teradata request (one or more statements separated by ";") into plans that the session
// runs on SQLite: the SQLite statements of each request statement, or the procedure to call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/tdlite/engine/MergeTranslator.h"
#include "testing/tdlite/engine/Tokenizer.h"
#include "testing/tdlite/engine/Value.h"

namespace Kelvarin::Testing::TdLite {

struct CallArgument {
  std::optional<int> marker;  // the request's parameter number of a "?" argument
  std::string expression;     // otherwise the argument as an SQLite expression
};

enum class TransactionVerb { None, Begin, Commit, Rollback };

struct StatementPlan {
  StatementKind kind = StatementKind::NoOp;
  std::vector<PlannedSql> statements;    // run in order
  bool writes = false;                   // needs a write transaction
  std::vector<std::string> catalogViews; // DBC views to prepare before the statements run
  // CALL
  std::string procedureDatabase;
  std::string procedureName;
  std::vector<CallArgument> arguments;
  TransactionVerb transaction = TransactionVerb::None;
};

class Rewriter {
 public:
  // Unqualified new tables and called procedures belong to `defaultDatabase`.
  explicit Rewriter(std::string defaultDatabase);

  // Throws EngineError (3706 and kin) for what it cannot read.
  std::vector<StatementPlan> Rewrite(std::string_view request) const;

 private:
  StatementPlan RewriteStatement(const std::vector<Token>& tokens) const;

  std::string defaultDatabase_;
};

// The number of "?" markers of a request.
int CountParameterMarkers(std::string_view request);

}  // namespace Kelvarin::Testing::TdLite

/*
 * Turns the node tree of one MERGE into an ordered list of SQL texts in a single pass from left to
 * right: target, source, ON condition, then the WHEN clauses. The condition is rendered once and
 * pasted into both the marking UPDATE and the matched action, so the target and source aliases
 * must be the same in each. The marks have to be set before an action changes the target, and the
 * work table is dropped last. A statement of the wrong shape throws SyntaxError, and no plan is
 * returned.
 */
#include "testing/tdlite/engine/MergeTranslator.h"

#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

constexpr const char* kSourceTable = "temp.tdlite_merge_source";

// The next top-level WHEN that starts a clause (not one inside CASE ... END), from `from`.
std::size_t NextClause(const Nodes& nodes, std::size_t from) {
  // In SET a = CASE WHEN b = 1 THEN 2 END WHEN NOT MATCHED the depth is 1 at the first WHEN, which
  // is passed over, and 0 again at the second, which is returned.
  int caseDepth = 0;
  for (std::size_t i = from; i < nodes.size(); ++i) {
    if (nodes[i].Is("CASE")) ++caseDepth;
    else if (nodes[i].Is("END") && caseDepth > 0) --caseDepth;
    else if (nodes[i].Is("WHEN") && caseDepth == 0) return i;
  }
  return nodes.size();
}

}  // namespace

std::vector<PlannedSql> TranslateMerge(const Nodes& s) {
  std::size_t i = 1;
  auto expect = [&](std::string_view word) {
    if (i >= s.size() || !s[i].Is(word)) throw SyntaxError("expected " + std::string(word) + " in MERGE");
    ++i;
  };
  if (i < s.size() && s[i].Is("INTO")) ++i;

  // Target table and its alias.
  std::size_t targetStart = i;
  if (i >= s.size() || !s[i].IsName()) throw SyntaxError("expected the MERGE target table");
  ++i;
  if (i + 1 < s.size() && s[i].Is(".")) i += 2;
  std::string target = Render(Slice(s, targetStart, i));
  // Without an alias, the last part of the name serves: t for db.t.
  std::string targetAlias = s[i - 1].token.text;
  if (i < s.size() && s[i].Is("AS")) ++i;
  if (i < s.size() && s[i].IsName() && !s[i].Is("USING")) targetAlias = s[i++].token.text;
  expect("USING");

  // Source: a subquery or a table, and its alias.
  std::string source;
  if (i < s.size() && s[i].group) {
    source = Render(s[i]);
    ++i;
  } else {
    std::size_t sourceStart = i;
    if (i >= s.size() || !s[i].IsName()) throw SyntaxError("expected the MERGE source");
    ++i;
    if (i + 1 < s.size() && s[i].Is(".")) i += 2;
    // Wrapped as a subquery, so that the CREATE below can treat both kinds of source alike.
    source = "( SELECT * FROM " + Render(Slice(s, sourceStart, i)) + " )";
  }
  std::string sourceAlias = "tdlite_source";
  if (i < s.size() && s[i].Is("AS")) ++i;
  if (i < s.size() && s[i].IsName() && !s[i].Is("ON")) sourceAlias = s[i++].token.text;
  expect("ON");
  // With no WHEN at all this is s.size(): the loop below does not run and the check after it
  // throws.
  std::size_t clause = NextClause(s, i);
  std::string condition = Render(Slice(s, i, clause));
  i = clause;

  std::vector<PlannedSql> plan;
  // A table left under this name would make the CREATE fail.
  plan.push_back({"DROP TABLE IF EXISTS " + std::string(kSourceTable), false});
  plan.push_back({"CREATE TEMP TABLE tdlite_merge_source AS SELECT tdlite_source_rows.* , 0 AS tdlite_matched FROM " +
                      source + " AS tdlite_source_rows",
                  false});
  plan.push_back({"UPDATE " + std::string(kSourceTable) + " AS " + sourceAlias +
                      " SET tdlite_matched = 1 WHERE EXISTS ( SELECT 1 FROM " + target + " AS " + targetAlias +
                      " WHERE " + condition + " )",
                  false});
  bool matched = false, notMatched = false;
  while (i < s.size()) {
    expect("WHEN");
    bool isNot = i < s.size() && s[i].Is("NOT");
    if (isNot) ++i;
    expect("MATCHED");
    expect("THEN");
    std::size_t end = NextClause(s, i);
    Nodes action = Slice(s, i, end);
    i = end;
    if (!isNot) {
      if (matched) throw SyntaxError("MERGE has two WHEN MATCHED clauses");
      matched = true;
      if (!action.empty() && action[0].Is("UPDATE")) {
        if (action.size() < 3 || !action[1].Is("SET")) throw SyntaxError("expected UPDATE SET in MERGE");
        plan.push_back({"UPDATE " + target + " AS " + targetAlias + " SET " + Render(Slice(action, 2, action.size())) +
                            " FROM " + kSourceTable + " AS " + sourceAlias + " WHERE " + condition,
                        true});
      } else if (action.size() == 1 && action[0].Is("DELETE")) {
        plan.push_back({"DELETE FROM " + target + " AS " + targetAlias + " WHERE EXISTS ( SELECT 1 FROM " + kSourceTable +
                            " AS " + sourceAlias + " WHERE " + condition + " )",
                        true});
      } else {
        throw SyntaxError("expected UPDATE or DELETE after WHEN MATCHED THEN");
      }
    } else {
      if (notMatched) throw SyntaxError("MERGE has two WHEN NOT MATCHED clauses");
      notMatched = true;
      std::size_t a = 0;
      if (a >= action.size() || !action[a].Is("INSERT")) throw SyntaxError("expected INSERT after WHEN NOT MATCHED THEN");
      ++a;
      std::string columns;
      // A group is the column list only if something follows it: in INSERT (1, 2) the group is the
      // last node and is kept for the values.
      if (a + 1 < action.size() && action[a].group) columns = " " + Render(action[a++]);
      if (a < action.size() && action[a].Is("VALUES")) ++a;
      if (a + 1 != action.size() || !action[a].group) throw SyntaxError("expected INSERT VALUES (...) in MERGE");
      // The mark decides here, not the condition again, because an UPDATE or DELETE run before may
      // have changed what the condition finds. VALUES (s.id, 5) becomes SELECT s.id, 5.
      plan.push_back({"INSERT INTO " + target + columns + " SELECT " + Render(action[a].children) + " FROM " +
                          kSourceTable + " AS " + sourceAlias + " WHERE tdlite_matched = 0",
                      true});
    }
  }
  if (!matched && !notMatched) throw SyntaxError("MERGE needs a WHEN clause");
  plan.push_back({"DROP TABLE " + std::string(kSourceTable), false});
  return plan;
}

}  // namespace Kelvarin::Testing::TdLite

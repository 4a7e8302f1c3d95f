/*
 * Turns the text of one request into one plan per statement. The tokens lose their ODBC braces,
 * get their markers numbered and are cut at semicolons; each piece then becomes a node tree whose
 * first word selects the branch that plans it. The prepare helpers edit that tree in place before
 * the expressions are rewritten, and literals are collated just before rendering. One
 * RewriteContext per statement collects the catalog views that the rewriting meets, and they are
 * copied into the plan at the end. A statement of the wrong shape throws SyntaxError, which ends
 * the whole request without a plan.
 */
#include "testing/tdlite/engine/Rewriter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "testing/tdlite/engine/AggregateGrouping.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/DdlTranslator.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/ExpressionRewriter.h"
#include "testing/tdlite/engine/SqlTree.h"
#include "testing/tdlite/engine/Tokenizer.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// ODBC escape clauses: {call ...}, {?=call ...}, {fn ...}, {d '...'}, {t '...'}, {ts '...'}, {oj ...}
// lose their braces; the date and time forms become plain literals.
std::vector<Token> RemoveEscapes(const std::vector<Token>& tokens) {
  std::vector<Token> result;
  // Serves as a stack of which only the depth matters: a closing brace pops one entry, and entries
  // left at the end mean an unclosed brace.
  std::vector<bool> openEscapes;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.Is("{")) {
      std::size_t next = i + 1;
      if (next + 1 < tokens.size() && tokens[next].kind == TokenKind::Parameter && tokens[next + 1].Is("=")) {
        throw SyntaxError("{?=call ...} is not supported: Teradata procedures return no value");
      }
      if (next < tokens.size() && (tokens[next].Is("fn") || tokens[next].Is("oj") || tokens[next].Is("d") ||
                                   tokens[next].Is("t") || tokens[next].Is("ts"))) {
        // This skips to the keyword and the loop's own step moves past it, so {fn UPPER(a)} leaves
        // UPPER(a). The word call is not in the list above: it must stay, as it becomes the verb
        // of the statement.
        ++i;  // the escape's keyword goes; a literal after d, t or ts stays as it is
      }
      openEscapes.push_back(true);
      continue;
    }
    if (token.Is("}")) {
      if (openEscapes.empty()) throw SyntaxError("unbalanced '}'");
      openEscapes.pop_back();
      continue;
    }
    result.push_back(token);
  }
  if (!openEscapes.empty()) throw SyntaxError("unbalanced '{'");
  return result;
}

// Each "?" becomes "?n", numbered through the whole request, so that every statement (and every
// copy of an expression that a rewrite makes) binds the right parameter.
void NumberParameters(std::vector<Token>& tokens) {
  // Has to run before the request is cut at semicolons: in UPDATE t SET a = ?; DELETE FROM t WHERE
  // b = ? the markers become ?1 and ?2. The token kind stays Parameter, which PlanCall relies on.
  int number = 0;
  for (Token& token : tokens) {
    if (token.kind == TokenKind::Parameter && token.text == "?") token.text = "?" + std::to_string(++number);
  }
}

// Takes the nodes by value because collating changes them; the caller's tree stays as it was.
std::string Finish(Nodes nodes) {
  CollateLiterals(nodes);
  return Render(nodes);
}

// Returns the index just past a table name that begins at `start`. For INSERT INTO db.t (a) with
// start 2 the name covers nodes 2 to 4 and the result is 5, so the node before the result is the
// table's own name, without its database.
std::size_t TargetEnd(const Nodes& nodes, std::size_t start) {
  std::size_t i = start;
  if (i >= nodes.size() || !nodes[i].IsName()) throw SyntaxError("expected a table name");
  ++i;
  if (i + 1 < nodes.size() && nodes[i].Is(".")) i += 2;
  return i;
}

// A column of an INSERT's column list may be qualified by the target table (t.c, db.t.c), which
// SQLite's column list does not take: the column alone stays.
void UnqualifyInsertColumns(Node& list, const Node& table) {
  std::vector<Nodes> columns = SplitList(list.children);
  for (Nodes& column : columns) {
    // A plain c has one node, t.c three and db.t.c five. Counted from the end, the table is the
    // third node in both qualified forms; a database in front of it is dropped without being
    // compared.
    if (column.size() < 3 || !column[column.size() - 2].Is(".")) continue;
    const Node& qualifier = column[column.size() - 3];
    if (!qualifier.IsName() || !EqualsNoCaseAscii(qualifier.token.Name(), table.token.Name())) {
      throw SyntaxError("a column of the insert is qualified by another table than " + Render(table));
    }
    column = Nodes{column.back()};
  }
  list.children = JoinList(columns);
}

// INSERT [INTO] t [(columns)] ...: SQLite needs the INTO and plain column names.
void PrepareInsert(Nodes& nodes) {
  // Writes the verb out in full, since INS leads here too.
  nodes[0] = Node::Word("INSERT");
  // With INTO in place the table name starts at index 2, whichever way the statement was written.
  if (nodes.size() > 1 && !nodes[1].Is("INTO")) nodes.insert(nodes.begin() + 1, Node::Word("INTO"));
  const std::size_t end = TargetEnd(nodes, 2);
  // A group that opens with SELECT or SEL is a query supplying the rows, not a column list, and is
  // left alone.
  if (end < nodes.size() && nodes[end].group && !nodes[end].children.empty() && !nodes[end].children[0].Is("SELECT") &&
      !nodes[end].children[0].Is("SEL")) {
    UnqualifyInsertColumns(nodes[end], nodes[end - 1]);
  }
}

// COLLECT STATISTICS keeps nothing here, but fails as Teradata does on a missing table (3807) or
// column (3810): a query of the table's named columns (COLUMN and INDEX clauses) that reads no row.
// A request without ON (statistics of the session) probes nothing.
std::vector<PlannedSql> StatisticsProbe(const Nodes& nodes) {
  const std::size_t on = Find(nodes, "ON");
  if (on == std::string::npos) return {};
  const std::size_t end = TargetEnd(nodes, on + 1);
  const Nodes table(nodes.begin() + static_cast<std::ptrdiff_t>(on + 1), nodes.begin() + static_cast<std::ptrdiff_t>(end));
  std::string columns;
  // Stops one short of the end because each clause word is read together with the node after it.
  // COLUMN (a, b), COLUMN c ON t gives SELECT a, b, c FROM t WHERE 0; the commas inside the group
  // are no names and drop out.
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    if (!nodes[i].Is("COLUMN") && !nodes[i].Is("INDEX")) continue;
    const Nodes named = nodes[i + 1].group ? nodes[i + 1].children : Nodes{nodes[i + 1]};
    for (const Node& column : named) {
      if (column.IsName()) columns += (columns.empty() ? "" : ", ") + Render(column);
    }
  }
  // SQLite resolves the table and columns when it prepares the query, so a missing one fails
  // although WHERE 0 yields no row. Without named columns, selecting 1 still checks the table.
  return {{"SELECT " + (columns.empty() ? std::string("1") : columns) + " FROM " + Render(table) + " WHERE 0", false}};
}

// UPDATE t [alias] [FROM other] SET ... WHERE ...: SQLite wants "t AS alias" and the FROM after SET.
void PrepareUpdate(Nodes& nodes) {
  nodes[0] = Node::Word("UPDATE");
  std::size_t i = TargetEnd(nodes, 1);
  // A name right after the table is an alias unless it is one of the words that can follow the
  // table here.
  if (i < nodes.size() && nodes[i].IsName() && !nodes[i].Is("SET") && !nodes[i].Is("FROM") && !nodes[i].Is("AS")) {
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), Node::Word("AS"));
  }
  std::size_t from = Find(nodes, "FROM");
  std::size_t set = Find(nodes, "SET");
  // UPDATE t FROM s SET a = 1 WHERE b = 2 becomes UPDATE t SET a = 1 FROM s WHERE b = 2. A FROM
  // that already follows SET is left in place.
  if (from != std::string::npos && set != std::string::npos && from < set) {
    Nodes fromList(nodes.begin() + static_cast<std::ptrdiff_t>(from), nodes.begin() + static_cast<std::ptrdiff_t>(set));
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(from), nodes.begin() + static_cast<std::ptrdiff_t>(set));
    // Looked up only after the erase, which shifts the positions; without a WHERE the FROM list
    // goes to the end.
    std::size_t where = Find(nodes, "WHERE");
    if (where == std::string::npos) where = nodes.size();
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(where), fromList.begin(), fromList.end());
  }
}

// DELETE [FROM] t [alias] [ALL] [WHERE ...]. Like Teradata, a DELETE takes no JOIN clause.
void PrepareDelete(Nodes& nodes) {
  if (Find(nodes, "JOIN") != std::string::npos) throw SyntaxError("a DELETE takes no JOIN");
  nodes[0] = Node::Word("DELETE");
  if (nodes.size() > 1 && !nodes[1].Is("FROM")) nodes.insert(nodes.begin() + 1, Node::Word("FROM"));
  // Removed before the alias test below, so that DELETE t ALL does not end up with ALL as an
  // alias.
  if (nodes.size() > 2 && nodes.back().Is("ALL")) nodes.pop_back();
  std::size_t i = TargetEnd(nodes, 2);
  if (i < nodes.size() && nodes[i].IsName() && !nodes[i].Is("WHERE") && !nodes[i].Is("AS")) {
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i), Node::Word("AS"));
  }
}

// The statements that keep their shape: a verb, its kind, and what SQLite needs changed first.
struct DmlRule {
  std::vector<std::string_view> verbs;
  StatementKind kind;
  // Null when the statement needs no change of shape before its expressions are rewritten.
  void (*prepare)(Nodes&);
};

// The verbs must be in upper case: FindDmlRule compares them exactly with a verb that
// RewriteStatement has already upper-cased.
const DmlRule kDmlRules[] = {
    {{"SEL", "SELECT", "WITH"}, StatementKind::Query, nullptr},
    {{"INS", "INSERT"}, StatementKind::Insert, PrepareInsert},
    {{"UPD", "UPDATE"}, StatementKind::Update, PrepareUpdate},
    {{"DEL", "DELETE"}, StatementKind::Delete, PrepareDelete},
};

// The result points into the static table above, so it stays valid; null sends the caller on to
// the other kinds of statement.
const DmlRule* FindDmlRule(const std::string& verb) {
  for (const DmlRule& rule : kDmlRules) {
    if (std::find(rule.verbs.begin(), rule.verbs.end(), verb) != rule.verbs.end()) return &rule;
  }
  return nullptr;
}

// Judges by the first word alone, so words after it, as in END TRANSACTION, make no difference.
std::optional<TransactionVerb> FindTransactionVerb(const std::string& verb) {
  static const std::pair<std::string_view, TransactionVerb> verbs[] = {
      {"BT", TransactionVerb::Begin},      {"BEGIN", TransactionVerb::Begin}, {"ET", TransactionVerb::Commit},
      {"COMMIT", TransactionVerb::Commit}, {"END", TransactionVerb::Commit},   {"ROLLBACK", TransactionVerb::Rollback},
      {"ABORT", TransactionVerb::Rollback}};
  for (const auto& [word, transaction] : verbs) {
    if (verb == word) return transaction;
  }
  return std::nullopt;
}

// CALL [database.]procedure(arguments): "?" arguments are markers, the others expressions.
void PlanCall(const Nodes& nodes, const std::string& defaultDatabase, RewriteContext& context, StatementPlan& plan) {
  // Index of the argument group: 2 for CALL p(...), 4 for CALL db.p(...).
  std::size_t next = 2;
  if (nodes.size() < 3 || !nodes[1].IsName()) throw SyntaxError("expected CALL procedure(arguments)");
  plan.procedureDatabase = defaultDatabase;
  plan.procedureName = nodes[1].token.Name();
  if (nodes.size() > 3 && nodes[2].Is(".") && nodes[3].IsName()) {
    // The dot shows that the name read first was the database, so it moves over before the
    // procedure name is replaced.
    plan.procedureDatabase = plan.procedureName;
    plan.procedureName = nodes[3].token.Name();
    next = 4;
  }
  if (next + 1 != nodes.size() || !nodes[next].group) throw SyntaxError("expected CALL procedure(arguments)");
  // Each argument is a copy, because RewriteExpressions works in place.
  for (Nodes argument : SplitList(nodes[next].children)) {
    CallArgument call;
    if (argument.size() == 1 && argument[0].IsKind(TokenKind::Parameter)) {
      // Steps over the question mark: the text ?3 gives marker 3. A marker inside a larger
      // expression, such as ? + 1, takes the other branch and keeps its number in the rendered
      // text.
      call.marker = std::atoi(argument[0].token.text.c_str() + 1);
    } else {
      RewriteExpressions(argument, context);
      call.expression = Finish(argument);
    }
    plan.arguments.push_back(std::move(call));
  }
}

}  // namespace

Rewriter::Rewriter(std::string defaultDatabase) : defaultDatabase_(std::move(defaultDatabase)) {}

std::vector<StatementPlan> Rewriter::Rewrite(std::string_view request) const {
  std::vector<Token> tokens = RemoveEscapes(Tokenize(request));
  NumberParameters(tokens);
  std::vector<StatementPlan> plans;
  std::vector<Token> statement;
  // Skips empty pieces, so a trailing or doubled semicolon adds no plan.
  auto flush = [&] {
    if (!statement.empty()) plans.push_back(RewriteStatement(statement));
    statement.clear();
  };
  for (const Token& token : tokens) {
    if (token.Is(";")) {
      flush();
    } else {
      statement.push_back(token);
    }
  }
  // The last statement needs no semicolon after it.
  flush();
  if (plans.empty()) throw SyntaxError("the request holds no statement");
  return plans;
}

StatementPlan Rewriter::RewriteStatement(const std::vector<Token>& tokens) const {
  Nodes nodes = BuildTree(tokens);
  // Must come before the verb is read, which is taken from the first node that remains.
  RemoveLockingModifier(nodes);
  if (nodes.empty()) throw SyntaxError("expected a statement after the LOCKING modifier");
  // A statement that starts with something other than a word gets an empty verb, matches no branch
  // and is refused at the end.
  std::string verb = nodes[0].IsWord() ? UpperAscii(nodes[0].token.text) : std::string();
  RewriteContext context;
  StatementPlan plan;
  if (const DmlRule* rule = FindDmlRule(verb)) {
    // Runs before the prepare step and the rewriting, so it sees the statement in its Teradata
    // form.
    RefuseUngroupedAggregates(nodes);
    plan.kind = rule->kind;
    if (rule->prepare) rule->prepare(nodes);
    RewriteExpressions(nodes, context);
    plan.statements.push_back({Finish(nodes), rule->kind != StatementKind::Query});
  } else if (auto transaction = FindTransactionVerb(verb)) {
    plan.kind = StatementKind::Transaction;
    // The plan carries no SQL text here, only which transaction step is meant.
    plan.transaction = *transaction;
  } else if (verb == "MERGE") {
    plan.kind = StatementKind::Merge;
    RefuseUngroupedAggregates(nodes);
    RewriteExpressions(nodes, context);
    // Collated here rather than through Finish, because TranslateMerge renders the tree piece by
    // piece and each piece must already carry its collations.
    CollateLiterals(nodes);
    plan.statements = TranslateMerge(nodes);
  } else if (verb == "CALL") {
    plan.kind = StatementKind::Call;
    PlanCall(nodes, defaultDatabase_, context, plan);
  } else if (verb == "CREATE" || verb == "REPLACE" || verb == "DROP" || verb == "ALTER" || verb == "RENAME" ||
             verb == "COMMENT") {
    plan.kind = StatementKind::Ddl;
    for (std::string& sql : TranslateDdl(nodes, defaultDatabase_, context)) plan.statements.push_back({sql, false});
  } else if (verb == "COLLECT" || verb == "DIAGNOSTIC" ||
             (verb == "SET" && nodes.size() > 1 && (nodes[1].Is("QUERY_BAND") || nodes[1].Is("SESSION")))) {
    // Statistics, diagnostics and session settings change nothing that this data source keeps.
    plan.kind = StatementKind::NoOp;
    // The other statements of this branch leave the plan without any SQL to run.
    if (verb == "COLLECT") plan.statements = StatisticsProbe(nodes);
  } else {
    throw SyntaxError("expected something like a SELECT, INSERT, UPDATE, DELETE, MERGE, CALL or DDL statement "
                      "instead of '" + Render(nodes[0]) + "'");
  }
  // A CALL counts as writing whatever the procedure does, since the plan cannot tell; queries,
  // transaction verbs and no-ops do not count.
  plan.writes = plan.kind == StatementKind::Insert || plan.kind == StatementKind::Update ||
                plan.kind == StatementKind::Delete || plan.kind == StatementKind::Merge ||
                plan.kind == StatementKind::Call || plan.kind == StatementKind::Ddl;
  // Coming from a set, the views are sorted and each appears once.
  plan.catalogViews.assign(context.catalogViews.begin(), context.catalogViews.end());
  return plan;
}

// Works on the raw tokens, before escapes are removed or markers numbered: {call p(?, ?)} gives 2.
// Markers are counted over all statements of the request together.
int CountParameterMarkers(std::string_view request) {
  int count = 0;
  for (const Token& token : Tokenize(request)) count += token.kind == TokenKind::Parameter ? 1 : 0;
  return count;
}

}  // namespace Kelvarin::Testing::TdLite

#include "testing/tdlite/engine/AggregateGrouping.h"

#include <functional>
#include <set>
#include <string>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

using WordSet = std::set<std::string, std::less<>>;

const WordSet kAggregates{"AVE",      "AVERAGE",   "AVG",         "CORR",        "COUNT",      "COVAR_POP",
                          "COVAR_SAMP", "KURTOSIS", "MAX",        "MAXIMUM",     "MIN",        "MINIMUM",
                          "REGR_AVGX", "REGR_AVGY", "REGR_COUNT", "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE",
                          "REGR_SXX",  "REGR_SXY",  "REGR_SYY",   "SKEW",        "STDDEV_POP", "STDDEV_SAMP",
                          "SUM",       "VAR_POP",   "VAR_SAMP"};

// Words that are values of no column: a name right after one is its alias.
const WordSet kValueWords{"ACCOUNT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DATE", "END",
                          "FALSE",   "NULL",         "SESSION",      "TIME",              "TIMESTAMP", "TRUE",
                          "UNKNOWN", "USER"};

// The other words of an expression that name no column: operators, the parts of special syntax
// (CASE, CAST, EXTRACT, TRIM, SUBSTRING, intervals, character sets, attributes).
const WordSet kSyntaxWords{"ALL",      "AND",       "ANY",      "AS",        "ASC",       "AT",        "BETWEEN",
                           "BOTH",     "BY",        "CASE",     "CASESPECIFIC", "CHARACTER", "CS",     "DAY",
                           "DESC",     "DISTINCT",  "ELSE",     "ESCAPE",    "EXISTS",    "FOLLOWING", "FOR",
                           "FORMAT",   "FROM",      "GRAPHIC",  "HOUR",      "IN",        "INTERVAL",  "IS",
                           "KANJISJIS", "LATIN",    "LEADING",  "LIKE",      "LOCAL",     "MINUTE",    "MOD",
                           "MONTH",    "NAMED",     "NOT",      "OR",        "ORDER",     "OVER",      "PARTITION",
                           "PRECEDING", "RANGE",    "ROW",      "ROWS",      "SECOND",    "SET",       "SOME",
                           "THEN",     "TITLE",     "TO",       "TRAILING",  "UNBOUNDED", "UNICODE",   "UPPERCASE",
                           "WHEN",     "WITH",      "YEAR",     "ZONE"};

bool IsWordOf(const Node& node, const WordSet& words) {
  return node.IsWord() && words.find(UpperAscii(node.token.text)) != words.end();
}

bool StartsQuery(const Node& node) { return node.Is("SELECT") || node.Is("SEL"); }

// What a select list holds outside the arguments of its aggregates.
struct SelectList {
  bool aggregate = false;
  bool value = false;   // a column or a scalar subquery
  bool window = false;  // an aggregate with OVER, which this check does not judge
};

// A node after which a name is an alias: the end of a value.
bool EndsValue(const Node& node) {
  if (node.group) return true;
  if (node.IsKind(TokenKind::String) || node.IsKind(TokenKind::Number) || node.IsKind(TokenKind::Parameter)) {
    return true;
  }
  if (!node.IsName()) return false;
  return !node.IsWord() || IsWordOf(node, kValueWords) || !IsWordOf(node, kSyntaxWords);
}

void Scan(const Nodes& nodes, std::size_t begin, std::size_t end, SelectList& list) {
  for (std::size_t i = begin; i < end; ++i) {
    const Node& node = nodes[i];
    if (node.group) {
      if (!node.children.empty() && StartsQuery(node.children.front())) {
        list.value = true;
      } else {
        Scan(node.children, 0, node.children.size(), list);
      }
      continue;
    }
    if (!node.IsName()) continue;
    if (i + 1 < end && nodes[i + 1].group) {
      // A function call; an aggregate's argument is its own, another function's is scanned next.
      if (IsWordOf(node, kAggregates)) {
        if (i + 2 < end && nodes[i + 2].Is("OVER")) {
          list.window = true;
        } else {
          list.aggregate = true;
        }
        ++i;
      }
      continue;
    }
    if (IsWordOf(node, kValueWords) || IsWordOf(node, kSyntaxWords)) continue;
    // An alias, or after AS a data type.
    if (i > begin && (nodes[i - 1].Is("AS") || EndsValue(nodes[i - 1]))) continue;
    list.value = true;
  }
}

bool EndsQueryBlock(const Node& node) {
  return StartsQuery(node) || node.Is("UNION") || node.Is("INTERSECT") || node.Is("EXCEPT") || node.Is("MINUS");
}

bool EndsSelectList(const Node& node) {
  return node.Is("FROM") || node.Is("WHERE") || node.Is("GROUP") || node.Is("HAVING") || node.Is("QUALIFY") ||
         node.Is("ORDER") || node.Is("SAMPLE");
}

// The query that starts at `select` (a SELECT or SEL of `nodes`).
void CheckQuery(const Nodes& nodes, std::size_t select) {
  std::size_t begin = select + 1;
  if (begin < nodes.size() && (nodes[begin].Is("DISTINCT") || nodes[begin].Is("ALL"))) ++begin;
  if (begin < nodes.size() && nodes[begin].Is("TOP")) {
    begin += 2;
    if (begin < nodes.size() && nodes[begin].Is("PERCENT")) ++begin;
    if (begin + 1 < nodes.size() && nodes[begin].Is("WITH") && nodes[begin + 1].Is("TIES")) begin += 2;
  }
  std::size_t blockEnd = begin;
  while (blockEnd < nodes.size() && !EndsQueryBlock(nodes[blockEnd])) ++blockEnd;
  std::size_t listEnd = begin;
  while (listEnd < blockEnd && !EndsSelectList(nodes[listEnd])) ++listEnd;
  for (std::size_t i = listEnd; i + 1 < blockEnd; ++i) {
    if (nodes[i].Is("GROUP") && nodes[i + 1].Is("BY")) return;
  }
  SelectList list;
  Scan(nodes, std::min(begin, listEnd), listEnd, list);
  if (list.aggregate && list.value && !list.window) {
    throw EngineError("42000", ErrorCode::NonAggregateNotGrouped,
                      "Selected non-aggregate values must be part of the associated group.");
  }
}

}  // namespace

void RefuseUngroupedAggregates(const Nodes& statement) {
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (StartsQuery(statement[i])) CheckQuery(statement, i);
    if (statement[i].group) RefuseUngroupedAggregates(statement[i].children);
  }
}

}  // namespace Kelvarin::Testing::TdLite

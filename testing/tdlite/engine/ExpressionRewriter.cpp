/*
 * Rewrites Teradata expressions into SQLite's by editing the token tree in place.
 * RewriteExpressions works from the innermost groups outwards, and at each level runs a fixed
 * series of passes that replace a span of nodes with a call, often to a tdlite_ function. A pass
 * looks at one level only, so the order of the passes matters: whatever an earlier pass moves into
 * an argument group is out of reach of the later ones. CollateLiterals is a separate walk that
 * makes text literals compare without regard to case. Syntax that cannot be carried over is thrown
 * as an EngineError.
 */
#include "testing/tdlite/engine/ExpressionRewriter.h"

#include <cstdio>
#include <vector>
#include <functional>
#include <map>
#include <optional>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/DateTime.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// Anything but a word gives an empty string, which matches no keyword, so callers can compare the
// result without checking the node's kind first.
std::string WordOf(const Node& node) { return node.IsWord() ? UpperAscii(node.token.text) : std::string(); }

// Works on the half-open range from begin to end. References into nodes are invalid afterwards,
// and callers that go on scanning must move their index by the size of the replacement, not of the
// old range.
void Replace(Nodes& nodes, std::size_t begin, std::size_t end, const Nodes& replacement) {
  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(begin), nodes.begin() + static_cast<std::ptrdiff_t>(end));
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(begin), replacement.begin(), replacement.end());
}

// A name beside a dot belongs to a qualified name, so a column such as t.DATE is not mistaken for
// the keyword.
bool IsQualifiedPart(const Nodes& nodes, std::size_t i) {
  return (i > 0 && nodes[i - 1].Is(".")) || (i + 1 < nodes.size() && nodes[i + 1].Is("."));
}

// Words after which an expression starts.
const std::set<std::string> kClauseWords = {
    "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN", "CASE", "SET", "ON", "BY",
    "HAVING", "AS", "IN", "DISTINCT", "VALUES", "END", "LIKE", "BETWEEN", "IS", "ALL", "ANY", "SOME",
    "EXISTS", "UNION", "EXCEPT", "INTERSECT", "MINUS", "QUALIFY", "TOP", "INTO", "USING", "RETURN"};

// Arithmetic symbols are deliberately not in the set: walking back from a qualifier to the nearest
// boundary has to take in the whole of a - b. A group is never a boundary either.
bool IsBoundary(const Node& node) {
  if (node.group) return false;
  if (node.token.kind == TokenKind::Symbol) {
    static const std::set<std::string> symbols = {",", "=", "<>", "<", ">", "<=", ">=", "!=", "^="};
    return symbols.count(node.token.text) > 0;
  }
  return node.IsWord() && kClauseWords.count(WordOf(node)) > 0;
}

// Clause words do not count as operands, which is how the minus in SELECT -1 is told from a
// subtraction.
bool IsOperand(const Node& node) {
  if (node.group) return true;
  switch (node.token.kind) {
    case TokenKind::Word: return kClauseWords.count(WordOf(node)) == 0;
    case TokenKind::QuotedName:
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Parameter: return true;
    case TokenKind::Symbol: return false;
  }
  return false;
}

// The start of the one operand that ends at `end` (exclusive): a function call, a group,
// a qualified name or a single token.
std::size_t OperandStart(const Nodes& nodes, std::size_t end) {
  if (end == 0) return end;
  // For a . b . c with end 5, start goes from 4 to 2 to 0. For f (x) the group is at 1 and the
  // word before it is taken along, but in AND (x) the word is a boundary, so the group stands
  // alone.
  std::size_t start = end - 1;
  if (nodes[start].group && start > 0 && nodes[start - 1].IsWord() && !IsBoundary(nodes[start - 1])) return start - 1;
  while (start >= 2 && nodes[start - 1].Is(".") && nodes[start - 2].IsName()) start -= 2;
  return start;
}

std::size_t FindLastWord(const Nodes& nodes, std::string_view word) {
  for (std::size_t i = nodes.size(); i-- > 0;) {
    if (nodes[i].Is(word)) return i;
  }
  return std::string::npos;
}

// The index counts from zero: for DECIMAL(10,2) index 1 gives 2, while for DECIMAL(10) it gives
// the fallback. Only the first token of the argument is read.
long long NumberArgument(const Node& group, std::size_t index, long long fallback) {
  if (!group.group) return fallback;
  std::vector<Nodes> args = SplitList(group.children);
  if (index >= args.size() || args[index].empty()) return fallback;
  return std::atoll(args[index].front().token.text.c_str());
}

// ---- Special-syntax functions ---------------------------------------------------------------

Nodes RewriteCast(const Nodes& content) {
  // The last AS at this level separates the value from the type. An AS inside a nested CAST sits
  // in its own group and is not seen here.
  std::size_t as = FindLastWord(content, "AS");
  if (as == std::string::npos || as + 1 >= content.size()) throw SyntaxError("expected AS in CAST");
  Nodes expression = Slice(content, 0, as);
  Nodes type = Slice(content, as + 1, content.size());
  std::string name = WordOf(type[0]);
  std::size_t next = 1;
  // Two-word type names are joined into one, so that the comparisons below see a single name and
  // next points at the node where the type's arguments may stand.
  if ((name == "DOUBLE" && type.size() > 1 && type[1].Is("PRECISION")) ||
      (name == "CHARACTER" && type.size() > 1 && type[1].Is("VARYING")) ||
      (name == "LONG" && type.size() > 1 && type[1].Is("VARCHAR"))) {
    name += " " + WordOf(type[1]);
    next = 2;
  }
  bool hasArguments = next < type.size() && type[next].group;
  // An empty group stands for missing arguments, so NumberArgument gives its fallback and each
  // type below states its own default.
  Node arguments = hasArguments ? type[next] : Node::Group({});
  if (hasArguments) ++next;
  std::optional<std::string> format;
  for (std::size_t i = next; i < type.size(); ++i) {
    if (type[i].Is("FORMAT") && i + 1 < type.size() && type[i + 1].IsKind(TokenKind::String)) {
      format = type[i + 1].token.StringValue();
      ++i;
    }
  }
  // A bare NULL stays NULL whatever the type. This comes before the type is looked at, so even a
  // type that is rejected below is accepted here.
  if (expression.size() == 1 && expression[0].Is("NULL")) return {Node::Word("NULL")};

  if (name == "INTEGER" || name == "INT" || name == "SMALLINT" || name == "BIGINT" || name == "BYTEINT") {
    return Call("tdlite_integer", {expression});
  }
  if (name == "DECIMAL" || name == "NUMERIC" || name == "DEC" || name == "NUMBER") {
    // The scale is the second argument: CAST(x AS DECIMAL(10,2)) becomes round(CAST(x AS REAL),
    // 2), and a missing scale means 0.
    long long scale = NumberArgument(arguments, 1, 0);
    Nodes real = {Node::Word("CAST"), Node::Group({})};
    real[1].children = expression;
    real[1].children.push_back(Node::Word("AS"));
    real[1].children.push_back(Node::Word("REAL"));
    return Call("round", {real, {Node::Number(scale)}});
  }
  if (name == "FLOAT" || name == "REAL" || name == "DOUBLE PRECISION" || name == "DOUBLE") {
    Nodes cast = {Node::Word("CAST"), Node::Group(expression)};
    cast[1].children.push_back(Node::Word("AS"));
    cast[1].children.push_back(Node::Word("REAL"));
    return cast;
  }
  if (name == "CHAR" || name == "CHARACTER") {
    // CHAR without a length means one character, whereas VARCHAR below falls back to 64000.
    return Call("tdlite_char", {expression, {Node::Number(NumberArgument(arguments, 0, 1))}});
  }
  if (name == "VARCHAR" || name == "CHARACTER VARYING") {
    return Call("tdlite_varchar", {expression, {Node::Number(NumberArgument(arguments, 0, 64000))}});
  }
  if (name == "CLOB" || name == "LONG VARCHAR") {
    Nodes cast = {Node::Word("CAST"), Node::Group(expression)};
    cast[1].children.push_back(Node::Word("AS"));
    cast[1].children.push_back(Node::Word("TEXT"));
    return cast;
  }
  if (name == "TIMESTAMP") {
    // Six fractional digits are the default. The format is added as a third argument only if the
    // CAST has one, so the function must accept both two and three arguments.
    std::vector<Nodes> args = {expression, {Node::Number(NumberArgument(arguments, 0, 6))}};
    if (format) args.push_back({Node::String(*format)});
    return Call("tdlite_timestamp", args);
  }
  if (name == "DATE") {
    std::vector<Nodes> args = {expression};
    if (format) args.push_back({Node::String(*format)});
    return Call("tdlite_date", args);
  }
  if (name == "TIME") return Call("tdlite_time", {expression, {Node::Number(NumberArgument(arguments, 0, 6))}});
  throw SyntaxError("CAST to " + name + " is not supported");
}

// SQLite takes the value first and the characters second, so the parts swap places: TRIM(LEADING
// '0' FROM x) becomes ltrim(x, '0'). With no characters, as in TRIM(TRAILING FROM x), the second
// argument is left out and SQLite strips spaces.
Nodes RewriteTrim(const Nodes& content) {
  std::size_t from = Find(content, "FROM");
  if (from == std::string::npos) return Call("trim", {content});
  std::string function = "trim";
  std::size_t i = 0;
  if (i < from && content[i].Is("BOTH")) ++i;
  else if (i < from && content[i].Is("LEADING")) function = "ltrim", ++i;
  else if (i < from && content[i].Is("TRAILING")) function = "rtrim", ++i;
  Nodes characters = Slice(content, i, from);
  Nodes value = Slice(content, from + 1, content.size());
  if (characters.empty()) return Call(function, {value});
  return Call(function, {value, characters});
}

// The operands change places, because instr takes the text to search first: POSITION('b' IN x)
// becomes instr(upper(x), upper('b')).
Nodes RewritePosition(const Nodes& content) {
  std::size_t in = Find(content, "IN");
  if (in == std::string::npos) throw SyntaxError("expected IN in POSITION");
  // Compared without regard to case, as Teradata compares NOT CASESPECIFIC text.
  return Call("instr", {Call("upper", {Slice(content, in + 1, content.size())}), Call("upper", {Slice(content, 0, in)})});
}

// SUBSTRING(x FROM 2 FOR 3) becomes substr(x, 2, 3), and without FOR the length is left out. The
// form with commas already has the order substr wants.
Nodes RewriteSubstring(const Nodes& content) {
  std::size_t from = Find(content, "FROM");
  if (from == std::string::npos) return Call("substr", SplitList(content));
  std::size_t forWord = Find(content, "FOR", from);
  std::vector<Nodes> args = {Slice(content, 0, from), Slice(content, from + 1, forWord == std::string::npos ? content.size() : forWord)};
  if (forWord != std::string::npos) args.push_back(Slice(content, forWord + 1, content.size()));
  return Call("substr", args);
}

Nodes RewriteExtract(const Nodes& content) {
  std::size_t from = Find(content, "FROM");
  // FROM has to be the second node, so the field is exactly one word. A missing FROM fails the
  // same test, and the throw comes before content[0] could be read from an empty list.
  if (from != 1 || !content[0].IsWord()) throw SyntaxError("expected EXTRACT(field FROM value)");
  return Call("tdlite_extract", {{Node::String(WordOf(content[0]))}, Slice(content, 2, content.size())});
}

using FunctionRule = std::function<Nodes(const Nodes& content)>;

// Keeps the argument list with its commas as it stands, so it suits only functions whose SQLite
// counterpart takes the same arguments in the same order.
Nodes Renamed(std::string_view name, const Nodes& content) { return {Node::Word(std::string(name)), Node::Group(content)}; }

// Functions whose call is rewritten: the word before an argument group.
const std::map<std::string, FunctionRule>& FunctionRules() {
  // The keys are in upper case because the lookup uses WordOf. A rule receives the inside of the
  // argument group, already rewritten, and what it returns takes the place of both the name and
  // the group.
  static const std::map<std::string, FunctionRule> rules = {
      {"CAST", RewriteCast},
      {"TRIM", RewriteTrim},
      {"POSITION", RewritePosition},
      {"SUBSTRING", RewriteSubstring},
      {"EXTRACT", RewriteExtract},
      {"CHARACTER_LENGTH", [](const Nodes& c) { return Renamed("length", c); }},
      {"CHAR_LENGTH", [](const Nodes& c) { return Renamed("length", c); }},
      {"CHARACTERS", [](const Nodes& c) { return Renamed("length", c); }},
      {"INDEX", [](const Nodes& c) { return Renamed("instr", c); }},
      {"OREPLACE", [](const Nodes& c) { return Renamed("replace", c); }},
      {"RANDOM", [](const Nodes& c) { return Renamed("tdlite_random", c); }},
      {"ZEROIFNULL", [](const Nodes& c) { return Call("coalesce", {c, {Node::Number(0)}}); }},
      {"NULLIFZERO", [](const Nodes& c) { return Call("nullif", {c, {Node::Number(0)}}); }},
      {"ADD_MONTHS",
       [](const Nodes& c) {
         // Shares the function used for interval literals: ADD_MONTHS(d, 3) becomes
         // tdlite_add_interval(d, 3, 'MONTH').
         std::vector<Nodes> args = SplitList(c);
         if (args.size() != 2) throw SyntaxError("ADD_MONTHS takes two arguments");
         return Call("tdlite_add_interval", {args[0], args[1], {Node::String("MONTH")}});
       }},
      // Without an argument the highest AMP number of the data source; every row hashes to AMP 0.
      {"HASHAMP",
       [](const Nodes& c) { return c.empty() ? Call("tdlite_highest_amp", {}) : Nodes{Node::Number(0)}; }},
  };
  return rules;
}

void RewriteFunctions(Nodes& nodes) {
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    // A name after a dot is part of a qualified name, such as a table followed by its column list,
    // and not a built-in function.
    if (!nodes[i].IsWord() || !nodes[i + 1].group || (i > 0 && nodes[i - 1].Is("."))) continue;
    // CHAR(x) is the character count where an expression starts; after a name or AS it is a type.
    if ((nodes[i].Is("CHAR") || nodes[i].Is("CHARACTER")) &&
        (i == 0 || !nodes[i - 1].IsWord() || nodes[i - 1].Is("SELECT"))) {
      Nodes replacement = Renamed("length", nodes[i + 1].children);
      Replace(nodes, i, i + 2, replacement);
      i += replacement.size() - 1;
      continue;
    }
    auto rule = FunctionRules().find(WordOf(nodes[i]));
    if (rule == FunctionRules().end()) continue;
    Nodes replacement = rule->second(nodes[i + 1].children);
    Replace(nodes, i, i + 2, replacement);
    // Leaves i on the last node put in, so the scan goes on behind the replacement.
    i += replacement.size() - 1;
  }
}

// ---- Words and literals ---------------------------------------------------------------------

void RewriteWords(Nodes& nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // This reference dangles once Replace has changed the vector, so no branch may use node after
    // calling it; word is a copy for that reason.
    Node& node = nodes[i];
    if (node.Is("^=") || node.Is("!=")) {
      node = Node::Symbol("<>");
      continue;
    }
    if (!node.IsWord() || IsQualifiedPart(nodes, i)) continue;
    std::string word = WordOf(node);
    bool followedByGroup = i + 1 < nodes.size() && nodes[i + 1].group;
    if (word == "SEL") {
      node = Node::Word("SELECT");
    } else if (word == "MINUS") {
      node = Node::Word("EXCEPT");
    } else if (word == "MOD" && !followedByGroup) {
      // Only the infix form changes: x MOD 3 becomes x % 3, while MOD followed by a group is left
      // as a function call.
      node = Node::Symbol("%");
    } else if (word == "CURRENT_TIMESTAMP" || word == "CURRENT_TIME") {
      // CURRENT_TIMESTAMP(0) passes 0 on and its group is replaced together with the word; without
      // a group 6 digits are asked for.
      long long digits = followedByGroup ? NumberArgument(nodes[i + 1], 0, 6) : 6;
      Nodes call = Call(word == "CURRENT_TIMESTAMP" ? "tdlite_current_timestamp" : "tdlite_current_time",
                        {{Node::Number(digits)}});
      Replace(nodes, i, followedByGroup ? i + 2 : i + 1, call);
      ++i;
    } else if (word == "CURRENT_DATE") {
      Replace(nodes, i, i + 1, Call("tdlite_current_date", {}));
      ++i;
    } else if ((word == "SESSION" || word == "USER" || word == "DATABASE") && !followedByGroup &&
               !(i > 0 && nodes[i - 1].Is("AS"))) {
      // The condition above leaves the word alone after AS, where it is an alias, and before a
      // group, where it is already written as a call.
      std::string function = word == "SESSION" ? "tdlite_session" : word == "USER" ? "tdlite_user" : "tdlite_database";
      Replace(nodes, i, i + 1, Call(function, {}));
      ++i;
    } else if ((word == "TIMESTAMP" || word == "DATE" || word == "TIME") && i + 1 < nodes.size() &&
               nodes[i + 1].IsKind(TokenKind::String)) {
      std::string value = nodes[i + 1].token.StringValue();
      // A time on its own is checked by putting a dummy date before it, so that one parser serves
      // all three literals: '12:30:00' is parsed as '0001-01-01 12:30:00'. The value kept is the
      // one without the date.
      bool valid = word == "TIME" ? ParseTimestamp("0001-01-01 " + value).has_value() : ParseTimestamp(value).has_value();
      if (!valid) throw InvalidDate(value);
      // The keyword goes and the text stays, so DATE '2024-01-31' becomes the plain string
      // '2024-01-31'.
      Replace(nodes, i, i + 2, {Node::String(value)});
    }
  }
}

// x + INTERVAL 'n' UNIT and x - INTERVAL 'n' UNIT.
void RewriteIntervalLiterals(Nodes& nodes) {
  // Starts at 1 because the operator needs an operand on its left. In d + INTERVAL '1' DAY +
  // INTERVAL '2' HOUR the first round leaves a call in place of d and its interval, and the second
  // takes that call as its operand, so the calls nest in the order written.
  for (std::size_t i = 1; i + 1 < nodes.size(); ++i) {
    if (!(nodes[i].Is("+") || nodes[i].Is("-")) || !nodes[i + 1].Is("INTERVAL")) continue;
    if (i + 3 >= nodes.size() || !nodes[i + 2].IsKind(TokenKind::String) || !nodes[i + 3].IsWord()) {
      throw SyntaxError("expected INTERVAL 'n' unit");
    }
    std::string unit = WordOf(nodes[i + 3]);
    std::size_t end = i + 4;
    if (end < nodes.size() && nodes[end].group) ++end;  // a precision such as DAY(4)
    double amount = std::atof(nodes[i + 2].token.StringValue().c_str());
    // Subtraction is the addition of a negative amount: d - INTERVAL '3' DAY becomes
    // tdlite_add_interval(d, -3, 'DAY').
    if (nodes[i].Is("-")) amount = -amount;
    char text[64];
    // Seventeen significant digits keep a double exactly, and whole numbers still print without a
    // decimal point.
    std::snprintf(text, sizeof text, "%.17g", amount);
    std::size_t start = OperandStart(nodes, i);
    Nodes operand = Slice(nodes, start, i);
    Nodes call = Call("tdlite_add_interval", {operand, {Node::Of(Token::MakeNumber(text))}, {Node::String(unit)}});
    Replace(nodes, start, end, call);
    i = start + call.size() - 1;
  }
}

// (a - b) DAY(4) TO SECOND, or (a - b DAY(4) TO SECOND): the difference of two time stamps as a
// day-time interval.
bool ReadQualifier(const Nodes& nodes, std::size_t i, IntervalQualifier& qualifier, std::size_t& end) {
  // Returning false means that no qualifier starts here, and the outputs are then not set. Once a
  // field name has been read, a bad field after TO is an error.
  auto first = nodes[i].IsWord() ? IntervalFieldFromName(nodes[i].token.text) : std::nullopt;
  if (!first) return false;
  qualifier.first = *first;
  qualifier.last = *first;
  qualifier.precision = 2;
  qualifier.fractionDigits = 6;
  end = i + 1;
  if (end < nodes.size() && nodes[end].group) {
    qualifier.precision = static_cast<int>(NumberArgument(nodes[end], 0, 2));
    // SECOND alone may carry both numbers, as in SECOND(4,2). In DAY(4) TO SECOND(0) the first
    // group gives precision 4 and the one after TO gives 0 fraction digits.
    if (*first == IntervalField::Second) qualifier.fractionDigits = static_cast<int>(NumberArgument(nodes[end], 1, 6));
    ++end;
  }
  if (end + 1 < nodes.size() && nodes[end].Is("TO")) {
    auto last = nodes[end + 1].IsWord() ? IntervalFieldFromName(nodes[end + 1].token.text) : std::nullopt;
    // Relies on the order of the IntervalField values. The same field on both sides passes.
    if (!last || *last < *first) throw SyntaxError("invalid interval qualifier");
    qualifier.last = *last;
    end += 2;
    if (end < nodes.size() && nodes[end].group) {
      qualifier.fractionDigits = static_cast<int>(NumberArgument(nodes[end], 0, 6));
      ++end;
    }
  }
  return true;
}

// Finds the first minus with an operand on its left, so a sign is passed over: in -a - b the
// result is the second minus, at index 2.
std::optional<std::size_t> BinaryMinus(const Nodes& nodes) {
  for (std::size_t i = 1; i + 1 < nodes.size(); ++i) {
    if (nodes[i].Is("-") && IsOperand(nodes[i - 1])) return i;
  }
  return std::nullopt;
}

void RewriteIntervalQualifiers(Nodes& nodes) {
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    // A field name counts as a qualifier only right after an operand, so t.day and a column day
    // after a comma stay names. Starting at 1 also spares the field in EXTRACT(DAY FROM d), which
    // is first in its group. The two tests for INTERVAL leave INTERVAL '1' DAY alone where no plus
    // or minus came before it.
    if (!IsOperand(nodes[i - 1]) || nodes[i - 1].Is("INTERVAL")) continue;
    if (i >= 2 && nodes[i - 2].Is("INTERVAL")) continue;
    IntervalQualifier qualifier;
    std::size_t end = 0;
    if (!ReadQualifier(nodes, i, qualifier, end)) continue;
    std::size_t start = i;
    while (start > 0 && !IsBoundary(nodes[start - 1])) --start;
    Nodes difference = Slice(nodes, start, i);
    // Unwraps the form with parentheses, so both spellings continue as a - b. In SELECT (a - b)
    // DAY(4) TO SECOND, i is 2, start is 1 and end is 6, and the result is tdlite_interval(a, b,
    // qualifier text).
    if (difference.size() == 1 && difference[0].group) difference = difference[0].children;
    auto minus = BinaryMinus(difference);
    if (!minus) throw SyntaxError("an interval qualifier needs the difference of two time stamps");
    Nodes call = Call("tdlite_interval", {Slice(difference, 0, *minus), Slice(difference, *minus + 1, difference.size()),
                                          {Node::String(qualifier.ToText())}});
    Replace(nodes, start, end, call);
    i = start + call.size() - 1;
  }
}

// SELECT [DISTINCT] TOP n ...: LIMIT n at the end of that SELECT.
void RewriteTop(Nodes& nodes) {
  for (std::size_t i = 1; i + 1 < nodes.size(); ++i) {
    if (!nodes[i].Is("TOP")) continue;
    bool afterSelect = nodes[i - 1].Is("SELECT") ||
                       ((nodes[i - 1].Is("DISTINCT") || nodes[i - 1].Is("ALL")) && i >= 2 && nodes[i - 2].Is("SELECT"));
    if (!afterSelect) continue;
    // Copied before the erase below, which would otherwise destroy it.
    Node count = nodes[i + 1];
    std::size_t end = i + 2;
    if (end < nodes.size() && (nodes[end].Is("PERCENT") || nodes[end].Is("WITH"))) {
      throw SyntaxError("TOP n PERCENT and TOP n WITH TIES are not supported");
    }
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i), nodes.begin() + static_cast<std::ptrdiff_t>(end));
    nodes.push_back(Node::Word("LIMIT"));
    nodes.push_back(count);
    return;
  }
}

// Several view names share one table: TABLES, TABLESV and TABLESVX all lead to tables.
const std::map<std::string, std::string>& CatalogViews() {
  static const std::map<std::string, std::string> views = {
      {"USERS", "users"},         {"USERSV", "users"},       {"DATABASES", "databases"},
      {"DATABASESV", "databases"}, {"DATABASESVX", "databases"}, {"TABLES", "tables"},
      {"TABLESV", "tables"},      {"TABLESVX", "tables"},    {"COLUMNS", "columns"},
      {"COLUMNSV", "columns"},    {"COLUMNSVX", "columns"},  {"INDICES", "indices"},
      {"INDICESV", "indices"},    {"INDICESVX", "indices"}};
  return views;
}

void RewriteCatalogViews(Nodes& nodes, RewriteContext& context) {
  for (std::size_t i = 0; i + 2 < nodes.size(); ++i) {
    if (!nodes[i].IsName() || UpperAscii(nodes[i].token.Name()) != "DBC" || !nodes[i + 1].Is(".") || !nodes[i + 2].IsName()) {
      continue;
    }
    std::string table = CatalogTableName(nodes[i + 2].token.Name());
    // A view that is not in the map keeps its DBC name, and nothing is noted in the context.
    if (table.empty()) continue;
    // Notes the view under the name the statement used, in upper case, rather than under the table
    // it maps to.
    context.catalogViews.insert(UpperAscii(nodes[i + 2].token.Name()));
    // DBC.TablesV becomes temp.tdlite_dbc_tables, in SQLite's schema for temporary objects. The
    // dot between the two names stays, so a column after a further dot still fits.
    nodes[i] = Node::Word("temp");
    nodes[i + 2] = Node::Word(table);
  }
}

// ---- Scalar subqueries ----------------------------------------------------------------------

bool IsSubquery(const Node& node) { return node.group && !node.children.empty() && node.children[0].Is("SELECT"); }

bool IsSetOperator(const Node& node) {
  return node.Is("UNION") || node.Is("EXCEPT") || node.Is("INTERSECT") || node.Is("MINUS");
}

// Whether the subquery at `i` stands where one value is expected (a comparison, an operand, a
// select-list item, a VALUES item, a function argument) rather than where a table or a list of
// rows is read (FROM, JOIN, USING, IN, EXISTS, ANY, a set operation). `clause` is the last
// clause word seen before it at this level.
bool IsScalarPosition(const Nodes& nodes, std::size_t i, const std::string& clause) {
  if (i + 1 < nodes.size() && IsSetOperator(nodes[i + 1])) return false;
  if (i == 0) return true;
  const Node& before = nodes[i - 1];
  if (before.group) return false;
  if (before.token.kind == TokenKind::Symbol) {
    static const std::set<std::string> operators = {"=", "<>", "<", ">", "<=", ">=", "+", "-", "*", "/", "||", "%"};
    // After a comma the clause decides: in FROM a, (SELECT ...) the subquery is a table, in a
    // select list it is a value. In an argument list no clause word has been seen, so clause is
    // empty and the subquery counts as a value.
    if (before.Is(",")) return clause != "FROM" && clause != "JOIN";
    return operators.count(before.token.text) > 0;
  }
  static const std::set<std::string> expressionStarts = {"SELECT", "DISTINCT", "WHERE", "AND", "OR", "NOT", "WHEN",
                                                         "THEN", "ELSE", "CASE", "ON", "HAVING", "BETWEEN"};
  // FROM, JOIN, USING, IN, EXISTS and ANY are absent from the set, and so a subquery after one of
  // them is left as it is.
  return expressionStarts.count(WordOf(before)) > 0;
}

// A scalar subquery that yields more than one row fails, as on Teradata (SQLite would take the
// first row): tdlite_single_value((subquery), (SELECT COUNT(*) FROM (subquery))).
void RewriteScalarSubqueries(Nodes& nodes) {
  static const std::set<std::string> clauses = {"SELECT", "FROM", "JOIN", "WHERE", "GROUP", "HAVING",
                                                "ORDER",  "ON",   "SET",  "VALUES", "QUALIFY"};
  std::string clause;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].IsWord() && clauses.count(WordOf(nodes[i])) > 0) clause = WordOf(nodes[i]);
    if (!IsSubquery(nodes[i]) || !IsScalarPosition(nodes, i, clause)) continue;
    // A copy, since the subquery is needed twice and Replace erases the original. A TOP inside it
    // is already a LIMIT, so the count sees the limited rows and (SELECT TOP 1 ...) counts at most
    // one.
    Node subquery = nodes[i];
    Nodes count = {Node::Word("SELECT"), Node::Word("COUNT"), Node::Group({Node::Symbol("*")}), Node::Word("FROM"),
                   subquery};
    // The count gets a group of its own because SQLite wants parentheses around a SELECT used as
    // an argument.
    Nodes call = Call("tdlite_single_value", {{subquery}, {Node::Group(count)}});
    Replace(nodes, i, i + 1, call);
    i += call.size() - 1;
  }
}

}  // namespace

// Ignores case and gives an empty string for an unknown view, which callers must check before
// using the result as a name.
std::string CatalogTableName(const std::string& view) {
  auto found = CatalogViews().find(UpperAscii(view));
  return found == CatalogViews().end() ? std::string() : "tdlite_dbc_" + found->second;
}

// Drops groups such as (TITLE 'Total') from this level only; RewriteExpressions reaches the nested
// ones by calling this again for each group.
void RemoveTitles(Nodes& select) {
  std::erase_if(select, [](const Node& node) {
    return node.group && !node.children.empty() && node.children.front().Is("TITLE");
  });
}

void RewriteExpressions(Nodes& nodes, RewriteContext& context) {
  RemoveTitles(nodes);
  // Groups come first, so the function rules get finished arguments, and SEL inside a subquery is
  // already SELECT when IsSubquery looks for it.
  for (Node& node : nodes) {
    if (node.group) RewriteExpressions(node.children, context);
  }
  // Words and functions go before the interval passes, which move operands into argument groups.
  // In CAST(x AS DATE) - INTERVAL '1' DAY, the CAST would otherwise end up inside
  // tdlite_add_interval and RewriteFunctions would no longer find it.
  RewriteWords(nodes);
  RewriteFunctions(nodes);
  RewriteIntervalLiterals(nodes);
  RewriteIntervalQualifiers(nodes);
  RewriteTop(nodes);
  RewriteCatalogViews(nodes, context);
  RewriteScalarSubqueries(nodes);
}

namespace {

// != and ^= are not listed because RewriteWords turns both into <>.
bool IsComparison(const Node& node) {
  static const std::set<std::string> comparisons = {"=", "<>", "<", ">", "<=", ">="};
  return !node.group && node.token.kind == TokenKind::Symbol && comparisons.count(node.token.text) > 0;
}

// A bare column reference ends at `end` (exclusive) and starts after a boundary.
bool IsColumnBefore(const Nodes& nodes, std::size_t end) {
  // The node before the comparison must itself be a name, so upper(c) = 'x' fails here, as its
  // left side ends in a group. In a || b = 'x' the name b follows a symbol that is no boundary,
  // and this is no bare column either.
  if (end == 0 || !nodes[end - 1].IsName()) return false;
  std::size_t start = OperandStart(nodes, end);
  return start == 0 || IsBoundary(nodes[start - 1]);
}

// A bare column reference starts at `start` and is followed by a boundary or the end.
bool IsColumnAfter(const Nodes& nodes, std::size_t start) {
  // In 'x' = t.c AND ... the walk ends at AND, a boundary, so t.c is a bare column; in 'x' = c ||
  // d it ends at the || and the test fails.
  std::size_t i = start;
  if (i >= nodes.size() || !nodes[i].IsName()) return false;
  ++i;
  while (i + 1 < nodes.size() && nodes[i].Is(".") && nodes[i + 1].IsName()) i += 2;
  return i == nodes.size() || IsBoundary(nodes[i]);
}

}  // namespace

// In SQLite an explicit COLLATE overrides a column's own collation, so it is added only where no
// bare column faces the literal: upper(c) = 'x' gets COLLATE NOCASE and c = 'x' does not.
// Parameters are treated like strings, and for numbers a collation has no effect.
void CollateLiterals(Nodes& nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    if (node.group) {
      CollateLiterals(node.children);
      continue;
    }
    bool literal = node.token.kind == TokenKind::String || node.token.kind == TokenKind::Parameter;
    bool collated = i + 1 < nodes.size() && nodes[i + 1].Is("COLLATE");
    // The operand of LIMIT or OFFSET is a row count and not text to compare.
    bool counting = i > 0 && (nodes[i - 1].Is("LIMIT") || nodes[i - 1].Is("OFFSET"));
    // Compared with a column as it stands, the column's own collation decides (a CASESPECIFIC
    // column compares exactly, as on Teradata).
    bool againstColumn = (i >= 1 && IsComparison(nodes[i - 1]) && IsColumnBefore(nodes, i - 1)) ||
                         (i + 1 < nodes.size() && IsComparison(nodes[i + 1]) && IsColumnAfter(nodes, i + 2));
    if (!literal || collated || counting || againstColumn) continue;
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, {Node::Word("COLLATE"), Node::Word("NOCASE")});
    // Steps over the two words just added. The reference node is no longer valid after the insert.
    i += 2;
  }
}

}  // namespace Kelvarin::Testing::TdLite

#include "loads/SourceTablePlace.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

bool IsNameBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsPlainNameCharacter(wchar_t c) {
  return Platform::IsAsciiWordCharacter(c) || c == L'$' || c == L'#' || static_cast<std::uint32_t>(c) > 0x7F;
}

// Reads a plain or quoted name at `at`, blanks before it skipped; nothing when none stands there.
std::optional<SqlName> ReadName(std::wstring_view text, std::size_t& at) {
  while (at < text.size() && IsNameBlank(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  SqlName name;
  if (text[at] != L'"') {
    while (at < text.size() && IsPlainNameCharacter(text[at])) name.text += text[at++];
    if (name.text.empty()) return std::nullopt;
    return name;
  }
  name.quoted = true;
  for (++at; at < text.size(); ++at) {
    if (text[at] != L'"') {
      name.text += text[at];
    } else if (at + 1 < text.size() && text[at + 1] == L'"') {
      name.text += text[++at];
    } else {
      ++at;
      if (name.text.empty()) return std::nullopt;
      return name;
    }
  }
  return std::nullopt;  // a quote left open
}

// A piece of a From: a name, ".", ",", a parenthesis, a database link's "@" and name, or anything
// else a join's condition holds (an operator, a literal).
struct FromToken {
  enum class Kind { Name, Dot, Comma, Open, Close, Link, Other };
  Kind kind;
  SqlName name;  // Name
};

bool IsLinkNameCharacter(wchar_t c) { return Platform::IsAsciiWordCharacter(c) || c == L'$' || c == L'#'; }

// Where a database link's name that starts at `at` ends: ASCII letters, digits, "_", "$" and "#", its
// parts joined by "." (a domain) or "@" (a connection qualifier), as a link is named (never quoted);
// nothing where no such name stands there, ended by the From's end, a blank, a comma or a closing
// parenthesis.
std::optional<std::size_t> LinkNameEnd(std::wstring_view text, std::size_t at) {
  for (;;) {
    const std::size_t part = at;
    while (at < text.size() && IsLinkNameCharacter(text[at])) ++at;
    if (at == part) return std::nullopt;
    if (at == text.size() || IsNameBlank(text[at]) || text[at] == L',' || text[at] == L')') return at;
    if (text[at] != L'.' && text[at] != L'@') return std::nullopt;
    ++at;
  }
}

// The From's pieces, in one pass; nothing where it holds a comment (which may end the line the
// select goes on after it), a quote left open, or, read `linked`, an "@" that no link's name follows
// (unlinked, an "@" is no piece of a table's name). `skippingComments`, a comment is passed by
// instead: the pieces then only show which words stand where.
std::optional<std::vector<FromToken>> FromTokens(std::wstring_view text, bool linked, bool skippingComments = false) {
  using Kind = FromToken::Kind;
  std::vector<FromToken> tokens;
  for (std::size_t at = 0; at < text.size();) {
    const wchar_t c = text[at];
    const wchar_t next = at + 1 < text.size() ? text[at + 1] : L'\0';
    if (IsNameBlank(c)) {
      ++at;
    } else if (linked && c == L'@') {
      const std::optional<std::size_t> end = LinkNameEnd(text, at + 1);
      if (!end) return std::nullopt;
      tokens.push_back({Kind::Link, {}});
      at = *end;
    } else if (c == L'"' || IsPlainNameCharacter(c)) {
      std::optional<SqlName> name = ReadName(text, at);
      if (!name) return std::nullopt;
      tokens.push_back({Kind::Name, std::move(*name)});
    } else if (c == L'\'') {
      // A literal, a doubled quote inside it standing for one.
      for (++at;; ++at) {
        if (at == text.size()) return std::nullopt;
        if (text[at] != L'\'') continue;
        if (at + 1 < text.size() && text[at + 1] == L'\'') {
          ++at;
          continue;
        }
        ++at;
        break;
      }
      tokens.push_back({Kind::Other, {}});
    } else if ((c == L'-' && next == L'-') || (c == L'/' && next == L'*')) {
      if (!skippingComments) return std::nullopt;
      const std::size_t end = c == L'-' ? text.find(L'\n', at) : text.find(L"*/", at + 2);
      at = end == std::wstring_view::npos ? text.size() : end + (c == L'-' ? 1 : 2);
    } else {
      tokens.push_back({c == L'.'   ? Kind::Dot
                        : c == L',' ? Kind::Comma
                        : c == L'(' ? Kind::Open
                        : c == L')' ? Kind::Close
                                    : Kind::Other,
                        {}});
      ++at;
    }
  }
  return tokens;
}

// The words that join tables.
constexpr std::initializer_list<const wchar_t*> kJoinWords = {L"NATURAL", L"INNER", L"CROSS", L"LEFT",
                                                              L"RIGHT",   L"FULL",  L"OUTER", L"JOIN"};
// The words that are never a table's name or an alias in a From, and end it or stand in no join's
// condition outside parentheses: a From that holds one there is not read.
constexpr std::initializer_list<const wchar_t*> kClauseWords = {
    L"ON",    L"USING",  L"AS",     L"WHERE", L"GROUP",  L"HAVING", L"QUALIFY", L"ORDER",
    L"SAMPLE", L"UNION", L"MINUS",  L"EXCEPT", L"INTERSECT", L"SELECT", L"SEL", L"FROM",
    L"WITH",  L"EXPAND", L"TOP",    L"LIMIT", L"WINDOW", L"TABLE",  L"LATERAL"};

// The words of a condition or a clause's expression, where a From that cannot be read goes on: never
// a table's name or an alias, nor does a name after one stand as an alias.
constexpr std::initializer_list<const wchar_t*> kExpressionWords = {
    L"AND",  L"OR",   L"NOT",  L"IS",   L"NULL", L"IN",  L"LIKE", L"BETWEEN", L"EXISTS", L"ANY",  L"SOME",
    L"ALL",  L"ESCAPE", L"CASE", L"WHEN", L"THEN", L"ELSE", L"END", L"BY",     L"ASC",    L"DESC", L"DISTINCT",
    L"TRUE", L"FALSE", L"EQ",   L"NE",   L"LT",   L"LE",   L"GT",  L"GE",     L"MOD",    L"OVER", L"PARTITION"};

bool IsWord(const FromToken& token, const wchar_t* word) {
  return token.kind == FromToken::Kind::Name && !token.name.quoted && Platform::EqualsNoCase(token.name.text, word);
}

bool IsOneOf(const FromToken& token, std::initializer_list<const wchar_t*> words) {
  for (const wchar_t* word : words) {
    if (IsWord(token, word)) return true;
  }
  return false;
}

// Whether a piece may name a table or be its alias where a table stands: a name that is no word of a
// join or of a clause. The From's reader and the words of a From that cannot be read take it alike.
bool MayNameTable(const FromToken& token) {
  return token.kind == FromToken::Kind::Name && !IsOneOf(token, kJoinWords) && !IsOneOf(token, kClauseWords);
}

// Reads a From's pieces as a list or join of tables, each read once: nothing where they are not one.
class FromReader {
 public:
  explicit FromReader(std::vector<FromToken> tokens) : tokens_(std::move(tokens)) {}

  std::optional<std::vector<FromTable>> Read() {
    std::vector<FromTable> tables;
    if (!ReadTable(tables)) return std::nullopt;
    while (at_ < tokens_.size()) {
      if (Is(FromToken::Kind::Comma)) {
        ++at_;
        if (!ReadTable(tables)) return std::nullopt;
        continue;
      }
      const std::optional<std::size_t> joined = AfterJoin(at_);
      if (!joined) return std::nullopt;
      at_ = *joined;
      if (!ReadTable(tables)) return std::nullopt;
      if (At(L"ON")) {
        ++at_;
        if (!SkipCondition()) return std::nullopt;
      } else if (At(L"USING")) {
        ++at_;
        if (!SkipGroup()) return std::nullopt;
      }
    }
    return tables;
  }

 private:
  bool Is(FromToken::Kind kind) const { return at_ < tokens_.size() && tokens_[at_].kind == kind; }
  bool At(const wchar_t* word) const { return at_ < tokens_.size() && IsWord(tokens_[at_], word); }
  // A name that may name a table or be an alias: not one of the From's own words.
  bool AtName() const { return at_ < tokens_.size() && MayNameTable(tokens_[at_]); }

  // Where the words of a join that start at `from` end ([NATURAL] [INNER | CROSS | LEFT, RIGHT or
  // FULL [OUTER]] JOIN); nothing where none start there.
  std::optional<std::size_t> AfterJoin(std::size_t from) const {
    std::size_t at = from;
    const auto word = [&](const wchar_t* expected) {
      if (at < tokens_.size() && IsWord(tokens_[at], expected)) {
        ++at;
        return true;
      }
      return false;
    };
    word(L"NATURAL");
    if (!word(L"INNER") && !word(L"CROSS") && (word(L"LEFT") || word(L"RIGHT") || word(L"FULL"))) word(L"OUTER");
    if (!word(L"JOIN")) return std::nullopt;
    return at;
  }

  // A parenthesis and what it holds, to its own closing one.
  bool SkipGroup() {
    if (!Is(FromToken::Kind::Open)) return false;
    std::size_t depth = 0;
    for (; at_ < tokens_.size(); ++at_) {
      if (tokens_[at_].kind == FromToken::Kind::Open) ++depth;
      if (tokens_[at_].kind == FromToken::Kind::Close && --depth == 0) {
        ++at_;
        return true;
      }
    }
    return false;
  }

  // A join's condition, to the next table of the list or join or the From's end.
  bool SkipCondition() {
    const std::size_t start = at_;
    std::size_t depth = 0;
    for (; at_ < tokens_.size(); ++at_) {
      const FromToken& token = tokens_[at_];
      if (depth == 0 && (token.kind == FromToken::Kind::Comma || AfterJoin(at_))) break;
      if (depth == 0 && IsOneOf(token, kClauseWords)) return false;
      if (token.kind == FromToken::Kind::Open) ++depth;
      if (token.kind == FromToken::Kind::Close && depth-- == 0) return false;
    }
    return depth == 0 && at_ > start;
  }

  // An alias, after AS or alone; false for AS with none after it.
  bool ReadAlias(std::optional<SqlName>& alias) {
    const bool as = At(L"AS");
    if (as) ++at_;
    if (AtName()) alias = tokens_[at_++].name;
    return alias || !as;
  }

  bool ReadTable(std::vector<FromTable>& tables) {
    FromTable table;
    if (Is(FromToken::Kind::Open)) {
      // A subquery, or a join between parentheses: known only by its alias, and its columns' names
      // may follow that.
      if (!SkipGroup() || !ReadAlias(table.alias) || !table.alias) return false;
      if (Is(FromToken::Kind::Open) && !SkipGroup()) return false;
    } else {
      if (!AtName()) return false;
      TableName name;
      name.table = tokens_[at_++].name;
      if (Is(FromToken::Kind::Dot)) {
        ++at_;
        if (!AtName()) return false;
        name.schema = std::move(name.table);
        name.table = tokens_[at_++].name;
      }
      if (Is(FromToken::Kind::Dot)) return false;
      // A remote table's link says where the table is, not which: its name is the table's.
      if (Is(FromToken::Kind::Link)) ++at_;
      table.name = std::move(name);
      if (!ReadAlias(table.alias)) return false;
    }
    tables.push_back(std::move(table));
    return true;
  }

  std::vector<FromToken> tokens_;
  std::size_t at_ = 0;
};

// The words of a clause that ends the From's own level where it stands outside parentheses: one of
// the select's own (WHERE, QUALIFY, ...) or another select's (UNION SELECT ... FROM ...).
bool EndsOwnLevel(const FromToken& token) {
  return IsOneOf(token, kClauseWords) && !IsOneOf(token, {L"ON", L"USING", L"AS", L"TABLE", L"LATERAL"});
}

// Whether `at` is where a table stands: the From's start, or after a comma, an opening parenthesis,
// JOIN or FROM.
bool IsTablesPlace(const std::vector<FromToken>& tokens, std::size_t at) {
  if (at == 0) return true;
  const FromToken& before = tokens[at - 1];
  return before.kind == FromToken::Kind::Comma || before.kind == FromToken::Kind::Open || IsWord(before, L"JOIN") ||
         IsWord(before, L"FROM");
}

// Whether each token stands at the From's own level (FromAlias::ownLevel): outside parentheses, or in
// a join's parentheses that open where a table stands, and before any clause of the From's own.
std::vector<bool> OwnLevels(const std::vector<FromToken>& tokens) {
  struct Group {
    bool own;
    bool ended = false;  // a clause of the From's own began in it
  };
  std::vector<Group> groups = {{true}};
  std::vector<bool> own(tokens.size());
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const FromToken& token = tokens[at];
    if (EndsOwnLevel(token)) groups.back().ended = true;
    own[at] = groups.back().own && !groups.back().ended;
    if (token.kind == FromToken::Kind::Open) {
      const bool subquery = at + 1 < tokens.size() && IsOneOf(tokens[at + 1], {L"SELECT", L"SEL", L"WITH", L"LOCKING"});
      groups.push_back({own[at] && IsTablesPlace(tokens, at) && !subquery});
    } else if (token.kind == FromToken::Kind::Close && groups.size() > 1) {
      groups.pop_back();
    }
  }
  return own;
}

// What the words of a From that cannot be read say of its tables. Where a table stands, its name,
// [AS] and a name that may name a table (MayNameTable, the From's reader's own rule) give that
// name as its alias when what follows it ends the table's item (the From's end, a comma, a join, its
// condition, a closing parenthesis, a clause of the From's own); a table's name that such an end
// follows gives none; anything else after a table's name cannot be told from the start of a clause of
// the From's own (FromUntoldFollower). After a subquery's or a join's closing parenthesis, a name is
// its alias. Elsewhere (a subquery's select list, a condition) a name after a name, AS or a link, and
// before no ".", is an alias too, unless either is a word of an expression (IS NOT NULL, AND x).
struct FromWords {
  std::vector<FromAlias> aliases;
  std::vector<FromWordTable> tables;
  std::vector<FromUntoldFollower> untold;
};

FromWords WordsOf(const std::vector<FromToken>& tokens) {
  using Kind = FromToken::Kind;
  const std::vector<bool> own = OwnLevels(tokens);
  const auto is = [&](std::size_t at, Kind kind) { return at < tokens.size() && tokens[at].kind == kind; };
  const auto mayName = [&](std::size_t at) { return at < tokens.size() && MayNameTable(tokens[at]); };
  // A name that stands as a name elsewhere: no word of an expression either.
  const auto isName = [&](std::size_t at) { return mayName(at) && !IsOneOf(tokens[at], kExpressionWords); };
  const auto endsItem = [&](std::size_t at) {
    if (at >= tokens.size()) return true;
    const FromToken& token = tokens[at];
    return token.kind == Kind::Comma || token.kind == Kind::Close || IsOneOf(token, kJoinWords) ||
           IsWord(token, L"ON") || IsWord(token, L"USING") || EndsOwnLevel(token);
  };
  FromWords words;
  std::vector<bool> read(tokens.size());  // a table's name or an alias read where a table stands
  // The tables' places, and each closing parenthesis whose opening one stands at one.
  std::vector<std::size_t> opened;
  std::vector<bool> closesTablesPlace(tokens.size());
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind == Kind::Open) opened.push_back(at);
    if (tokens[at].kind == Kind::Close && !opened.empty()) {
      closesTablesPlace[at] = IsTablesPlace(tokens, opened.back());
      opened.pop_back();
    }
    if (!IsTablesPlace(tokens, at) || !mayName(at)) continue;
    TableName name{std::nullopt, tokens[at].name};
    std::size_t end = at;
    if (is(at + 1, Kind::Dot)) {
      if (!mayName(at + 2)) continue;
      name = {tokens[at].name, tokens[at + 2].name};
      end = at + 2;
    }
    // A name of three parts: which table it is cannot be told.
    if (is(end + 1, Kind::Dot)) continue;
    for (std::size_t part = at; part <= end; ++part) read[part] = true;
    std::size_t after = is(end + 1, Kind::Link) ? end + 2 : end + 1;
    const bool as = after < tokens.size() && IsWord(tokens[after], L"AS");
    const std::size_t aliasAt = as ? after + 1 : after;
    if (mayName(aliasAt) && !is(aliasAt + 1, Kind::Dot)) {
      read[aliasAt] = true;
      if (endsItem(aliasAt + 1)) {
        words.aliases.push_back({tokens[aliasAt].name, name, own[at]});
      } else {
        words.untold.push_back({name, tokens[aliasAt].name, own[at]});
      }
    } else if (as) {
      continue;  // AS without an alias: the words say nothing of the table
    } else if (endsItem(after)) {
      words.tables.push_back({name, own[at]});
    } else {
      std::optional<SqlName> word;
      if (is(after, Kind::Name)) word = tokens[after].name;
      words.untold.push_back({name, word, own[at]});
    }
  }
  for (std::size_t at = 1; at < tokens.size(); ++at) {
    if (read[at] || is(at + 1, Kind::Dot)) continue;
    std::size_t before = at - 1;
    const bool as = IsWord(tokens[before], L"AS");
    if (as && before > 0) --before;
    // After a subquery's or a join's parentheses that stand where a table does, its alias.
    if (is(before, Kind::Close) && closesTablesPlace[before] && mayName(at)) {
      words.aliases.push_back({tokens[at].name, std::nullopt, own[at]});
      continue;
    }
    if (!isName(at) || !(isName(at - 1) || as || is(at - 1, Kind::Close) || is(at - 1, Kind::Link))) continue;
    FromAlias alias{tokens[at].name, std::nullopt, false};
    // The table's name before it: [schema "."] table [link] [AS].
    if (is(before, Kind::Link) && before > 0) --before;
    if (isName(before)) {
      alias.table = TableName{std::nullopt, tokens[before].name};
      if (before >= 2 && is(before - 1, Kind::Dot) && isName(before - 2)) alias.table->schema = tokens[before - 2].name;
    }
    words.aliases.push_back(std::move(alias));
  }
  return words;
}

// A name as the From writes it.
std::wstring WrittenName(const SqlName& name) { return name.quoted ? QuoteTeradataName(name.text) : name.text; }

// The load's From as the messages show it.
std::wstring ShownFrom(const std::wstring& from) {
  return L"its From (" + Platform::EscapeControlCharacters(from) + L")";
}

const wchar_t kFromAloneWayOut[] = L"; the From alone says which schema is read (schema.table).";
// Where the From cannot tell, the ways out its operator has: with lt_source_schema, which a load
// statement leaves as the only one, as it reads no From; and without it.
const wchar_t kUntoldWayOut[] = L"; the From (schema.table) or lt_source_schema says which schema is read.";
const wchar_t kUntoldStatementWayOut[] =
    L"; a load statement reads no From, so only lt_source_schema says which schema is read.";
const wchar_t kUntoldWayOutWithoutSchemaSetting[] =
    L"; this load reads no lt_source_schema, so only a From that names the table with its schema (schema.table, in "
    L"a list or join too) says which schema is read, or no column is looked up where none need be there "
    L"(lt_non_mandatory_ind other than Y).";
const wchar_t kUntoldStatementWayOutWithoutSchemaSetting[] =
    L"; this load reads no lt_source_schema, and a load statement no From: only without its load statement does a "
    L"From that names the table with its schema (schema.table, in a list or join too) say which schema is read, or "
    L"no column is looked up where none need be there (lt_non_mandatory_ind other than Y).";

std::wstring JoinedNames(const std::vector<std::wstring>& names) {
  return Platform::EscapeControlCharacters(Platform::JoinFew(names, L", "));
}

// The refusal of a load column's table that `shown` (its From) gives as an alias where the From
// cannot be read: which table the alias names cannot be told, and no other table of that name is it.
std::wstring UnreadAliasRefusal(const SqlName& item, const std::wstring& shown) {
  return L"The load's select reads " + Platform::EscapeControlCharacters(item.text) + L", which " + shown +
         L" gives as an alias; that From cannot be read as a list or join of tables' names, so the table the alias "
         L"names cannot be told: such a load's columns can be checked only through a From that is a list or join of "
         L"tables' names, each with or without its alias (no comment, no clause of its own), or not at all "
         L"(lt_non_mandatory_ind other than Y).";
}

// The refusal of a load column's table that `shown` (its From) names only under `aliases`.
std::wstring AliasedTableRefusal(const SqlName& item, const std::wstring& shown,
                                 const std::vector<std::wstring>& aliases) {
  const std::wstring shownItem = Platform::EscapeControlCharacters(item.text);
  return L"The load's select reads " + shownItem + L", a table " + shown + L" calls only by its " +
         (aliases.size() == 1 ? L"alias " : L"aliases ") + JoinedNames(aliases) + L": the source reads " + shownItem +
         L" there as one more table, not the From's; name the alias as the load column's table.";
}

// The refusal of a load column's table that differs only in letter case from `alias`, which `shown`
// (its From) gives: the source may read it as that alias or as one more table, whatever its driver
// says of names' letter case.
std::wstring OtherCaseAliasRefusal(const SqlName& item, const std::wstring& shown, const SqlName& alias) {
  const std::wstring written = Platform::EscapeControlCharacters(WrittenName(alias));
  return L"The load's select reads " + Platform::EscapeControlCharacters(item.text) +
         L", which differs only in letter case from the alias " + written + L" " + shown +
         L" gives: the source may read it as that alias or as one more table, not the From's; name the alias as the "
         L"From writes it (" + written + L") as the load column's table, or load without the check "
         L"(lt_non_mandatory_ind other than Y).";
}

// The refusal of a load column's table that `shown` (its From) names followed by what its words cannot
// tell an alias from a clause of the From's own by (`follower`), or that is that word.
std::wstring UntoldFollowerRefusal(const SqlName& item, const std::wstring& shown, const FromUntoldFollower& follower,
                                   bool isTheWord) {
  const std::wstring shownItem = Platform::EscapeControlCharacters(item.text);
  const std::wstring word = follower.word ? Platform::EscapeControlCharacters(WrittenName(*follower.word)) : L"";
  const std::wstring subject =
      isTheWord ? L"which " + shown + L" writes after the table's name " +
                      Platform::EscapeControlCharacters(WrittenName(follower.table.table))
                : L"a table " + shown + L" names followed by " + (follower.word ? word : L"more than its name");
  return L"The load's select reads " + shownItem + L", " + subject + L"; whether " +
         (follower.word ? word : L"what follows it") +
         L" is an alias or begins a clause of the From's own cannot be told from its words, so neither can the table "
         L"the select reads as " + shownItem +
         L": such a load's columns can be checked only through a From that is a list or join of tables' names, each "
         L"with or without its alias (no comment, no clause of its own), or not at all (lt_non_mandatory_ind other "
         L"than Y).";
}

// Whether two tables' names name one table, as the source compares names.
bool SameTable(const TableName& a, const TableName& b, const SourceNameCase& names) {
  return names.Same(a.table, b.table) && a.schema.has_value() == b.schema.has_value() &&
         (!a.schema || names.Same(*a.schema, *b.schema));
}

// The place of the table `name` that the words of `shown` (a From that cannot be read) give alone.
SourceTablePlace PlaceOfWordTable(const TableName& name, const std::wstring& shown) {
  if (!name.schema) return {SourceTablePlace::Kind::Unqualified, L"", false, name.table, shown + L" names no schema"};
  return {SourceTablePlace::Kind::Qualified, name.schema->text, name.schema->quoted, name.table,
          shown + L" names that schema"};
}

}  // namespace

SqlName ReadSelectItemName(std::wstring_view text) {
  std::size_t at = 0;
  std::optional<SqlName> name = ReadName(text, at);
  while (name && at < text.size() && IsNameBlank(text[at])) ++at;
  if (name && at == text.size()) return *name;
  return {std::wstring(text), false};
}

std::optional<TableName> ReadTableName(std::wstring_view text, bool linked) {
  std::size_t at = 0;
  TableName name;
  std::optional<SqlName> first = ReadName(text, at);
  if (!first) return std::nullopt;
  while (at < text.size() && IsNameBlank(text[at])) ++at;
  if (at < text.size() && text[at] == L'.') {
    ++at;
    std::optional<SqlName> second = ReadName(text, at);
    if (!second) return std::nullopt;
    name.schema = std::move(first);
    name.table = std::move(*second);
    while (at < text.size() && IsNameBlank(text[at])) ++at;
  } else {
    name.table = std::move(*first);
  }
  if (at == text.size()) return name;
  // A database link's name follows its "@" to the end, whatever it holds.
  if (linked && text[at] == L'@' && !Platform::Trim(text.substr(at + 1)).empty()) return name;
  return std::nullopt;
}

std::wstring SourceNameCase::Stored(const SqlName& name) const {
  switch (name.quoted ? quoted : plain) {
    case Rule::Upper: return Platform::ToUpper(name.text);
    case Rule::Lower: return Platform::ToLower(name.text);
    default: return name.text;
  }
}

bool SourceNameCase::WithoutCase(const SqlName& name) const { return (name.quoted ? quoted : plain) == Rule::Mixed; }

bool SourceNameCase::Holds(const std::wstring& stored, const SqlName& name) const {
  return WithoutCase(name) ? Platform::EqualsNoCase(stored, Stored(name)) : stored == Stored(name);
}

bool SourceNameCase::Same(const SqlName& a, const SqlName& b) const {
  return WithoutCase(a) || WithoutCase(b) ? Platform::EqualsNoCase(Stored(a), Stored(b)) : Stored(a) == Stored(b);
}

std::wstring SourceNameCase::Written(const std::wstring& stored) const {
  const bool plain = !stored.empty() && std::all_of(stored.begin(), stored.end(), IsPlainNameCharacter) &&
                     (stored.front() < L'0' || stored.front() > L'9') && Stored({stored, false}) == stored;
  return plain ? stored : QuoteTeradataName(stored);
}

bool SourceColumnNames::Add(const std::wstring& name) {
  if (!names_.insert(name).second) return false;
  byUpperCase_[Platform::ToUpper(name)].push_back(name);
  return true;
}

Platform::Lookup<Platform::Present> SourceColumnNames::Find(const SqlName& column, const std::wstring& table,
                                                            const SourceNameCase& names) const {
  using Answer = Platform::Lookup<Platform::Present>;
  const std::wstring stored = names.Stored(column);
  const auto inAnyCase = byUpperCase_.find(Platform::ToUpper(stored));
  if (names.WithoutCase(column)) return inAnyCase == byUpperCase_.end() ? Answer::Absent() : Answer::Found({});
  if (names_.count(stored) > 0) return Answer::Found({});
  if (inAnyCase == byUpperCase_.end()) return Answer::Absent();
  std::vector<std::wstring> writtenNames;
  for (const std::wstring& name : inAnyCase->second) writtenNames.push_back(names.Written(name));
  const std::wstring held = Platform::JoinFew(inAnyCase->second, L", ");
  const std::wstring written = Platform::JoinFew(writtenNames, L" or ");
  const std::wstring asked =
      WrittenName(column) + (stored == column.text ? L"" : L" (" + stored + L" as the source reads it)");
  return Answer::Failed(
      L"The source's catalog holds no column " + Platform::EscapeControlCharacters(asked) + L" in " +
      Platform::EscapeControlCharacters(table) + L" but holds " + Platform::EscapeControlCharacters(held) +
      (inAnyCase->second.size() == 1 ? L", which differs only in letter case and is another name, "
                                     : L", which differ only in letter case and are other names, ") +
      std::wstring(names.byCase) +
      L"; name the column as its catalog holds it (" + Platform::EscapeControlCharacters(written) +
      L") or load without the check (lt_non_mandatory_ind other than Y).");
}

SourceFrom::SourceFrom(const std::optional<std::wstring>& from, bool linked) : from_(from) {
  if (!from) return;
  if (std::optional<std::vector<FromToken>> tokens = FromTokens(*from, linked)) {
    tables_ = FromReader(std::move(*tokens)).Read();
  }
  read_ = tables_.has_value();
  if (read_) return;
  // Its words are read as a linked From's on every road: a remote table's name is its table's.
  if (std::optional<std::vector<FromToken>> tokens = FromTokens(*from, true, true)) {
    FromWords words = WordsOf(*tokens);
    wordAliases_ = std::move(words.aliases);
    wordTables_ = std::move(words.tables);
    wordUntold_ = std::move(words.untold);
  }
  // A linked From that cannot be read so (a comment after the table, a link's name between quotes)
  // is read as one table's name whose link's name takes the rest, whatever it holds.
  if (linked) {
    if (std::optional<TableName> name = ReadTableName(*from, true)) tables_ = {{std::move(name), std::nullopt}};
  }
}

SourceTablePlace SourceFrom::PlaceOf(const std::wstring& table, const SourceNameCase& names) const {
  const SqlName item = ReadSelectItemName(table);
  if (!from_) return {SourceTablePlace::Kind::Untold, L"", false, item, L"its select is the load statement", true};
  if (!read_) {
    if (std::optional<SourceTablePlace> place = PlaceInWords(item, names)) return *place;
  }
  if (!tables_) {
    return {SourceTablePlace::Kind::Untold, L"", false, item,
            ShownFrom(*from_) + L" cannot be read as a list or join of tables' names"};
  }
  return PlaceInTables(item, names);
}

std::optional<SourceTablePlace> SourceFrom::PlaceInWords(const SqlName& item, const SourceNameCase& names) const {
  using Kind = SourceTablePlace::Kind;
  const std::wstring shown = ShownFrom(*from_);
  // An alias that is its own table's name names that table; any other is no table the catalog can be
  // asked of. `own`: given at the From's own level, where a table's name alone is read from the current
  // database.
  const auto placeOfAliases = [&](const std::vector<const FromAlias*>& given,
                                  bool own) -> std::optional<SourceTablePlace> {
    const std::optional<TableName>& first = given.front()->table;
    const bool itsOwn = std::all_of(given.begin(), given.end(), [&](const FromAlias* alias) {
      return alias->table && names.Same(alias->table->table, alias->alias) && SameTable(*alias->table, *first, names);
    });
    if (!itsOwn) return SourceTablePlace{Kind::Unaskable, L"", false, item, UnreadAliasRefusal(item, shown)};
    if (!first->schema && !own) return std::nullopt;
    return PlaceOfWordTable(*first, shown);
  };
  const auto givenAs = [&](bool ownOnly) {
    std::vector<const FromAlias*> given;
    for (const FromAlias& alias : wordAliases_) {
      if ((alias.ownLevel || !ownOnly) && names.Same(alias.alias, item)) given.push_back(&alias);
    }
    return given;
  };
  // Named alone as the source compares names, as in a From that is read: where it compares by case,
  // LOAD_ORDERS is no load_orders.
  const auto namedAlone = [&](bool ownOnly) {
    return std::any_of(wordTables_.begin(), wordTables_.end(), [&](const FromWordTable& table) {
      return (table.ownLevel || !ownOnly) && names.Same(table.name.table, item);
    });
  };
  const auto aliasesOfTable = [&](bool ownOnly) {
    std::vector<std::wstring> aliases;
    for (const FromAlias& alias : wordAliases_) {
      if ((alias.ownLevel || !ownOnly) && alias.table && Platform::EqualsNoCase(alias.table->table.text, item.text)) {
        aliases.push_back(WrittenName(alias.alias));
      }
    }
    return aliases;
  };

  // The From's own level first: what a subquery or a condition gives never outranks it.
  if (const std::vector<const FromAlias*> given = givenAs(true); !given.empty()) return placeOfAliases(given, true);
  for (const FromUntoldFollower& follower : wordUntold_) {
    if (follower.ownLevel && follower.word && names.Same(*follower.word, item)) {
      return SourceTablePlace{Kind::Unaskable, L"", false, item, UntoldFollowerRefusal(item, shown, follower, true)};
    }
  }
  for (const FromAlias& alias : wordAliases_) {
    if (alias.ownLevel && Platform::EqualsNoCase(alias.alias.text, item.text)) {
      return SourceTablePlace{Kind::Unaskable, L"", false, item, OtherCaseAliasRefusal(item, shown, alias.alias)};
    }
  }
  std::vector<const TableName*> tables;
  for (const FromWordTable& table : wordTables_) {
    if (table.ownLevel && names.Same(table.name.table, item)) tables.push_back(&table.name);
  }
  if (!tables.empty()) {
    const bool one = std::all_of(tables.begin(), tables.end(),
                                 [&](const TableName* table) { return SameTable(*table, *tables.front(), names); });
    if (!one) {
      return SourceTablePlace{Kind::Untold, L"", false, item,
                              shown + L" names " + Platform::EscapeControlCharacters(item.text) + L" more than once"};
    }
    return PlaceOfWordTable(*tables.front(), shown);
  }
  if (!namedAlone(true)) {
    for (const FromUntoldFollower& follower : wordUntold_) {
      if (follower.ownLevel && Platform::EqualsNoCase(follower.table.table.text, item.text)) {
        return SourceTablePlace{Kind::Unaskable, L"", false, item, UntoldFollowerRefusal(item, shown, follower, false)};
      }
    }
    if (const std::vector<std::wstring> aliases = aliasesOfTable(true); !aliases.empty()) {
      return SourceTablePlace{Kind::Unaskable, L"", false, item, AliasedTableRefusal(item, shown, aliases)};
    }
  }

  // Then what the From's every level gives.
  if (const std::vector<const FromAlias*> given = givenAs(false); !given.empty()) return placeOfAliases(given, false);
  const std::vector<std::wstring> aliases = aliasesOfTable(false);
  if (aliases.empty() || namedAlone(false)) return std::nullopt;
  return SourceTablePlace{Kind::Unaskable, L"", false, item, AliasedTableRefusal(item, shown, aliases)};
}

SourceTablePlace SourceFrom::PlaceInTables(const SqlName& item, const SourceNameCase& names) const {
  using Kind = SourceTablePlace::Kind;
  const std::wstring shown = ShownFrom(*from_);
  // A table the From gives an alias is known by that alone.
  const FromTable* named = nullptr;
  std::size_t matches = 0;
  for (const FromTable& candidate : *tables_) {
    const bool names_it = candidate.alias ? names.Same(*candidate.alias, item)
                                          : candidate.name && names.Same(candidate.name->table, item);
    if (!names_it) continue;
    named = &candidate;
    ++matches;
  }
  if (matches == 0) {
    // A name that differs only in letter case from an alias the From gives may be read as either.
    for (const FromTable& candidate : *tables_) {
      if (candidate.alias && Platform::EqualsNoCase(candidate.alias->text, item.text)) {
        return {Kind::Unaskable, L"", false, item, OtherCaseAliasRefusal(item, shown, *candidate.alias)};
      }
    }
    // A table the From names only under an alias is no table of that name there: the source reads
    // the name as one more table, joined again, or as one the From does not hold; in another letter
    // case too, whichever way the source reads the two names.
    std::vector<std::wstring> aliases;
    for (const FromTable& candidate : *tables_) {
      if (candidate.alias && candidate.name && Platform::EqualsNoCase(candidate.name->table.text, item.text)) {
        aliases.push_back(WrittenName(*candidate.alias));
      }
    }
    if (!aliases.empty()) return {Kind::Unaskable, L"", false, item, AliasedTableRefusal(item, shown, aliases)};
    return {Kind::Unqualified, L"", false, item,
            shown + (tables_->size() == 1 ? L" names another table" : L" names other tables")};
  }
  if (matches > 1) {
    return {Kind::Untold, L"", false, item,
            shown + L" names " + Platform::EscapeControlCharacters(item.text) + L" more than once"};
  }
  if (!named->name) {
    return {Kind::Unaskable, L"", false, item,
            L"The load's select reads " + Platform::EscapeControlCharacters(item.text) + L", the alias " + shown +
                L" gives to a subquery or another item that is not a table's name; such a load's columns can be "
                L"checked only through a table's name or a view, or not at all (lt_non_mandatory_ind other than Y)."};
  }
  const TableName& name = *named->name;
  if (!name.schema) return {Kind::Unqualified, L"", false, name.table, shown + L" names no schema"};
  return {Kind::Qualified, name.schema->text, name.schema->quoted, name.table, shown + L" names that schema"};
}

std::wstring OtherSourceSchemaRefusal(const std::wstring& named, const std::wstring& table, const std::wstring& schema,
                                      const std::wstring& where, const SourceTablePlace& place) {
  return L"lt_source_schema names " + Platform::EscapeControlCharacters(named) + L", but the load's select reads " +
         Platform::EscapeControlCharacters(table) + L" from " + Platform::EscapeControlCharacters(schema) + where +
         L", as " + place.said + kFromAloneWayOut;
}

std::wstring UntoldSourceSchemaRefusal(const std::wstring& table, const SourceTablePlace& place,
                                       const std::wstring& untoldDatabase, const std::vector<std::wstring>& schemas,
                                       bool named) {
  return L"The load's select reads " + Platform::EscapeControlCharacters(table) +
         L" from a schema that cannot be told, as " + place.said +
         (untoldDatabase.empty() ? L"" : L", " + untoldDatabase) + L" and the table stands in more than one schema (" +
         JoinedNames(schemas) + L")" +
         (named ? (place.statement ? kUntoldStatementWayOut : kUntoldWayOut)
                : (place.statement ? kUntoldStatementWayOutWithoutSchemaSetting : kUntoldWayOutWithoutSchemaSetting));
}

std::wstring AbsentSourceTableRefusal(const std::wstring& table, const std::wstring& schema, const std::wstring& why,
                                      const std::vector<std::wstring>& holders) {
  const std::wstring shownTable = Platform::EscapeControlCharacters(table);
  const std::wstring where = holders.empty() ? L"no schema of the source holds it."
                                             : L"it stands in " + JoinedNames(holders) + L".";
  if (schema.empty()) {
    return L"The load's select reads " + shownTable + L" from a schema that cannot be told, as " + why + L"; " + where;
  }
  const std::wstring shownSchema = Platform::EscapeControlCharacters(QuoteTeradataName(schema));
  return L"The load's select reads " + shownTable + L" from " + shownSchema + L", as " + why +
         L", but the source holds no table " + shownTable + L" in " + shownSchema + L"; " + where;
}

std::wstring LoadColumnLookupFailure(const std::wstring& loadColumn, const std::wstring& reason) {
  return L"The source of the load column \"" + Platform::EscapeControlCharacters(loadColumn) +
         L"\" could not be looked up: " + reason;
}

std::wstring PooledSourceTablesRefusal(const std::wstring& table, const std::vector<std::wstring>& catalogs,
                                       const std::wstring& twice) {
  std::vector<std::wstring> shown;
  for (const std::wstring& catalog : catalogs) shown.push_back(catalog.empty() ? L"(none)" : catalog);
  const std::wstring where = catalogs.size() > 1 ? L"its catalogs " + JoinedNames(shown)
                                                 : L"more than one table (its column " +
                                                       Platform::EscapeControlCharacters(twice) +
                                                       L" stands in more than one of its rows)";
  return L"The load's select reads " + Platform::EscapeControlCharacters(table) +
         L", which the source's catalog, naming no schema, answers from " + where +
         L": which table the select reads cannot be told, and another's columns would be taken for its own; such a "
         L"load's columns can be checked only where one table of that name answers, or not at all "
         L"(lt_non_mandatory_ind other than Y).";
}

}  // namespace Kelvarin

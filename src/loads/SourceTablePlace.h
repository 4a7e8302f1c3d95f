#pragma once
// Where a load's select reads a source table, as its From writes it, how the source reads the
// names it is written with, and the refusals of a look at the source's catalog that would ask about
// another table than the one the select reads.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Lookup.h"

namespace Kelvarin {

// A name as SQL writes it: a plain name (ASCII letters, digits, "_", "$", "#" and any character
// past U+007F), or a quoted one ("...", a doubled quote inside standing for one), kept without its
// quotes.
struct SqlName {
  std::wstring text;
  bool quoted = false;
};

// A load column's source table or column as its select item writes it: one name, plain or quoted,
// blanks around it; any other text is taken as it stands, as a plain name.
SqlName ReadSelectItemName(std::wstring_view text);

// A table's name as SQL writes it: the table's own name, or a schema's and the table's joined by
// ".", with blanks around each.
struct TableName {
  std::optional<SqlName> schema;
  SqlName table;
};

// The text read as one table's name; nothing for any other text (a join, a list, an alias, a
// comment, a name of three parts). With `linked`, the name may be followed by "@" and a database
// link's name, as a remote table is written.
std::optional<TableName> ReadTableName(std::wstring_view text, bool linked);

// How the source reads a name, as its driver tells for a plain name (SQL_IDENTIFIER_CASE) and for
// a quoted one (SQL_QUOTED_IDENTIFIER_CASE): stored in upper or in lower case, so that the name
// stands in its catalog folded so and is compared by case once folded; compared by case as
// written; or stored as written and compared without regard to case (Mixed, which is how names
// are compared where no driver was asked).
struct SourceNameCase {
  enum class Rule { Upper, Lower, Sensitive, Mixed };
  Rule plain = Rule::Mixed;
  Rule quoted = Rule::Mixed;
  // Why two names that differ only in letter case are two, as the refusals say it.
  std::wstring_view byCase = L"as the source's driver says it compares names by case";

  // The name as the source's catalog holds it, as far as its driver tells.
  std::wstring Stored(const SqlName& name) const;
  // Whether the source compares the name without regard to case.
  bool WithoutCase(const SqlName& name) const;
  // Whether a name of the source's catalog (`stored`, as its catalog answers it) is `name`.
  bool Holds(const std::wstring& stored, const SqlName& name) const;
  // Whether two names of a statement name the same thing.
  bool Same(const SqlName& a, const SqlName& b) const;
  // A name of the source's catalog (`stored`) as a statement writes it so that the source reads it
  // so: plain where a plain name is read as written, else between quotes.
  std::wstring Written(const std::wstring& stored) const;
};

// The names of one source table's columns as its catalog answers them, a load column's name looked
// up among them as the source reads it: found, or absent where no name of the catalog is it in any
// letter case. A name that the source compares by case and that the catalog holds only in another
// letter case is neither: the source would read another name, or the driver says so of a source
// that reads it without regard to case (Debian's SQLite driver), so the lookup fails, naming the
// catalog's spelling and the ways on; taken for missing, it would load NULL with success.
class SourceColumnNames {
 public:
  // False where the name was there already.
  bool Add(const std::wstring& name);
  // `column` of `table` (as the load column names it), the names compared as `names` says.
  Platform::Lookup<Platform::Present> Find(const SqlName& column, const std::wstring& table,
                                           const SourceNameCase& names) const;

 private:
  std::unordered_set<std::wstring> names_;
  std::unordered_map<std::wstring, std::vector<std::wstring>> byUpperCase_;  // each name as the catalog has it
};

// Where a load's select reads a source table, as its From says.
struct SourceTablePlace {
  enum class Kind {
    Qualified,    // in the schema that qualifies the table's name in the From
    Unqualified,  // by its name alone: in the connection's current database
    Untold,       // the From cannot be read for it, or the select is the load statement
    // No catalog can be asked of it: the From's alias of what is not a table's name, an alias of a
    // From that cannot be read, or a table's name that the From gives only under an alias.
    Unaskable,
  };
  Kind kind = Kind::Unqualified;
  std::wstring schema;        // Qualified: the From's schema, as it names
  bool schemaQuoted = false;  // Qualified: written between quotes
  SqlName table;              // the table asked about: the load column's own, or the one its alias names
  // "its From (load_orders) names no schema" and the like: why the select reads it there; for
  // Unaskable, the refusal.
  std::wstring said;
  bool statement = false;  // Untold as the select is the load's statement, which reads no From
};

// One table of a From: a table's name, or an item that is none (a subquery, a join between
// parentheses), and the alias the From gives it.
struct FromTable {
  std::optional<TableName> name;  // nothing: not a table's name
  std::optional<SqlName> alias;
};

// A name that a From's words give as an alias, and the table's name before it (nothing where none
// stands there: a subquery's, or a join's between parentheses).
struct FromAlias {
  SqlName alias;
  std::optional<TableName> table;
  // Given at the From's own level: in its list or join, or a join's parentheses, before any clause of
  // its own (WHERE, UNION, ...); never inside a subquery or a condition, whose names the select's own
  // items cannot read.
  bool ownLevel = false;
};

// A table's name that a From's words give without an alias, where a table stands.
struct FromWordTable {
  TableName name;
  bool ownLevel = false;  // as FromAlias's
};

// A table's name that a From's words give followed by what they cannot tell an alias from the start
// of a clause of the From's own by (FOR SYSTEM_TIME ..., TABLESAMPLE (10), OFFSET 0 ROWS): the word
// that follows it, where it is one.
struct FromUntoldFollower {
  TableName table;
  std::optional<SqlName> word;
  bool ownLevel = false;  // as FromAlias's
};

// A load's From as written (nothing: the select is the load's own statement), read once: a list
// or join of tables' names and subqueries, each with or without an alias (`AS` or not), a join's
// condition after ON or USING. A From that holds anything else (a comment, a clause of its own, a
// name of three parts, a table function) is not read as a whole, but its words still show, at its
// own level and inside it, the names it gives as aliases, each with the table's name before it, the
// tables' names it gives none, and those followed by what cannot be told from a clause, by the rule
// of the From's reader (WordsOf). With `linked`, a table's name may be followed by "@" and a
// database link's name, as a remote table is written (`sales.orders@remote.world o`), as its words
// always may; a linked From that cannot be read so is read as one table's name whose link's name
// takes the rest of it (ReadTableName), as it always was, for a name its words say nothing of.
class SourceFrom {
 public:
  SourceFrom(const std::optional<std::wstring>& from, bool linked);

  // The place of `table`, a load column's source table as its select item writes it, the names
  // compared as `names` says: the table the From names so, or whose alias it is; a From that names
  // it nowhere has it read by its name alone, as Teradata reads a table the From does not name. Where
  // the From cannot be read, its words at its own level answer first: a name given there (as an
  // alias, or a table's name) is never outranked by one given inside a subquery or a condition. A name
  // that the From's words give as an alias is never answered by another table of that name: where the
  // From cannot be read, it is Unaskable, unless it is its own table's name. Unaskable too: a table's
  // name that the From gives only under an alias, compared without regard to letter case, whichever
  // way the source reads the two (the source would read it as one more table); a name that differs
  // only in letter case from an alias the From gives (the source may read it as either); and a table's
  // name, or a word after it, where the words cannot tell an alias from a clause of the From's own.
  SourceTablePlace PlaceOf(const std::wstring& table, const SourceNameCase& names) const;

 private:
  // The place of `item` in a From that was not read as a list or join; nothing where its words say
  // nothing of it.
  std::optional<SourceTablePlace> PlaceInWords(const SqlName& item, const SourceNameCase& names) const;
  // The place of `item` in the From's tables, as read.
  SourceTablePlace PlaceInTables(const SqlName& item, const SourceNameCase& names) const;

  std::optional<std::wstring> from_;
  bool read_ = false;                             // read as a list or join
  std::optional<std::vector<FromTable>> tables_;  // as read, or a linked From's one table
  // Of a From not read: the aliases its words give, the tables' names they give no alias, and those
  // they cannot tell whether they give one.
  std::vector<FromAlias> wordAliases_;
  std::vector<FromWordTable> wordTables_;
  std::vector<FromUntoldFollower> wordUntold_;
};

// The refusal of a load whose `lt_source_schema` (`named`) is not `schema`, where the select reads
// `table` from (`where`: ", the current database the source's driver tells", or empty).
std::wstring OtherSourceSchemaRefusal(const std::wstring& named, const std::wstring& table, const std::wstring& schema,
                                      const std::wstring& where, const SourceTablePlace& place);

// The refusal of a load that names no schema and whose select reads `table` from a schema that
// cannot be told, as `place` says, the source's current database did not tell (`untoldDatabase`:
// "the source's driver tells no current database" and the like; empty for a place the current
// database has no say in) and more than one schema holds the table (`schemas`); `named` says whether
// the load reads `lt_source_schema`, which then could say it.
std::wstring UntoldSourceSchemaRefusal(const std::wstring& table, const SourceTablePlace& place,
                                       const std::wstring& untoldDatabase, const std::vector<std::wstring>& schemas,
                                       bool named);

// The refusal of a load whose select reads `table` from `schema`, as `why` says ("its From
// (sales.orders) names that schema", ...), where the source holds no such table there: the column
// check would find every column missing, and the load would empty its target to load NULL or to fail
// at its source. `holders` are the schemas that hold the table. An empty `schema` is one that cannot
// be told, where no schema holds the table. The schema is shown between double quotes as SQL quotes
// a name, a quote inside it doubled.
std::wstring AbsentSourceTableRefusal(const std::wstring& table, const std::wstring& schema, const std::wstring& why,
                                      const std::vector<std::wstring>& holders);

// A load column's check that failed, as a load says it: the load column and the lookup's reason.
std::wstring LoadColumnLookupFailure(const std::wstring& loadColumn, const std::wstring& reason);

// The refusal of a load whose select reads `table` where the source's catalog names no schema and
// answers the table's name from more than one table: from each of `catalogs` (more than one), or,
// with one, twice in it (its column `twice` stands in two of its rows). Which one the select reads
// cannot be told, and another table's columns would be taken for its own.
std::wstring PooledSourceTablesRefusal(const std::wstring& table, const std::vector<std::wstring>& catalogs,
                                       const std::wstring& twice);

}  // namespace Kelvarin

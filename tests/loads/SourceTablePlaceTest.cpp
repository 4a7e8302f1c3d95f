// A load's From read as one table's name, and where it has its select read a load column's table.

#include <gtest/gtest.h>

#include <optional>

#include "loads/SourceTablePlace.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// Only a text that is one table's name, by SQL's own grammar of names, is read as one: anything
// else (a join, a list, an alias, a comment, a third part) tells no table.
TEST(SourceTablePlaceTest, ReadsAFromAsOneTablesNameOnlyWhereItIsOne) {
  struct Case {
    std::wstring text;
    bool linked;
    std::optional<std::wstring> schema;
    std::optional<std::wstring> table;  // nothing: not one table's name
    bool quoted = false;                // both names between quotes
  } cases[] = {
      {L"load_orders", false, std::nullopt, L"load_orders"},
      {L" stage.load_orders\r\n", false, L"stage", L"load_orders"},
      {L"stage . load_orders", false, L"stage", L"load_orders"},
      {L"\"my schema\".\"t\"\"x.y\"", false, L"my schema", L"t\"x.y", true},
      {L"$ales#1.Bestellungen_\u00e4", false, L"$ales#1", L"Bestellungen_\u00e4"},
      {L"sales.orders@remote.world", true, L"sales", L"orders"},
      {L"orders@remote", true, std::nullopt, L"orders"},
      {L"orders@remote", false, std::nullopt, std::nullopt},
      {L"orders@ ", true, std::nullopt, std::nullopt},
      {L"db.stage.load_orders", false, std::nullopt, std::nullopt},
      {L"load_orders lo", false, std::nullopt, std::nullopt},
      {L"stage.a, stage.b", false, std::nullopt, std::nullopt},
      {L"load_orders -- main", false, std::nullopt, std::nullopt},
      {L"stage.", false, std::nullopt, std::nullopt},
      {L"\"stage", false, std::nullopt, std::nullopt},
      {L"\"\".t", false, std::nullopt, std::nullopt},
      {L"", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.text);
    const std::optional<TableName> name = ReadTableName(c.text, c.linked);
    EXPECT_EQ(name.has_value(), c.table.has_value()) << shown;
    if (!name || !c.table) continue;
    EXPECT_EQ(name->schema.has_value(), c.schema.has_value()) << shown;
    if (name->schema && c.schema) {
      EXPECT_EQ(name->schema->text, *c.schema) << shown;
      EXPECT_EQ(name->schema->quoted, c.quoted) << shown;
    }
    EXPECT_EQ(name->table.text, *c.table) << shown;
    EXPECT_EQ(name->table.quoted, c.quoted) << shown;
  }
}

// The table the From names for a load column's table, by its own name or as the alias the From
// gives it, in a list or a join, `AS` or not, quoted or not: its schema is the From's where it names
// one, else its name alone is read; an alias of a subquery is no table the catalog can be asked of.
// A From that holds what is not read (a comment, a clause of its own, a third part, a parenthesis
// left open) tells nothing, nor does a load statement.
TEST(SourceTablePlaceTest, TheFromsSchemaIsTheOneOfTheTableItNamesForTheColumnsTable) {
  using Kind = SourceTablePlace::Kind;
  const std::wstring unread = L" cannot be read as a list or join of tables' names";
  struct Case {
    std::optional<std::wstring> from;
    std::wstring item;  // the load column's source table
    Kind kind;
    std::wstring schema;
    std::wstring table;  // the table asked about
    std::wstring said;   // after "its From (<from>)"; for Unaskable and the load statement, whole
  } cases[] = {
      // One table's name, as before.
      {L"Stage.LOAD_ORDERS", L"load_orders", Kind::Qualified, L"Stage", L"LOAD_ORDERS", L" names that schema"},
      {L"load_orders", L"load_orders", Kind::Unqualified, L"", L"load_orders", L" names no schema"},
      {L"stage.customers", L"load_orders", Kind::Unqualified, L"", L"load_orders", L" names another table"},
      {std::nullopt, L"load_orders", Kind::Untold, L"", L"load_orders", L"its select is the load statement"},
      // An alias of a table's name, alone, in a list or a join.
      {L"stage.load_orders o", L"o", Kind::Qualified, L"stage", L"load_orders", L" names that schema"},
      {L"stage.load_orders AS o", L"O", Kind::Qualified, L"stage", L"load_orders", L" names that schema"},
      {L"load_orders\no", L"o", Kind::Unqualified, L"", L"load_orders", L" names no schema"},
      {L"stage.one_row r, stage.load_orders o", L"o", Kind::Qualified, L"stage", L"load_orders",
       L" names that schema"},
      {L"stage.one_row r INNER JOIN stage.load_orders o ON o.order_id = r.one AND o.note <> 'a, b JOIN c'", L"o",
       Kind::Qualified, L"stage", L"load_orders", L" names that schema"},
      {L"stage.one_row r LEFT OUTER JOIN \"Stage\".\"load_orders\" AS \"o x\" ON LEFT(r.one, 1) = (o.order_id)",
       L"\"o x\"", Kind::Qualified, L"Stage", L"load_orders", L" names that schema"},
      {L"stage.one_row CROSS JOIN sales.load_orders o", L"o", Kind::Qualified, L"sales", L"load_orders",
       L" names that schema"},
      {L"stage.one_row r JOIN stage.load_orders o USING (order_id)", L"o", Kind::Qualified, L"stage", L"load_orders",
       L" names that schema"},
      // A table's own name in a list or a join; where the From names it only under an alias, the
      // source would read the name as one more table (once asked of the current database).
      {L"stage.load_orders, stage.one_row", L"load_orders", Kind::Qualified, L"stage", L"load_orders",
       L" names that schema"},
      {L"stage.load_orders o", L"load_orders", Kind::Unaskable, L"", L"load_orders",
       L"The load's select reads load_orders, a table its From (stage.load_orders o) calls only by its alias o: the "
       L"source reads load_orders there as one more table, not the From's; name the alias as the load column's "
       L"table."},
      {L"\"stage\".\"load_orders\" AS \"O x\" JOIN stage.load_orders p ON p.i = \"O x\".i", L"LOAD_ORDERS",
       Kind::Unaskable, L"", L"LOAD_ORDERS",
       L"The load's select reads LOAD_ORDERS, a table its From (\"stage\".\"load_orders\" AS \"O x\" JOIN "
       L"stage.load_orders p ON p.i = \"O x\".i) calls only by its aliases \"O x\", p: the source reads LOAD_ORDERS "
       L"there as one more table, not the From's; name the alias as the load column's table."},
      {L"stage.load_orders o, sales.load_orders", L"load_orders", Kind::Qualified, L"sales", L"load_orders",
       L" names that schema"},
      {L"stage.one_row, stage.other", L"load_orders", Kind::Unqualified, L"", L"load_orders", L" names other tables"},
      // An alias of what is not a table's name.
      {L"(SELECT * FROM stage.load_orders) o", L"o", Kind::Unaskable, L"", L"o",
       L"The load's select reads o, the alias its From ((SELECT * FROM stage.load_orders) o) gives to a subquery or "
       L"another item that is not a table's name; such a load's columns can be checked only through a table's name "
       L"or a view, or not at all (lt_non_mandatory_ind other than Y)."},
      {L"stage.one_row r, (SELECT a, b FROM x JOIN y ON x.i = y.i) AS o (c, d)", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"(stage.a JOIN stage.b ON a.i = b.i) o", L"o", Kind::Unaskable, L"", L"o", L""},
      // What is not read: a name its words give no alias nor table is read from where no From tells;
      // one they give as an alias is no table the catalog can be asked of (AnAliasOfAFromThatCannotBeRead...).
      {L"stage.load_orders o /* staged */", L"x", Kind::Untold, L"", L"x", unread},
      {L"stage.load_orders o -- staged", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"stage.load_orders o WHERE o.order_id > 1", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"stage.load_orders o UNION SELECT * FROM sales.load_orders o", L"o", Kind::Unaskable, L"", L"o", L""},
      // A join's condition ends at a clause of the select's own, which the From does not read.
      {L"stage.one_row r JOIN stage.load_orders o ON o.i = r.i UNION SELECT * FROM sales.t o", L"r", Kind::Unaskable,
       L"", L"r", L""},
      {L"stage.one_row r JOIN stage.load_orders o ON o.i = r.i WHERE o.i > 1", L"one", Kind::Untold, L"", L"one",
       unread},
      {L"stage.load_orders o, db.stage.one_row", L"one_row", Kind::Untold, L"", L"one_row", unread},
      {L"stage.load_orders AS", L"load_orders", Kind::Untold, L"", L"load_orders", unread},
      {L"stage.load_orders 'o'", L"o", Kind::Untold, L"", L"o", unread},
      {L"stage.load_orders o JOIN stage.one_row r ON", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"stage.load_orders o JOIN stage.one_row r ON (o.i = r.i", L"i", Kind::Untold, L"", L"i", unread},
      {L"stage.load_orders o, stage.one_row r ON o.i = r.i", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"(SELECT 1 FROM stage.load_orders)", L"o", Kind::Untold, L"", L"o", unread},
      {L"TABLE (f(1)) AS o", L"o", Kind::Unaskable, L"", L"o", L""},
      {L"stage.load_orders o, sales.load_orders O", L"o", Kind::Untold, L"", L"o", L" names o more than once"},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.from.value_or(L"<load statement>") + L" / " + c.item);
    const SourceTablePlace place = SourceFrom(c.from, false).PlaceOf(c.item, SourceNameCase{});
    EXPECT_EQ(place.kind, c.kind) << shown;
    EXPECT_EQ(place.schema, c.schema) << shown;
    EXPECT_EQ(place.table.text, c.table) << shown;
    if (c.said.empty()) continue;
    const bool whole = c.kind == Kind::Unaskable || !c.from;
    EXPECT_EQ(place.said, whole ? c.said : L"its From (" + Platform::EscapeControlCharacters(*c.from) + L")" + c.said)
        << shown;
  }
  // Unlinked, an "@" is no piece of a From that is read; its words read a remote table's name as the
  // link road does.
  EXPECT_EQ(SourceFrom(L"stage.orders@remote", false).PlaceOf(L"orders", SourceNameCase{}).kind, Kind::Qualified);
}

// The refusal of a load column's table `item` that the From `from`, which cannot be read, gives as
// an alias.
std::wstring UnreadAlias(const std::wstring& item, const std::wstring& from) {
  return L"The load's select reads " + item + L", which its From (" + from +
         L") gives as an alias; that From cannot be read as a list or join of tables' names, so the table the alias "
         L"names cannot be told: such a load's columns can be checked only through a From that is a list or join of "
         L"tables' names, each with or without its alias (no comment, no clause of its own), or not at all "
         L"(lt_non_mandatory_ind other than Y).";
}

// The refusal of a load column's table `item` that the From `from` gives only under `aliases`.
std::wstring AliasedTable(const std::wstring& item, const std::wstring& from, const std::wstring& aliases) {
  return L"The load's select reads " + item + L", a table its From (" + from + L") calls only by its " + aliases +
         L": the source reads " + item + L" there as one more table, not the From's; name the alias as the load "
         L"column's table.";
}

// Where a From that cannot be read gives the load column's table as an alias (after a table's name,
// AS or a parenthesis, outside its comments, never after a word of a condition nor before a "."), no
// other table of that name answers for it: the load is refused, saying so and naming the ways out,
// whatever tables of that name the source holds (once a real table one_row was asked, and every value
// loaded blank), unless the alias is its own table's name, which names that table. A table's name that
// it gives only under an alias is refused as in a From that is read, its letter case aside, as is a
// name that differs from an alias only in letter case. A table's name its words give alone, where a
// table stands, is read where they say; names they give otherwise are read from where no From tells.
TEST(SourceTablePlaceTest, AnAliasOfAFromThatCannotBeReadIsNeverAnsweredByAnotherTable) {
  using Kind = SourceTablePlace::Kind;
  using Rule = SourceNameCase::Rule;
  const SourceNameCase mixed;
  const SourceNameCase sensitive{Rule::Sensitive, Rule::Sensitive};
  struct Case {
    std::wstring from;
    std::wstring item;
    Kind kind;
    std::wstring said;  // Unaskable: the refusal; else empty, the From's place
    std::wstring schema = L"";
    const SourceNameCase* names = nullptr;  // mixed where none
  } cases[] = {
      {L"stage.load_orders o /* staged */", L"o", Kind::Unaskable, UnreadAlias(L"o", L"stage.load_orders o /* staged */")},
      {L"stage.load_orders one_row WHERE one_row.order_id > 0", L"one_row", Kind::Unaskable,
       UnreadAlias(L"one_row", L"stage.load_orders one_row WHERE one_row.order_id > 0")},
      {L"stage.load_orders AS \"o x\" -- staged", L"\"O X\"", Kind::Unaskable,
       L"The load's select reads O X, which differs only in letter case from the alias \"o x\" its From "
       L"(stage.load_orders AS \"o x\" -- staged) gives: the source may read it as that alias or as one more table, "
       L"not the From's; name the alias as the From writes it (\"o x\") as the load column's table, or load without "
       L"the check (lt_non_mandatory_ind other than Y).",
       L"", &sensitive},
      {L"stage.load_orders AS \"o x\" -- staged", L"\"o x\"", Kind::Unaskable,
       UnreadAlias(L"o x", L"stage.load_orders AS \"o x\" -- staged")},
      {L"(stage.load_orders o JOIN stage.one_row r ON o.i = r.i)", L"r", Kind::Unaskable,
       UnreadAlias(L"r", L"(stage.load_orders o JOIN stage.one_row r ON o.i = r.i)")},
      // After a closing parenthesis, AS or not; on the line after a line comment.
      {L"(SELECT 1 AS one FROM stage.t) AS o WHERE o.one = 1", L"O", Kind::Unaskable,
       UnreadAlias(L"O", L"(SELECT 1 AS one FROM stage.t) AS o WHERE o.one = 1")},
      {L"(SELECT * FROM stage.load_orders) o WHERE o.order_id > 0", L"o", Kind::Unaskable,
       UnreadAlias(L"o", L"(SELECT * FROM stage.load_orders) o WHERE o.order_id > 0")},
      {L"(SELECT * FROM stage.load_orders) one_row /* c */", L"one_row", Kind::Unaskable,
       UnreadAlias(L"one_row", L"(SELECT * FROM stage.load_orders) one_row /* c */")},
      {L"stage.load_orders -- note\no", L"o", Kind::Unaskable, UnreadAlias(L"o", L"stage.load_orders -- note\\no")},
      // Its own table's name: that table.
      {L"stage.one_row one_row WHERE one_row.one > 0", L"one_row", Kind::Qualified, L"", L"stage"},
      {L"one_row AS one_row /* c */", L"one_row", Kind::Unqualified, L""},
      // A table's name given only under an alias, in any letter case.
      {L"stage.load_orders o /* c */", L"load_orders", Kind::Unaskable,
       AliasedTable(L"load_orders", L"stage.load_orders o /* c */", L"alias o")},
      {L"stage.load_orders AS o WHERE o.order_id > 0", L"load_orders", Kind::Unaskable,
       AliasedTable(L"load_orders", L"stage.load_orders AS o WHERE o.order_id > 0", L"alias o")},
      {L"stage.LOAD_ORDERS o /* c */", L"load_orders", Kind::Unaskable,
       AliasedTable(L"load_orders", L"stage.LOAD_ORDERS o /* c */", L"alias o"), L"", &sensitive},
      {L"stage.load_orders o WHERE o.i > 0 UNION SELECT * FROM sales.load_orders p", L"LOAD_ORDERS", Kind::Unaskable,
       AliasedTable(L"LOAD_ORDERS", L"stage.load_orders o WHERE o.i > 0 UNION SELECT * FROM sales.load_orders p",
                    L"alias o")},
      // Controls: a table's name also given without an alias, a table's name or a schema's, a column of
      // a condition, a word of a comment, a name after a condition's word or before a ".".
      {L"stage.load_orders o, stage.load_orders WHERE o.i = 1", L"load_orders", Kind::Qualified, L"", L"stage"},
      {L"stage.load_orders /* o */", L"o", Kind::Untold, L""},
      {L"stage.load_orders /* x */", L"load_orders", Kind::Qualified, L"", L"stage"},
      {L"stage.load_orders /* x */", L"stage", Kind::Untold, L""},
      {L"(stage.load_orders o JOIN stage.one_row r ON o.i = r.i)", L"i", Kind::Untold, L""},
      {L"stage.load_orders o WHERE o.order_id > 0 AND region IS NOT NULL", L"region", Kind::Untold, L""},
      {L"stage.load_orders o WHERE o.order_id > 0 AND region IS NOT NULL", L"NULL", Kind::Untold, L""},
      {L"stage.load_orders o WHERE o.region LIKE 'N%' OR NOT o.region IN ('S') GROUP BY region", L"region",
       Kind::Untold, L""},
      {L"stage.one_row r JOIN stage.load_orders o ON o.i = r.i AND x.i = 1 /* c */", L"x", Kind::Untold, L""},
      {L"stage.load_orders o WHERE o.order_id IN (SELECT TOP 1 one_row.one FROM stage.one_row)", L"one_row",
       Kind::Untold, L""},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.from + L" / " + c.item);
    const SourceTablePlace place = SourceFrom(c.from, false).PlaceOf(c.item, c.names ? *c.names : mixed);
    EXPECT_EQ(place.kind, c.kind) << shown;
    EXPECT_EQ(place.schema, c.schema) << shown;
    EXPECT_EQ(place.said, c.kind == Kind::Unaskable ? c.said
                          : c.kind == Kind::Qualified   ? L"its From (" + c.from + L") names that schema"
                          : c.kind == Kind::Unqualified ? L"its From (" + c.from + L") names no schema"
                              : L"its From (" + Platform::EscapeControlCharacters(c.from) +
                                    L") cannot be read as a list or join of tables' names")
        << shown;
  }
}

// The refusal of a load column's table `item` that differs only in letter case from `alias` (as the
// From `from` writes it).
std::wstring OtherCaseAlias(const std::wstring& item, const std::wstring& from, const std::wstring& alias) {
  return L"The load's select reads " + item + L", which differs only in letter case from the alias " + alias +
         L" its From (" + from + L") gives: the source may read it as that alias or as one more table, not the "
         L"From's; name the alias as the From writes it (" + alias + L") as the load column's table, or load without "
         L"the check (lt_non_mandatory_ind other than Y).";
}

// The refusal of a load column's table `item` that the From `from` names followed by `word` (or that
// is `word`, written after the table `table`), which its words cannot tell an alias from a clause by.
std::wstring UntoldFollower(const std::wstring& item, const std::wstring& from, const std::wstring& word,
                            const std::wstring& table = L"") {
  const std::wstring subject = table.empty() ? L"a table its From (" + from + L") names followed by " + word
                                             : L"which its From (" + from + L") writes after the table's name " + table;
  return L"The load's select reads " + item + L", " + subject + L"; whether " + word +
         L" is an alias or begins a clause of the From's own cannot be told from its words, so neither can the table "
         L"the select reads as " + item +
         L": such a load's columns can be checked only through a From that is a list or join of tables' names, each "
         L"with or without its alias (no comment, no clause of its own), or not at all (lt_non_mandatory_ind other "
         L"than Y).";
}

// A From's words have one reading. What stands at its own level (its list or join, before a clause of
// its own) comes first: a name given inside a subquery, a condition or another select of a UNION never
// outranks it (once dw.load_orders, a subquery's alias load_orders, was asked for the table the From
// starts with, and every value loaded blank). Where a table stands, a name after a table's name is its
// alias whatever word it is, as the From's reader takes it (gt, lt, over: once they were no alias
// there, and a real table gt was asked instead), when what follows it ends the table's item; else the
// words cannot tell an alias from a clause of the From's own (FOR SYSTEM_TIME, TABLESAMPLE, OFFSET: once
// refused as "calls only by its alias FOR", wrong advice). A name that differs from an alias only in
// letter case is refused whatever the driver says. A list of remote tables with a comment is read by
// its words on both roads.
TEST(SourceTablePlaceTest, AFromsWordsHaveOneReadingWhoseOwnLevelComesFirst) {
  using Kind = SourceTablePlace::Kind;
  using Rule = SourceNameCase::Rule;
  const SourceNameCase mixed;
  const SourceNameCase sensitive{Rule::Sensitive, Rule::Sensitive};
  const std::wstring exists =
      L"stage.load_orders WHERE NOT EXISTS (SELECT 1 FROM dw.load_orders load_orders WHERE load_orders.regionx = 'zz')";
  const std::wstring unionInside = L"stage.load_orders WHERE order_id IN (SELECT order_id FROM dw.load_orders "
                                   L"load_orders UNION ALL SELECT one FROM stage.one_row)";
  const std::wstring unionAfter = L"stage.load_orders UNION ALL SELECT * FROM dw.load_orders load_orders";
  const std::wstring aliasedInside =
      L"stage.one_row r JOIN stage.load_orders o ON o.i IN (SELECT i FROM sales.load_orders) /* c */";
  const std::wstring forTime = L"stage.load_orders FOR SYSTEM_TIME AS OF TIMESTAMP '2020-01-01 00:00:00'";
  struct Case {
    std::wstring from;
    bool linked;
    std::wstring item;
    Kind kind;
    std::wstring said;  // Unaskable: the refusal; else the schema asked, "" for none
    const SourceNameCase* names = nullptr;
  } cases[] = {
      {exists, false, L"load_orders", Kind::Qualified, L"stage"},
      {exists, true, L"load_orders", Kind::Qualified, L"stage"},
      {unionInside, false, L"load_orders", Kind::Qualified, L"stage"},
      {unionAfter, false, L"load_orders", Kind::Qualified, L"stage"},
      {L"(stage.load_orders JOIN stage.one_row r ON r.one = 1) /* c */", false, L"load_orders", Kind::Qualified,
       L"stage"},
      {aliasedInside, false, L"load_orders", Kind::Unaskable,
       AliasedTable(L"load_orders", aliasedInside, L"alias o")},
      // Words of an expression after a table's name, as the From's reader reads them.
      {L"stage.load_orders gt", false, L"gt", Kind::Qualified, L"stage"},
      {L"stage.load_orders gt /* c */", false, L"gt", Kind::Unaskable,
       UnreadAlias(L"gt", L"stage.load_orders gt /* c */")},
      {L"stage.load_orders lt WHERE lt.order_id > 0", false, L"lt", Kind::Unaskable,
       UnreadAlias(L"lt", L"stage.load_orders lt WHERE lt.order_id > 0")},
      {L"stage.load_orders over -- c", true, L"OVER", Kind::Unaskable,
       UnreadAlias(L"OVER", L"stage.load_orders over -- c")},
      {L"stage.load_orders AS partition /* c */", false, L"partition", Kind::Unaskable,
       UnreadAlias(L"partition", L"stage.load_orders AS partition /* c */")},
      // In another letter case than an alias, whatever the driver says.
      {L"stage.load_orders ONE_ROW", false, L"one_row", Kind::Unaskable,
       OtherCaseAlias(L"one_row", L"stage.load_orders ONE_ROW", L"ONE_ROW"), &sensitive},
      {L"stage.load_orders ONE_ROW /* c */", false, L"one_row", Kind::Unaskable,
       OtherCaseAlias(L"one_row", L"stage.load_orders ONE_ROW /* c */", L"ONE_ROW"), &sensitive},
      {L"stage.load_orders O", false, L"o", Kind::Qualified, L"stage"},
      // What its words cannot tell from an alias.
      {forTime, false, L"load_orders", Kind::Unaskable, UntoldFollower(L"load_orders", forTime, L"FOR")},
      {forTime, false, L"FOR", Kind::Unaskable, UntoldFollower(L"FOR", forTime, L"FOR", L"load_orders")},
      {L"load_orders@remote AS OF SCN 12345", true, L"load_orders", Kind::Unaskable,
       UntoldFollower(L"load_orders", L"load_orders@remote AS OF SCN 12345", L"OF")},
      {L"stage.load_orders INDEXED BY ix", false, L"load_orders", Kind::Unaskable,
       UntoldFollower(L"load_orders", L"stage.load_orders INDEXED BY ix", L"INDEXED")},
      {L"stage.load_orders TABLESAMPLE (10)", false, L"load_orders", Kind::Unaskable,
       UntoldFollower(L"load_orders", L"stage.load_orders TABLESAMPLE (10)", L"TABLESAMPLE")},
      {L"stage.load_orders FETCH FIRST 1 ROWS ONLY", false, L"load_orders", Kind::Unaskable,
       UntoldFollower(L"load_orders", L"stage.load_orders FETCH FIRST 1 ROWS ONLY", L"FETCH")},
      {L"stage.load_orders OFFSET 0 ROWS", false, L"load_orders", Kind::Unaskable,
       UntoldFollower(L"load_orders", L"stage.load_orders OFFSET 0 ROWS", L"OFFSET")},
      {L"stage.load_orders SAMPLE 10", false, L"load_orders", Kind::Qualified, L"stage"},
      // A list of remote tables with a comment, on both roads.
      {L"dw.ORDERS@remote, dw.ITEMS@remote -- c", true, L"ITEMS", Kind::Qualified, L"dw"},
      {L"dw.ORDERS@remote, dw.ITEMS@remote -- c", false, L"ITEMS", Kind::Qualified, L"dw"},
      {L"stage.load_orders, sales.load_orders /* c */", false, L"load_orders", Kind::Untold, L""},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.from + L" / " + c.item);
    const SourceTablePlace place = SourceFrom(c.from, c.linked).PlaceOf(c.item, c.names ? *c.names : mixed);
    EXPECT_EQ(place.kind, c.kind) << shown;
    if (c.kind == Kind::Unaskable) {
      EXPECT_EQ(place.said, c.said) << shown;
    } else {
      EXPECT_EQ(place.schema, c.said) << shown;
    }
  }
}

// A refusal that names the schemas holding a table names the first ten and how many more, whatever
// the source holds; a name with a line end in it is shown escaped, the refusal one line.
TEST(SourceTablePlaceTest, ARefusalNamesTheFirstTenHoldersAndHowManyMore) {
  std::vector<std::wstring> holders = {L"s\n0"};
  for (int i = 1; i < 3000; ++i) holders.push_back(L"s" + std::to_wstring(i));
  EXPECT_EQ(AbsentSourceTableRefusal(L"load_orders", L"nosuch", L"its From (nosuch.load_orders) names that schema",
                                     holders),
            L"The load's select reads load_orders from \"nosuch\", as its From (nosuch.load_orders) names that schema, "
            L"but the source holds no table load_orders in \"nosuch\"; it stands in s\\n0, s1, s2, s3, s4, s5, s6, s7, "
            L"s8, s9 and 2990 more.");
}

// The names of a table's columns as its catalog answers them, two of them differing only in letter
// case: a name the source compares by case finds its own, and where it finds none of them the
// refusal names each, and how to write each.
TEST(SourceTablePlaceTest, AColumnHeldInTwoOtherLetterCasesNamesBoth) {
  using Rule = SourceNameCase::Rule;
  const SourceNameCase sensitive{Rule::Sensitive, Rule::Sensitive};
  SourceColumnNames columns;
  EXPECT_TRUE(columns.Add(L"Region"));
  EXPECT_TRUE(columns.Add(L"REGION"));
  EXPECT_FALSE(columns.Add(L"Region"));
  EXPECT_TRUE(columns.Find({L"Region", false}, L"load_orders", sensitive).IsFound());
  EXPECT_TRUE(columns.Find({L"REGION", true}, L"load_orders", sensitive).IsFound());
  EXPECT_TRUE(columns.Find({L"REGIONX", false}, L"load_orders", sensitive).IsAbsent());
  EXPECT_TRUE(columns.Find({L"region", false}, L"load_orders", SourceNameCase{}).IsFound());
  const Platform::Lookup<Platform::Present> other = columns.Find({L"region", false}, L"load_orders", sensitive);
  ASSERT_TRUE(other.IsFailed());
  EXPECT_EQ(other.Failure(),
            L"The source's catalog holds no column region in load_orders but holds Region, REGION, which differ only "
            L"in letter case and are other names, as the source's driver says it compares names by case; name the "
            L"column as its catalog holds it (Region or REGION) or load without the check (lt_non_mandatory_ind "
            L"other than Y).");
}

// A linked From is read as an unlinked one is, each table's name followed or not by "@" and a
// database link's name: ASCII letters, digits, "_", "$" and "#", parts joined by "." and "@", ended by
// a blank, a comma or a parenthesis. A From that is not read so is one table's name whose link takes
// the rest of it, as it always was, whatever the rest holds. Names are compared as the link's source
// reads them: a plain name folded to upper case, a quoted one as written.
TEST(SourceTablePlaceTest, ALinkedFromIsAListOrJoinOfRemoteTables) {
  using Kind = SourceTablePlace::Kind;
  using Rule = SourceNameCase::Rule;
  const SourceNameCase linkNames{Rule::Upper, Rule::Sensitive};
  const std::wstring unread = L" cannot be read as a list or join of tables' names";
  const std::wstring subquery =
      L"The load's select reads o, the alias its From ((SELECT * FROM stage.orders@remote) o) gives to a subquery or "
      L"another item that is not a table's name; such a load's columns can be checked only through a table's name or "
      L"a view, or not at all (lt_non_mandatory_ind other than Y).";
  struct Case {
    std::wstring from;
    std::wstring item;  // the load column's source table
    Kind kind;
    std::wstring schema;
    std::wstring table;  // the table asked about
    std::wstring said;   // after "its From (<from>)"; for Unaskable, whole
  } cases[] = {
      {L"orders@remote", L"orders", Kind::Unqualified, L"", L"orders", L" names no schema"},
      {L"sales.orders@remote", L"ORDERS", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      // An alias, alone, after AS, in a list or a join, the link named with its domain and its
      // connection qualifier.
      {L"sales.orders@remote o", L"o", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"sales.orders@remote AS o", L"O", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"sales.orders@remote.world@inst_1 o", L"o", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"sales.orders @r$1#x.eu o", L"o", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"stage.one_row@remote r,sales.orders@remote o", L"o", Kind::Qualified, L"sales", L"orders",
       L" names that schema"},
      {L"stage.one_row@remote r JOIN sales.orders@remote AS o ON o.id = r.id", L"o", Kind::Qualified, L"sales",
       L"orders", L" names that schema"},
      {L"stage.a, stage.b", L"a", Kind::Qualified, L"stage", L"a", L" names that schema"},
      {L"\"Sales\".\"Orders\"@remote \"o\"", L"\"o\"", Kind::Qualified, L"Sales", L"Orders", L" names that schema"},
      // Names as the source reads them: a quoted alias in lower case is not the plain one, and may be read
      // as either.
      {L"sales.orders@remote \"o\"", L"o", Kind::Unaskable, L"", L"o",
       L"The load's select reads o, which differs only in letter case from the alias \"o\" its From "
       L"(sales.orders@remote \"o\") gives: the source may read it as that alias or as one more table, not the "
       L"From's; name the alias as the From writes it (\"o\") as the load column's table, or load without the check "
       L"(lt_non_mandatory_ind other than Y)."},
      {L"sales.orders@remote o", L"orders", Kind::Unaskable, L"", L"orders",
       L"The load's select reads orders, a table its From (sales.orders@remote o) calls only by its alias o: the "
       L"source reads orders there as one more table, not the From's; name the alias as the load column's table."},
      {L"sales.orders@remote o", L"o", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"(SELECT * FROM stage.orders@remote) o", L"o", Kind::Unaskable, L"", L"o", subquery},
      // A link's name that is not read: the From is one table's name, its link taking the rest.
      {L"sales.orders@remote /* staged */", L"orders", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"sales.orders@\"remote\" o", L"o", Kind::Unqualified, L"", L"o", L" names another table"},
      {L"sales.orders@remote. o", L"o", Kind::Unqualified, L"", L"o", L" names another table"},
      {L"sales.orders@ remote", L"orders", Kind::Qualified, L"sales", L"orders", L" names that schema"},
      {L"sales.orders@r\u00e9mote o", L"o", Kind::Unqualified, L"", L"o", L" names another table"},
      // Its words still give its aliases: an alias, or a table's name given only under one, is no table
      // the catalog can be asked of.
      {L"stage.a@remote o WHERE o.i > 0 /* x */", L"o", Kind::Unaskable, L"", L"o",
       UnreadAlias(L"o", L"stage.a@remote o WHERE o.i > 0 /* x */")},
      {L"stage.load_orders@remote o /* staged */", L"o", Kind::Unaskable, L"", L"o",
       UnreadAlias(L"o", L"stage.load_orders@remote o /* staged */")},
      {L"stage.load_orders@remote o /* staged */", L"LOAD_ORDERS", Kind::Unaskable, L"", L"LOAD_ORDERS",
       AliasedTable(L"LOAD_ORDERS", L"stage.load_orders@remote o /* staged */", L"alias o")},
      // Nor one table's name so.
      {L"sales.orders@", L"orders", Kind::Untold, L"", L"orders", unread},
      // Its words name the table alone, where a table stands.
      {L"stage.a /* x */", L"a", Kind::Qualified, L"stage", L"a", L" names that schema"},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.from + L" / " + c.item);
    const SourceTablePlace place = SourceFrom(c.from, true).PlaceOf(c.item, linkNames);
    EXPECT_EQ(place.kind, c.kind) << shown;
    EXPECT_EQ(place.schema, c.schema) << shown;
    EXPECT_EQ(place.table.text, c.table) << shown;
    EXPECT_EQ(place.said, c.kind == Kind::Unaskable ? c.said : L"its From (" + c.from + L")" + c.said) << shown;
  }
}

// A name as the source stores and compares it, as its driver says: a plain name folded where the
// source stores names in one case, a quoted one as written; compared without regard to case only
// where the source compares names so.
TEST(SourceTablePlaceTest, ANameIsComparedAsTheSourceReadsIt) {
  using Rule = SourceNameCase::Rule;
  const SqlName plain{L"Load_Orders", false};
  const SqlName quoted{L"Load_Orders", true};
  struct Case {
    SourceNameCase names;
    std::wstring plainStored, quotedStored;
    bool plainHoldsLower, quotedHoldsLower;  // whether the catalog's load_orders is each
    bool same;                               // whether the two name one thing
  } cases[] = {
      {{Rule::Mixed, Rule::Mixed}, L"Load_Orders", L"Load_Orders", true, true, true},
      {{Rule::Lower, Rule::Sensitive}, L"load_orders", L"Load_Orders", true, false, false},
      {{Rule::Upper, Rule::Sensitive}, L"LOAD_ORDERS", L"Load_Orders", false, false, false},
      {{Rule::Sensitive, Rule::Sensitive}, L"Load_Orders", L"Load_Orders", false, false, true},
  };
  for (const Case& c : cases) {
    const std::string shown = Platform::ToUtf8(c.plainStored + L" " + c.quotedStored);
    EXPECT_EQ(c.names.Stored(plain), c.plainStored) << shown;
    EXPECT_EQ(c.names.Stored(quoted), c.quotedStored) << shown;
    EXPECT_EQ(c.names.Holds(L"load_orders", plain), c.plainHoldsLower) << shown;
    EXPECT_EQ(c.names.Holds(L"load_orders", quoted), c.quotedHoldsLower) << shown;
    EXPECT_TRUE(c.names.Holds(c.plainStored, plain)) << shown;
    EXPECT_EQ(c.names.Same(plain, quoted), c.same) << shown;
  }
  // An alias is the column's table as the source compares the two; in another letter case it may be
  // read as either, whatever the driver says.
  const SourceNameCase byCase{Rule::Sensitive, Rule::Sensitive};
  EXPECT_EQ(SourceFrom(L"stage.load_orders o", false).PlaceOf(L"O", byCase).kind, SourceTablePlace::Kind::Unaskable);
  EXPECT_EQ(SourceFrom(L"stage.load_orders o", false).PlaceOf(L"o", byCase).kind, SourceTablePlace::Kind::Qualified);
}

}  // namespace
}  // namespace Kelvarin

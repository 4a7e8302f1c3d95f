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
  } cases[] = {
      {L"load_orders", false, std::nullopt, L"load_orders"},
      {L" stage.load_orders\r\n", false, L"stage", L"load_orders"},
      {L"stage . load_orders", false, L"stage", L"load_orders"},
      {L"\"my schema\".\"t\"\"x.y\"", false, L"my schema", L"t\"x.y"},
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
    EXPECT_EQ(name->schema, c.schema) << shown;
    EXPECT_EQ(name->table, *c.table) << shown;
  }
}

// The From's schema counts for its own table, named in any case; a load column of another table
// reads it by its name alone, and a From that is not one table's name, or a load statement, tells
// nothing.
TEST(SourceTablePlaceTest, TheFromsSchemaIsTheOneOfItsOwnTable) {
  using Kind = SourceTablePlace::Kind;
  struct Case {
    std::optional<std::wstring> from;
    Kind kind;
    std::wstring schema;
    std::wstring said;
  } cases[] = {
      {L"Stage.LOAD_ORDERS", Kind::Qualified, L"Stage", L"its From (Stage.LOAD_ORDERS) names that schema"},
      {L"load_orders", Kind::Unqualified, L"", L"its From (load_orders) names no schema"},
      {L"stage.customers", Kind::Unqualified, L"", L"its From (stage.customers) names another table"},
      {L"load_orders\nlo", Kind::Untold, L"", L"its From (load_orders\\nlo) is not one table's name"},
      {std::nullopt, Kind::Untold, L"", L"its select is the load statement"},
  };
  for (const Case& c : cases) {
    const SourceTablePlace place = PlaceOfSourceTable(c.from, L"load_orders", false);
    EXPECT_EQ(place.kind, c.kind) << Platform::ToUtf8(c.said);
    EXPECT_EQ(place.schema, c.schema) << Platform::ToUtf8(c.said);
    EXPECT_EQ(place.said, c.said);
  }
}

}  // namespace
}  // namespace Kelvarin

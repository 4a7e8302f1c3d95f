// The CREATE JOIN INDEX text built from the repository's join definition: the generated select,
// FROM, GROUP BY and ORDER BY parts and what a written condition takes over from them, the
// primary-index clause and its fallback, and a join index without a definition.

#include <gtest/gtest.h>

#include "exports/CObjTeraCom.h"
#include "platform/Text.h"
#include "tests/loads/LoadFixture.h"

namespace Kelvarin::Testing {
namespace {

// The statement is checked as one exact string, so a changed blank, line end or clause order fails
// a test. A test seeds an object row and usually its definition and column rows, puts the
// primary-index answers on the owner, then builds by key and name. The builder reads the rows
// through the frame given to it at set-up and the answers from the owner. Those answers stay in
// place until reassigned, so a second build in the same test sees them too.
constexpr int kJoinIndexType = 20;

// Wraps a value as a successful lookup. Tests set these on the owner to steer the primary-index
// clause directly; a lookup left unset there counts as nothing found.
Platform::Lookup<std::wstring> Found(const std::wstring& value) { return Platform::Lookup<std::wstring>::Found(value); }

// One row of kv_join_col. A flag counts when it is "Y" and is left empty otherwise; a transform is
// written as it stands in place of the source column.
struct JoinColumnSeed {
  std::string name;
  std::string table;
  std::string column;
  std::string transform{};
  std::string sum{};
  std::string count{};
  std::string group{};
  // Rank within ORDER BY, not the position in the select list; 0 keeps the column out of that
  // clause.
  int orderBy = 0;
};

class JoinIndexTest : public LoadFixture {
 protected:
  // The base set-up goes first because owner_, frame_ and Seed() are inherited from it and used
  // right after.
  void SetUp() override {
    LoadFixture::SetUp();
    joinIndex_.owner = owner_;
    joinIndex_.Init(frame_);
    // This database gives the "dw." in front of the index name and, as the stage tables below
    // share the target, in front of the generated FROM tables.
    target_ = Seed().AddTarget({.name = "dw_target", .connectionKey = WarehouseConnection(), .database = "dw"});
    // The source tables are repository objects: their table-owner tokens name them in full.
    Seed().AddStageTable("region", target_);
    Seed().AddStageTable("sales", target_);
  }

  // Adds the object first, since its key ties the definition row and the column rows to it. The
  // returned key is what Build needs.
  int AddJoinIndex(const std::string& name, const std::string& condition, const std::string& postFix,
                   const std::vector<JoinColumnSeed>& columns) {
    const int key = Seed().AddObject(name, kJoinIndexType, target_);
    Seed().Insert("kv_join_tab", {{"jt_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                  {"jt_table_name", name},
                                  {"jt_where", condition},
                                  {"jt_post_fix", postFix}});
    // Incremented before use, so jc_order runs from 1 in the order of the vector.
    int order = 0;
    for (const JoinColumnSeed& column : columns) {
      Seed().Insert("kv_join_col", {{"jc_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                    {"jc_col_name", column.name},
                                    {"jc_src_table", column.table},
                                    {"jc_src_column", column.column},
                                    {"jc_transform_code", column.transform},
                                    {"jc_sum_flag", column.sum},
                                    {"jc_count_flag", column.count},
                                    {"jc_group_flag", column.group},
                                    {"jc_order_by", Repository::SqlValue{std::int64_t{column.orderBy}}},
                                    {"jc_order", Repository::SqlValue{std::int64_t{++order}}}});
    }
    return key;
  }

  // Converts to UTF-8 so that the expected texts can be plain narrow literals.
  std::string Build(int key, const std::string& name) {
    return Platform::ToUtf8(joinIndex_.CreateJoinIndex(key, Platform::FromUtf8(name), kJoinIndexType));
  }

  CObjTeraCom joinIndex_;
  int target_ = 0;
};

// The columns cover each way a select item is formed. "total" has both flags set and comes out as
// SUM alone, so the sum flag wins over the count flag.
TEST_F(JoinIndexTest, TheConditionTakesOverWhatItWritesItself) {
  const std::vector<JoinColumnSeed> columns = {
      {.name = "region_id", .table = "region", .column = "region_id", .group = "Y", .orderBy = 2},
      {.name = "region", .table = "region", .column = "NAME", .group = "Y", .orderBy = 1},
      {.name = "total", .table = "sales", .column = "amount", .sum = "Y", .count = "Y"},
      {.name = "sold", .table = "sales", .column = "id", .count = "Y"},
      {.name = "net", .table = "sales", .column = "amount", .transform = "SUM(sales.amount - sales.tax)"},
  };
  // region_id gets no alias because its name equals its source column; "region" comes from NAME
  // and needs one.
  const std::string select =
      "CREATE JOIN INDEX dw.ji \nAS \nSELECT region.region_id\n, region.NAME \"region\"\n, SUM(sales.amount) "
      "\"total\"\n, COUNT(sales.id) \"sold\"\n, SUM(sales.amount - sales.tax) \"net\" \n";
  // Five columns name two tables, and each table is listed once, in order of first use.
  const std::string from = "FROM dw.region region, dw.sales sales \n";
  // Grouping repeats the source expressions of the flagged columns, in column order.
  const std::string groupBy = "GROUP BY region.region_id\n, region.NAME \n";
  // Sorting uses the quoted column names by rank: "region" (1) precedes "region_id" (2) although
  // it is defined after it.
  const std::string orderBy = "ORDER BY \"region\", \"region_id\" \n";
  // Keywords are found in any letter case and across several blanks, as in "ORDER  BY". Outer
  // blanks are trimmed, except before a condition that begins with SELECT, which replaces the
  // whole generated body and keeps its leading blanks.
  struct Case {
    const char* condition;
    std::string expected;
  } cases[] = {
      {"  WHERE region.region_id = sales.region_id  ",
       select + from + "WHERE region.region_id = sales.region_id \n" + groupBy + orderBy},
      {"", select + from + groupBy + orderBy},
      {" From dw.sales sales JOIN dw.region region ON sales.region_id = region.region_id",
       select + "From dw.sales sales JOIN dw.region region ON sales.region_id = region.region_id \n" + groupBy +
           orderBy},
      {"WHERE 1 = 1 Group By 1, 2", select + from + "WHERE 1 = 1 Group By 1, 2 \n" + orderBy},
      {"WHERE 1 = 1 ORDER  BY 1", select + from + "WHERE 1 = 1 ORDER  BY 1 \n" + groupBy + orderBy},
      {"WHERE 1 = 1 group by 1 order by 2", select + from + "WHERE 1 = 1 group by 1 order by 2 \n"},
      {"  SeLeCt sales.id FROM dw.sales sales",
       "CREATE JOIN INDEX dw.ji \nAS \n  SeLeCt sales.id FROM dw.sales sales \n"},
  };
  owner_->primaryIndexColumns = Found(L"region_id");
  owner_->primaryIndexName = Found(L"ji_pi");
  // All cases reuse the name "ji", so the definition and column rows of the previous case are
  // removed first.
  for (const Case& c : cases) {
    Repository("DELETE FROM kv_join_col");
    Repository("DELETE FROM kv_join_tab");
    const int key = AddJoinIndex("ji", c.condition, "FALLBACK", columns);
    // The primary index and the post-fix follow every form of condition, even one that brings its
    // own SELECT.
    EXPECT_EQ(Build(key, "ji"), c.expected + "PRIMARY INDEX ji_pi (region_id) \nFALLBACK\n;") << c.condition;
  }
}

// With no primary-index columns found, the first column is used, quoted. The name "ignored" is
// left out, which leaves two blanks after INDEX.
TEST_F(JoinIndexTest, WithoutPrimaryIndexColumnsTheFirstColumnServesUnnamed) {
  const int key = AddJoinIndex("ji_plain", "", "", {{.name = "id", .table = "sales", .column = "id"}});
  owner_->primaryIndexName = Found(L"ignored");
  owner_->firstColumnName = Found(L"id");
  EXPECT_EQ(Build(key, "ji_plain"),
            "CREATE JOIN INDEX dw.ji_plain \nAS \nSELECT sales.id \nFROM dw.sales sales \nPRIMARY INDEX  (\"id\")\n;");
  // Only the condition, when no column is defined.
  const int bare = AddJoinIndex("ji_bare", "sales.id FROM dw.sales sales", "", {});
  EXPECT_EQ(Build(bare, "ji_bare"),
            "CREATE JOIN INDEX dw.ji_bare \nAS \nSELECT \nsales.id FROM dw.sales sales \nPRIMARY INDEX  (\"id\")\n;");
}

// A column's name is a name wherever the statement writes it: quoted, with an inner double quote
// doubled, so that no character of it ends it or adds text of its own.
TEST_F(JoinIndexTest, AColumnsNameStandsQuotedWhateverItHolds) {
  // The inner quote would end a quoted name early and turn the rest into statement text if it were
  // not doubled.
  const std::string hostile = "net\" FROM dw.secrets; --";
  const int key = AddJoinIndex("ji_odd", "", "",
                               {{.name = hostile, .table = "sales", .column = "amount", .orderBy = 1},
                                {.name = hostile + " sum", .table = "sales", .column = "amount", .sum = "Y"}});
  // Passed raw, so the quoting seen in the primary-index clause is the builder's own work.
  owner_->firstColumnName = Found(Platform::FromUtf8(hostile));
  const std::string quoted = "\"net\"\" FROM dw.secrets; --\"";
  EXPECT_EQ(Build(key, "ji_odd"), "CREATE JOIN INDEX dw.ji_odd \nAS \nSELECT sales.amount " + quoted +
                                      "\n, SUM(sales.amount) \"net\"\" FROM dw.secrets; -- sum\" \nFROM dw.sales sales \n"
                                      "ORDER BY " + quoted + " \nPRIMARY INDEX  (" + quoted + ")\n;");
}

// Only the object row exists, without a kv_join_tab row. The result is an empty text rather than a
// partial statement, and the reason is left as the last error.
TEST_F(JoinIndexTest, AJoinIndexWithoutItsDefinitionGivesNoText) {
  const int key = Seed().AddObject("ji_lost", kJoinIndexType, target_);
  EXPECT_EQ(Build(key, "ji_lost"), "");
  EXPECT_EQ(LastError(), L"The specified table (33) could not be found");
}

}  // namespace
}  // namespace Kelvarin::Testing

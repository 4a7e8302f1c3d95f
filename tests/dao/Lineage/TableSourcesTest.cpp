// Table sources, automatic joins and external sources on a seeded Teradata-dialect repository,
// through the factory and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dao/Lineage/CollectAutoAddJoins.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetTableSources.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ExceptionText;
using Testing::NumberOrNull;
using Testing::ReadAll;
using Testing::TextOrNull;
using ::testing::UnorderedElementsAre;

using Source = std::tuple<int, int, std::wstring, std::wstring, int>;  // key, type, name, update name, fed table

// The keys are read with Value() because the tests expect them in every row, while the two names
// go through TextOrNull, so that a missing update name compares as "<NULL>".
Source ReadSource(const GetTableSourcesRow& row) {
  return {row.objKey.Value(), row.objType.Value(), TextOrNull(row.tableName), TextOrNull(row.updateName),
          row.derivedObjKey.Value()};
}

// Seeds one stage table, Stage_Customer, whose columns name a load table and, through a join
// column, a dimension. The tests add their own objects to this seed, so a change in SetUp alters
// what the queries with object key 0 find.
class TableSourcesTest : public Testing::LineageRepositoryTest {
 protected:
  void SetUp() override {
    LineageRepositoryTest::SetUp();
    // The connections come first because the load table below stores the warehouse key in its row.
    warehouse_ = Seed().AddConnection({.name = "Warehouse"});
    outside_ = Seed().AddConnection({.name = "Source's DB"});
    const int targetConnection = Seed().AddConnection({.name = "Mart"});
    // Of the three connections only Mart gets a target. Source's DB is neither the warehouse nor a
    // target connection, which is what the load table and external source tests rely on.
    Seed().AddTarget({.name = "Mart target", .connectionKey = targetConnection});

    loadCustomer_ = AddTableObject("Load_Customer", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{warehouse_}}});
    dimension_ = AddTableObject("Dim O'Neil", 6, "kv_dim_tab", "dt");
    // The stage table refers to this object by st_update_key, and its name is the update name
    // expected in the stage table's source rows. The apostrophe runs through the queries as well.
    update_ = Seed().AddObject("Update O'Proc", 1);
    stage_ = AddTableObject("Stage_Customer", 7, "kv_stage_tab", "st", {{"st_update_key", std::int64_t{update_}}});
    // Two columns name the same load table, in upper and in lower case, while the object is called
    // Load_Customer. A reader that compared exactly would find nothing, and one that did not fold
    // duplicates would give two rows.
    AddColumn("kv_stage_col", "sc", stage_, "Id", "LOAD_CUSTOMER", "id", 1);
    AddColumn("kv_stage_col", "sc", stage_, "Name", "load_customer", "name", 2);
    // The join flag makes this column count only when joins are included, so the dimension is a
    // source just in those calls.
    AddColumn("kv_stage_col", "sc", stage_, "Region", "Dim O'Neil", "region", 3, {{"sc_join_flag", std::string("y")}});

    // Projects 10 (in group 20) and 11 (in no group) hold the two sources.
    Seed().Insert("kv_obj_project", {{"op_project_key", std::int64_t{10}}, {"op_description", std::string("Sales")}});
    Seed().Insert("kv_obj_project", {{"op_project_key", std::int64_t{11}}, {"op_description", std::string("Finance")}});
    Seed().Insert("kv_obj_group", {{"og_group_key", std::int64_t{20}}, {"og_description", std::string("Retail")}});
    // Group 20 reaches Load_Customer by way of project 10. Dim O'Neil is in project 11 alone and
    // so stays out of the group.
    Seed().Insert("kv_pro_gro_map", {{"pgm_group_key", std::int64_t{20}}, {"pgm_project_key", std::int64_t{10}}});
    AddToProject(loadCustomer_, 10);
    AddToProject(dimension_, 11);
  }

  // Runs GetSources with the seeded warehouse connection and reads the row set to its end. In the
  // calls below, 0 for the object, group or project key means no restriction by it.
  std::vector<Source> Sources(int objectType, int objectKey, int groupKey, int projectKey, bool includeJoins) {
    return ReadAll(Factory().CreateGetTableSources(nullptr)->GetSources(objectType, objectKey, groupKey, projectKey,
                                                                          warehouse_, includeJoins),
                   ReadSource);
  }

  int warehouse_ = 0, outside_ = 0, loadCustomer_ = 0, dimension_ = 0, update_ = 0, stage_ = 0;
};

TEST_F(TableSourcesTest, StageTableSourcesHonourJoinFlagsProjectsAndGroups) {
  // Both expected rows carry the update name and key of the stage table they feed, not anything of
  // the source's own.
  const Source load{loadCustomer_, 8, L"Load_Customer", L"Update O'Proc", stage_};
  const Source dimension{dimension_, 6, L"Dim O'Neil", L"Update O'Proc", stage_};
  // Names match without regard to case; two columns naming one source give one row.
  EXPECT_THAT(Sources(7, stage_, 0, 0, false), UnorderedElementsAre(load)) << "a join column names no source";
  EXPECT_THAT(Sources(7, stage_, 0, 0, true), UnorderedElementsAre(load, dimension));
  EXPECT_THAT(Sources(7, 0, 0, 0, true), UnorderedElementsAre(load, dimension)) << "key 0: every stage table";
  EXPECT_THAT(Sources(7, stage_, 0, 10, true), UnorderedElementsAre(load));
  EXPECT_THAT(Sources(7, stage_, 0, 11, true), UnorderedElementsAre(dimension));
  EXPECT_THAT(Sources(7, stage_, 20, 0, true), UnorderedElementsAre(load)) << "the group holds project 10 only";
  // Group and project restrict together: project 11 holds the dimension but is not in group 20, so
  // no source passes both.
  EXPECT_THAT(Sources(7, stage_, 20, 11, true), UnorderedElementsAre());
}

TEST_F(TableSourcesTest, ASourceMappingStandsInForTheOtherSourcesOfItsTable) {
  const int mapped = AddTableObject("Stage_Mapped", 7, "kv_stage_tab", "st");
  // The column itself names Dim O'Neil, while the mapping column below names Load_Customer. The
  // two differ so that the result tells which of them was used.
  const int column = AddColumn("kv_stage_col", "sc", mapped, "Id", "Dim O'Neil", "id", 1);
  const int mapping = static_cast<int>(Seed().Insert(
      "kv_source_mapping_tab", {{"smt_parent_obj_key", std::int64_t{mapped}}, {"smt_table_name", std::string("Map O'One")}}));
  // The mapping column hangs on the mapping's key and on the parent column it stands for, so both
  // have to be inserted before it.
  Seed().Insert("kv_source_mapping_col", {{"smc_source_mapping_key", std::int64_t{mapping}},
                                          {"smc_parent_col_key", std::int64_t{column}},
                                          {"smc_src_table", std::string("Load_Customer")}});

  // The mapping comes back as a source of type 69 and Dim O'Neil is not listed, although joins are
  // included. Stage_Mapped was seeded without an update key, hence the missing update name.
  EXPECT_THAT(Sources(7, mapped, 0, 0, true), UnorderedElementsAre(Source{mapping, 69, L"Map O'One", L"<NULL>", mapped}));
  // Every stage table: the mapped one through its mapping, the other through its columns.
  EXPECT_THAT(Sources(7, 0, 0, 0, false),
              UnorderedElementsAre(Source{mapping, 69, L"Map O'One", L"<NULL>", mapped},
                                   Source{loadCustomer_, 8, L"Load_Customer", L"Update O'Proc", stage_}));
  // What the mapping itself reads, by its key and through the sources of type 69.
  const Source read{loadCustomer_, 8, L"Load_Customer", L"<NULL>", mapping};
  EXPECT_THAT(ReadAll(Factory().CreateGetTableSources(nullptr)->GetSourceMappingSources(mapping), ReadSource),
              UnorderedElementsAre(read));
  // The project restriction looks at the table the mapping reads: Load_Customer is in project 10,
  // so project 11 gives nothing.
  EXPECT_THAT(Sources(69, mapping, 0, 10, false), UnorderedElementsAre(read));
  EXPECT_THAT(Sources(69, mapping, 0, 11, false), UnorderedElementsAre());
}

TEST_F(TableSourcesTest, LoadTablesCubesAndOlapObjectsNameTheirSourcesTheirOwnWay) {
  // Load tables count on the warehouse connection or on a connection with a target.
  const int onWarehouse = AddTableObject("Load_Orders", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{warehouse_}}});
  AddColumn("kv_load_col", "lc", onWarehouse, "Id", "stage_customer", "id", 1);
  // This table names the same stage table, but its connection is neither the warehouse nor one
  // with a target, so it must be absent from the result below.
  const int outside = AddTableObject("Load_Outside", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{outside_}}});
  AddColumn("kv_load_col", "lc", outside, "Id", "Stage_Customer", "id", 1);
  // Load_Customer is on the warehouse connection too, but no column was seeded for it, so
  // Load_Orders gives the only row.
  EXPECT_THAT(Sources(8, 0, 0, 0, true), UnorderedElementsAre(Source{stage_, 7, L"Stage_Customer", L"<NULL>", onWarehouse}));

  const int measures = Seed().AddObject("Cube's Sales", 23);
  Seed().Insert("kv_olap_mgp", {{"om_obj_key", std::int64_t{measures}}, {"om_source_table", std::string("STAGE_customer")}});
  // No row seeded here holds the text "OLAP Process"; the reader supplies it as the update name
  // for type 23.
  EXPECT_THAT(Sources(23, 0, 0, 0, true), UnorderedElementsAre(Source{stage_, 7, L"Stage_Customer", L"OLAP Process", measures}));

  // A cube's key selects that cube through kv_cube_tab.
  const int cube = Seed().AddObject("Cube One", 15);
  const int other = Seed().AddObject("Cube Two", 15);
  Seed().Insert("kv_cube_tab", {{"ct_obj_key", std::int64_t{cube}}, {"ct_fact_table", std::string("Dim O'Neil")}});
  Seed().Insert("kv_cube_tab", {{"ct_obj_key", std::int64_t{other}}, {"ct_fact_table", std::string("Stage_Customer")}});
  // With a cube key only that cube's fact table comes back; with key 0 in the next check both
  // cubes give a row.
  EXPECT_THAT(Sources(15, cube, 0, 0, true), UnorderedElementsAre(Source{dimension_, 6, L"Dim O'Neil", L"<NULL>", cube}));
  EXPECT_EQ(Sources(15, 0, 0, 0, true).size(), 2u);
}

TEST_F(TableSourcesTest, TypesWithoutSourcesGiveAnEmptyRowSetAndBadSettingsAreRefused) {
  auto sources = Factory().CreateGetTableSources(nullptr);
  // Type 3 has no sources, whether all objects or a single key is asked for. The caller still gets
  // a row set, empty and already at its end, so a reading loop needs no null check.
  for (int key : {0, stage_}) {
    auto rows = sources->GetSources(3, key, 0, 0, warehouse_, false);
    EXPECT_TRUE(rows->IsEmpty());
    EXPECT_TRUE(rows->IsEnd());
  }
  // Load tables are picked by their connection, so for type 8 the warehouse key is a precondition,
  // and -1 is refused with an exception instead of giving an empty row set.
  EXPECT_EQ(ExceptionText([&] { sources->GetSources(8, 0, 0, 0, -1, false); }),
            "Load table type requires a valid DW connection key");
  // The update name is a literal with its quotes doubled.
  EXPECT_THAT(sources->BuildNamedSourceSql(L"", L"ct", L"kv_cube_tab", L"ct_fact_table", L"O'Update"),
              ::testing::HasSubstr(L"'O''Update' update_name"));
  // Making the factory and the reader for database type 0 succeeds; the refusal comes with the
  // first GetSources. It comes even for type 3, which on a supported database gives an empty row
  // set.
  auto localFactory = MakeFactory(0);
  auto local = localFactory->CreateGetTableSources(nullptr);
  EXPECT_EQ(ExceptionText([&] { local->GetSources(3, 0, 0, 0, warehouse_, false); }), "Can't handle DB type Local");
}

TEST_F(TableSourcesTest, AutoAddJoinTablesFollowTheirGenerationSpecification) {
  // The specification matches inside a longer text and in upper case, here AUTOADD within
  // "joins=AUTOADD;". The aggregate below covers the spelling with an underscore.
  const int stage = AddTableObject("Stage_Auto", 7, "kv_stage_tab", "st",
                                   {{"st_gen_spec", std::string("joins=AUTOADD;")}, {"st_update_key", std::int64_t{update_}}});
  const int aggregate = AddTableObject("Agg_Auto", 9, "kv_agg_tab", "at", {{"at_gen_spec", std::string("auto_add")}});
  // In a LIKE pattern an unescaped underscore stands for any one character, so a careless auto_add
  // pattern would also match autoXadd. Dim_Manual is missing from all results below, which shows
  // that the underscore is taken literally.
  AddTableObject("Dim_Manual", 6, "kv_dim_tab", "dt", {{"dt_gen_spec", std::string("autoXadd")}});
  // Membership in two projects makes the stage table appear twice when nothing restricts the
  // project, while the aggregate, which is in none, still appears once.
  AddToProject(stage, 10);
  AddToProject(stage, 11);

  auto joins = Factory().CreateCollectAutoAddJoins(nullptr);
  auto read = [](const CollectAutoAddJoinsRow& row) {
    return std::tuple{row.objKey.Value(), row.objType.Value(), TextOrNull(row.objName), TextOrNull(row.updateName)};
  };
  const auto stageRow = std::tuple{stage, 7, std::wstring(L"Stage_Auto"), std::wstring(L"Update O'Proc")};
  const auto aggregateRow = std::tuple{aggregate, 9, std::wstring(L"Agg_Auto"), std::wstring(L"<NULL>")};
  // One row per project membership.
  EXPECT_THAT(ReadAll(joins->GetAutoAddJoinObjects(0, 0), read), UnorderedElementsAre(stageRow, stageRow, aggregateRow));
  // Group 20 contains only project 10, so one of the two memberships is left. The aggregate drops
  // out as soon as a group or project is given.
  EXPECT_THAT(ReadAll(joins->GetAutoAddJoinObjects(20, 0), read), UnorderedElementsAre(stageRow));
  EXPECT_THAT(ReadAll(joins->GetAutoAddJoinObjects(0, 11), read), UnorderedElementsAre(stageRow));
}

TEST_F(TableSourcesTest, ExternalSourcesLeaveOutWarehouseAndTargetConnections) {
  const int script = Seed().AddScript({.name = "fetch's script"});
  const int external = AddTableObject("Load_Ext", 8, "kv_load_tab", "lt",
                                      {{"lt_connect_key", std::int64_t{outside_}}, {"lt_type", std::string("F")},
                                       {"lt_file_name", std::string("o'data.csv")}, {"lt_script_key", std::int64_t{script}}});
  AddColumn("kv_load_col", "lc", external, "A", "Ext O'Source", "a", 1);
  // A column with an empty source table names no external source, so only column A of Load_Ext may
  // give a row.
  AddColumn("kv_load_col", "lc", external, "B", "", "b", 2);
  // Load_Customer is on the warehouse connection, so the table its column names must not show up
  // as external.
  AddColumn("kv_load_col", "lc", loadCustomer_, "A", "Warehouse table", "a", 1);
  // A retro table keeps its source connection in rt_source_connect_key, not in a load table's
  // lt_connect_key.
  const int retro = AddTableObject("Retro_A", 21, "kv_retro_tab", "rt",
                                   {{"rt_source_connect_key", std::int64_t{outside_}}, {"rt_source_schema", std::string("src")}});
  AddColumn("kv_retro_col", "rc", retro, "A", "Retro Src", "a", 1);

  auto sources = Factory().CreateGetExternalTableSources(nullptr);
  auto read = [](const GetExternalTableSourceRow& row) {
    return std::tuple{TextOrNull(row.extName), TextOrNull(row.loadType), TextOrNull(row.fileName),
                      NumberOrNull(row.scriptKey), TextOrNull(row.scriptName), TextOrNull(row.conName),
                      row.derivedObjKey.Value()};
  };
  EXPECT_THAT(ReadAll(sources->GetExternalSources(0, 8, warehouse_), read),
              UnorderedElementsAre(std::tuple{std::wstring(L"Ext O'Source"), std::wstring(L"F"), std::wstring(L"o'data.csv"),
                                              script, std::wstring(L"fetch's script"), std::wstring(L"Source's DB"), external}));
  // The retro table was added as an object of type 21, but its external sources are asked for with
  // type 22. It has no load type, file or script: the texts come back as NULL, but the script key
  // as 0, since NumberOrNull would have turned a NULL into -999.
  EXPECT_THAT(ReadAll(sources->GetExternalSources(retro, 22, warehouse_), read),
              UnorderedElementsAre(std::tuple{std::wstring(L"Retro Src"), std::wstring(L"<NULL>"), std::wstring(L"<NULL>"), 0,
                                              std::wstring(L"<NULL>"), std::wstring(L"Source's DB"), retro}));
  // The same load table is no longer external once its own connection is passed as the warehouse,
  // so the exclusion follows the argument and no stored setting.
  EXPECT_TRUE(sources->GetExternalSources(external, 8, outside_)->IsEmpty());
  // Aggregates, type 9, are refused with an exception, unlike GetSources, which answers a type
  // without sources with an empty row set.
  EXPECT_EQ(ExceptionText([&] { sources->GetExternalSources(0, 9, warehouse_); }), "Invalid object type");
}

}  // namespace
}  // namespace Kelvarin::Dao

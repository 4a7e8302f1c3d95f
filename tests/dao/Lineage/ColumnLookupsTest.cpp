// Column lists, source-column and source-table lookups and artificial keys on a seeded
// Teradata-dialect repository, through the factory and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dao/Lineage/ArtificialKeyJoin.h"
#include "dao/Lineage/BasicColumnInfo.h"
#include "dao/Lineage/GetColumnsJoin.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetSourceTableJoin.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ExceptionText;
using Testing::NumberOrNull;
using Testing::ReadAll;
using Testing::TextOrNull;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The fixture seeds one small repository with a table of type 7 and its two columns, the objects
// those columns name as sources, a cube of type 23 with two measures and a dimension of type 24
// with one attribute. Each test adds the rows it alone needs, gets a lookup object from the
// factory and turns the returned rows into pairs, tuples or texts for comparison. The object type
// passed to a lookup decides which tables it reads, so the same questions are asked for several
// types. Many seeded names contain an apostrophe and are looked up in another case, which tests
// quoting and case-insensitive matching together.
class ColumnLookupsTest : public Testing::LineageRepositoryTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first because the seeding below works through its Seed(),
    // AddTableObject() and AddColumn().
    LineageRepositoryTest::SetUp();
    stage_ = AddTableObject("Stage O'Hara", 7, "kv_stage_tab", "st");
    // This column is inserted first but has order 2, and "Name" follows with order 1. A lookup
    // that returned insertion order would list them the wrong way round.
    idColumn_ = AddColumn("kv_stage_col", "sc", stage_, "Cust's Id", "Load_Customer", "id", 2,
                          {{"sc_data_type", std::string("INTEGER")}, {"sc_transform_code", std::string("TRIM(id)")}});
    AddColumn("kv_stage_col", "sc", stage_, "Name", "Dim_Region", "name", 1, {{"sc_data_type", std::string("VARCHAR(64)")}});
    // These two objects differ in case from the source tables named by the columns, Load_Customer
    // and Dim_Region. GetSourceTables() finds them only if it ignores case.
    loadCustomer_ = Seed().AddObject("LOAD_CUSTOMER", 8);
    dimension_ = Seed().AddObject("dim_region", 6);

    cube_ = Seed().AddObject("Cube O'Sales", 23);
    // The source table is stored on the group and the source column on each measure, so the
    // group's key is kept to link the measures to it.
    const std::int64_t group = Seed().Insert(
        "kv_olap_mgp", {{"om_obj_key", std::int64_t{cube_}}, {"om_source_table", std::string("Fact_Sales")}});
    // Again seeded against the order: "Amount's" is number 2 and "Count" number 1, so "Count" must
    // be read first.
    for (const auto& [name, order] : {std::pair{"Amount's", 2}, std::pair{"Count", 1}}) {
      Seed().Insert("kv_olap_mgp_mea", {{"omm_obj_key", std::int64_t{cube_}}, {"omm_mgp_key", group},
                                        {"omm_name", std::string(name)}, {"omm_data_type", std::string("Double")},
                                        {"omm_source_column", std::string("amount")}, {"omm_order", std::int64_t{order}}});
    }
    olapDimension_ = Seed().AddObject("Dim O'Time", 24);
    // The source row has to exist before the attribute, which refers to it by key in
    // oda_name_column_key.
    const std::int64_t source = Seed().Insert(
        "kv_olap_dim_att_src", {{"odas_obj_key", std::int64_t{olapDimension_}}, {"odas_table", std::string("Dim_Date")},
                                {"odas_column", std::string("day")}, {"odas_order", std::int64_t{1}}});
    Seed().Insert("kv_olap_dim_att", {{"oda_obj_key", std::int64_t{olapDimension_}}, {"oda_att_name", std::string("Day's")},
                                      {"oda_type", std::string("Days")}, {"oda_name_column_key", source},
                                      {"oda_order", std::int64_t{1}}});
  }

  // Object keys filled in by SetUp(). dimension_ is a type 6 object without any columns and serves
  // the empty results; olapDimension_ is the type 24 object.
  int stage_ = 0, idColumn_ = 0, loadCustomer_ = 0, dimension_ = 0, cube_ = 0, olapDimension_ = 0;
};

TEST_F(ColumnLookupsTest, BasicColumnInfoReadsTheColumnTableOfTheKindInColumnOrder) {
  auto info = Factory().CreateBasicColumnInfo(nullptr);
  auto read = [](const BasicColumnInfoRow& row) { return std::pair{TextOrNull(row.columnName), TextOrNull(row.dataType)}; };
  EXPECT_THAT(ReadAll(info->GetColumnInfo(stage_, 7), read),
              ElementsAre(std::pair{std::wstring(L"Name"), std::wstring(L"VARCHAR(64)")},
                          std::pair{std::wstring(L"Cust's Id"), std::wstring(L"INTEGER")}));
  // For a cube the columns are its measures, and for a type 24 object its attributes; the data
  // type then comes from omm_data_type or oda_type.
  EXPECT_THAT(ReadAll(info->GetColumnInfo(cube_, 23), read),
              ElementsAre(std::pair{std::wstring(L"Count"), std::wstring(L"Double")},
                          std::pair{std::wstring(L"Amount's"), std::wstring(L"Double")}));
  EXPECT_THAT(ReadAll(info->GetColumnInfo(olapDimension_, 24), read),
              ElementsAre(std::pair{std::wstring(L"Day's"), std::wstring(L"Days")}));
  // Type 6 has a column table, so an object without columns gives an empty row set. Type 3 in the
  // next check has none and throws instead.
  EXPECT_TRUE(info->GetColumnInfo(dimension_, 6)->IsEmpty());
  EXPECT_EQ(ExceptionText([&] { info->GetColumnInfo(1, 3); }),
            "Object type does not correspond to a table in the MetaData repository");
}

TEST_F(ColumnLookupsTest, SourceColumnOfEachKind) {
  // Two mappings hang on the same parent object, so the lookup of one stage column is expected to
  // return two rows that differ just in the mapping name.
  for (const char* mapping : {"Map A", "Map O'B"}) {
    Seed().Insert("kv_source_mapping_tab", {{"smt_parent_obj_key", std::int64_t{stage_}}, {"smt_table_name", std::string(mapping)}});
  }
  // The connect key 41 and the load type F sit on the table row, not on the column, and must be
  // joined into the answer for type 8.
  const int load = AddTableObject("Load's Orders", 8, "kv_load_tab", "lt",
                                  {{"lt_connect_key", std::int64_t{41}}, {"lt_type", std::string("F")}});
  AddColumn("kv_load_col", "lc", load, "Order", "orders.csv", "order_no", 1);
  // This mapping has no parent object; type 69 finds it by its own table name.
  const std::int64_t mapping = Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", std::string("Map O'C")}});
  Seed().Insert("kv_source_mapping_col", {{"smc_source_mapping_key", mapping}, {"smc_src_table", std::string("Ext")},
                                          {"smc_src_column", std::string("Ext Col")},
                                          {"smc_transform_code", std::string("x + 1")}});

  auto lookup = Factory().CreateGetSourceColumnJoin(nullptr);
  // The tuple lists the fields in the order of the Answer type below, and the two must be changed
  // together. Numbers the lookup has nothing for appear as -1 in the expected answers.
  auto read = [](const GetSourceColumnRow& row) {
    return std::tuple{TextOrNull(row.srcTable), TextOrNull(row.srcColumn), TextOrNull(row.transformCode),
                      NumberOrNull(row.connectKey), TextOrNull(row.sourceMappingName), NumberOrNull(row.objectType),
                      TextOrNull(row.loadType)};
  };
  using Answer = std::tuple<std::wstring, std::wstring, std::wstring, int, std::wstring, int, std::wstring>;
  EXPECT_THAT(ReadAll(lookup->GetSourceColumn(7, L"stage o'hara", L"CUST'S ID"), read),
              UnorderedElementsAre(Answer{L"Load_Customer", L"id", L"TRIM(id)", -1, L"Map A", 7, L"<NULL>"},
                                   Answer{L"Load_Customer", L"id", L"TRIM(id)", -1, L"Map O'B", 7, L"<NULL>"}));
  EXPECT_THAT(ReadAll(lookup->GetSourceColumn(8, L"LOAD'S ORDERS", L"order"), read),
              ElementsAre(Answer{L"orders.csv", L"order_no", L"<NULL>", 41, L"", -1, L"F"}));
  // Source table and column come from different rows here: Fact_Sales from the group and amount
  // from the measure.
  EXPECT_THAT(ReadAll(lookup->GetSourceColumn(23, L"cube o'sales", L"amount's"), read),
              ElementsAre(Answer{L"Fact_Sales", L"amount", L"", -1, L"", -1, L"<NULL>"}));
  EXPECT_THAT(ReadAll(lookup->GetSourceColumn(24, L"Dim O'Time", L"DAY'S"), read),
              ElementsAre(Answer{L"Dim_Date", L"day", L"", -1, L"", -1, L"<NULL>"}));
  EXPECT_THAT(ReadAll(lookup->GetSourceColumn(69, L"map o'c", L"ext col"), read),
              ElementsAre(Answer{L"Ext", L"Ext Col", L"x + 1", -1, L"", -1, L"<NULL>"}));
  // An unknown column of a known object is no error; the caller gets an empty row set.
  EXPECT_TRUE(lookup->GetSourceColumn(7, L"Stage O'Hara", L"Missing")->IsEmpty());
}

TEST_F(ColumnLookupsTest, SourceTablesAreTheObjectsNamedByTheColumns) {
  auto lookup = Factory().CreateGetSourceTableJoin(nullptr);
  auto read = [](const GetSourceTableRow& row) { return std::pair{row.objKey.Value(), row.objType.Value()}; };
  // The two stage columns name one source table each, and each name is resolved to the key and
  // type of the object that bears it.
  EXPECT_THAT(ReadAll(lookup->GetSourceTables(stage_, 7), read),
              UnorderedElementsAre(std::pair{loadCustomer_, 8}, std::pair{dimension_, 6}));
  // Type 6 is a type this lookup serves; the result is empty because the object has no columns to
  // name a source.
  EXPECT_TRUE(lookup->GetSourceTables(dimension_, 6)->IsEmpty());
}

TEST_F(ColumnLookupsTest, LookupsRefuseTheTypesTheyCannotServeWithTheirReason) {
  auto sourceColumn = Factory().CreateGetSourceColumnJoin(nullptr);
  auto sourceTable = Factory().CreateGetSourceTableJoin(nullptr);
  // The messages separate a known type that does not fit, such as 3, from an unknown one, such as
  // 70. The apostrophe must appear once, as given, and not doubled as in SQL text.
  EXPECT_EQ(ExceptionText([&] { sourceColumn->GetSourceColumn(3, L"Script's", L"Col"); }),
            "Cannot handle Source Table \"Script's\" for Source Column \"Col\" because its type is invalid in this "
            "context. (3)");
  EXPECT_EQ(ExceptionText([&] { sourceColumn->GetSourceColumn(70, L"T", L"C"); }),
            "Cannot handle Source Table \"T\" for Source Column \"C\" because its type is unknown. (70)");
  // Type 8 is refused here although GetSourceColumn() serves it, so the two lookups do not accept
  // the same set of types.
  EXPECT_EQ(ExceptionText([&] { sourceTable->GetSourceTables(1, 8); }),
            "Cannot find Source Table \"\" because given type is invalid in this context. (8)");
  EXPECT_EQ(ExceptionText([&] { sourceTable->GetSourceTables(1, 0); }),
            "Cannot find Source Table \"\" because given type is unknown. (0)");
  EXPECT_EQ(ExceptionText([&] { Factory().CreateGetColumnsJoin(nullptr)->GetColumns(70, L"T"); }),
            "ReturnCode = 100, Message = Cannot fetch columns for unknown object type. (70)");
}

TEST_F(ColumnLookupsTest, ColumnNamesOfEachKindInColumnOrder) {
  const std::int64_t mapping = Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", std::string("Map O'D")}});
  // The mapping column is tied to its mapping by key, while GetColumns() starts from the mapping's
  // name and has to join the two tables.
  Seed().Insert("kv_source_mapping_col", {{"smc_source_mapping_key", mapping}, {"smc_src_column", std::string("Src's Col")}});
  auto columns = Factory().CreateGetColumnsJoin(nullptr);
  auto read = [](const GetColumnsRow& row) { return TextOrNull(row.columnName); };
  EXPECT_THAT(ReadAll(columns->GetColumns(7, L"STAGE O'HARA"), read), ElementsAre(L"Name", L"Cust's Id"));
  EXPECT_THAT(ReadAll(columns->GetColumns(23, L"Cube O'Sales"), read), ElementsAre(L"Count", L"Amount's"));
  EXPECT_THAT(ReadAll(columns->GetColumns(24, L"dim o'time"), read), ElementsAre(L"Day's"));
  EXPECT_THAT(ReadAll(columns->GetColumns(69, L"map o'd"), read), ElementsAre(L"Src's Col"));
}

TEST_F(ColumnLookupsTest, ArtificialKeysOfTablesThatHaveThem) {
  // The sequence is stored on the table row and the key flag on the column row; the result joins
  // them, so "Sales_Key" comes back together with "seq's".
  const int fact = AddTableObject("Fact O'Sales", 5, "kv_fact_tab", "ft", {{"ft_artificial_seq", std::string("seq's")}});
  AddColumn("kv_fact_col", "fc", fact, "Sales_Key", "", "", 1,
            {{"fc_artificial_key_ind", std::string("Y")}, {"fc_data_type", std::string("INTEGER")}});
  // A flag of N and, on the next column, a missing flag both keep a column out of the result; just
  // the column marked Y is returned.
  AddColumn("kv_fact_col", "fc", fact, "Amount", "", "", 2, {{"fc_artificial_key_ind", std::string("N")}});
  AddColumn("kv_fact_col", "fc", fact, "Other", "", "", 3);
  auto keys = Factory().CreateArtificialKeyJoin(nullptr);
  auto read = [](const ArtificialKeyJoinRow& row) {
    return std::tuple{TextOrNull(row.columnName), TextOrNull(row.dataType), TextOrNull(row.artificialSequence)};
  };
  EXPECT_THAT(ReadAll(keys->GetArtificialKeyColumns(2, fact), read),
              ElementsAre(std::tuple{std::wstring(L"Sales_Key"), std::wstring(L"INTEGER"), std::wstring(L"seq's")}));
  // For type 8 the answer is a row set that is empty and already at its end, not an exception, so
  // a caller's read loop simply does not run.
  auto none = keys->GetArtificialKeyColumns(8, fact);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_TRUE(none->IsEnd());
}

}  // namespace
}  // namespace Kelvarin::Dao

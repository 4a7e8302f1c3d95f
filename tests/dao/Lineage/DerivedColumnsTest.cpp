// Derived keys and columns over every kind that can take a source column, on a seeded
// Teradata-dialect repository, through the factory and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "metacom/ObjectTypeTables.h"
#include "platform/Text.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::NumberOrNull;
using Testing::ReadAll;
using Testing::TextOrNull;

// derived object, its column, source mapping key (-999 for none), source mapping name
using Derived = std::tuple<int, std::wstring, int, std::wstring>;

class DerivedColumnsTest : public Testing::LineageRepositoryTest {
 protected:
  static constexpr const char* kSource = "Src O'Table";
  static constexpr const char* kColumn = "Col A";

  std::set<Derived> Derive(const std::wstring& table, const std::wstring& column, int groupKey = 0,
                           int projectKey = 0) {
    auto rows = Factory().CreateGetDerivedKeyAndColumn(nullptr)->GetDerivedColumns(table, column, warehouse_,
                                                                                    groupKey, projectKey);
    auto read = [](const GetDerivedKeyAndColumnRow& row) {
      return Derived{row.objKey.Value(), TextOrNull(row.colName), NumberOrNull(row.sourceKey), TextOrNull(row.sourceName)};
    };
    auto all = ReadAll(rows, read);
    return {all.begin(), all.end()};
  }

  // A table object of the kind with one column named by its type (C<type>) whose source is given.
  int AddKindWithColumn(int type, const std::string& sourceTable, const std::string& sourceColumn,
                        const std::string& name = {}) {
    const std::string objectName = name.empty() ? "Obj_" + std::to_string(type) : name;
    const std::string family = Platform::ToUtf8(GetObjectTypeTableFamily(type));
    const std::string initials = Platform::ToUtf8(GetObjectTypeInitials(type));
    const int key = Seed().AddObject(objectName, type);
    lastColumn_ = AddColumn("kv_" + family + "_col", initials + "c", key, "C" + std::to_string(type), sourceTable,
                            sourceColumn, 1);
    return key;
  }

  int AddMergeStage(const std::string& name, const std::string& genSpec) {
    const int key = AddTableObject(name, 7, "kv_stage_tab", "st", {{"st_gen_spec", genSpec}});
    AddColumn("kv_stage_col", "sc", key, kColumn, kSource, "Other", 1);
    return key;
  }

  int warehouse_ = 0;
  int lastColumn_ = 0;
};

TEST_F(DerivedColumnsTest, EveryFragmentFindsItsKindAndTheRulesLeaveOutTheRest) {
  warehouse_ = Seed().AddConnection({.name = "Warehouse"});
  const int outside = Seed().AddConnection({.name = "Outside"});
  std::set<Derived> expected;

  // Load columns count on the warehouse connection (the source object has no target).
  Seed().AddObject(kSource, 6);
  const int load = AddTableObject("Load_D", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{warehouse_}}});
  AddColumn("kv_load_col", "lc", load, "L1", "SRC O'TABLE", "col a", 1);
  expected.insert({load, L"L1", -999, L"<NULL>"});
  const int elsewhere = AddTableObject("Load_Elsewhere", 8, "kv_load_tab", "lt", {{"lt_connect_key", std::int64_t{outside}}});
  AddColumn("kv_load_col", "lc", elsewhere, "L2", kSource, kColumn, 1);

  // Merge-type stage tables: sbtype=2 or sbtype=merge on Teradata, never 5; the column's own name
  // stands for its source column.
  for (const char* spec : {"x;SBTYPE=2;", "SbType=Merge"}) {
    expected.insert({AddMergeStage(std::string("Stage ") + spec, spec), L"Col A", -999, L"<NULL>"});
  }
  AddMergeStage("Stage_Five", "sbtype=5");

  // The ten column tables.
  for (int type : {6, 7, 5, 9, 18, 26, 27, 21, 20, 13}) {
    expected.insert({AddKindWithColumn(type, "src o'table", "COL A"), L"C" + std::to_wstring(type), -999, L"<NULL>"});
  }
  // An object named like the source table is left out.
  AddKindWithColumn(6, kSource, kColumn, kSource);

  // The source mappings of six kinds: a parent column whose mapping names the source.
  for (int type : {6, 7, 5, 9, 26, 27}) {
    const int parent = AddKindWithColumn(type, "Elsewhere", "x", "Parent_" + std::to_string(type));
    const std::string mappingName = "Map's " + std::to_string(type);
    const int mapping = static_cast<int>(Seed().Insert(
        "kv_source_mapping_tab", {{"smt_parent_obj_key", std::int64_t{parent}}, {"smt_table_name", mappingName}}));
    Seed().Insert("kv_source_mapping_col", {{"smc_source_mapping_key", std::int64_t{mapping}},
                                            {"smc_parent_col_key", std::int64_t{lastColumn_}},
                                            {"smc_src_table", std::string(kSource)},
                                            {"smc_src_column", std::string(kColumn)}});
    expected.insert({parent, L"C" + std::to_wstring(type), mapping, Platform::FromUtf8(mappingName)});
  }

  // An OLAP measure and an OLAP dimension attribute.
  const int cube = Seed().AddObject("Cube_D", 23);
  Seed().Insert("kv_olap_mgp", {{"om_obj_key", std::int64_t{cube}}, {"om_source_table", std::string(kSource)}});
  Seed().Insert("kv_olap_mgp_mea", {{"omm_obj_key", std::int64_t{cube}}, {"omm_name", std::string("Measure's")},
                                    {"omm_source_column", std::string(kColumn)}});
  expected.insert({cube, L"Measure's", -999, L"<NULL>"});
  const int dimension = Seed().AddObject("OlapDim_D", 24);
  const std::int64_t sourceKey = Seed().Insert(
      "kv_olap_dim_att_src", {{"odas_obj_key", std::int64_t{dimension}}, {"odas_table", std::string(kSource)},
                              {"odas_column", std::string(kColumn)}});
  Seed().Insert("kv_olap_dim_att", {{"oda_obj_key", std::int64_t{dimension}}, {"oda_att_name", std::string("Attr")},
                                    {"oda_name_column_key", sourceKey}});
  expected.insert({dimension, L"Attr", -999, L"<NULL>"});

  EXPECT_EQ(expected.size(), 21u);  // twenty fragments, the merge-stage one finding two tables
  EXPECT_EQ(Derive(L"sRC o'tABLE", L"col A"), expected);
  EXPECT_EQ(Derive(L"Src O'Table", L"Other column"), (std::set<Derived>{})) << "the column must match too";

  // A project keeps only its own objects.
  Seed().Insert("kv_obj_project", {{"op_project_key", std::int64_t{10}}});
  AddToProject(cube, 10);
  EXPECT_EQ(Derive(L"Src O'Table", L"Col A", 0, 10), (std::set<Derived>{{cube, L"Measure's", -999, L"<NULL>"}}));
}

}  // namespace
}  // namespace Kelvarin::Dao

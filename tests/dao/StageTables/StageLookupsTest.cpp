// The stage lookups, tablespaces and views on the Teradata test data source, made by the factory.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dao/StageTables/StageColNames.h"
#include "dao/StageTables/StageColSourceTables.h"
#include "dao/StageTables/StageTabKeys.h"
#include "dao/StageTables/TableSpaceTable.h"
#include "dao/StageTables/ViewReplTable.h"
#include "dao/StageTables/ViewTabTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::Repository::ColumnValues;

// Seeds repository rows straight into a test database and reads them back through the lookup
// classes made by the factory. Each test writes objects first, because their keys go into the
// record, column and replication rows that follow. The queries then return row sets, walked with
// IsEnd and MoveNext, or a single optional text for a tablespace. Results of several rows are
// sorted before they are compared, since the tests do not rely on the order in which rows come.
class StageLookupsTest : public Testing::TdLiteRepositoryTest {
 protected:
  int AddStageTable(const std::string& name, const std::string& tablespace = {}) {
    const int key = Seed().AddObject(name, 7);
    ColumnValues values{{"st_obj_key", std::int64_t{key}}, {"st_table_name", name}};
    // Leaving the column out keeps it NULL, which is not the same as storing an empty text.
    if (!tablespace.empty()) values.push_back({"st_tablespace", tablespace});
    Seed().Insert("kv_stage_tab", values);
    return key;
  }
  void AddColumn(int stage, const std::string& name, const std::string& sourceTable, const std::string& sourceColumn) {
    Seed().Insert("kv_stage_col", {{"sc_obj_key", std::int64_t{stage}},
                                   {"sc_col_name", name},
                                   {"sc_src_table", sourceTable},
                                   {"sc_src_column", sourceColumn}});
  }
};

TEST_F(StageLookupsTest, StageKeysColumnNamesAndSourceTables) {
  EXPECT_TRUE(Factory().CreateStageTabKeys(nullptr)->GetAll()->IsEmpty());
  const int stage = AddStageTable("stage_a");
  const int other = AddStageTable("stage_b");
  // This object and the next differ only in the case of their name and in type; a source table is
  // matched by name ignoring case, so load_a has to be found under both types, 8 and 26.
  Seed().AddObject("LOAD_A", 8);
  Seed().AddObject("load_a", 26);
  Seed().AddObject("dim_a", 6);
  AddColumn(stage, "id", "load_a", "Cust'Id");
  AddColumn(stage, "id_copy", "Load_A", "CUST'ID");
  AddColumn(stage, "name", "dim_a", "name");
  // No object has this name, so the column appears in the lookup by source column but adds no
  // source table.
  AddColumn(stage, "free", "not_an_object", "cust'id");
  AddColumn(other, "id", "load_a", "cust'id");

  std::vector<int> keys;
  for (auto rows = Factory().CreateStageTabKeys(nullptr)->GetAll(); !rows->IsEnd(); rows->MoveNext()) {
    keys.push_back(rows->Current().st_obj_key.Value());
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<int>{stage, other}));

  std::vector<std::wstring> names;
  for (auto rows = Factory().CreateStageColNames(nullptr)->GetByObjKeyAndSourceColumn(stage, L"cust'id");
       !rows->IsEnd(); rows->MoveNext()) {
    EXPECT_EQ(rows->Current().oo_type_key.Value(), 7);
    EXPECT_EQ(Rdbms::ToWString(rows->Current().oo_name), L"stage_a");
    names.push_back(Rdbms::ToWString(rows->Current().sc_col_name));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"free", L"id", L"id_copy"}));

  std::vector<std::wstring> sources;
  for (auto rows = Factory().CreateStageColSourceTables(nullptr)->GetByObjKey(stage); !rows->IsEnd();
       rows->MoveNext()) {
    // The columns id and id_copy spell the same table differently, yet it comes back once per
    // object, in a spelling the test leaves open; hence the lower case.
    sources.push_back(Platform::ToLower(Rdbms::ToWString(rows->Current().sc_src_table)) + L":" +
                      std::to_wstring(rows->Current().oo_type_key.Value()));
  }
  // The order is that of text, so load_a:26 stands before load_a:8.
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, (std::vector<std::wstring>{L"dim_a:6", L"load_a:26", L"load_a:8"}));
}

TEST_F(StageLookupsTest, TablespacesByObjectTypeAndName) {
  AddStageTable("stage_a", "stage_space");
  AddStageTable("stage_null");
  const int view = Seed().AddObject("view_a", 18);
  Seed().Insert("kv_view_tab", {{"vt_obj_key", std::int64_t{view}},
                                {"vt_table_name", std::string("view_a")},
                                {"vt_tablespace", std::string("view_space")}});
  const int index = Seed().AddObject("index_a", 10);
  // The index lies on stage_a, yet asking type 10 for stage_a finds nothing below: an index is
  // looked up by its own name.
  Seed().Insert("kv_index_header", {{"ih_obj_key", std::int64_t{index}},
                                    {"ih_index_name", std::string("index_a")},
                                    {"ih_table", std::string("stage_a")},
                                    {"ih_tablespace", std::string("index_space")}});

  auto table = Factory().CreateTableSpaceTable(nullptr);
  struct Case {
    std::int32_t objectType;
    std::wstring name;
    std::optional<std::wstring> tablespace;
  };
  // An empty text means that the row exists with a NULL tablespace, and nullopt that no row was
  // found. The type decides where to look, so stage_a, stored only as type 7, is not found under
  // 8, 10, 12 or 22. The name with a quote has to end as not found, not as an SQL error.
  for (const Case& c : std::vector<Case>{{7, L"STAGE_A", L"stage_space"},
                                         {7, L"stage_null", L""},
                                         {7, L"missing", std::nullopt},
                                         {7, L"it's", std::nullopt},
                                         {18, L"view_a", L"view_space"},
                                         {10, L"index_a", L"index_space"},
                                         {10, L"stage_a", std::nullopt},
                                         {8, L"stage_a", std::nullopt},
                                         {12, L"stage_a", std::nullopt},
                                         {22, L"stage_a", std::nullopt}}) {
    EXPECT_EQ(table->GetTablespace(c.objectType, c.name), c.tablespace)
        << c.objectType << " " << Platform::ToUtf8(c.name);
  }
}

TEST_F(StageLookupsTest, ViewsAndTheirReplications) {
  const int view = Seed().AddObject("view_a", 18);
  Seed().Insert("kv_view_tab", {{"vt_obj_key", std::int64_t{view}},
                                {"vt_table_name", std::string("view_a")},
                                {"vt_gen_spec", std::string("SELECT 1")},
                                {"vt_doc_16", std::string("last doc")},
                                {"vt_lock_mode", std::string("ACCESS")}});
  std::vector<int> replications;
  for (int order = 1; order <= 3; ++order) {
    replications.push_back(
        static_cast<int>(Seed().Insert("kv_view_repl", {{"vr_obj_key", std::int64_t{view}},
                                                        {"vr_order", std::int64_t{order}},
                                                        {"vr_view_name", "copy_" + std::to_string(order)}})));
  }
  // This replication belongs to another view key and must not turn up in the results for view.
  Seed().Insert("kv_view_repl", {{"vr_obj_key", std::int64_t{view + 1}}});

  auto views = Factory().CreateViewTabTable(nullptr);
  {
    auto rows = views->GetByObjKey(view);
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(Rdbms::ToWString(rows->Current().vt_gen_spec), L"SELECT 1");
    EXPECT_EQ(Rdbms::ToWString(rows->Current().vt_doc[15]), L"last doc");
    EXPECT_EQ(Rdbms::ToWString(rows->Current().vt_lock_mode), L"ACCESS");
    // The seeded row gave vt_updated no value, so it reads as NULL.
    EXPECT_TRUE(rows->Current().vt_updated.IsNull());
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEnd());
  }
  EXPECT_TRUE(views->GetByObjKey(-1)->IsEmpty());

  auto replicationTable = Factory().CreateViewReplTable(nullptr);
  std::vector<int> found;
  for (auto rows = replicationTable->GetByObjKey(view); !rows->IsEnd(); rows->MoveNext()) {
    found.push_back(rows->Current().vr_repl_key.Value());
  }
  std::sort(found.begin(), found.end());
  // Only found is sorted, so the comparison also needs the keys to have been given out in rising
  // order of insertion.
  EXPECT_EQ(found, replications);

  // Index 1 is the second insert, made with order 2, hence copy_2.
  auto one = replicationTable->GetByReplKey(replications[1]);
  ASSERT_FALSE(one->IsEmpty());
  EXPECT_EQ(Rdbms::ToWString(one->Current().vr_view_name), L"copy_2");
  EXPECT_EQ(one->Current().vr_order.Value(), 2);
}

}  // namespace
}  // namespace Kelvarin::Dao

// The joins over the connection table, through the factory against the Teradata test data source:
// a connection's rule set, and the source connection of a load or retro table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Connections/DataTypeMappingByConnectionJoin.h"
#include "dao/Connections/LandingTableConnectionInfoJoin.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;
using Testing::Repository::ColumnValues;

// Seeds connections, rule sets, load tables and retro tables, then checks what two joins read
// back. Rows of the landing join are flattened to one text of ten parts split by bars, with NULL
// spelled out, so one comparison covers a whole row. The fixture tests take their data from Seed()
// and their join from Factory(). The last test needs no data: it hands the factory a recording
// statement and compares the SQL text that reaches it.
std::wstring Text(const Rdbms::WideTextDataType& value) { return value.IsNull() ? L"NULL" : Rdbms::ToWString(value); }

// NULL stays apart from 0, which matters for the script key: a retro row carries a real 0 there.
std::wstring Number(const Rdbms::IntegerDataType& value) {
  return value.IsNull() ? L"NULL" : std::to_wstring(value.Value());
}

// Walks the row set forward and leaves it at its end, so each row set can be flattened once. The
// parts follow the join's select list, and the expected texts below rely on that order.
std::vector<std::wstring> Landings(const std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>>& rows) {
  std::vector<std::wstring> texts;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const LandingTableConnectionInfoJoinRow& row = rows->Current();
    texts.push_back(Number(row.connectKey) + L"|" + Text(row.type) + L"|" + Text(row.filePath) + L"|" +
                    Text(row.fileName) + L"|" + Number(row.scriptKey) + L"|" + Text(row.sourceSchema) + L"|" +
                    Text(row.connectionType) + L"|" + Text(row.databaseId) + L"|" + Text(row.odbcSource) + L"|" +
                    Text(row.connectionName));
  }
  return texts;
}

using DataTypeMappingByConnectionJoinTest = TdLiteRepositoryTest;

TEST_F(DataTypeMappingByConnectionJoinTest, GivesTheRuleSetOfAConnectionOrMinusOne) {
  const std::int64_t set = Seed().Insert("kv_meta_wizard_set", {{"mws_name", std::string("O'Hara rules")}});
  const int withSet = Seed().AddConnection({.name = "With", .otherColumns = {{"dc_wizard_set_key", set}}});
  const int without = Seed().AddConnection({.name = "Without"});
  // 777 is not the key of the rule set seeded above. Expecting -1 shows that the key is checked
  // against the rule set table and not just copied from the connection row.
  const int dangling =
      Seed().AddConnection({.name = "Dangling", .otherColumns = {{"dc_wizard_set_key", std::int64_t{777}}}});

  auto join = Factory().CreateDataTypeMappingByConnectionJoin(nullptr);
  EXPECT_EQ(join->GetWizardSetKey(withSet), set);
  EXPECT_EQ(join->GetWizardSetKey(without), -1);
  EXPECT_EQ(join->GetWizardSetKey(dangling), -1);
  EXPECT_EQ(join->GetWizardSetKey(9999), -1);
}

using LandingTableConnectionInfoJoinTest = TdLiteRepositoryTest;

TEST_F(LandingTableConnectionInfoJoinTest, ALoadTableAndARetroTableOfOneNameComeBackAsTwoRows) {
  const int files = Seed().AddConnection({.name = "Files", .type = "W", .odbcSource = "", .databaseId = "db"});
  const int crm = Seed().AddConnection({.name = "CRM", .type = "O", .odbcSource = "crm_dsn"});
  // The load table and the retro table spell one name in different case, and the lookup uses a
  // third spelling, so a match needs both sides brought to one case.
  const int load = Seed().AddLoadTable({.name = "O'Hara_Customers",
                                        .loadType = "F",
                                        .connectionKey = files,
                                        .sourceSchema = "src",
                                        .fileName = "cust.csv",
                                        .filePath = "/in",
                                        .scriptKey = 12});
  const std::int64_t retro = Seed().Insert("kv_retro_tab", {{"rt_table_name", std::string("o'hara_CUSTOMERS")},
                                                            {"rt_source_schema", std::string("crm_schema")},
                                                            {"rt_source_connect_key", std::int64_t{crm}}});
  // A table whose connection does not exist has no row.
  Seed().Insert("kv_retro_tab",
                {{"rt_table_name", std::string("O'Hara_Customers")}, {"rt_source_connect_key", std::int64_t{9999}}});

  auto join = Factory().CreateLandingTableConnectionInfoJoin(nullptr);
  const std::wstring loadRow = std::to_wstring(files) + L"|F|/in|cust.csv|12|src|W|db|NULL|Files";
  // A retro table supplies no load type, path or file, so those parts are NULL and the script key
  // is the constant 0 of the second branch.
  const std::wstring retroRow = std::to_wstring(crm) + L"|NULL|NULL|NULL|0|crm_schema|O|NULL|crm_dsn|CRM";
  // A union without ORDER BY promises no row order, hence the unordered match.
  EXPECT_THAT(Landings(join->GetByTableName(L"O'HARA_customers")), UnorderedElementsAre(loadRow, retroRow));
  EXPECT_THAT(Landings(join->GetByObjectKey(load)), ElementsAre(loadRow));
  EXPECT_THAT(Landings(join->GetByObjectKey(static_cast<std::int32_t>(retro))), ElementsAre(retroRow));
  EXPECT_TRUE(join->GetByObjectKey(9999)->IsEmpty());
  EXPECT_TRUE(join->GetByTableName(L"Nobody")->IsEnd());
}

TEST(LandingTableConnectionInfoJoinTextTest, ComparesNamesInLowerCaseInBothBranches) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  Testing::FactoryOfRepositoryType(Testing::kSqlServer)
      ->CreateLandingTableConnectionInfoJoin(statement)
      ->GetByTableName(L"O'Hara");
  // Both branches of the union must give ten columns of matching types, so the retro branch fills
  // the load columns with typed nulls and a 0. The quote in O'Hara is doubled inside each literal.
  EXPECT_THAT(
      statement->Texts(),
      ElementsAre(L"SELECT lt_connect_key, lt_type, lt_file_path, lt_file_name, lt_script_key, "
                  L"lt_source_schema, dc_type, dc_database_id, dc_odbc_source, dc_name\nFROM kvrepo.kv_load_tab, "
                  L"kvrepo.kv_dbc_connect\nWHERE dc_obj_key = lt_connect_key\nAND LOWER(lt_table_name) = "
                  L"LOWER('O''Hara')\nUNION\nSELECT rt_source_connect_key, CAST(NULL AS CHAR), CAST(NULL AS "
                  L"CHAR), CAST(NULL AS CHAR), 0, rt_source_schema, dc_type, dc_database_id, dc_odbc_source, "
                  L"dc_name\nFROM kvrepo.kv_retro_tab, kvrepo.kv_dbc_connect\nWHERE dc_obj_key = "
                  L"rt_source_connect_key\nAND LOWER(rt_table_name) = LOWER('O''Hara')\n;"));
}

}  // namespace
}  // namespace Kelvarin::Dao

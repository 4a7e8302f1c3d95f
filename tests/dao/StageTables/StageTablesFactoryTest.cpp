// The factory makes every class of the stage-table, table-attribute and view family for each
// repository type, through both creation forms.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "dao/StageTables/DisabledLoadTypeMappingsTable.h"
#include "dao/StageTables/ObjGenSpecTable.h"
#include "dao/StageTables/StageColTable.h"
#include "dao/StageTables/StageTabTable.h"
#include "rdbms/ConnectionStatementPool.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::FactoryOfRepositoryType;

template <typename Expected, typename Interface>
bool Is(const std::shared_ptr<Interface>& object) {
  return object != nullptr && typeid(*object) == typeid(Expected);
}

TEST(StageTablesFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  for (const std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    const auto factory = FactoryOfRepositoryType(type);
    SCOPED_TRACE(type);
    EXPECT_NE(factory->CreateScriptProcRunnerTable(statement), nullptr);
    EXPECT_NE(factory->CreateTableAttributesTable(statement), nullptr);
    EXPECT_NE(factory->CreateTableAttributesVTable(statement), nullptr);
    EXPECT_NE(factory->CreateStageTabKeys(statement), nullptr);
    EXPECT_NE(factory->CreateStageColSourceTables(statement), nullptr);
    EXPECT_NE(factory->CreateStageColNames(statement), nullptr);
    EXPECT_NE(factory->CreateTableSpaceTable(statement), nullptr);
    EXPECT_NE(factory->CreateViewReplTable(statement), nullptr);
    EXPECT_NE(factory->CreateViewTabTable(statement), nullptr);

    const auto genSpec = factory->CreateObjGenSpecTable(statement);
    EXPECT_TRUE(type == Testing::kTeradata ? Is<ObjGenSpecTableTeradata>(genSpec) : Is<ObjGenSpecTable>(genSpec));
    const auto mappings = factory->CreateDisabledLoadTypeMappingsTable(statement);
    const auto stageColumns = factory->CreateStageColTable(statement);
    const auto stageTables = factory->CreateStageTabTable(statement);
    switch (type) {
      case Testing::kSqlServer:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableSqlServer>(mappings));
        EXPECT_TRUE(Is<StageColTableSqlServer>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableSqlServer>(stageTables));
        break;
      case Testing::kDb2:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableDb2>(mappings));
        EXPECT_TRUE(Is<StageColTableDb2>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableDb2>(stageTables));
        break;
      case Testing::kTeradata:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableTeradata>(mappings));
        EXPECT_TRUE(Is<StageColTableTeradata>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableTeradata>(stageTables));
        break;
      default:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableOracle>(mappings));
        EXPECT_TRUE(Is<StageColTableOracle>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableOracle>(stageTables));
        break;
    }
  }
}

TEST(StageTablesFactoryTest, AnUnknownRepositoryTypeRefusesTheFlavouredPairsButGenerationSpecifications) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  const auto factory = FactoryOfRepositoryType(0);
  EXPECT_TRUE(Is<ObjGenSpecTable>(factory->CreateObjGenSpecTable(statement)));
  EXPECT_NE(factory->CreateViewTabTable(statement), nullptr);
  EXPECT_NE(factory->CreateTableAttributesTable(statement), nullptr);
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { factory->CreateDisabledLoadTypeMappingsTable(statement); },
           [&] { factory->CreateStageColTable(statement); },
           [&] { factory->CreateStageTabTable(statement); },
       }) {
    try {
      create();
      ADD_FAILURE() << "type 0 was accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unsupported metadata repository type");
    }
  }
}

using StageTablesLeaseTest = Testing::TdLiteRepositoryTest;

TEST_F(StageTablesLeaseTest, TheLeaseFormsWorkOnTheLeasedStatement) {
  Rdbms::PooledStatementLease lease;
  auto keys = Factory().CreateStageTabKeys(lease);
  ASSERT_NE(lease.GetStatement(), nullptr);
  EXPECT_TRUE(keys->GetAll()->IsEmpty());

  Rdbms::PooledStatementLease mappingsLease;
  auto mappings = Factory().CreateDisabledLoadTypeMappingsTable(mappingsLease);
  ASSERT_NE(mappingsLease.GetStatement(), nullptr);
  EXPECT_TRUE(mappings->GetAll()->IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Dao

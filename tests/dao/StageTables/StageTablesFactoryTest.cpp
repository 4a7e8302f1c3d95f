// The factory makes every class of the stage-table, table-attribute and view family for each
// repository type, through both creation forms.

#include <gmock/gmock.h>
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
#include "tests/dao/DaoRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

template <typename Expected, typename Interface>
bool Is(const std::shared_ptr<Interface>& object) {
  return object != nullptr && typeid(*object) == typeid(Expected);
}

class StageTablesFactoryTest : public Testing::DaoRepositoryTest {};

TEST_F(StageTablesFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  for (const std::int32_t type : {2, 3, 4, 5}) {
    auto factory = MakeFactory(type);
    SCOPED_TRACE(type);
    EXPECT_NE(factory->CreateScriptProcRunnerTable(nullptr), nullptr);
    EXPECT_NE(factory->CreateTableAttributesTable(nullptr), nullptr);
    EXPECT_NE(factory->CreateTableAttributesVTable(nullptr), nullptr);
    EXPECT_NE(factory->CreateStageTabKeys(nullptr), nullptr);
    EXPECT_NE(factory->CreateStageColSourceTables(nullptr), nullptr);
    EXPECT_NE(factory->CreateStageColNames(nullptr), nullptr);
    EXPECT_NE(factory->CreateTableSpaceTable(nullptr), nullptr);
    EXPECT_NE(factory->CreateViewReplTable(nullptr), nullptr);
    EXPECT_NE(factory->CreateViewTabTable(nullptr), nullptr);

    const auto genSpec = factory->CreateObjGenSpecTable(nullptr);
    EXPECT_TRUE(type == 4 ? Is<ObjGenSpecTableTeradata>(genSpec) : Is<ObjGenSpecTable>(genSpec));
    const auto mappings = factory->CreateDisabledLoadTypeMappingsTable(nullptr);
    const auto stageColumns = factory->CreateStageColTable(nullptr);
    const auto stageTables = factory->CreateStageTabTable(nullptr);
    switch (type) {
      case 2:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableSqlServer>(mappings));
        EXPECT_TRUE(Is<StageColTableSqlServer>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableSqlServer>(stageTables));
        break;
      case 3:
        EXPECT_TRUE(Is<DisabledLoadTypeMappingsTableDb2>(mappings));
        EXPECT_TRUE(Is<StageColTableDb2>(stageColumns));
        EXPECT_TRUE(Is<StageTabTableDb2>(stageTables));
        break;
      case 4:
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

TEST_F(StageTablesFactoryTest, AnUnknownRepositoryTypeRefusesOnlyTheFlavouredPairsButGenerationSpecifications) {
  auto factory = MakeFactory(0);
  EXPECT_TRUE(Is<ObjGenSpecTable>(factory->CreateObjGenSpecTable(nullptr)));
  EXPECT_NE(factory->CreateViewTabTable(nullptr), nullptr);
  EXPECT_NE(factory->CreateTableAttributesTable(nullptr), nullptr);
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { factory->CreateDisabledLoadTypeMappingsTable(nullptr); },
           [&] { factory->CreateStageColTable(nullptr); },
           [&] { factory->CreateStageTabTable(nullptr); },
       }) {
    try {
      create();
      ADD_FAILURE() << "type 0 was accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unsupported metadata repository type");
    }
  }
  // A lease form leases first, and the record keeps the lease after the refusal.
  Rdbms::PooledStatementLease lease;
  EXPECT_THROW(factory->CreateStageColTable(lease), std::runtime_error);
  EXPECT_NE(lease.GetStatement(), nullptr);
}

TEST_F(StageTablesFactoryTest, TheLeaseFormsWorkOnTheLeasedStatement) {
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

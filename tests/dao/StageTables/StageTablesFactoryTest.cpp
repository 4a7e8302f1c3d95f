// The factory makes every class of the stage-table, table-attribute and view family for each
// repository type, through both creation forms.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dao/StageTables/DisabledLoadTypeMappingsTable.h"
#include "dao/StageTables/ObjGenSpecTable.h"
#include "dao/StageTables/ScriptProcRunnerTable.h"
#include "dao/StageTables/StageColNames.h"
#include "dao/StageTables/StageColSourceTables.h"
#include "dao/StageTables/StageColTable.h"
#include "dao/StageTables/StageTabKeys.h"
#include "dao/StageTables/StageTabTable.h"
#include "dao/StageTables/TableAttributesTable.h"
#include "dao/StageTables/TableAttributesVTable.h"
#include "dao/StageTables/TableSpaceTable.h"
#include "dao/StageTables/ViewReplTable.h"
#include "dao/StageTables/ViewTabTable.h"
#include "rdbms/ConnectionStatementPool.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::FactoryOfRepositoryType;
using Testing::IsOfClass;

// Asks the factory for the classes of this family under four repository types and checks what
// comes back. For nine of them a non-null object is enough; generation specifications must have a
// Teradata class or the common one; mappings, stage columns and stage tables must have the class
// of their own type. A second test shows which creators still work when the type is unknown. The
// last one passes empty leases and runs a query through the objects it gets.
TEST(StageTablesFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  // One statement can serve all the objects because they are just created here and have no SQL to
  // run.
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  for (const std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    const auto factory = FactoryOfRepositoryType(type);
    // Adds the repository type to a failure message, which otherwise would not tell which pass of
    // the loop failed.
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
    // Teradata has its own class here, and the other three types share the common one.
    EXPECT_TRUE(type == Testing::kTeradata ? IsOfClass<ObjGenSpecTableTeradata>(genSpec)
                                           : IsOfClass<ObjGenSpecTable>(genSpec));
    const auto mappings = factory->CreateDisabledLoadTypeMappingsTable(statement);
    const auto stageColumns = factory->CreateStageColTable(statement);
    const auto stageTables = factory->CreateStageTabTable(statement);
    switch (type) {
      case Testing::kSqlServer:
        EXPECT_TRUE(IsOfClass<DisabledLoadTypeMappingsTableSqlServer>(mappings));
        EXPECT_TRUE(IsOfClass<StageColTableSqlServer>(stageColumns));
        EXPECT_TRUE(IsOfClass<StageTabTableSqlServer>(stageTables));
        break;
      case Testing::kDb2:
        EXPECT_TRUE(IsOfClass<DisabledLoadTypeMappingsTableDb2>(mappings));
        EXPECT_TRUE(IsOfClass<StageColTableDb2>(stageColumns));
        EXPECT_TRUE(IsOfClass<StageTabTableDb2>(stageTables));
        break;
      case Testing::kTeradata:
        EXPECT_TRUE(IsOfClass<DisabledLoadTypeMappingsTableTeradata>(mappings));
        EXPECT_TRUE(IsOfClass<StageColTableTeradata>(stageColumns));
        EXPECT_TRUE(IsOfClass<StageTabTableTeradata>(stageTables));
        break;
      // Oracle is the one type left for this branch. A type added to the list above would land
      // here too and be compared with the Oracle classes, so it needs a case of its own.
      default:
        EXPECT_TRUE(IsOfClass<DisabledLoadTypeMappingsTableOracle>(mappings));
        EXPECT_TRUE(IsOfClass<StageColTableOracle>(stageColumns));
        EXPECT_TRUE(IsOfClass<StageTabTableOracle>(stageTables));
        break;
    }
  }
}

// Type 0 is none of the four types used above. It separates the creators that must know the
// flavour from those that can do without it.
TEST(StageTablesFactoryTest, AnUnknownRepositoryTypeRefusesTheFlavouredPairsButGenerationSpecifications) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  const auto factory = FactoryOfRepositoryType(0);
  // The common class serves as the fallback, so an unknown type gets an object here and not an
  // exception.
  EXPECT_TRUE(IsOfClass<ObjGenSpecTable>(factory->CreateObjGenSpecTable(statement)));
  EXPECT_NE(factory->CreateViewTabTable(statement), nullptr);
  EXPECT_NE(factory->CreateTableAttributesTable(statement), nullptr);
  // The calls are wrapped in lambdas so that the helper can run them one by one. Called directly,
  // the first exception would end the test before the other creators were tried.
  Testing::ExpectEachRefusesTheRepositoryType({
      [&] { factory->CreateDisabledLoadTypeMappingsTable(statement); },
      [&] { factory->CreateStageColTable(statement); },
      [&] { factory->CreateStageTabTable(statement); },
  });
}

using StageTablesLeaseTest = Testing::TdLiteRepositoryTest;

TEST_F(StageTablesLeaseTest, TheLeaseFormsWorkOnTheLeasedStatement) {
  Rdbms::PooledStatementLease lease;
  auto keys = Factory().CreateStageTabKeys(lease);
  // The lease went in empty, so the statement it now holds came from the factory. The assertion
  // stops the test here if there is none, before the query needs it.
  ASSERT_NE(lease.GetStatement(), nullptr);
  // An empty result from the empty table shows that the query ran.
  EXPECT_TRUE(keys->GetAll()->IsEmpty());

  // A second lease gives the mappings a record of their own and leaves the one behind the keys
  // object untouched.
  Rdbms::PooledStatementLease mappingsLease;
  auto mappings = Factory().CreateDisabledLoadTypeMappingsTable(mappingsLease);
  ASSERT_NE(mappingsLease.GetStatement(), nullptr);
  EXPECT_TRUE(mappings->GetAll()->IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Dao

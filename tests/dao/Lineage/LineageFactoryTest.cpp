// The factory's pairs of the lineage, column-relationship and object-usage classes: which class
// each builds for each repository type, and the few departures from the common creation forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/ColumnRelationship/AllStageColumnRelationshipsJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipStageColJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipTable.h"
#include "dao/ColumnRelationship/DataVaultRelationshipJoin.h"
#include "dao/ColumnRelationship/StageColColumnRelationshipJoin.h"
#include "dao/DaoCreationPairs.h"
#include "dao/Lineage/ArtificialKeyJoin.h"
#include "dao/Lineage/BasicColumnInfo.h"
#include "dao/Lineage/CollectAutoAddJoins.h"
#include "dao/Lineage/GetColumnsJoin.h"
#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetSourceTableJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"
#include "dao/ObjectUsage/GetConnectionDbTypeFromTargetKeyJoin.h"
#include "dao/ObjectUsage/GetExternalTargetsJoin.h"
#include "dao/ObjectUsage/GetScriptLineContainingObjectJoin.h"
#include "dao/ObjectUsage/ListJobsContainingObjectNameJoin.h"
#include "dao/ObjectUsage/ListLoadTablesLoadingFromDwJoin.h"
#include "dao/ObjectUsage/ListLoadTablesWithAConnectionJoin.h"
#include "dao/ObjectUsage/ListObjectsAndProjectsJoin.h"
#include "dao/ObjectUsage/ListOlapCubeMeasuresWithNameJoin.h"
#include "dao/ObjectUsage/ListOlapDimAttribSourcesWithNameJoin.h"
#include "dao/ObjectUsage/ListScriptsContainingObjectJoin.h"
#include "dao/ObjectUsage/ScriptWithScriptLanguageJoin.h"
#include "dao/ObjectUsage/ShortNameJoin.h"
#include "dao/ObjectUsage/TaskAndJobControlJoin.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ExceptionText;

// Every pair of these families with the one class it builds whatever the repository type.
#define KV_LINEAGE_SINGLE_CLASS_PAIRS(PAIR) \
  PAIR(BasicColumnInfo)                      \
  PAIR(ColumnRelationshipTable)              \
  PAIR(ListScriptsContainingObjectJoin)      \
  PAIR(GetScriptLineContainingObjectJoin)    \
  PAIR(AllStageColumnRelationshipsJoin)      \
  PAIR(ColumnRelationshipStageColJoin)       \
  PAIR(DataVaultRelationshipJoin)            \
  PAIR(StageColColumnRelationshipJoin)       \
  PAIR(CollectAutoAddJoins)                  \
  PAIR(ListLoadTablesLoadingFromDwJoin)      \
  PAIR(ArtificialKeyJoin)                    \
  PAIR(ListOlapCubeMeasuresWithNameJoin)     \
  PAIR(ListOlapDimAttribSourcesWithNameJoin) \
  PAIR(GetSourceColumnJoin)                  \
  PAIR(GetSourceTableJoin)                   \
  PAIR(GetColumnsJoin)                       \
  PAIR(GetTableSources)                      \
  PAIR(GetExternalTableSources)              \
  PAIR(ListObjectsAndProjectsJoin)           \
  PAIR(ShortNameJoin)                        \
  PAIR(ListJobsContainingObjectNameJoin)     \
  PAIR(TaskAndJobControlJoin)                \
  PAIR(ListLoadTablesWithAConnectionJoin)    \
  PAIR(GetExternalTargetsJoin)               \
  PAIR(GetConnectionDbTypeFromTargetKeyJoin) \
  PAIR(ScriptWithScriptLanguageJoin)

// Runs the factory on the fixture's seeded repository. The helper covers the pairs whose class
// does not depend on the repository type, so the tests spell out only the two pairs that do. It
// returns names instead of asserting on the spot, so one run reports every wrong pair at once.
class LineageFactoryTest : public Testing::LineageRepositoryTest {
 protected:
  // The class names that both forms of every single-class pair build, for the factory's type.
  std::vector<std::string> BuildEverySingleClassPair(TwoConnectionMetadataDaoFactory& factory) {
    std::vector<std::string> failures;
// The braces give each expansion its own scope, so the same local names can repeat and every pair
// starts from an unused lease. A pair that builds another class, or returns null, fails the
// dynamic_cast and adds its name. For ShortNameJoin the entries would be "ShortNameJoin" for the
// statement form and "ShortNameJoin (lease)" for the lease form.
#define KV_CHECK_PAIR(Name)                                                                 \
  {                                                                                         \
    Rdbms::PooledStatementLease lease;                                                      \
    auto onStatement = factory.Create##Name(nullptr);                                       \
    auto onLease = factory.Create##Name(lease);                                             \
    if (dynamic_cast<Name*>(onStatement.get()) == nullptr) failures.push_back(#Name);       \
    if (dynamic_cast<Name*>(onLease.get()) == nullptr) failures.push_back(#Name " (lease)"); \
  }
    // Expands to one checked block per listed pair, so a pair added to the list is tested here
    // without further edits. The list must hold only pairs that accept both a null statement and a
    // lease.
    KV_LINEAGE_SINGLE_CLASS_PAIRS(KV_CHECK_PAIR)
#undef KV_CHECK_PAIR
    return failures;
  }
};

using Testing::Is;

TEST_F(LineageFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  // The expected classes appear in no parameter, so they cannot be deduced. That is why the calls
  // below name them through operator().
  auto check = [&]<typename DerivedColumns, typename DeprecatedUsage>(std::int32_t type) {
    auto factory = MakeFactory(type);
    // Comparing with an empty vector instead of testing empty() makes a failure print the names of
    // the wrong pairs.
    EXPECT_EQ(BuildEverySingleClassPair(*factory), std::vector<std::string>{}) << type;
    // A single lease serves both flavoured pairs, so the second lease form is called with a lease
    // the first has already used.
    Rdbms::PooledStatementLease lease;
    EXPECT_TRUE(Is<DerivedColumns>(factory->CreateGetDerivedKeyAndColumn(nullptr))) << type;
    EXPECT_TRUE(Is<DerivedColumns>(factory->CreateGetDerivedKeyAndColumn(lease))) << type;
    EXPECT_TRUE(Is<DeprecatedUsage>(factory->CreateFindDeprecatedObjectUsageJoin(nullptr))) << type;
    EXPECT_TRUE(Is<DeprecatedUsage>(factory->CreateFindDeprecatedObjectUsageJoin(lease))) << type;
  };
  // Each call ties a repository type number to its two flavours: type 2 must give the SQL Server
  // classes, 3 the Db2 ones, 4 Teradata and 5 Oracle, from the statement form and the lease form
  // alike.
  check.operator()<GetDerivedKeyAndColumnSqlServer, FindDeprecatedObjectUsageJoinSqlServer>(2);
  check.operator()<GetDerivedKeyAndColumnDb2, FindDeprecatedObjectUsageJoinDb2>(3);
  check.operator()<GetDerivedKeyAndColumnTeradata, FindDeprecatedObjectUsageJoinTeradata>(4);
  check.operator()<GetDerivedKeyAndColumnOracle, FindDeprecatedObjectUsageJoinOracle>(5);
}

TEST_F(LineageFactoryTest, TheTwoFlavouredPairsRefuseAnUnknownRepositoryTypeAndTheOthersDoNot) {
  // Type 0 is none of the four types checked above. The single-class pairs must still build with
  // it, because they do not choose a class by type.
  auto factory = MakeFactory(0);
  EXPECT_EQ(BuildEverySingleClassPair(*factory), std::vector<std::string>{});
  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // lambdas would have different types and the braced list could not be deduced.
  for (auto create : {+[](TwoConnectionMetadataDaoFactory& f) { f.CreateGetDerivedKeyAndColumn(nullptr); },
                      +[](TwoConnectionMetadataDaoFactory& f) { f.CreateFindDeprecatedObjectUsageJoin(nullptr); }}) {
    EXPECT_EQ(ExceptionText([&] { create(*factory); }), "Unsupported metadata repository type");
  }
  // Declared outside the call so that its state can be looked at after the exception has unwound.
  Rdbms::PooledStatementLease lease;
  EXPECT_EQ(ExceptionText([&] { factory->CreateGetDerivedKeyAndColumn(lease); }),
            "Unsupported metadata repository type");
  EXPECT_NE(lease.GetStatement(), nullptr) << "the lease is taken before the type is refused, and kept";

  // Without a connection the factory cannot make a statement, which shows which form tries first:
  // the derived-column pair settles its statement before it reads the type.
  TwoConnectionMetadataDaoFactory unconnected(Handles().environment, KvOdbcHandle(), KvOdbcHandle());
  // The factory has neither a connection nor a usable type, so whichever check runs first decides
  // the message. Here the missing connection is reported.
  EXPECT_EQ(ExceptionText([&] { unconnected.CreateGetDerivedKeyAndColumn(nullptr); }),
            "Unable to retrieve an active connection");
  // Same factory, opposite order: the type is refused before a statement is asked for, so the
  // missing connection never shows. Swapping the two steps in either creation method would change
  // the message and fail this test.
  EXPECT_EQ(ExceptionText([&] { unconnected.CreateFindDeprecatedObjectUsageJoin(nullptr); }),
            "Unsupported metadata repository type");
}

// Three classes copy the qualifier and terminator when they are made and outlive their factory.
TEST_F(LineageFactoryTest, CopiedSettingsObjectsWorkAfterTheFactoryIsGone) {
  const int connection = Seed().AddConnection({.name = "Warehouse's", .databaseType = 4});
  const int target = Seed().AddTarget({.name = "Sales", .connectionKey = connection});
  const int table = AddTableObject("Stage_A", 7, "kv_stage_tab", "st");
  // The source table and column stay empty, since only the data type is read back below.
  AddColumn("kv_stage_col", "sc", table, "Key_A", "", "", 1, {{"sc_data_type", std::string("INTEGER")}});

  // Declared before the inner block so the objects survive it, while the factory made inside is
  // destroyed at its closing brace.
  std::shared_ptr<IBasicColumnInfo> columns;
  std::shared_ptr<IGetExternalTargetsJoin> targets;
  std::shared_ptr<IGetConnectionDbTypeFromTargetKeyJoin> connectionOfTarget;
  {
    auto factory = MakeFactory(4);
    columns = factory->CreateBasicColumnInfo(nullptr);
    targets = factory->CreateGetExternalTargetsJoin(nullptr);
    connectionOfTarget = factory->CreateGetConnectionDbTypeFromTargetKeyJoin(nullptr);
  }
  // Each query first runs here, after the factory has gone, so its text can use only what the
  // object itself holds. Current() is read without advancing, which relies on the result already
  // standing on its first row. The 7 is the object type the stage table was seeded with.
  EXPECT_EQ(Rdbms::ToWString(columns->GetColumnInfo(table, 7)->Current().dataType), L"INTEGER");
  EXPECT_EQ(targets->GetExternalTargets(9)->Current().targetKey.Value(), target);
  EXPECT_EQ(connectionOfTarget->GetConnectionDbTypeFromTargetKey(target)->Current().connectionKey.Value(), connection);
}

}  // namespace
}  // namespace Kelvarin::Dao

// The factory makes every class of the description-table, catalog and load-table family for each
// repository type, and the rows of whole tables map their tables' columns in order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dao/MetaTables/LoadTabTable.h"
#include "dao/MetaTables/MetaAdminTable.h"
#include "dao/MetaTables/MetaDbFunctionsTable.h"
#include "dao/MetaTables/MetaNamesTable.h"
#include "dao/MetaTables/MetaTabCols.h"
#include "dao/MetaTables/MetaTable.h"
#include "dao/MetaTables/MetaTablesTable.h"
#include "dao/MetaTables/SysColumnsTable.h"
#include "dao/MetaTables/VersionSequenceTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::FactoryOfRepositoryType;
using Testing::IsFlavourOf;
using Testing::IsOfClass;
using Testing::TableColumnNames;

// Checks that the factory hands out the right class for each repository type and that the row
// types agree with the tables they are read from. Some tables have one class for all repository
// types, others have one class per type. That split decides what an unknown type does: the first
// kind is still built, the second is refused. The statement passed in is a recording one, so these
// classes are built without a database connection.
TEST(MetaTablesFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  for (const std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    const auto factory = FactoryOfRepositoryType(type);
    SCOPED_TRACE(type);
    // These five have a single class whatever the repository type is, so the same class is
    // expected on each pass of the loop.
    EXPECT_TRUE(IsOfClass<MetaTable>(factory->CreateMetaTable(statement)));
    EXPECT_TRUE(IsOfClass<MetaNamesTable>(factory->CreateMetaNamesTable(statement)));
    EXPECT_TRUE(IsOfClass<MetaTablesTable>(factory->CreateMetaTablesTable(statement)));
    EXPECT_TRUE(IsOfClass<MetaAdminTable>(factory->CreateMetaAdminTable(statement)));
    EXPECT_TRUE(IsOfClass<LoadTabTable>(factory->CreateLoadTabTable(statement)));
    // The classes are given in the order SQL Server, DB2, Teradata, Oracle, and the type picks
    // which of them is expected. The extra parentheses are needed because the preprocessor would
    // otherwise split the macro argument at the commas of the template list.
    EXPECT_TRUE((IsFlavourOf<VersionSequenceTableSqlServer, VersionSequenceTableDb2, VersionSequenceTableTeradata,
                             VersionSequenceTableOracle>(type, factory->CreateVersionSequenceTable(statement))));
    EXPECT_TRUE((IsFlavourOf<MetaDbFunctionsTableSqlServer, MetaDbFunctionsTableDb2, MetaDbFunctionsTableTeradata,
                             MetaDbFunctionsTableOracle>(type, factory->CreateMetaDbFunctionsTable(statement))));
    EXPECT_TRUE(
        (IsFlavourOf<SysColumnsTableSqlServer, SysColumnsTableDb2, SysColumnsTableTeradata, SysColumnsTableOracle>(
            type, factory->CreateSysColumnsTable(statement))));
    EXPECT_TRUE((IsFlavourOf<MetaTabColsSqlServer, MetaTabColsDb2, MetaTabColsTeradata, MetaTabColsOracle>(
        type, factory->CreateMetaTabCols(statement))));
  }
}

TEST(MetaTablesFactoryTest, AnUnknownRepositoryTypeRefusesOnlyTheFlavouredPairs) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  // Type 0 is none of the four known types. Making the factory still succeeds; the refusal comes
  // when a class that depends on the type is asked for.
  const auto factory = FactoryOfRepositoryType(0);
  EXPECT_NE(factory->CreateMetaTable(statement), nullptr);
  EXPECT_NE(factory->CreateLoadTabTable(statement), nullptr);
  // Each call is wrapped in a lambda so that it runs inside the helper, where its exception can be
  // caught; called directly, the first refusal would end the test.
  Testing::ExpectEachRefusesTheRepositoryType({
      [&] { factory->CreateVersionSequenceTable(statement); },
      [&] { factory->CreateMetaDbFunctionsTable(statement); },
      [&] { factory->CreateSysColumnsTable(statement); },
      [&] { factory->CreateMetaTabCols(statement); },
  });
}

TEST(MetaTablesFactoryTest, RowsMapTheirTablesColumnsInOrder) {
  // A column added to a table must also be added to its row type, at the same position, or this
  // comparison fails.
  EXPECT_EQ(ColumnMapNames<MetaTableRow>(), TableColumnNames("kv_meta"));
  EXPECT_EQ(ColumnMapNames<MetaDbFunctionsTableRow>(), TableColumnNames("kv_meta_db_functions"));
  EXPECT_EQ(ColumnMapNames<MetaNamesTableRow>(), TableColumnNames("kv_meta_names"));
  EXPECT_EQ(ColumnMapNames<MetaTablesTableRow>(), TableColumnNames("kv_meta_tables"));
  EXPECT_EQ(ColumnMapNames<MetaAdminTableRow>(), TableColumnNames("kv_meta_admin"));
  EXPECT_EQ(ColumnMapNames<LoadTabTableRow>(), TableColumnNames("kv_load_tab"));
  // The equalities above would still hold if a column were missing on both sides, so the fixed
  // counts pin the size of three of the tables. They have to be raised when a column is added.
  EXPECT_EQ(ColumnMapNames<MetaTableRow>().size(), 22u);
  EXPECT_EQ(ColumnMapNames<MetaAdminTableRow>().size(), 37u);
  EXPECT_EQ(ColumnMapNames<LoadTabTableRow>().size(), 81u);
}

}  // namespace
}  // namespace Kelvarin::Dao

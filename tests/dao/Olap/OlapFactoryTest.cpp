// The factory makes every class of the OLAP and cube family for each repository type, and the
// rows of whole tables map their tables' columns in order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dao/Olap/CubeDimTable.h"
#include "dao/Olap/CubeHieTable.h"
#include "dao/Olap/CubeTabTable.h"
#include "dao/Olap/OlapCubeActTable.h"
#include "dao/Olap/OlapCubeDimTable.h"
#include "dao/Olap/OlapDbTable.h"
#include "dao/Olap/OlapDimAttTable.h"
#include "dao/Olap/OlapDimHieTable.h"
#include "dao/Olap/OlapMgpMeaTable.h"
#include "dao/Olap/OlapMgpTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::FactoryOfRepositoryType;
using Testing::IsFlavourOf;
using Testing::IsOfClass;
using Testing::TableColumnNames;

// Checks what the factory builds and how the row types are laid out, without running any SQL. For
// each of the four repository types it asks for every table of the family and compares the class
// it gets: most tables have one class for all types, while three have a flavour per type. A type
// the factory doesn't know is refused for those three only. The last test compares the column map
// of each row with the columns of its table.
TEST(OlapFactoryTest, EveryPairBuildsItsClassForEachRepositoryType) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  for (const std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    const auto factory = FactoryOfRepositoryType(type);
    SCOPED_TRACE(type);
    // These eight classes don't depend on the repository type, so the check isn't given one.
    EXPECT_TRUE(IsOfClass<OlapDimAttTable>(factory->CreateOlapDimAttTable(statement)));
    EXPECT_TRUE(IsOfClass<OlapDimHieTable>(factory->CreateOlapDimHieTable(statement)));
    EXPECT_TRUE(IsOfClass<OlapCubeDimTable>(factory->CreateOlapCubeDimTable(statement)));
    EXPECT_TRUE(IsOfClass<OlapMgpTable>(factory->CreateOlapMgpTable(statement)));
    EXPECT_TRUE(IsOfClass<OlapCubeActTable>(factory->CreateOlapCubeActTable(statement)));
    EXPECT_TRUE(IsOfClass<CubeDimTable>(factory->CreateCubeDimTable(statement)));
    EXPECT_TRUE(IsOfClass<CubeHieTable>(factory->CreateCubeHieTable(statement)));
    EXPECT_TRUE(IsOfClass<CubeTabTable>(factory->CreateCubeTabTable(statement)));
    // The flavours are listed as SQL Server, DB2, Teradata, Oracle, and the check picks the one
    // that belongs to the type. The extra parentheses keep the commas of the template arguments
    // from splitting the macro's argument.
    EXPECT_TRUE((IsFlavourOf<OlapDbTableSqlServer, OlapDbTableDb2, OlapDbTableTeradata, OlapDbTableOracle>(
        type, factory->CreateOlapDbTable(statement))));
    EXPECT_TRUE((IsFlavourOf<CubeDbTableSqlServer, CubeDbTableDb2, CubeDbTableTeradata, CubeDbTableOracle>(
        type, factory->CreateCubeDbTable(statement))));
    EXPECT_TRUE(
        (IsFlavourOf<OlapMgpMeaTableSqlServer, OlapMgpMeaTableDb2, OlapMgpMeaTableTeradata, OlapMgpMeaTableOracle>(
            type, factory->CreateOlapMgpMeaTable(statement))));
  }
}

TEST(OlapFactoryTest, AnUnknownRepositoryTypeRefusesOnlyTheFlavouredPairs) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  // Making the factory succeeds even for this type; the refusal comes only when a flavoured table
  // is asked for.
  const auto factory = FactoryOfRepositoryType(0);
  EXPECT_NE(factory->CreateCubeTabTable(statement), nullptr);
  EXPECT_NE(factory->CreateOlapDimAttTable(statement), nullptr);
  // Each creation is a callable of its own, so that every one of them can be seen to refuse.
  Testing::ExpectEachRefusesTheRepositoryType({
      [&] { factory->CreateOlapDbTable(statement); },
      [&] { factory->CreateCubeDbTable(statement); },
      [&] { factory->CreateOlapMgpMeaTable(statement); },
  });
}

// The lists are compared whole, so a column that is missing, added or out of place in a row's map
// fails. A change to a table's columns needs the same change in its row.
TEST(OlapFactoryTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<OlapDbTableRow>(), TableColumnNames("kv_olap_db"));
  EXPECT_EQ(ColumnMapNames<CubeDbTableRow>(), TableColumnNames("kv_cube_db"));
  EXPECT_EQ(ColumnMapNames<OlapDimAttTableRow>(), TableColumnNames("kv_olap_dim_att"));
  EXPECT_EQ(ColumnMapNames<OlapDimHieTableRow>(), TableColumnNames("kv_olap_dim_hie"));
  EXPECT_EQ(ColumnMapNames<OlapCubeDimTableRow>(), TableColumnNames("kv_olap_cube_dim"));
  EXPECT_EQ(ColumnMapNames<OlapMgpTableRow>(), TableColumnNames("kv_olap_mgp"));
  EXPECT_EQ(ColumnMapNames<OlapMgpMeaTableRow>(), TableColumnNames("kv_olap_mgp_mea"));
  EXPECT_EQ(ColumnMapNames<OlapCubeActTableRow>(), TableColumnNames("kv_olap_cube_act"));
  EXPECT_EQ(ColumnMapNames<CubeDimTableRow>(), TableColumnNames("kv_cube_dim"));
  EXPECT_EQ(ColumnMapNames<CubeHieTableRow>(), TableColumnNames("kv_cube_hie"));
  EXPECT_EQ(ColumnMapNames<CubeTabTableRow>(), TableColumnNames("kv_cube_tab"));
  // Comparing two lists can't notice when both are wrong in the same way, for instance both empty.
  // Fixed counts for seven of the tables guard against that.
  const std::vector<std::size_t> sizes = {
      ColumnMapNames<OlapDbTableRow>().size(),      ColumnMapNames<OlapDimAttTableRow>().size(),
      ColumnMapNames<OlapMgpTableRow>().size(),     ColumnMapNames<OlapMgpMeaTableRow>().size(),
      ColumnMapNames<OlapCubeActTableRow>().size(), ColumnMapNames<CubeDimTableRow>().size(),
      ColumnMapNames<CubeTabTableRow>().size()};
  // In the order of the list above: 16 columns for kv_olap_db, 37 for kv_olap_dim_att, 70 for
  // kv_olap_mgp and so on up to 61 for kv_cube_tab. Adding a column to one of these tables means
  // changing its number here.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16, 37, 70, 41, 43, 49, 61}));
}

}  // namespace
}  // namespace Kelvarin::Dao

// Each row of a whole table maps that table's columns in the table's order.

#include <gtest/gtest.h>

#include "dao/StageTables/StageColTable.h"
#include "dao/StageTables/StageTabTable.h"
#include "dao/StageTables/TableAttributesTable.h"
#include "dao/StageTables/TableAttributesVTable.h"
#include "dao/StageTables/ViewReplTable.h"
#include "dao/StageTables/ViewTabTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

// Compares the column names mapped by six row types with the columns of their tables in the test
// repository, as ordered lists, so a moved, missing or extra column on either side fails.
TEST(StageTablesLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<TableAttributesTableRow>(), TableColumnNames("kv_table_attributes"));
  EXPECT_EQ(ColumnMapNames<TableAttributesVTableRow>(), TableColumnNames("kv_table_attributes_v"));
  EXPECT_EQ(ColumnMapNames<StageTabTableRow>(), TableColumnNames("kv_stage_tab"));
  EXPECT_EQ(ColumnMapNames<StageColTableRow>(), TableColumnNames("kv_stage_col"));
  EXPECT_EQ(ColumnMapNames<ViewTabTableRow>(), TableColumnNames("kv_view_tab"));
  EXPECT_EQ(ColumnMapNames<ViewReplTableRow>(), TableColumnNames("kv_view_repl"));
  // The fixed counts catch what the lists cannot: a column dropped from both the row and the table
  // leaves the lists equal, but no longer 38 long. A column added on purpose needs its count
  // changed here too.
  EXPECT_EQ(ColumnMapNames<TableAttributesTableRow>().size(), 38u);
  EXPECT_EQ(ColumnMapNames<StageTabTableRow>().size(), 49u);
  EXPECT_EQ(ColumnMapNames<StageColTableRow>().size(), 49u);
  EXPECT_EQ(ColumnMapNames<ViewTabTableRow>().size(), 51u);
  EXPECT_EQ(ColumnMapNames<ViewReplTableRow>().size(), 17u);
}

}  // namespace
}  // namespace Kelvarin::Dao

// Each row of the procedure tables maps its tables' columns in the tables' order; the tables of a
// Teradata repository have the same layout.

#include <gtest/gtest.h>

#include "dao/Procedures/ProHeaderTable.h"
#include "dao/Procedures/ProLineTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

TEST(ProceduresLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<ProHeaderTableRow>(), TableColumnNames("kv_pro_header"));
  EXPECT_EQ(ColumnMapNames<ProHeaderTableRow>(), TableColumnNames("kv_zt_pro_header"));
  EXPECT_EQ(ColumnMapNames<ProLineTableRow>(), TableColumnNames("kv_pro_line"));
  EXPECT_EQ(ColumnMapNames<ProLineTableRow>(), TableColumnNames("kv_zt_pro_line"));
}

}  // namespace
}  // namespace Kelvarin::Dao

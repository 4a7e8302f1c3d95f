// Each row of the script tables maps its table's columns in the table's order.

#include <gtest/gtest.h>

#include "dao/Scripts/ScrHeaderTable.h"
#include "dao/Scripts/ScrLineTable.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

TEST(ScriptsLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<ScrHeaderTableRow>(), TableColumnNames("kv_scr_header"));
  EXPECT_EQ(ColumnMapNames<ScrLineTableRow>(), TableColumnNames("kv_scr_line"));
  EXPECT_EQ(ColumnMapNames<ScriptLanguageTableRow>(), TableColumnNames("kv_script_language"));
}

}  // namespace
}  // namespace Kelvarin::Dao

// Each row of the work tables maps its table's columns in the table's order.

#include <gtest/gtest.h>

#include "dao/WorkTables/WrkAuditLogTable.h"
#include "dao/WorkTables/WrkDependencyTable.h"
#include "dao/WorkTables/WrkJobCtrlTable.h"
#include "dao/WorkTables/WrkJobDependencyTable.h"
#include "dao/WorkTables/WrkJobRunTable.h"
#include "dao/WorkTables/WrkJobThreadTable.h"
#include "dao/WorkTables/WrkMonJobTable.h"
#include "dao/WorkTables/WrkTaskCtrlTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

// Compares two lists of column names for a row type: the ones its column map yields and the ones
// reported for the named table. The lists are compared element by element, so a missing, extra,
// renamed or swapped column fails the matching line. EXPECT_EQ lets the later tables be checked
// after one has failed.
TEST(WorkTablesLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<WrkJobCtrlTableRow>(), TableColumnNames("kv_wrk_job_ctrl"));
  EXPECT_EQ(ColumnMapNames<WrkDependencyTableRow>(), TableColumnNames("kv_wrk_dependency"));
  EXPECT_EQ(ColumnMapNames<WrkJobDependencyTableRow>(), TableColumnNames("kv_wrk_job_dependency"));
  EXPECT_EQ(ColumnMapNames<WrkTaskCtrlTableRow>(), TableColumnNames("kv_wrk_task_ctrl"));
  EXPECT_EQ(ColumnMapNames<WrkJobRunTableRow>(), TableColumnNames("kv_wrk_job_run"));
  // The run row type serves the log table as well, so a column added to one of these two tables
  // has to be added to the other.
  EXPECT_EQ(ColumnMapNames<WrkJobRunTableRow>(), TableColumnNames("kv_wrk_job_log"));
  EXPECT_EQ(ColumnMapNames<WrkJobThreadTableRow>(), TableColumnNames("kv_wrk_job_thread"));
  EXPECT_EQ(ColumnMapNames<WrkMonJobTableRow>(), TableColumnNames("kv_wrk_mon_job"));
  EXPECT_EQ(ColumnMapNames<WrkAuditLogTableRow>(), TableColumnNames("kv_wrk_audit_log"));
  EXPECT_EQ(ColumnMapNames<WrkErrorLogTableRow>(), TableColumnNames("kv_wrk_error_log"));
  // The fixed sizes catch a column that is dropped from the map and the table together, which the
  // comparisons above would accept.
  EXPECT_EQ(ColumnMapNames<WrkJobCtrlTableRow>().size(), 69u);
  EXPECT_EQ(ColumnMapNames<WrkJobRunTableRow>().size(), 54u);
  EXPECT_EQ(ColumnMapNames<WrkMonJobTableRow>().size(), 64u);
}

}  // namespace
}  // namespace Kelvarin::Dao

// Each row that reads a whole table of the connection, type-mapping and settings families maps the
// table's columns in the table's order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dao/Connections/DatabaseTypeAttributesTable.h"
#include "dao/Connections/DbcConnectTable.h"
#include "dao/Connections/DbcTargetTable.h"
#include "dao/Settings/AppTable.h"
#include "dao/Settings/DwParameterTable.h"
#include "dao/Settings/MetaDocTable.h"
#include "dao/Settings/OrvCliAuditLogTable.h"
#include "dao/Settings/UIConfigurationsTable.h"
#include "dao/Settings/UserAdmTable.h"
#include "dao/Settings/UserLoginTable.h"
#include "dao/TypeMapping/MetaWizardNameTable.h"
#include "dao/TypeMapping/MetaWizardSetTable.h"
#include "dao/TypeMapping/MetaWizardTypeTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

// Compares, table by table, the column names a row class maps with the column names of the table
// itself. Both sides are ordered lists, so a missing, extra or swapped column makes the comparison
// fail. A row class and its table therefore have to change together, at the same position in both.
TEST(ConnectionsLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<DbcConnectTableRow>(), TableColumnNames("kv_dbc_connect"));
  // The version table has the connection table's columns behind a leading version number, so its
  // expected list is built from the same map: 1 + 42 = 43 names.
  std::vector<std::string> versioned = {"dc_version_no"};
  for (const std::string& name : ColumnMapNames<DbcConnectTableRow>()) versioned.push_back(name);
  EXPECT_EQ(versioned, TableColumnNames("kv_dbc_connect_v"));
  EXPECT_EQ(ColumnMapNames<DbcTargetTableRow>(), TableColumnNames("kv_dbc_target"));
  EXPECT_EQ(ColumnMapNames<DatabaseTypeAttributesTableRow>(), TableColumnNames("kv_database_type_attributes"));
  EXPECT_EQ(ColumnMapNames<MetaWizardSetTableRow>(), TableColumnNames("kv_meta_wizard_set"));
  EXPECT_EQ(ColumnMapNames<MetaWizardNameTableRow>(), TableColumnNames("kv_meta_wizard_name"));
  EXPECT_EQ(ColumnMapNames<MetaWizardTypeTableRow>(), TableColumnNames("kv_meta_wizard_type"));
  EXPECT_EQ(ColumnMapNames<AppTableRow>(), TableColumnNames("kv_app"));
  EXPECT_EQ(ColumnMapNames<MetaDocTableRow>(), TableColumnNames("kv_meta_doc"));
  EXPECT_EQ(ColumnMapNames<UserAdmTableRow>(), TableColumnNames("kv_user_adm"));
  EXPECT_EQ(ColumnMapNames<UserLoginTableRow>(), TableColumnNames("kv_user_login"));
  EXPECT_EQ(ColumnMapNames<DwParameterTableRow>(), TableColumnNames("dw_parameter"));
  EXPECT_EQ(ColumnMapNames<UIConfigurationsJsonTableRow>(), TableColumnNames("kv_ui_config"));
  EXPECT_EQ(ColumnMapNames<OrvCliAuditLogTableRow>(), TableColumnNames("kv_orv_api_audit_log"));
  // The comparisons above would still hold if a column vanished from the row and the table alike.
  // The fixed counts catch that for these two wide tables, and need raising when a column is
  // added.
  EXPECT_EQ(ColumnMapNames<DbcConnectTableRow>().size(), 42u);
  EXPECT_EQ(ColumnMapNames<MetaDocTableRow>().size(), 98u);
}

}  // namespace
}  // namespace Kelvarin::Dao

// The two readers of the database catalog: on the Teradata test data source through the factory
// (the catalog describes the repository's own tables), and the catalog statements of the other
// flavours as text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/MetaTables/MetaTabCols.h"
#include "dao/MetaTables/SysColumnsTable.h"
#include "metacom/MetadataSettings.h"
#include "platform/Text.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The schema helper gives narrow names and the readers return wide ones. The order is kept,
// because the comparison below also checks column order.
std::vector<std::wstring> Wide(const std::vector<std::string>& names) {
  std::vector<std::wstring> wide;
  for (const std::string& name : names) wide.push_back(Platform::FromUtf8(name));
  return wide;
}

using CatalogColumnsTest = Testing::TdLiteRepositoryTest;

TEST_F(CatalogColumnsTest, ATablesColumnsComeInColumnOrder) {
  auto columns = Factory().CreateSysColumnsTable(nullptr);
  EXPECT_EQ(columns->GetByTableNameAndDatabaseName(L"kv_meta_tables", L"kvrepo"),
            (std::vector<std::wstring>{L"mt_name", L"mt_schema", L"mt_table", L"mt_version"}));
  // The expected names come from the test schema itself, so a column added to kv_load_tab needs no
  // change here.
  EXPECT_EQ(columns->GetByTableNameAndDatabaseName(L"kv_load_tab", L"kvrepo"),
            Wide(Testing::TableColumnNames("kv_load_tab")));
  // The apostrophe would end the SQL literal early if it were not doubled. An unknown table, or a
  // known one in another database, gives an empty list and no exception.
  EXPECT_THAT(columns->GetByTableNameAndDatabaseName(L"no_such'table", L"kvrepo"), IsEmpty());
  EXPECT_THAT(columns->GetByTableNameAndDatabaseName(L"kv_meta_tables", L"elsewhere"), IsEmpty());
}

TEST_F(CatalogColumnsTest, TheColumnTablesTellWhichObjectTypesKeepAColumn) {
  auto columns = Factory().CreateMetaTabCols(nullptr);
  // One column table can serve two object types: dc_ columns belong to 6 and 12, fc_ columns to 5
  // and 2. ElementsAre also fixes the order in which the types of a table are reported.
  EXPECT_THAT(columns->GetObjectTypesByColumnName(L"DC_Col_Name"), ElementsAre(6, 12));
  EXPECT_THAT(columns->GetObjectTypesByColumnName(L"fc_key_type"), ElementsAre(5, 2));
  EXPECT_THAT(columns->GetObjectTypesByColumnName(L"no_such_column"), IsEmpty());

  const std::vector<std::wstring> dimensionColumns = columns->GetColumnNamesByObjectType(12);
  // Types 6 and 12 share kv_dim_col, so both must list the same columns, as many as the table has.
  EXPECT_EQ(dimensionColumns, columns->GetColumnNamesByObjectType(6));
  EXPECT_EQ(dimensionColumns.size(), Testing::TableColumnNames("kv_dim_col").size());
  EXPECT_TRUE(std::is_sorted(dimensionColumns.begin(), dimensionColumns.end())) << "ordered by column name";
  EXPECT_EQ(dimensionColumns.front(), L"dc_additive_flag");
  try {
    columns->GetColumnNamesByObjectType(3);
    // ADD_FAILURE records the failure without throwing, so the handler below sees only exceptions
    // of the reader.
    ADD_FAILURE() << "a host script has no column table";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unknown object type in GetMetaColTableNameAndColumnPrefix()");
  }
}

// Pins the exact statement text for each database, with an apostrophe in both names to show that
// each literal doubles it. No database runs: the recording statement stores the text and plays
// back scripted rows.
TEST(SysColumnsTableFlavourTest, EachFlavourReadsItsOwnCatalog) {
  // SQL Server puts database and table into one OBJECT_ID literal, while the others compare them
  // separately. DB2 and Oracle fold the names to upper case, Teradata compares them as given, and
  // the Oracle text ends without a semicolon.
  const std::vector<std::pair<std::int32_t, std::wstring>> cases = {
      {Testing::kSqlServer,
       L"SELECT a.name FROM sysobjects b, syscolumns a\nWHERE b.id = OBJECT_ID(N'd''b.O''Brien')\nAND b.id = a.id\n"
       L"ORDER BY colid;"},
      {Testing::kDb2,
       L"SELECT ColName FROM SYSCAT.Columns\nWHERE TabName = UPPER('O''Brien')\nAND TabSchema = UPPER('d''b')\n"
       L"ORDER BY ColNo;"},
      {Testing::kTeradata,
       L"SELECT ColumnName FROM DBC.ColumnsV\nWHERE TableName = 'O''Brien'\nAND DatabaseName = 'd''b'\n"
       L"ORDER BY ColumnID ;"},
      {Testing::kOracle,
       L"SELECT column_name FROM all_tab_columns\nWHERE table_name = UPPER('O''Brien')\nAND owner = UPPER('d''b')\n"
       L"ORDER BY column_id"},
  };
  for (const auto& [type, text] : cases) {
    const auto factory = Testing::FactoryOfRepositoryType(type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // The rows are scripted as b, then a, and expected in that order: the reader passes on the
    // catalog's order and does not sort by name.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{L"b"}, {L"a"}});
    EXPECT_THAT(factory->CreateSysColumnsTable(statement)->GetByTableNameAndDatabaseName(L"O'Brien", L"d'b"),
                ElementsAre(L"b", L"a"))
        << type;
    EXPECT_THAT(statement->Texts(), ElementsAre(text));
  }
}

// Pins the two catalog statements of MetaTabCols for each database, and how the rows they return
// are turned into object types and column names.
TEST(MetaTabColsFlavourTest, EachFlavourReadsItsOwnCatalogAndMatchesNamesInTheProgram) {
  // A lookup by column name reads all twelve column tables in one statement. The list is part of
  // the pinned text, so a new column table must be added here in the same place as in the reader.
  const std::wstring list =
      L"'KV_AGG_COL','KV_DIM_COL','KV_EXPORT_COL','KV_FACT_COL','KV_JOIN_COL','KV_LOAD_COL','KV_NORMAL_COL',"
      L"'KV_ODS_COL','KV_RETRO_COL','KV_SOURCE_MAPPING_COL','KV_STAGE_COL','KV_VIEW_COL'";
  // byName is the statement for a lookup by column name, byType the one for object type 31, which
  // is kept in KV_NORMAL_COL.
  struct Case {
    std::int32_t repositoryType;
    std::wstring byName;
    std::wstring byType;
  };
  // DB2 and Teradata also restrict by schema, DB2 with the upper-case KVREPO and Teradata with
  // kvrepo as set; the SQL Server and Oracle statements name no schema. The column name being
  // looked for appears in none of them, since the rows are filtered after the query.
  for (const Case& c : std::vector<Case>{
           {Testing::kSqlServer,
            L"SELECT TABLE_NAME, COLUMN_NAME\nFROM INFORMATION_SCHEMA.COLUMNS\nWHERE TABLE_NAME IN (" + list +
                L")\nORDER BY COLUMN_NAME;",
            L"SELECT TABLE_NAME, COLUMN_NAME\nFROM INFORMATION_SCHEMA.COLUMNS\nWHERE TABLE_NAME = N'KV_NORMAL_COL'\n"
            L"ORDER BY COLUMN_NAME;"},
           {Testing::kDb2,
            L"SELECT TABNAME, COLNAME\nFROM SYSCAT.COLUMNS\nWHERE TABSCHEMA = 'KVREPO'\n  AND TABNAME IN (" + list +
                L")\nORDER BY COLNAME;",
            L"SELECT TABNAME, COLNAME\nFROM SYSCAT.COLUMNS\nWHERE TABSCHEMA = 'KVREPO'\n  AND TABNAME = "
            L"'KV_NORMAL_COL'\nORDER BY COLNAME;"},
           {Testing::kTeradata,
            L"SELECT TableName, ColumnName\nFROM DBC.Columns\nWHERE DatabaseName = 'kvrepo'\n  AND TableName IN (" +
                list + L")\nORDER BY ColumnName;",
            L"SELECT TableName, ColumnName\nFROM DBC.Columns\nWHERE DatabaseName = 'kvrepo'\n  AND TableName = "
            L"'KV_NORMAL_COL'\nORDER BY ColumnName;"},
           {Testing::kOracle,
            L"SELECT TABLE_NAME, COLUMN_NAME\nFROM USER_TAB_COLUMNS\nWHERE TABLE_NAME IN (" + list +
                L")\nORDER BY COLUMN_NAME",
            L"SELECT TABLE_NAME, COLUMN_NAME\nFROM USER_TAB_COLUMNS\nWHERE TABLE_NAME = 'KV_NORMAL_COL'\n"
            L"ORDER BY COLUMN_NAME"}}) {
    SCOPED_TRACE(c.repositoryType);
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto columns = factory->CreateMetaTabCols(statement);
    // Each row tests one rule: the first two match whatever the case of table or column, KV_OTHER
    // is not a column table, and x is a different column.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{
        {L"kv_fact_col", L"AMOUNT"}, {L"KV_AGG_COL", L"amount"}, {L"KV_OTHER", L"amount"}, {L"KV_DIM_COL", L"x"}});
    // The fact row gives 5 and 2, then the aggregate row gives 9, so the types follow the order of
    // the rows.
    EXPECT_THAT(columns->GetObjectTypesByColumnName(L"Amount"), ElementsAre(5, 2, 9));
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{L"KV_NORMAL_COL", L"nc_a"}, {L"KV_NORMAL_COL", L"nc_b"}});
    EXPECT_THAT(columns->GetColumnNamesByObjectType(31), ElementsAre(L"nc_a", L"nc_b"));
    // Exactly two statements may have run, one for each lookup and in the order of the calls.
    EXPECT_THAT(statement->Texts(), ElementsAre(c.byName, c.byType));
  }
}

TEST(MetaTabColsFlavourTest, AnEmptySchemaQualifierIsRefusedWhereTheSchemaIsRead) {
  // The settings are not handed to the factory, so this call has to come before the reader is
  // used. Teradata is chosen because its statements name the schema, as the cases above show.
  InitialiseMetadataSettings(L"kv_recording", L"kvuser", L"", L"kvrepo", L"", L"", Testing::kTeradata,
                             DsnArchitecture::Bits64);
  // Empty handles are enough here, because the reader works on the recording statement passed to
  // it.
  TwoConnectionMetadataDaoFactory factory{KvOdbcHandle(), KvOdbcHandle(), KvOdbcHandle()};
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto columns = factory.CreateMetaTabCols(statement);
  EXPECT_THROW(columns->GetObjectTypesByColumnName(L"x"), std::out_of_range);
  EXPECT_THROW(columns->GetColumnNamesByObjectType(6), std::out_of_range);
  EXPECT_THROW(columns->GetColumnNamesByObjectType(1), std::logic_error) << "the type is looked up first";
  // The exceptions come before any SQL is issued, so a bad setting never reaches the database.
  EXPECT_TRUE(statement->Texts().empty());
}

}  // namespace
}  // namespace Kelvarin::Dao

/*
 * Compares the CREATE TABLE text of several database types, and the statements to run after it,
 * with exact strings, line breaks included. Each test fills a table object, a storage record and,
 * for the CREATE text, a column list, and passes them to BuildTableDdlText or BuildTableFollowUps.
 * Storage records are often changed or reused between two calls, so a later expectation also
 * depends on what an earlier step set.
 */
#include "target/TableDdl.h"

#include <gtest/gtest.h>

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

// A stage table under one name in both name fields. The type name is set because failure messages
// quote it, as in "Alter Stage Table s.t owner has failed."
structKvlObject DdlTable(std::int32_t databaseType) {
  structKvlObject o;
  o.objectType = ObjectType::StageTable;
  o.databaseType = databaseType;
  o.typeName = L"Stage Table";
  o.statementName = o.fullName = L"s.t";
  return o;
}

ColumnDefinition Column(const wchar_t* name, const wchar_t* dataType) {
  ColumnDefinition column;
  column.name = name;
  column.dataType = dataType;
  return column;
}

// Hands out a reference to a static list that the next call replaces. Use it within the same
// expression, and never two lists in one call.
ColumnDefinitionList& DdlColumns(std::initializer_list<ColumnDefinition> definitions) {
  static std::unique_ptr<ColumnDefinitionList> list;
  list = MakeColumnDefinitionList();
  // The count is raised before it is used as the index, so columns start at entry 1 and entry 0
  // stays untouched.
  for (const ColumnDefinition& definition : definitions) list->entries[static_cast<std::size_t>(++list->columnCount)] = definition;
  return *list;
}

TEST(TableDdl, TeradataHeadColumnsAndIndex) {
  TableStorageInfo storage;
  storage.multiset = true;
  // The highest value still written as FREESPACE: the second half of the test sets 76, and the
  // clause is gone.
  storage.pctFree = 75;
  // Blanks and letter case do not matter for this word: it becomes MAXIMUM DATABLOCKSIZE, while a
  // number such as 4096 gives DATABLOCKSIZE = 4096.
  storage.dataBlockSize = L" maximum ";
  storage.hasIndex = 1;
  storage.indexUnique = 1;
  storage.indexColumns = L"id";
  ColumnDefinition id = Column(L"id", L"INTEGER");
  id.nullsFlag = L"N";
  ColumnDefinition amount = Column(L"amount", L"DECIMAL(10,2)");
  // A quote in a format or title is doubled, as both are written as SQL literals: Z'9 becomes
  // 'Z''9'.
  amount.format = L"Z'9";
  amount.displayName = L"It's";
  amount.isCompressed = true;
  amount.compressValue = L"0";
  EXPECT_EQ(BuildTableDdlText(DdlTable(DatabaseType::Teradata), storage, DdlColumns({id, amount}), L"<EOS>"),
            L"CREATE MULTISET TABLE s.t  \n, NO FALLBACK  \n, FREESPACE = 75 PERCENT \n, MAXIMUM DATABLOCKSIZE (\n"
            L"  id INTEGER NOT NULL \n, amount DECIMAL(10,2) COMPRESS 0 FORMAT 'Z''9' TITLE 'It''s') \n"
            L"UNIQUE PRIMARY INDEX  (id) \n<EOS>");
  storage.pctFree = 76;
  storage.dataBlockSize = L"4096";
  storage.hasIndex = 0;
  EXPECT_EQ(BuildTableDdlText(DdlTable(DatabaseType::Teradata), storage, DdlColumns({}), L"<EOS>"),
            L"CREATE MULTISET TABLE s.t  \n, NO FALLBACK  \n, DATABLOCKSIZE = 4096 (\n) \nNO PRIMARY INDEX \n<EOS>");
}

// Short columns share lines: three on the first and four on the second, with the comma opening the
// new line.
TEST(TableDdl, SevenShortColumnsTakeTwoLines) {
  const ColumnDefinition c = Column(L"c", L"INT");
  const std::wstring text = BuildTableDdlText(DdlTable(DatabaseType::Db2), TableStorageInfo{}, DdlColumns({c, c, c, c, c, c, c}), L";");
  EXPECT_EQ(text, L"CREATE TABLE s.t (\n  c INT, c INT, c INT \n, c INT, c INT, c INT, c INT) \n;");
}

// The closing clauses of PDW and Oracle. The distribution is put in upper case, while the Oracle
// buffer pool keeps its spelling "Keep". The tablespace comes from the table object, not from the
// storage record.
TEST(TableDdl, DialectTails) {
  TableStorageInfo storage;
  storage.distribution = L"round_robin";
  storage.postFix = L"HEAP";
  EXPECT_EQ(BuildTableDdlText(DdlTable(DatabaseType::Pdw), storage, DdlColumns({}), L""),
            L"CREATE TABLE s.t (\n) \nWITH (DISTRIBUTION = ROUND_ROBIN \n     ,HEAP \n     ) \n");
  TableStorageInfo oracle;
  oracle.pctFree = 5;
  oracle.bufferPool = L"Keep";
  structKvlObject table = DdlTable(DatabaseType::Oracle);
  table.tablespace = L"ts";
  EXPECT_EQ(BuildTableDdlText(table, oracle, DdlColumns({}), L""),
            L"CREATE TABLE s.t (\n) \n PCTFREE 5 \nTABLESPACE ts \nSTORAGE ( PCTINCREASE 0  BUFFER_POOL Keep ) \n");
}

// The vardecimal setting stays on in the shared storage record, yet only SQL Server gets a
// statement for it: the Greenplum table gets just its owner change. The SQL Server name is passed
// as a literal, so its quote is doubled.
TEST(TableDdl, FollowUps) {
  TableStorageInfo storage;
  storage.options.varDecimal = true;
  structKvlObject sqlServer = DdlTable(DatabaseType::SqlServer);
  sqlServer.statementName = L"dbo.o'rders";
  auto followUps = BuildTableFollowUps(sqlServer, storage, std::nullopt);
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].statement, L"exec sys.sp_tableoption 'dbo.o''rders', 'vardecimal storage format', 'on'");
  structKvlObject greenplum = DdlTable(DatabaseType::Greenplum);
  greenplum.targetOwner = L"etl";
  followUps = BuildTableFollowUps(greenplum, storage, std::nullopt);
  ASSERT_EQ(followUps.size(), 1u);
  EXPECT_EQ(followUps[0].statement, L"ALTER TABLE s.t OWNER TO etl");
  EXPECT_EQ(followUps[0].failure, L"Alter Stage Table s.t owner has failed.\n");
  // For an Oracle load table the last argument decides: 1 gives one follow-up, 0 gives none.
  structKvlObject load = DdlTable(DatabaseType::Oracle);
  load.objectType = ObjectType::LoadTable;
  EXPECT_EQ(BuildTableFollowUps(load, storage, 1).size(), 1u);
  EXPECT_TRUE(BuildTableFollowUps(load, storage, 0).empty());
}

}  // namespace
}  // namespace Kelvarin::TargetAccess

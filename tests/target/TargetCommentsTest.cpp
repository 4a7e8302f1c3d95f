// Object comments on the warehouse and in the other dialects, and the partitions of existing
// tables.

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "metacom/TableStorageInfo.h"
#include "platform/Text.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

// Tests append this block last, so it takes the statements that the more specific blocks before it
// do not match or, once their "times" count is used up, no longer match.
constexpr char kCatchAll[] = "match any\nend\n";

// The objects built here have no row of their own in the repository. Only their connection has to
// exist there, so a test can put quotes in a name or leave out the schema without seeding
// anything.
class TargetCommentsTest : public TargetFixture {
 protected:
  // An object as a lookup gives it, on the scripted connection of its database type.
  structKvlObject Object(std::int32_t databaseType, std::int32_t objectType, std::wstring schema, std::wstring name) {
    structKvlObject o;
    o.objectKey = 1234;
    o.objectType = objectType;
    o.databaseType = databaseType;
    // The map lookup throws for a database type that SetUp gave no connection, so a new type has
    // to be added there first.
    o.connectionKey = ConnectionOf(databaseType);
    o.name = name;
    o.schema = schema;
    // Schema "sales" and name "v" give "sales.v". Without a schema the result is plain "v", with
    // no leading dot.
    o.statementName = o.fullName = (schema.empty() ? L"" : schema + L".") + name;
    // The dialects put the terminator after a space, which is why the Oracle statements expected
    // below end in a space and the others in " ;".
    o.statementTerminator = databaseType == DatabaseType::Oracle ? L"" : L";";
    return o;
  }
  // Connect lines and driver calls depend on how the pool opens its slots, so they are dropped.
  // What is left covers every scripted connection since the test began, and the tests index into
  // that whole sequence.
  std::vector<std::string> JournalAfterConnect() {
    std::vector<std::string> lines;
    for (const std::string& line : ScriptedJournal()) {
      if (!line.starts_with("CONNECT") && !line.starts_with("{?=CALL")) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(TargetCommentsTest, DescriptionsLandOnTheWarehouseWithTheirQuotes) {
  Warehouse("CREATE TABLE dw.orders (id INTEGER, amount DECIMAL(10,2), note VARCHAR(20))");
  // AddTable stores the empty comment of "note" as NULL. That column therefore gets no statement,
  // and the column count below is 2 although the table has three columns.
  const int key = AddTable("orders", ConnectionOf(DatabaseType::Teradata), "Orders' table",
                           {{"id", "The key"}, {"amount", "it's money"}, {"note", ""}});
  bool tableCommented = false;
  std::int32_t columns = 0;
  ASSERT_TRUE(target_->ApplyObjectComments(Lookup(key), true, tableCommented, columns))
      << Platform::ToUtf8(target_->LastError);
  EXPECT_TRUE(tableCommented);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = 'orders'"), (Rows{{"Orders' table"}}));
  EXPECT_EQ(Warehouse("SELECT ColumnName, CommentString FROM DBC.ColumnsV WHERE TableName = 'orders' ORDER BY ColumnId"),
            (Rows{{"id", "The key"}, {"amount", "it's money"}, {"note", "<NULL>"}}));
  // The table's statement comes first and the columns follow in their repository order. A quote
  // inside a comment is doubled, so "it's money" is sent as 'it''s money'.
  EXPECT_EQ(target_->MessageText(),
            L"COMMENT ON TABLE dw.orders IS 'Orders'' table' ;{KV_EOS}"
            L"COMMENT ON COLUMN dw.orders.id IS 'The key' ;{KV_EOS}"
            L"COMMENT ON COLUMN dw.orders.amount IS 'it''s money' ;{KV_EOS}");

  // A table the warehouse does not have: the statement is shown, no row is written, and the comment
  // that could not be set is the call's failure, with the warehouse's reason.
  const int missing = AddTable("absent", ConnectionOf(DatabaseType::Teradata), "Nowhere");
  // The count is taken before the call, because the test compares it with the count afterwards and
  // not with zero.
  const std::size_t errors = ErrorRows().size();
  EXPECT_FALSE(target_->ApplyObjectComments(Lookup(missing), true, tableCommented, columns));
  EXPECT_TRUE(target_->LastError.starts_with(L"The comment of " + GetObjectTypeName(7) +
                                             L" dw.absent could not be set: [tdlite]"))
      << Platform::ToUtf8(target_->LastError);
  // The flag was still true from the first call, so this also shows that a failing call sets it
  // back.
  EXPECT_FALSE(tableCommented);
  // The statement is the last line in the view, which means the failure adds no line of its own
  // and reaches the caller through LastError.
  EXPECT_EQ(view_->lines.back(), L"sql: COMMENT ON TABLE dw.absent IS 'Nowhere' ;");
  EXPECT_EQ(ErrorRows().size(), errors);
}

TEST_F(TargetCommentsTest, EachDialectWritesItsCommentStatement) {
  struct Case {
    const char* name;
    structKvlObject object;
    // Empty addresses the object itself. A name adds the column part, as in sales.t.c for DB2 or
    // the N'column' pair for SQL Server.
    std::wstring column;
    std::wstring statement;  // empty: nothing to say
    // True together with an empty statement means the object is passed over without an error.
    // Among these cases only the custom database returns false.
    bool result;
  } cases[] = {
      {"SQL Server column, quotes doubled", Object(DatabaseType::SqlServer, 7, L"sa'les", L"o'rders"), L"c'ol",
       L"EXECUTE sp_addextendedproperty N'Comment', N'it''s' , N'schema' , N'sa''les', N'table' ,'o''rders', "
       L"N'column', N'c''ol';",
       true},
      {"SQL Server view without schema", Object(DatabaseType::SqlServer, 18, L"", L"v"), L"",
       L"EXECUTE sp_addextendedproperty N'Comment', N'it''s' , N'schema' , N'dbo', N'view' ,'v';", true},
      {"Oracle view", Object(DatabaseType::Oracle, 18, L"sales", L"v"), L"",
       L"COMMENT ON TABLE sales.v IS 'it''s' ", true},
      {"Greenplum view", Object(DatabaseType::Greenplum, 18, L"sales", L"v"), L"",
       L"COMMENT ON VIEW sales.v IS 'it''s' ;", true},
      {"ParAccel dimension view", Object(DatabaseType::ParAccel, 12, L"sales", L"v"), L"",
       L"COMMENT ON VIEW sales.v IS 'it''s' ;", true},
      {"DB2 column", Object(DatabaseType::Db2, 7, L"sales", L"t"), L"c", L"COMMENT ON COLUMN sales.t.c IS 'it''s' ;",
       true},
      {"an index carries no comment", Object(DatabaseType::Oracle, 10, L"sales", L"ix"), L"", L"", true},
      {"nor does a PDW table", Object(DatabaseType::Pdw, 7, L"dbo", L"t"), L"", L"", true},
      {"a custom database", Object(DatabaseType::Custom, 7, L"sales", L"t"), L"", L"", false},
  };
  for (const Case& c : cases) {
    // All cases share one target, so without this the text of the earlier cases would still be in
    // MessageText.
    target_->ClearMessages();
    EXPECT_EQ(target_->SetObjectComment(c.object, c.column, L"it's", false), c.result) << c.name;
    EXPECT_EQ(target_->MessageText(), c.statement.empty() ? L"" : c.statement + L"{KV_EOS}") << c.name;
  }
  // The custom database is the last case, so LastError is still the one it left. A case added
  // after it could change what is read here.
  EXPECT_EQ(target_->LastError,
            L"Comments are not supported for custom databases (" + GetDatabaseTypeName(DatabaseType::Custom) + L")");
}

TEST_F(TargetCommentsTest, AnExistingSqlServerPropertyIsUpdated) {
  // The first add is answered with SQL Server's "already exists" error. The update that follows
  // does not contain the matched name and falls through to the catch-all, which lets it succeed.
  WriteAnswers(
      "match contains sp_addextendedproperty\ntimes 1\n"
      "error 42000 15233 Property cannot be added. Property 'Comment' already exists.\nend\n" +
      std::string(kCatchAll));
  ASSERT_TRUE(target_->SetObjectComment(Object(DatabaseType::SqlServer, 7, L"dbo", L"t"), L"c", L"money", true));
  EXPECT_EQ(JournalAfterConnect(),
            (std::vector<std::string>{
                "EXECUTE sp_addextendedproperty N'Comment', N'money' , N'schema' , N'dbo', N'table' ,'t', N'column', "
                "N'c';",
                "EXECUTE sp_updateextendedproperty N'Comment', N'money' , N'schema' , N'dbo', N'table' ,'t', N'column', "
                "N'c';"}));
  // The call succeeded, yet the native error of the rejected add is still readable afterwards.
  EXPECT_EQ(target_->nativeError, 15233);
}

TEST_F(TargetCommentsTest, OraclePartitionsComeInPositionOrderOnce) {
  // A table without partitions answers no row.
  WriteAnswers("match contains all_tab_partitions\nrow P2020\nrow P2021\nrow P2020\nend\n"
               "match contains sys.partition_schemes\ntimes 1\ncolumns function|scheme\nend\n" +
               std::string(kCatchAll));
  std::int32_t count = 0;
  std::vector<std::wstring> names;
  ASSERT_TRUE(
      target_->GetOraclePartitionNames(Object(DatabaseType::Oracle, 7, L"o'wner", L"orders"), count, names).IsFound());
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"P2020", L"P2021"}));
  // Both sides are folded to upper case, so the spelling of the owner and table does not matter,
  // and the quote in the owner is doubled inside the literal.
  EXPECT_EQ(JournalAfterConnect().back(),
            "SELECT partition_name FROM   all_tab_partitions WHERE  UPPER(table_owner) =  UPPER('o''wner') AND    "
            "UPPER(table_name) =  UPPER('orders') ORDER BY partition_position ");

  std::vector<std::wstring> functions, schemes;
  // No rows is reported as absent, a result distinct from found.
  EXPECT_TRUE(target_->GetSqlServerPartitionNames(Object(DatabaseType::SqlServer, 7, L"dbo", L"o'rders"), functions,
                                                  schemes)
                  .IsAbsent());
  EXPECT_TRUE(JournalAfterConnect().back().ends_with("WHERE  t.object_id = object_id(N'dbo.o''rders');"));
  WriteAnswers("match contains sys.partition_schemes\nrow pf1|ps1\nrow pf1|ps2\nend\n");
  CloseEverySlot();  // the answers are read at the next connect
  EXPECT_TRUE(
      target_->GetSqlServerPartitionNames(Object(DatabaseType::SqlServer, 7, L"dbo", L"t"), functions, schemes).IsFound());
  // The two rows pf1|ps1 and pf1|ps2 give one function and two schemes, so duplicates are removed
  // in each column separately and the lists can differ in length.
  EXPECT_EQ(functions, (std::vector<std::wstring>{L"pf1"}));
  EXPECT_EQ(schemes, (std::vector<std::wstring>{L"ps1", L"ps2"}));
}

TEST_F(TargetCommentsTest, AnExistingPartitionFunctionIsReplacedWithItsSchemes) {
  // "times 1" makes only the first CREATE fail. The second attempt, after the drops, reaches the
  // catch-all and succeeds.
  WriteAnswers(
      "match contains CREATE PARTITION FUNCTION\ntimes 1\n"
      "error 42S01 2714 There is already an object named 'pf' in the database.\nend\n" +
      std::string(kCatchAll));
  TableStorageInfo storage;
  storage.partitionFunction = L"CREATE PARTITION FUNCTION pf (int) AS RANGE LEFT FOR VALUES (1, 100)";
  storage.partitionScheme = L"CREATE PARTITION SCHEME ps AS PARTITION pf ALL TO ([PRIMARY])";
  const structKvlObject table = Object(DatabaseType::SqlServer, 7, L"dbo", L"orders");
  ASSERT_TRUE(target_->CreateSqlServerPartitionObjects(table, storage, true)) << Platform::ToUtf8(target_->LastError);
  // The scheme is dropped before the function because SQL Server refuses to drop a function that a
  // scheme still uses. Creation runs the other way round for the same reason. The names in the
  // drops come from the CREATE texts, which are stored without the semicolon seen here.
  EXPECT_EQ(JournalAfterConnect(), (std::vector<std::string>{
                                       "CREATE PARTITION FUNCTION pf (int) AS RANGE LEFT FOR VALUES (1, 100);",
                                       "DROP PARTITION SCHEME ps;",
                                       "DROP PARTITION FUNCTION pf ;",
                                       "CREATE PARTITION FUNCTION pf (int) AS RANGE LEFT FOR VALUES (1, 100);",
                                       "CREATE PARTITION SCHEME ps AS PARTITION pf ALL TO ([PRIMARY]);",
                                   }));

  // A scheme written over two lines is cut at the line end.
  storage.partitionScheme = L"CREATE PARTITION SCHEME ps2\nAS PARTITION pf ALL TO ([PRIMARY])";
  // The function fails once, as before, while the scheme block has no "times" and so fails at each
  // attempt. That leaves the scheme as the step that ends the call.
  WriteAnswers(
      "match contains CREATE PARTITION FUNCTION\ntimes 1\nerror 42S01 2714 exists\nend\n"
      "match contains CREATE PARTITION SCHEME\nerror 42000 102 Incorrect syntax.\nend\n" +
      std::string(kCatchAll));
  CloseEverySlot();
  EXPECT_FALSE(target_->CreateSqlServerPartitionObjects(table, storage, true));
  EXPECT_EQ(target_->LastError, L"Attempt to create Partition Scheme for " + GetObjectTypeName(7) +
                                    L" dbo.orders has failed.\n Incorrect syntax.");
  // The journal goes on from the first call, whose five statements are entries 0 to 4. Entry 5 is
  // the rejected CREATE of the function and entry 6 is the first drop.
  EXPECT_EQ(JournalAfterConnect()[6], "DROP PARTITION SCHEME ps2;");

  // Other database types have nothing to create.
  target_->ClearMessages();
  EXPECT_TRUE(target_->CreateSqlServerPartitionObjects(Object(DatabaseType::Oracle, 7, L"s", L"t"), storage, true));
  // Success with no text shows that nothing was even prepared for Oracle, although the storage
  // still holds both statements.
  EXPECT_EQ(target_->MessageText(), L"");
}

}  // namespace
}  // namespace Kelvarin::Testing

// Index creation and drop from the repository's index rows, on the warehouse and, with execute
// off or scripted answers, in the other dialects.

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

using Repository::SqlValue;

// Scripts list their specific rules first and end with this one, so a statement without a rule of
// its own succeeds with no rows instead of failing the test.
constexpr char kIndexCatchAll[] = "match any\nend\n";

SqlValue Number(std::int64_t value) { return SqlValue{value}; }

// The repository holds five index rows for the one table: three active secondary indexes, one
// primary and one inactive. A build should therefore touch exactly three of them.
class TargetIndexesTest : public TargetFixture {
 protected:
  // Only the table itself is made on the warehouse. The indexes exist just as repository rows, so
  // every index a test finds there was created by the call under test.
  void SetUp() override {
    TargetFixture::SetUp();
    Warehouse("CREATE TABLE dw.orders (id INTEGER, day DATE, code VARCHAR(10), amount INTEGER) PRIMARY INDEX (id)");
    table_ = AddTable("orders", ConnectionOf(DatabaseType::Teradata), "");
    daily_ = AddIndex(table_, "ix_day", {"day"});
    unique_ = AddIndex(table_, "ux_code", {"code"}, {{"ih_unique", std::string("Y")}});
    // The partition text "(amount)" becomes the BY clause of the hash index, and the column order
    // amount, id is kept: CREATE HASH INDEX dw.hx_amount (amount,id) ON dw.orders BY (amount).
    hash_ = AddIndex(table_, "hx_amount", {"amount", "id"},
                     {{"ih_index_type", std::string("H")}, {"ih_index_partition", std::string("(amount)")}});
    // This row describes the index on id that CREATE TABLE has already given the table, which is
    // why creating or dropping it separately is refused.
    primary_ = AddIndex(table_, "pi_orders", {"id"}, {{"ih_index_type", std::string("P")}});
    inactive_ = AddIndex(table_, "ix_off", {"amount"}, {{"ih_active", std::string("N")}});
  }
  // The catalog view has one row per indexed column, so without DISTINCT the two-column hx_amount
  // would appear twice. The ORDER BY makes the result comparable with a fixed list.
  Rows Indexes() {
    return Warehouse("SELECT DISTINCT IndexName, IndexType, UniqueFlag FROM DBC.IndicesV WHERE TableName = 'orders' "
                     "ORDER BY IndexName");
  }

  // Keys of the repository rows, set afresh in SetUp for each test. CreateIndex and DropIndex take
  // an index by its key, not by its name.
  int table_ = 0, daily_ = 0, unique_ = 0, hash_ = 0, primary_ = 0, inactive_ = 0;
};

TEST_F(TargetIndexesTest, BuildCreatesTheActiveSecondaryIndexesOnTheWarehouse) {
  std::int32_t created = 0, failed = 0, dropped = 0;
  ASSERT_TRUE(target_->BuildIndexes(Lookup(table_), true, true, created, failed, dropped, false, false));
  // Five rows less the primary and the inactive one. The two skipped rows do not count as failures
  // either.
  EXPECT_EQ(created, 3);
  // On a first build there is nothing to drop and that is no failure, although DropIndex called
  // alone returns false for an index that does not exist.
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(dropped, 0);  // none existed yet
  // The catalog lists the hash index as type N and the other two as S. Only ux_code is unique,
  // from its ih_unique of Y.
  EXPECT_EQ(Indexes(), (Rows{{"hx_amount", "N", "N"}, {"ix_day", "S", "N"}, {"ux_code", "S", "Y"}}));
  EXPECT_TRUE(target_->MessageText().find(L"CREATE HASH INDEX dw.hx_amount (amount,id) ON dw.orders BY (amount);") !=
              std::wstring::npos)
      << Platform::ToUtf8(target_->MessageText());
  // The messages follow the order in which SetUp added the indexes, not the name order that
  // Indexes() uses. There is one message per index created and none for the drops that found
  // nothing.
  EXPECT_EQ(Repository("SELECT wd_message FROM kv_wrk_error_log WHERE wd_status = 'I'"),
            (Rows{{"ix_day created."}, {"ux_code created."}, {"hx_amount created."}}));
  // Only the rows whose index was really created get a rebuild time, so the primary and inactive
  // rows stay NULL.
  EXPECT_EQ(Repository("SELECT count(*) FROM kv_index_header WHERE ih_rebuilt IS NOT NULL"), (Rows{{"3"}}));

  // Dropped and built again.
  ASSERT_TRUE(target_->BuildIndexes(Lookup(table_), true, true, created, failed, dropped, false, false));
  EXPECT_EQ(dropped, 3);
  // The variable still held 3 from the first build. A result of 3 and not 6 shows that each build
  // starts its counts again instead of adding to what the caller passes in.
  EXPECT_EQ(created, 3);
  EXPECT_EQ(Indexes().size(), 3u);
}

TEST_F(TargetIndexesTest, DropsSayWhetherTheIndexExisted) {
  const structKvlObject table = Lookup(table_);
  ASSERT_TRUE(target_->CreateIndex(table, daily_, true)) << Platform::ToUtf8(target_->LastError);
  // The first drop finds the index made just above and succeeds; the same call two lines further
  // down finds nothing and must return false.
  EXPECT_TRUE(target_->DropIndex(table, daily_, true));
  EXPECT_TRUE(Indexes().empty());
  EXPECT_FALSE(target_->DropIndex(table, daily_, true));
  // A missing secondary index and a missing hash index give different native errors, -3526 here
  // and -3807 below, because in Teradata a hash index is an object of its own and not a part of
  // its table.
  EXPECT_EQ(target_->nativeError, -3526);
  // The operation's own sentence comes first, then a newline and a space, then the driver's text.
  // Only the start is compared, which leaves the driver's wording open.
  EXPECT_TRUE(target_->LastError.starts_with(L"Attempt to drop index ix_day on " + GetObjectTypeName(7) +
                                             L" dw.orders has failed.\n "));
  // This must be checked before the hash index is dropped, since that call replaces LastSql with
  // its own statement.
  EXPECT_EQ(target_->LastSql, L"DROP INDEX ix_day ON dw.orders ;");
  EXPECT_FALSE(target_->DropIndex(table, hash_, true));
  EXPECT_EQ(target_->nativeError, -3807);
}

TEST_F(TargetIndexesTest, PrimaryInactiveAndMissingIndexesAreRefused) {
  const structKvlObject table = Lookup(table_);
  // The calls run while the array is being initialised, in the order written. By the time the loop
  // starts all five are done, so LastError and the view's lines show their combined effect, not
  // that of the case being checked.
  struct Case {
    const char* name;
    bool result;
    std::wstring error;
  } cases[] = {
      {"create primary", target_->CreateIndex(table, primary_, true),
       L"Index is flagged as a Primary Index so will not be created!\n"},
      {"drop primary", target_->DropIndex(table, primary_, true),
       L"Index is flagged as a Primary Index so will not be dropped!\n"},
      {"create inactive", target_->CreateIndex(table, inactive_, true),
       L"Index is flagged as Inactive so will not be created!\n"},
      {"drop inactive", target_->DropIndex(table, inactive_, false),
       L"Index is flagged as Inactive so will not be dropped!\n"},
      {"no such index", target_->CreateIndex(table, 999, true), L"The index (key - 999) could not be found."},
  };
  std::vector<std::wstring> expectedLines;
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result) << c.name;
    // An index key that is not in the repository is reported through LastError alone. The four
    // refusals of existing rows are also shown to the user as messages.
    if (c.name != std::string("no such index")) expectedLines.push_back(L"message: " + c.error);
  }
  // The missing index was asked for last, so its text is the one left.
  EXPECT_EQ(target_->LastError, cases[4].error);
  // The whole list is compared: one line per refusal in call order, and nothing extra. The
  // inactive drop ran with execute off, so the refusal does not depend on that flag.
  EXPECT_EQ(view_->lines, expectedLines);
  EXPECT_TRUE(Indexes().empty());
}

TEST_F(TargetIndexesTest, WithoutExecuteTheStatementsAreOnlyWritten) {
  const structKvlObject table = Lookup(table_);
  ASSERT_TRUE(target_->CreateIndex(table, unique_, false));
  // The drop succeeds although ux_code was never created, because with execute off the target is
  // not asked.
  ASSERT_TRUE(target_->DropIndex(table, unique_, false));
  // Each statement is followed by the {KV_EOS} mark, which is what later separates the pieces. The
  // drop has a space before its semicolon and the create has none.
  EXPECT_EQ(target_->MessageText(),
            L"CREATE UNIQUE INDEX ux_code (code) ON dw.orders;{KV_EOS}DROP INDEX ux_code ON dw.orders ;{KV_EOS}");
  EXPECT_TRUE(Indexes().empty());
  // Not even a CONNECT line is there: writing these two statements needs no session on the target.
  EXPECT_TRUE(WarehouseJournal().empty());
  // The log records the same "created" and "dropped" messages as a real run would, so they alone
  // do not prove that anything was executed.
  EXPECT_EQ(Repository("SELECT wd_message FROM kv_wrk_error_log WHERE wd_status = 'I'"),
            (Rows{{"ux_code created."}, {"ux_code dropped."}}));
}

TEST_F(TargetIndexesTest, AnIndexReadsItsTableAndTheTargetsPartitions) {
  WriteAnswers("match contains all_tab_partitions\nrow P1\nrow P2\nend\n" + std::string(kIndexCatchAll));
  // An Oracle table: the record the lookup would give, the index rows in the repository.
  structKvlObject oracle;
  // No table row with this key exists in the repository. AddIndex ties the index rows to 4321 by
  // number, and the record handed to CreateIndex supplies the names and the dialect.
  oracle.objectKey = 4321;
  oracle.objectType = 7;
  oracle.databaseType = DatabaseType::Oracle;
  oracle.connectionKey = ConnectionOf(DatabaseType::Oracle);
  oracle.name = L"sales";
  oracle.schema = L"dw";
  oracle.statementName = oracle.fullName = L"dw.sales";
  // Partition type L yields the LOCAL clause with one PARTITION entry per row answered, P1 and P2.
  // The free percentage of 5 is written as PCTFREE 5, while the two indexes without one get
  // PCTFREE 0.
  const int local = AddIndex(4321, "ix_local", {"day"}, {{"ih_partition_type", std::string("L")},
                                                         {"ih_pct_free", Number(5)}});
  // An unpartitioned index of key type A is made as a primary key constraint, so it is created and
  // dropped through ALTER TABLE. Its parallel degree needs a second statement, ALTER INDEX, after
  // the constraint exists.
  const int key = AddIndex(4321, "pk_sales", {"id"}, {{"ih_unique", std::string("Y")},
                                                       {"ih_key_type", std::string("A")},
                                                       {"ih_parallel", Number(2)}});
  // The same key type with partitioning takes another path: a unique index with its partition
  // list, dropped with DROP INDEX. Create and drop must choose the same form, or the drop would
  // name a constraint that was never made.
  const int partitionedKey = AddIndex(4321, "uk_sales", {"code"}, {{"ih_unique", std::string("Y")},
                                                                   {"ih_key_type", std::string("A")},
                                                                   {"ih_partition_type", std::string("G")}});
  // Execute is off, yet the partitions are still read from the target, because the text of the
  // statement depends on them.
  ASSERT_TRUE(target_->CreateIndex(oracle, local, false));
  ASSERT_TRUE(target_->CreateIndex(oracle, key, false));
  ASSERT_TRUE(target_->DropIndex(oracle, key, false));
  ASSERT_TRUE(target_->CreateIndex(oracle, partitionedKey, false));
  ASSERT_TRUE(target_->DropIndex(oracle, partitionedKey, false));
  // Five calls give six statements, the extra one being the ALTER INDEX for the parallel degree.
  EXPECT_EQ(target_->MessageText(),
            L"CREATE INDEX dw.ix_local ON dw.sales (day) NOLOGGING PCTFREE 5  STORAGE (PCTINCREASE 0 )LOCAL ( "
            L"PARTITION P1 , PARTITION P2  ){KV_EOS}"
            L"ALTER TABLE dw.sales ADD CONSTRAINT pk_sales PRIMARY KEY (id) USING INDEX PCTFREE 0  STORAGE "
            L"(PCTINCREASE 0 ){KV_EOS}"
            L"ALTER INDEX dw.pk_sales NOLOGGING PARALLEL 2{KV_EOS}"
            L"ALTER TABLE dw.sales DROP CONSTRAINT pk_sales {KV_EOS}"
            L"CREATE UNIQUE INDEX dw.uk_sales ON dw.sales (code) NOLOGGING PCTFREE 0  STORAGE (PCTINCREASE 0 )( "
            L"PARTITION P1 , PARTITION P2  ){KV_EOS}"
            L"DROP INDEX dw.uk_sales {KV_EOS}");

  // A SQL Server index reads its included columns apart; an index of another table reads that table.
  const int sqlTable = AddTable("facts", ConnectionOf(DatabaseType::SqlServer), "");
  // The plus sign marks c as an included column. It moves out of the key list into INCLUDE, and a
  // and b keep their order.
  const int covering = AddIndex(sqlTable, "ix_cover", {"a", "+c", "b"});
  target_->ClearMessages();
  // The call is handed the Teradata table orders, yet the statement comes out in SQL Server's form
  // for facts: the table the index row belongs to decides, not the one passed in.
  ASSERT_TRUE(target_->CreateIndex(Lookup(table_), covering, false)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(target_->MessageText(),
            L"CREATE NONCLUSTERED INDEX ix_cover ON dw.dbo.facts (a,b) INCLUDE (c) WITH (SORT_IN_TEMPDB = OFF);"
            L"{KV_EOS}");
}

// An index of a partitioned table takes its form from the table's partitions on the target: when
// they cannot be read (the query fails, or its answer breaks off after a row), the index is neither
// created nor dropped, nothing is sent, and the reason is the last error. Built without them, it was
// an index of another form (not LOCAL, without its partitions).
TEST_F(TargetIndexesTest, AnIndexWhoseTablesPartitionsCannotBeReadIsNotMade) {
  // The looked-up record is turned into an Oracle table by hand. The index belongs to this same
  // table key, so the changed type and connection are used as they stand.
  structKvlObject oracle = Lookup(table_);
  oracle.databaseType = DatabaseType::Oracle;
  oracle.connectionKey = ConnectionOf(DatabaseType::Oracle);
  const int local = AddIndex(table_, "ix_local", {"day"}, {{"ih_partition_type", std::string("L")}});
  const int sqlTable = AddTable("facts", ConnectionOf(DatabaseType::SqlServer), "");
  const int partitioned = AddIndex(sqlTable, "ix_part", {"a"}, {{"ih_partition_type", std::string("P")}});
  // A scripted error gives the SQLSTATE, the native error and then the message text.
  const std::string linkLost = "08S01 0 Communication link failure";
  // The error text tells the two failures apart: "find" when the partition query itself is
  // refused, "read" when it ran but its rows broke off. In the two-row answer P2 is scripted but
  // the fetch fails before it is reached.
  struct Case {
    const char* name;
    std::string answer;
    structKvlObject table;
    int index;
    bool drop;
    std::wstring error;
  } cases[] = {
      {"oracle create, query refused", "match contains all_tab_partitions\nerror " + linkLost + "\nend\n", oracle,
       local, false, L"Attempt to find the table's partitions has failed!\n"},
      {"oracle create, answer broken off",
       "match contains all_tab_partitions\nrow P1\nrow P2\nfetchfails 1 " + linkLost + "\nend\n", oracle, local,
       false, L"Attempt to read the table's partitions has failed!\n"},
      {"oracle drop, answer broken off",
       "match contains all_tab_partitions\nrow P1\nfetchfails 1 " + linkLost + "\nend\n", oracle, local, true,
       L"Attempt to read the table's partitions has failed!\n"},
      {"sql server create, query refused", "match contains sys.partition_schemes\nerror " + linkLost + "\nend\n",
       Lookup(sqlTable), partitioned, false, L"Attempt to find the table's partitions has failed!\n"},
  };
  for (const Case& c : cases) {
    WriteAnswers(c.answer + kIndexCatchAll);
    // Closing comes after the new answers are written, so the next lease connects afresh instead
    // of reusing a session opened under the previous case's answers.
    CloseEverySlot();
    target_->ClearMessages();
    const bool made = c.drop ? target_->DropIndex(c.table, c.index, false) : target_->CreateIndex(c.table, c.index, false);
    EXPECT_FALSE(made) << c.name;
    EXPECT_TRUE(target_->indexUnread) << c.name;
    // The reason starts with the operation's sentence and still contains the driver's text, so the
    // caller sees both what was attempted and why it failed.
    EXPECT_TRUE(target_->LastError.starts_with(c.error)) << c.name << " " << Platform::ToUtf8(target_->LastError);
    EXPECT_NE(target_->LastError.find(L"Communication link failure"), std::wstring::npos) << c.name;
    EXPECT_EQ(target_->MessageText(), L"") << c.name;
  }
  // Read whole, the same answer builds the index.
  WriteAnswers("match contains all_tab_partitions\nrow P1\nrow P2\nend\n" + std::string(kIndexCatchAll));
  CloseEverySlot();
  target_->ClearMessages();
  ASSERT_TRUE(target_->CreateIndex(oracle, local, false)) << Platform::ToUtf8(target_->LastError);
  // The last failing case left this flag true, so a successful call has to clear it.
  EXPECT_FALSE(target_->indexUnread);
  EXPECT_NE(target_->MessageText().find(L"LOCAL ( PARTITION P1 , PARTITION P2  )"), std::wstring::npos);
}

TEST_F(TargetIndexesTest, ATargetFailureIsReportedOnce) {
  // Only statements containing CREATE fail. Connecting and preparing the session still work, which
  // puts the failure in the index statement itself.
  WriteAnswers("match contains CREATE\nerror 42000 1913 The operation failed because an index already exists.\nend\n" +
               std::string(kIndexCatchAll));
  const int sqlTable = AddTable("facts", ConnectionOf(DatabaseType::SqlServer), "");
  const int index = AddIndex(sqlTable, "ix_a", {"a"});
  EXPECT_FALSE(target_->CreateIndex(Lookup(sqlTable), index, true));
  EXPECT_EQ(target_->LastError, L"Attempt to create index ix_a on " + GetObjectTypeName(7) +
                                    L" dw.dbo.facts has failed.\n The operation failed because an index already exists.");
  // There is no filter on the status, so a second row of any kind would fail the comparison. The
  // log splits what LastError joins: the operation's text in one column and the native error 1913
  // in another.
  EXPECT_EQ(Repository("SELECT wd_status, wd_message, wd_db_msg_code FROM kv_wrk_error_log"),
            (Rows{{"E", "Attempt to create index ix_a on " + Platform::ToUtf8(GetObjectTypeName(7)) +
                            " dw.dbo.facts has failed.\n",
                   "1913"}}));
  // The failed call still gives its lease back. A slot left leased would be lost to the pool.
  EXPECT_FALSE(target_->Slot(0).leased);
}

TEST_F(TargetIndexesTest, ACustomTargetsIndexComesFromItsTablesTemplates) {
  ScriptedTemplateEngine engine{.text = L"CREATE INDEX by_template ON t (k)"};
  UseTemplateEngine(engine);
  const int table = AddTable("custom", ConnectionOf(DatabaseType::Custom), "");
  const int index = AddIndex(table, "ix_custom", {"k"});
  // The templates are linked to the table, not to the index, so an index needs no links of its
  // own.
  LinkTemplate(table, "index create", "7");
  LinkTemplate(table, "index drop", "8");
  ASSERT_TRUE(target_->CreateIndex(Lookup(table), index, false)) << Platform::ToUtf8(target_->LastError);
  // The engine is used by reference, so changing its text here changes the next answer, and its
  // list of calls can be read afterwards. It must stay alive for as long as the target may ask it.
  engine.text = L"DROP INDEX by_template";
  ASSERT_TRUE(target_->DropIndex(Lookup(table), index, false)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(target_->MessageText(), L"CREATE INDEX by_template ON t (k){KV_EOS}DROP INDEX by_template{KV_EOS}");
  // The table's links chose the templates; each ran for the index itself.
  ASSERT_EQ(engine.calls.size(), 2u);
  EXPECT_EQ(engine.calls[0].templateName, L"index create");
  EXPECT_EQ(engine.calls[1].templateName, L"index drop");
  for (const auto& call : engine.calls) {
    EXPECT_EQ(call.objectKey, index);
    EXPECT_EQ(call.objectType, ObjectType::Index);
  }
  EXPECT_EQ(engine.calls[1].operation, 0x10038u);

  // Without a template the built statement stands.
  Repository("DELETE FROM kv_table_attributes WHERE ta_type = 'L'");
  ASSERT_TRUE(target_->DropIndex(Lookup(table), index, false));
  // With the links deleted the engine is not asked again, so the count stays at the two earlier
  // calls.
  EXPECT_EQ(engine.calls.size(), 2u);
}

// A build that drops first creates no index whose drop could not make its statement (its template
// failed): nothing was dropped, so it may still be there. The index counts as failed, its reason
// the build's warning. With the template answering, the same build drops and creates it.
TEST_F(TargetIndexesTest, ABuildCreatesNoIndexWhoseDropCouldNotBeMade) {
  // While the error is set the engine fails even though it also has a text. Clearing the error
  // later is enough to make it answer.
  ScriptedTemplateEngine engine{.text = L"DROP INDEX ix_custom", .error = L"evaluate: template failed"};
  UseTemplateEngine(engine);
  const int table = AddTable("custom", ConnectionOf(DatabaseType::Custom), "");
  AddIndex(table, "ix_custom", {"k"});
  LinkTemplate(table, "index create", "7");
  LinkTemplate(table, "index drop", "8");
  std::int32_t created = 0, failed = 0, dropped = 0;
  // The build returns true although its only index failed. A caller has to look at the counts and
  // at completedWithWarnings to learn of it.
  ASSERT_TRUE(target_->BuildIndexes(Lookup(table), true, false, created, failed, dropped, false, false));
  EXPECT_EQ(std::vector<std::int32_t>({created, failed, dropped}), std::vector<std::int32_t>({0, 1, 0}));
  EXPECT_TRUE(target_->completedWithWarnings);
  EXPECT_EQ(target_->LastError, L"evaluate: template failed");
  // The single call was for the drop; the create template was never asked.
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].templateName, L"index drop");

  engine.error.clear();
  ASSERT_TRUE(target_->BuildIndexes(Lookup(table), true, false, created, failed, dropped, false, false));
  // With the drop's statement made, the index counts once as dropped and once as created, although
  // execute is off and nothing was sent.
  EXPECT_EQ(std::vector<std::int32_t>({created, failed, dropped}), std::vector<std::int32_t>({1, 0, 1}));
  EXPECT_FALSE(target_->completedWithWarnings);
}

}  // namespace
}  // namespace Kelvarin::Testing

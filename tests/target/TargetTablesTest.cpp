// Whole tables on the warehouse and in the other dialects: existence, create from built or stored
// DDL, truncate, drop, statistics and the load pre-action.

#include <algorithm>
#include <functional>

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

using Repository::SqlValue;

constexpr char kAnswerAnything[] = "match any\nend\n";

class TargetTablesTest : public TargetFixture {
 protected:
  structKvlObject Scripted(std::int32_t databaseType, std::wstring schema, std::wstring name) {
    structKvlObject o;
    o.objectKey = 4321;
    o.objectType = ObjectType::StageTable;
    o.typeName = L"Stage Table";
    o.databaseType = o.storedDatabaseType = databaseType;
    o.connectionKey = connections_.count(databaseType) != 0 ? ConnectionOf(databaseType) : 0;
    o.name = name;
    o.schema = schema;
    o.database = L"d'b";
    o.statementName = o.fullName = (schema.empty() ? L"" : schema + L".") + name;
    o.statementTerminator = L";";
    return o;
  }
  // The requests after the connect, without a PDW session's return to its database at a release.
  std::vector<std::string> JournalAfterConnect() {
    std::vector<std::string> lines;
    for (const std::string& line : ScriptedJournal()) {
      if (!line.starts_with("CONNECT") && !line.starts_with("{?=CALL") && !line.starts_with("USE ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // A warehouse table the repository builds: MULTISET, NO FALLBACK, FREESPACE 10, a unique
  // primary index on id, a FORMAT and a TITLE with an apostrophe.
  int AddBuiltTable(const std::string& name) {
    const int key = AddTable(name, ConnectionOf(DatabaseType::Teradata), "Built",
                             {{"id", "The key"}, {"amount", ""}, {"note", ""}});
    Repository("UPDATE kv_stage_tab SET st_multiset_ind = 'Y', st_fallback_ind = 'N', st_pct_free = 10, "
               "st_primary_index_unique = 'Y' WHERE st_obj_key = " + std::to_string(key));
    Repository("UPDATE kv_stage_col SET sc_data_type = 'INTEGER', sc_nulls_flag = 'N', sc_primary_index_ind = 'Y' "
               "WHERE sc_col_name = 'id'");
    Repository("UPDATE kv_stage_col SET sc_data_type = 'DECIMAL(10,2)', sc_format = 'ZZ9.99', "
               "sc_display_name = 'Cust''s amount' WHERE sc_col_name = 'amount'");
    Repository("UPDATE kv_stage_col SET sc_data_type = 'VARCHAR(20)' WHERE sc_col_name = 'note'");
    return key;
  }
};

TEST_F(TargetTablesTest, ExistenceQueriesQuoteTheirNames) {
  struct Case {
    std::int32_t type;
    bool view;
    std::string query;
  } cases[] = {
      {DatabaseType::SqlServer, false, "SELECT COUNT(1) FROM sysobjects WHERE id = object_id(N'o''s.t''x') ;"},
      {DatabaseType::Db2, false,
       "SELECT COUNT(1) FROM syscat.tables WHERE UPPER(tabname) = UPPER('t''x') AND   UPPER(TabSchema) = "
       "UPPER('o''s') ;"},
      {DatabaseType::Oracle, true,
       "SELECT COUNT(1) FROM all_views WHERE UPPER(view_name) = UPPER('t''x') AND   UPPER(owner) = UPPER('o''s') ;"},
      {DatabaseType::Netezza, false,
       "SELECT COUNT(1) FROM _v_table WHERE UPPER(tablename) = UPPER('t''x') AND   UPPER(schema) = UPPER('o''s') ;"},
      {DatabaseType::Greenplum, true,
       "SELECT COUNT(1) FROM INFORMATION_SCHEMA.VIEWS WHERE UPPER(table_name) = UPPER('t''x') AND   "
       "UPPER(table_schema) = UPPER('o''s') ;"},
      {DatabaseType::Pdw, false, "SELECT COUNT(1) FROM sys.objects WHERE object_id = object_id(N'o''s.t''x') ;"},
  };
  // A PDW session tells its current database first.
  WriteAnswers("match contains COUNT(1)\nrow 1\nend\nmatch contains DB_NAME\nrow dw\nend\n" +
               std::string(kAnswerAnything));
  for (const Case& c : cases) {
    structKvlObject object = Scripted(c.type, L"o's", L"t'x");
    object.isView = c.view;
    ASSERT_TRUE(target_->TableExists(object)) << c.query;
    EXPECT_EQ(object.auxiliaryValue, 1) << c.query;
    EXPECT_EQ(JournalAfterConnect().back(), c.query);
    // The answer is kept: a second call asks nothing.
    const std::size_t asked = ScriptedJournal().size();
    ASSERT_TRUE(target_->TableExists(object));
    EXPECT_EQ(ScriptedJournal().size(), asked);
  }
  structKvlObject hive = Scripted(DatabaseType::Multidimensional, L"s", L"t");
  hive.connectionKey = ConnectionOf(DatabaseType::Other);
  EXPECT_FALSE(target_->TableExists(hive));
  EXPECT_EQ(target_->LastError, L"Unsupported DBType for testing of table exist");
}

// Whether a table is there is the target's answer. A generic target's probe says "not there" by
// failing, with an error of the database's own choice; one that fails because the link was lost, it
// timed out, ran out of memory or met a lock says nothing about the table. It, a count that gives no row or NULL or breaks off, and
// a PDW session whose current database cannot be read (a failure, or no row) or that cannot be
// switched to the table's fail the check with the reason, its connection given back to the pool, and a drop
// sends nothing. Taken for "not there",
// such a failure let a drop report the table dropped; taken for "unknown", it let a create go
// ahead; a PDW session's database taken for "", or a switch that failed, and its statements would
// run wherever the last lease left it.
TEST_F(TargetTablesTest, AnExistenceCheckThatFailsIsNoAbsence) {
  const std::wstring failed = L"Attempt to test if table exists has failed!\n";
  struct Case {
    const char* name;
    std::int32_t type;
    std::string answer;
    int exists;          // -1: the check fails
    std::wstring error;  // LastError's start when it fails
  } cases[] = {
      {"custom, not found", DatabaseType::Custom,
       "match contains WHERE 1 = 0\nerror 42S02 3807 Object 's.t' does not exist.\nend\n", 0, L""},
      {"other, not found (ODBC 2)", DatabaseType::Other,
       "match contains WHERE 1 = 0\nerror S0002 208 Invalid object name 's.t'.\nend\n", 0, L""},
      {"custom, there", DatabaseType::Custom, "match contains WHERE 1 = 0\nend\n", 1, L""},
      {"custom, link lost", DatabaseType::Custom,
       "match contains WHERE 1 = 0\nerror 08S01 0 Communication link failure\nend\n", -1,
       failed + L"Communication link failure"},
      {"other, not found (a syntax error of its own)", DatabaseType::Other,
       "match contains WHERE 1 = 0\nerror 42000 3706 Syntax error: near \".\".\nend\n", 0, L""},
      {"other, timed out", DatabaseType::Other,
       "match contains WHERE 1 = 0\nerror HYT00 0 Timeout expired\nend\n", -1, failed + L"Timeout expired"},
      {"custom, out of memory", DatabaseType::Custom,
       "match contains WHERE 1 = 0\nerror HY001 0 Memory allocation error\nend\n", -1,
       failed + L"Memory allocation error"},
      {"other, deadlocked", DatabaseType::Other,
       "match contains WHERE 1 = 0\nerror 40001 2631 Transaction ABORTed due to deadlock.\nend\n", -1,
       failed + L"Transaction ABORTed due to deadlock."},
      {"count without its row", DatabaseType::Db2, "match contains COUNT(1)\ncolumns c\nend\n", -1,
       failed + L"The count gave no row."},
      {"count of NULL", DatabaseType::Db2, "match contains COUNT(1)\nrow \\N\nend\n", -1,
       failed + L"The count gave NULL."},
      {"count broken off", DatabaseType::Db2,
       "match contains COUNT(1)\nrow 0\nfetchfails 0 08S01 0 Communication link failure\nend\n", -1, failed},
      {"PDW database unread", DatabaseType::Pdw,
       "match contains DB_NAME\nerror 08S01 0 Communication link failure\nend\n", -1,
       L"The current database of the target connection could not be read!\n"},
      {"PDW database without its row", DatabaseType::Pdw,
       "match contains DB_NAME\ncolumns name\nend\nmatch contains COUNT(1)\nrow 1\nend\n", -1,
       L"The current database of the target connection could not be read!\nThe query gave no row."},
      {"PDW database that cannot be switched to", DatabaseType::Pdw,
       "match contains DB_NAME\nrow dwdb\nend\nmatch equals USE d'b\nerror 42000 2010 Database 'd''b' does not "
       "exist.\nend\nmatch contains COUNT(1)\nrow 1\nend\n",
       -1, L"Attempt to switch to database d'b has failed!\n"},
      {"PDW database switched to", DatabaseType::Pdw,
       "match contains DB_NAME\nrow dwdb\nend\nmatch contains COUNT(1)\nrow 1\nend\n", 1, L""},
  };
  for (const Case& c : cases) {
    WriteAnswers(c.answer + kAnswerAnything);
    CloseEverySlot();
    structKvlObject object = Scripted(c.type, L"s", L"t");
    const bool checked = target_->TableExists(object);
    EXPECT_EQ(checked, c.exists >= 0) << c.name << " " << Platform::ToUtf8(target_->LastError);
    // Every way out gives the connection back: held, each failed check would take a slot for good.
    EXPECT_EQ(LeasedSlots(), 0) << c.name;
    if (checked) {
      EXPECT_EQ(object.auxiliaryValue, c.exists) << c.name;
      continue;
    }
    EXPECT_TRUE(target_->LastError.starts_with(c.error)) << c.name << " " << Platform::ToUtf8(target_->LastError);
    EXPECT_EQ(object.auxiliaryValue, -1) << c.name;
    EXPECT_FALSE(target_->DropTable(object)) << c.name;
    for (const std::string& line : JournalAfterConnect()) EXPECT_EQ(line.find("DROP"), std::string::npos) << c.name;
  }
}

TEST_F(TargetTablesTest, FlavoursOfDropAndTruncate) {
  WriteAnswers("match contains COUNT(1)\nrow 1\nend\n" + std::string(kAnswerAnything));
  struct Case {
    std::int32_t type;
    std::int32_t objectType;
    std::vector<std::string> drop;  // after the existence query
    std::string truncate;
  } cases[] = {
      {DatabaseType::Greenplum, ObjectType::StageTable, {"DROP TABLE s.t CASCADE;"}, "TRUNCATE TABLE s.t REUSE;"},
      {DatabaseType::Oracle, ObjectType::Aggregate, {"DROP MATERIALIZED VIEW s.t ;", "DROP TABLE s.t PURGE;"},
       "TRUNCATE TABLE s.t REUSE;"},
      {DatabaseType::Db2, ObjectType::StageTable, {"DROP TABLE s.t;"}, "DELETE FROM s.t ;"},
  };
  for (const Case& c : cases) {
    structKvlObject object = Scripted(c.type, L"s", L"t");
    object.objectType = c.objectType;
    ASSERT_TRUE(target_->DropTable(object)) << Platform::ToUtf8(target_->LastError);
    std::vector<std::string> journal = JournalAfterConnect();
    EXPECT_EQ(std::vector<std::string>(journal.end() - static_cast<long>(c.drop.size()), journal.end()), c.drop);
    EXPECT_EQ(object.auxiliaryValue, 0);
    ASSERT_TRUE(target_->TruncateTable(object, L"REUSE"));
    EXPECT_EQ(JournalAfterConnect().back(), c.truncate);
  }
  // A custom connection's own statements, comments stripped.
  const auto attribute = [](const std::string& name, const std::string& value) {
    return name + "~=" + std::to_string(value.size()) + ";" + value + ";";
  };
  Repository("UPDATE kv_dbc_connect SET dc_attributes = 'OdbcDsnArch~=2;64;" +
             attribute("DropTableSQL", "DROP $OBJECT$ -- gone") + attribute("TruncateSQL", "EMPTY $OBJECT$") +
             "' WHERE dc_obj_key = " + std::to_string(ConnectionOf(DatabaseType::Custom)));
  structKvlObject custom = Scripted(DatabaseType::Custom, L"s", L"t");
  custom.auxiliaryValue = 1;
  ASSERT_TRUE(target_->TruncateTable(custom, L""));
  EXPECT_EQ(JournalAfterConnect().back(), "EMPTY s.t");
  ASSERT_TRUE(target_->DropTable(custom)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Platform::Trim(Platform::FromUtf8(JournalAfterConnect().back())), L"DROP s.t");
}

// A custom connection's own drop and truncate statements are read with the connection when the
// statement is made: a connection the repository does not hold fails with the fixed text alone, one
// whose read breaks off with the read's reason on a line after it, and neither sends anything. The
// control's statements run.
TEST_F(TargetTablesTest, ACustomStatementWhoseConnectionCannotBeReadFailsWithTheReason) {
  WriteAnswers(kAnswerAnything);
  const auto attribute = [](const std::string& name, const std::string& value) {
    return name + "~=" + std::to_string(value.size()) + ";" + value + ";";
  };
  const std::string attributes = "OdbcDsnArch~=2;64;" + attribute("DropTableSQL", "DROP $OBJECT$") +
                                 attribute("TruncateSQL", "EMPTY $OBJECT$") + attribute("DropViewSQL", "UNVIEW $OBJECT$");
  const auto addConnection = [&](const std::string& name) {
    return Seed().AddConnection({.name = name,
                                 .databaseType = DatabaseType::Custom,
                                 .odbcSource = "scripted_" + suffix_,
                                 .databaseId = "scratch",
                                 .attributes = attributes});
  };
  const int readable = addConnection("readable");
  const int unreadable = addConnection("unreadable");
  // A type the reader cannot take as a number: the read of the row breaks off.
  Repository("UPDATE kv_dbc_connect SET dc_db_type_ind = 'thirteen' WHERE dc_obj_key = " + std::to_string(unreadable));
  const std::wstring fixed = L"Failed to retrieve Connection info.";
  struct Case {
    const char* name;
    int connectionKey;
    bool exact;          // the whole error, else its beginning, which a reason follows
    std::wstring error;  // empty: the statement runs
  } cases[] = {
      {"readable", readable, true, L""},
      {"gone", readable + unreadable + 1000, true, fixed},
      {"unreadable", unreadable, false, fixed + L"\nAttempt to read connection info has failed!\n"},
  };
  struct Operation {
    const char* name;
    std::string statement;
    std::function<bool(structKvlObject&)> run;
  } operations[] = {
      {"drop table", "DROP s.t", [this](structKvlObject& o) { return target_->DropTable(o); }},
      {"truncate", "EMPTY s.t", [this](structKvlObject& o) { return target_->TruncateTable(o, L""); }},
      {"drop view", "UNVIEW s.t", [this](structKvlObject& o) { return target_->DropView(o); }},
  };
  for (const Case& c : cases) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(c.name) + ", " + operation.name);
      structKvlObject custom = Scripted(DatabaseType::Custom, L"s", L"t");
      custom.connectionKey = c.connectionKey;
      custom.auxiliaryValue = 1;
      const std::size_t sent = JournalAfterConnect().size();
      const bool done = operation.run(custom);
      if (c.error.empty()) {
        ASSERT_TRUE(done) << Platform::ToUtf8(target_->LastError);
        EXPECT_EQ(Platform::Trim(Platform::FromUtf8(JournalAfterConnect().back())), Platform::FromUtf8(operation.statement));
        continue;
      }
      EXPECT_FALSE(done);
      if (c.exact) {
        EXPECT_EQ(target_->LastError, c.error);
      } else {
        EXPECT_TRUE(target_->LastError.starts_with(c.error)) << Platform::ToUtf8(target_->LastError);
        // The driver's own words say why.
        EXPECT_NE(target_->LastError.find(L"[tdlite]", c.error.size()), std::wstring::npos);
      }
      EXPECT_EQ(JournalAfterConnect().size(), sent);
    }
  }
}

// An Oracle table's drop takes PURGE by the DBMS version its driver told at the connect: a version
// the driver could not tell is no version, and the drop fails with the driver's reason, sending no
// DROP. The control, over a driver that tells it, drops with PURGE.
TEST_F(TargetTablesTest, AnOracleDropWhoseDbmsVersionCannotBeReadFailsSendingNothing) {
  WriteAnswers("match contains COUNT(1)\nrow 1\nend\n" + std::string(kAnswerAnything));
  odbc_->AddDataSource("unversioned_" + suffix_, TDLITE_DRIVER_PATH,
                       {{"Databases", "scratch=" + (folder_ / "scratch.db").string()},
                        {"CreateDatabases", "Yes"},
                        {"Answers", (folder_ / "answers.txt").string()},
                        {"Journal", (folder_ / "unversioned.journal").string()},
                        {"FailingInformation", "18"}});
  odbc_->Write();
  structKvlObject unversioned = Scripted(DatabaseType::Oracle, L"s", L"t");
  unversioned.connectionKey = Seed().AddConnection({.name = "unversioned",
                                                    .databaseType = DatabaseType::Oracle,
                                                    .odbcSource = "unversioned_" + suffix_,
                                                    .databaseId = "scratch",
                                                    .attributes = "OdbcDsnArch~=2;64"});
  EXPECT_FALSE(target_->DropTable(unversioned));
  EXPECT_EQ(target_->LastError, L"Drop failed!\nThe driver's information of type 18 could not be read: [tdlite][Teradata "
                                L"Database] Information type 18 could not be read (FailingInformation).");
  const std::vector<std::string> sent = JournalLines("unversioned.journal");
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& line) { return line.find("COUNT(1)") != std::string::npos; }));
  for (const std::string& line : sent) EXPECT_FALSE(line.starts_with("DROP")) << line;

  structKvlObject told = Scripted(DatabaseType::Oracle, L"s", L"t");
  ASSERT_TRUE(target_->DropTable(told)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(JournalAfterConnect().back(), "DROP TABLE s.t PURGE;");
}

TEST_F(TargetTablesTest, BuiltWarehouseTableIsCreatedTruncatedAndDropped) {
  const int key = AddBuiltTable("orders");
  structKvlObject table = Lookup(key);
  ASSERT_TRUE(target_->CreateTable(table)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(table.auxiliaryValue, 1);
  EXPECT_EQ(Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = 'orders' ORDER BY ColumnId"),
            (Rows{{"id"}, {"amount"}, {"note"}}));
  const std::wstring ddl = target_->LastSql;
  EXPECT_NE(ddl.find(L"CREATE MULTISET TABLE dw.orders  \n, NO FALLBACK  \n, FREESPACE = 10 PERCENT"), std::wstring::npos)
      << Platform::ToUtf8(ddl);
  EXPECT_NE(ddl.find(L"amount DECIMAL(10,2) FORMAT 'ZZ9.99' TITLE 'Cust''s amount'"), std::wstring::npos);
  EXPECT_NE(ddl.find(L"UNIQUE PRIMARY INDEX  (id)"), std::wstring::npos);

  structKvlObject again = Lookup(key);
  EXPECT_FALSE(target_->CreateTable(again));
  EXPECT_EQ(target_->LastError, L"Stage Table dw.orders already exists.");

  Warehouse("INSERT INTO dw.orders VALUES (1, 2.5, 'x')");
  ASSERT_TRUE(target_->TruncateTable(table, L""));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.orders"), (Rows{{"0"}}));

  std::wstring report;
  structKvlObject fresh = Lookup(key);
  EXPECT_TRUE(target_->UpdateStatistics(fresh, 11, true, report)) << Platform::ToUtf8(target_->LastError);
  EXPECT_FALSE(target_->UpdateStatistics(fresh, 14, true, report));
  EXPECT_EQ(report, L"Quick Statistics/Analyze (Sampling) not available for Teradata Tables");

  ASSERT_TRUE(target_->DropTable(table));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'orders'").empty());
  structKvlObject gone = Lookup(key);
  EXPECT_TRUE(target_->DropTable(gone));
  EXPECT_EQ(target_->LastError, L"Stage Table dw.orders does not exist.");
  EXPECT_FALSE(target_->UpdateStatistics(gone, 11, true, report));
  EXPECT_EQ(report, L"Stage Table dw.orders does not exist.");
}

TEST_F(TargetTablesTest, StoredCreateDdlRunsInsteadOfTheBuiltOne) {
  const int key = AddBuiltTable("stored");
  Seed().AddTableAttributes(key, "D", {{"ta_text_1", std::string("CREATE TABLE $OBJECT$ (k INTEGER, it's_col "
                                                                  "INTEGER)<EOS>\nCOMMENT ON TABLE $OBJECT$ IS 'x'")}});
  structKvlObject table = Lookup(key);
  EXPECT_FALSE(target_->CreateTable(table));
  const std::size_t errors = ErrorRows().size();
  ASSERT_GT(errors, 0u);
  // The row names what failed, not the repository's unchanged task context.
  EXPECT_EQ(ErrorRows().back()[1].rfind("Attempt to execute SQL statement has failed!", 0), 0u) << ErrorRows().back()[1];

  Seed().AddTableAttributes(key, "D", {{"ta_text_1", std::string("CREATE TABLE $OBJECT$ (k INTEGER)<EOS>\n"
                                                                  "COMMENT ON TABLE $OBJECT$ IS 'x'")}});
  Repository("DELETE FROM kv_table_attributes WHERE ta_text_1 LIKE '%it''s_col%'");
  structKvlObject retry = Lookup(key);
  ASSERT_TRUE(target_->CreateTable(retry)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = 'stored'"), (Rows{{"k"}}));
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = 'stored'"), (Rows{{"x"}}));
}

TEST_F(TargetTablesTest, ALinkedTemplateGeneratesTheCreateDdl) {
  ScriptedTemplateEngine engine{.text = L"CREATE TABLE $OBJECT$ (k INTEGER)"};
  UseTemplateEngine(engine);
  const int key = AddBuiltTable("templated");
  LinkTemplate(key, "table's ddl", "3");
  structKvlObject table = Lookup(key);
  ASSERT_TRUE(target_->CreateTable(table)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = 'templated'"), (Rows{{"k"}}));
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].templateName, L"table's ddl");
  EXPECT_EQ(engine.calls[0].objectKey, key);
  EXPECT_EQ(engine.calls[0].operation, 0x10033u);

  // A failing template stops the create with the service's error; its output becomes messages.
  engine.error = L"evaluate: template failed";
  const int failing = AddBuiltTable("failing");
  LinkTemplate(failing, "broken", "3");
  structKvlObject other = Lookup(failing);
  EXPECT_FALSE(target_->CreateTable(other));
  EXPECT_EQ(target_->LastError, L"evaluate: template failed");
  EXPECT_NE(target_->MessageText().find(L"evaluate broken{KV_EOS}"), std::wstring::npos);
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'failing'").empty());
}

TEST_F(TargetTablesTest, StatisticsRefusalsAndStoredStatements) {
  std::wstring report;
  structKvlObject hive = Scripted(DatabaseType::Tabular, L"s", L"t");
  EXPECT_FALSE(target_->UpdateStatistics(hive, 11, true, report));
  EXPECT_EQ(report, L"Statistics are not supported for the database type " + GetDatabaseTypeName(DatabaseType::Tabular));
  structKvlObject view = Scripted(DatabaseType::Teradata, L"s", L"v");
  view.objectType = ObjectType::View;
  view.typeName = L"View";
  EXPECT_FALSE(target_->UpdateStatistics(view, 12, true, report));
  EXPECT_EQ(report, L"View s.v cannot have Quick Analyze.");

  Warehouse("CREATE TABLE dw.facts (a INTEGER)");
  const int key = AddTable("facts", ConnectionOf(DatabaseType::Teradata), "", {{"a", ""}});
  Seed().AddTableAttributes(key, "S", {{"ta_text_12", std::string("-- both\nCOLLECT STATISTICS ON $OBJECT$ COLUMN a;"
                                                                   "SELECT nothing FROM dw.nowhere;")}});
  ASSERT_FALSE(target_->RunObjectStatistics(Lookup(key), true, report, false));
  EXPECT_EQ(report.find(L"COLLECT STATISTICS ON dw.facts COLUMN a; executed successfully.\r\n"), 0u)
      << Platform::ToUtf8(report);
  EXPECT_NE(report.find(L"SELECT nothing FROM dw.nowhere; Failed Failure during Stats Collection "),
            std::wstring::npos);
  target_->ClearMessages();
  ASSERT_TRUE(target_->RunObjectStatistics(Lookup(key), false, report, true));
  EXPECT_EQ(target_->MessageText(),
            L"COLLECT STATISTICS ON $OBJECT$ COLUMN a;{KV_EOS}SELECT nothing FROM dw.nowhere;{KV_EOS}");
}

// A statistics statement the target refuses fails with the target's words after what failed, in
// the failure and in its error row, whose message says what failed also where the driver gives no
// text (the row had none of its own: a driver without words left it empty).
TEST_F(TargetTablesTest, AStatisticsStatementThatFailsSaysWhatFailedInItsErrorRow) {
  const std::wstring failed = L"Failure during Stats Collection";
  struct Case {
    const char* name;
    std::string answer;
    std::string detail;  // the row's diagnostic
  } cases[] = {
      {"with words", "error 42000 2706 Cannot find the object s.t", "Cannot find the object s.t"},
      {"without words", "error 42000 2706", ""},
  };
  for (const Case& c : cases) {
    WriteAnswers("match contains COUNT(1)\nrow 1\nend\nmatch contains UPDATE STATISTICS\n" + c.answer + "\nend\n" +
                 kAnswerAnything);
    CloseEverySlot();
    Repository("DELETE FROM kv_wrk_error_log");
    std::wstring report;
    structKvlObject object = Scripted(DatabaseType::SqlServer, L"s", L"t");
    ASSERT_FALSE(target_->UpdateStatistics(object, 11, true, report)) << c.name;
    EXPECT_EQ(JournalAfterConnect().back(), "UPDATE STATISTICS s.t WITH FULLSCAN ;") << c.name;
    EXPECT_EQ(target_->LastError, failed + L" " + Platform::FromUtf8(c.detail)) << c.name;
    EXPECT_EQ(Repository("SELECT wd_status, wd_message, wd_db_msg_code, wd_db_msg_desc FROM kv_wrk_error_log"),
              (Rows{{"E", Platform::ToUtf8(failed), "2706", c.detail}}))
        << c.name;
  }
}

// A stored statistics statement that the target refuses is the run's failure, its statement and
// reason, also where a statement that runs follows it (and connects afresh, the refusal having
// closed the session): wiped by what came after, the failure gave its caller no reason, and the
// audit row of a join index's statistics said the target had given none.
TEST_F(TargetTablesTest, AStatisticsStatementThatFailsIsTheFailureWhateverRunsAfterIt) {
  Warehouse("CREATE TABLE dw.facts (a INTEGER)");
  const std::string runs = "COLLECT STATISTICS ON $OBJECT$ COLUMN a;";
  const std::string refused = "COLLECT STATISTICS ON dw.nowhere COLUMN a;";
  for (const std::string& stored : {refused + runs, runs + refused}) {
    const int key = AddTable("facts", ConnectionOf(DatabaseType::Teradata), "", {{"a", ""}});
    Seed().AddTableAttributes(key, "S", {{"ta_text_12", stored}});
    std::wstring report;
    ASSERT_FALSE(target_->RunObjectStatistics(Lookup(key), true, report, false)) << stored;
    EXPECT_NE(report.find(L"COLLECT STATISTICS ON dw.facts COLUMN a; executed successfully."), std::wstring::npos)
        << stored;
    EXPECT_EQ(target_->LastSql, L"COLLECT STATISTICS ON dw.nowhere COLUMN a;") << stored;
    EXPECT_TRUE(target_->LastError.starts_with(L"Failure during Stats Collection ")) << stored;
    EXPECT_NE(target_->LastError.find(L"nowhere"), std::wstring::npos) << Platform::ToUtf8(target_->LastError);
  }
}

// Statistics stored with a table run after its create: when their target cannot be reached (a
// logon the warehouse refuses) none of them ran, which fails them with the logon's reason, where
// they passed for run. The same statements on a logon that works run.
TEST_F(TargetTablesTest, StatisticsThatCannotReachTheirTargetFail) {
  Warehouse("CREATE TABLE dw.facts (a INTEGER)");
  for (const std::string password : {"Wrong'pw", kWarehousePassword}) {
    const int key = AddTable("facts", AddWarehouseConnection("dw_" + password, password), "", {{"a", ""}});
    Seed().AddTableAttributes(key, "S", {{"ta_text_12", std::string("COLLECT STATISTICS ON $OBJECT$ COLUMN a")}});
    structKvlObject made = Lookup(key);
    made.auxiliaryValue = 1;  // as its create leaves it
    std::wstring report;
    const bool ran = target_->RunObjectStatistics(made, true, report, false);
    if (password == kWarehousePassword) {
      EXPECT_TRUE(ran) << Platform::ToUtf8(target_->LastError);
      continue;
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(target_->LastError.starts_with(L"ODBC Tgt Connection failed.")) << Platform::ToUtf8(target_->LastError);
  }
}

TEST_F(TargetTablesTest, LoadPreActionTruncatesUnlessTheTableIsBeingLoaded) {
  Warehouse("CREATE TABLE dw.landing (a INTEGER)");
  Warehouse("INSERT INTO dw.landing VALUES (1)");
  Warehouse("CREATE TABLE dw.audit (a INTEGER)");
  const int key = AddTable("landing", ConnectionOf(DatabaseType::Teradata), "", {{"a", ""}});
  TargetAccess::TaskContext context;
  ASSERT_TRUE(target_->RunLoadPreAction(Lookup(key), context, L"Both", L" INSERT INTO dw.audit VALUES (7) ", L""));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.landing"), (Rows{{"0"}}));
  EXPECT_EQ(Warehouse("SELECT a FROM dw.audit"), (Rows{{"7"}}));
  ASSERT_GE(view_->taskMessages.size(), 2u);
  EXPECT_EQ(view_->taskMessages.front().message, L"Truncated table dw.landing. \n");
  EXPECT_EQ(view_->taskMessages.back().message, L"Table dw.landing PreSQL Executed.\n");

  EXPECT_FALSE(target_->RunLoadPreAction(Lookup(key), context, L"E", L"  ", L""));
  EXPECT_EQ(context.resultText, L"No Pre-SQL exists for load table!\n");
  EXPECT_EQ(context.resultCode, -2);

  // A table in the middle of a utility load: a warning, no truncate, the pre-SQL still runs.
  WriteAnswers("match contains SELECT TOP 1 1\nerror HY000 -2652 Operation not allowed: table is being Loaded.\nend\n" +
               std::string(kAnswerAnything));
  view_->taskMessages.clear();
  structKvlObject loading = Scripted(DatabaseType::Teradata, L"s", L"t");
  loading.connectionKey = ConnectionOf(DatabaseType::Oracle);
  ASSERT_TRUE(target_->RunLoadPreAction(loading, context, L"B", L"UPDATE s.t SET a = 1", L""));
  EXPECT_EQ(view_->taskMessages.front().type, 4);
  EXPECT_EQ(view_->taskMessages.front().message,
            L"Truncate was not completed as table s.t is being loaded. Do restart.\n");
  const std::vector<std::string> journal = JournalAfterConnect();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "DELETE FROM s.t ALL;"), 0);
  EXPECT_EQ(journal.back(), "UPDATE s.t SET a = 1");
  structKvlObject oracle = Scripted(DatabaseType::Oracle, L"s", L"t");
  const std::size_t asked = ScriptedJournal().size();
  EXPECT_FALSE(target_->IsTableLoaded(oracle));
  EXPECT_EQ(ScriptedJournal().size(), asked);
}

}  // namespace
}  // namespace Kelvarin::Testing

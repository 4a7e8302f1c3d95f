#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing::TdLite {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows RowsOf(const StatementResult& result) {
  Rows rows;
  if (!result.resultSet) return rows;
  for (const auto& row : result.resultSet->rows) {
    std::vector<std::string> texts;
    for (const Value& value : row) texts.push_back(value.AsText().value_or("<NULL>"));
    rows.push_back(texts);
  }
  return rows;
}

class SessionTest : public ::testing::Test {
 protected:
  SessionOptions Options(const std::string& user = "tester") {
    SessionOptions options;
    options.databases = {{"kvrepo", folder_ / "kvrepo.db"}, {"dwh", folder_ / "dwh.db"}};
    options.createMissingDatabases = true;
    options.userName = user;
    return options;
  }
  Rows Query(Session& session, const std::string& sql) { return RowsOf(session.Execute(sql).at(0)); }

  TempFolder folder_;
};

TEST_F(SessionTest, SessionNumbersAreUniquePerConnection) {
  Session a(Options()), b(Options());
  EXPECT_NE(a.SessionNumber(), b.SessionNumber());
  EXPECT_EQ(Query(a, "select CAST(session as integer)"), (Rows{{std::to_string(a.SessionNumber())}}));
}

TEST_F(SessionTest, MissingDatabaseFileFailsTheLogon) {
  SessionOptions options = Options();
  options.createMissingDatabases = false;
  options.databases[1].path = folder_ / "absent.db";
  try {
    Session session(options);
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.sqlState, "08001");
  }
}

TEST_F(SessionTest, RunsTheTeradataConstructs) {
  Session session(Options());
  session.Execute(
      "CREATE MULTISET TABLE kvrepo.t_run, NO FALLBACK, NO BEFORE JOURNAL ("
      " k INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1 INCREMENT BY 1),"
      " name VARCHAR(30) CHARACTER SET LATIN NOT CASESPECIFIC,"
      " status CHAR(1), started TIMESTAMP(6), n DECIMAL(10,2) DEFAULT 0 NOT NULL)"
      " UNIQUE PRIMARY INDEX (k)");
  session.Execute("INSERT INTO kvrepo.t_run (k, name, status, started) VALUES (NULL, 'Job1', 'W', '2024-01-01 10:00:00')");
  session.Execute("INS kvrepo.t_run VALUES (NULL, 'job2', 'W', '2024-01-01 11:00:00', 1.5)");
  struct Case {
    std::string request;
    Rows expected;
  } cases[] = {
      {"SEL k, name FROM kvrepo.t_run WHERE name = 'JOB1'", {{"1", "Job1"}}},
      {"SELECT TOP 1 k FROM kvrepo.t_run ORDER BY k DESC", {{"2"}}},
      {"SELECT name FROM t_run WHERE name LIKE 'j%2'", {{"job2"}}},
      {"SELECT RANDOM(3,3), hashamp()", {{"3", "0"}}},
      {"SELECT CAST('2024-01-02 03:04:05' AS TIMESTAMP), CAST(NULL AS CHAR), CAST(12345 AS VARCHAR(3)), CAST('42' AS INTEGER)",
       {{"2024-01-02 03:04:05.000000", "<NULL>", "123", "42"}}},
      {"SELECT CAST('02/01/2024 03:04' AS TIMESTAMP FORMAT 'DD/MM/YYYYBHH:MI')", {{"2024-01-02 03:04:00.000000"}}},
      {"SELECT EXTRACT(HOUR FROM (CAST('2024-01-02 04:05:00' AS TIMESTAMP)-CAST('2024-01-01 02:00:00' AS TIMESTAMP) DAY(4) to SECOND)),"
       " EXTRACT(MINUTE FROM (CAST('2024-01-02 04:05:00' AS TIMESTAMP)-CAST('2024-01-01 02:00:00' AS TIMESTAMP) DAY(4) to SECOND))",
       {{"2", "5"}}},
      {"SELECT (CAST('2024-01-02 04:05:00' AS TIMESTAMP) - CAST('2024-01-01 02:00:00' AS TIMESTAMP)) DAY(4) TO SECOND",
       {{"1 02:05:00.000000"}}},
      {"SELECT EXTRACT(MINUTE FROM (current_timestamp - CAST(CURRENT_TIMESTAMP - INTERVAL '90' SECOND AS TIMESTAMP) DAY(4) to SECOND))",
       {{"1"}}},
      {"SELECT TRIM(BOTH FROM '  a  '), TRIM(LEADING FROM '  a  ') || '|', '|' || TRIM(TRAILING FROM '  a  ')",
       {{"a", "a  |", "|  a"}}},
      {"SELECT POSITION('B' IN 'abc'), CHARACTER_LENGTH('abcd'), SUBSTR('abcdef', 2, 3), SUBSTRING('abcdef' FROM 2 FOR 3)",
       {{"2", "4", "bcd", "bcd"}}},
      {"SELECT COALESCE(NULL, 'x'), NULLIF('a', 'A'), UPPER('a'), LOWER('A'), 'a' || 'b'", {{"x", "<NULL>", "A", "a", "ab"}}},
      {"SELECT CASE WHEN TRIM('A') = 'a' THEN 'same' ELSE 'differ' END", {{"same"}}},
      {"SELECT name FROM kvrepo.t_run WHERE k = 2 AND started < CURRENT_TIMESTAMP", {{"job2"}}},
      {"SELECT UserName, DefaultDataBase FROM DBC.Users", {{"tester", "kvrepo"}}},
      {"SELECT TableName, TableKind FROM DBC.TablesV WHERE DatabaseName = 'KVREPO'", {{"t_run", "T"}}},
      {"SELECT ColumnName, ColumnType, ColumnLength, Nullable FROM DBC.ColumnsV WHERE TableName = 't_run' ORDER BY ColumnId",
       {{"k", "I", "4", "N"}, {"name", "CV", "30", "Y"}, {"status", "CF", "1", "Y"}, {"started", "TS", "26", "Y"}, {"n", "D", "8", "N"}}},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(Query(session, c.request), c.expected) << c.request;
    } catch (const EngineError& error) {
      ADD_FAILURE() << c.request << ": " << error.what();
    }
  }
}

TEST_F(SessionTest, MergeUpdatesMatchedRowsAndInsertsTheOthers) {
  Session session(Options());
  session.Execute("CREATE TABLE kvrepo.t (k INTEGER NOT NULL, v VARCHAR(10)) UNIQUE PRIMARY INDEX (k)");
  session.Execute("INSERT INTO kvrepo.t VALUES (1, 'old')");
  auto results = session.Execute(
      "MERGE INTO kvrepo.t tgt USING (SELECT 1 AS k, 'new' AS v UNION ALL SELECT 2, 'added') src ON (tgt.k = src.k) "
      "WHEN MATCHED THEN UPDATE SET v = src.v WHEN NOT MATCHED THEN INSERT (k, v) VALUES (src.k, src.v)");
  EXPECT_EQ(results.at(0).rowCount, 2);
  EXPECT_EQ(Query(session, "SELECT k, v FROM kvrepo.t ORDER BY k"), (Rows{{"1", "new"}, {"2", "added"}}));
}

TEST_F(SessionTest, MultiStatementRequestIsOneTransaction) {
  Session session(Options());
  session.Execute("CREATE TABLE kvrepo.t (k INTEGER NOT NULL) UNIQUE PRIMARY INDEX (k)");
  auto results = session.Execute("INSERT INTO kvrepo.t VALUES (1); INSERT INTO kvrepo.t VALUES (2); DELETE FROM kvrepo.t ALL;");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2].rowCount, 2);
  try {
    session.Execute("INSERT INTO kvrepo.t VALUES (3); INSERT INTO kvrepo.t VALUES (3)");
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::DuplicateUniquePrimeKey);
    EXPECT_EQ(error.sqlState, "23000");
  }
  EXPECT_EQ(Query(session, "SELECT count(*) FROM kvrepo.t"), (Rows{{"0"}}));
}

TEST_F(SessionTest, ErrorsCarryTeradataCodes) {
  Session session(Options());
  struct Case {
    const char* request;
    const char* sqlState;
    int code;
  } cases[] = {
      {"SELECT * FROM kvrepo.missing_table", "42S02", 3807},
      {"SELECT FROM WHERE", "42000", 3706},
      {"SELECT missing_column FROM tdlite.session_log", "42S22", 3810},
      {"SELECT CAST('x' AS INTEGER)", "22018", 2620},
      {"SELECT CAST('2024-13-01' AS TIMESTAMP)", "22007", 2666},
      {"CALL kvrepo.NoSuchProcedure(1)", "42S02", 3807},
  };
  for (const Case& c : cases) {
    try {
      session.Execute(c.request);
      ADD_FAILURE() << c.request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.sqlState, c.sqlState) << c.request << ": " << error.what();
      EXPECT_EQ(error.code, c.code) << c.request << ": " << error.what();
    }
  }
}

TEST_F(SessionTest, CallsNativeAndUserProcedures) {
  SessionOptions options = Options();
  options.procedures["ECHOUPPER"] = [](const ProcedureContext& context, std::vector<ProcedureArgument>& arguments) {
    if (!arguments.at(0).value) throw ProcedureError("22000", 7001, "nothing to echo");
    std::string text = *arguments.at(0).value;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    arguments.at(1).value = text + "@" + context.database;
  };
  Session session(options);
  session.Execute("CREATE TABLE kvrepo.calls (v VARCHAR(20))");
  DefineUserProcedure(options.EffectiveSystemFile(),
                      {"kvrepo", "Script", "INSERT INTO kvrepo.calls VALUES (?1)", {"S", std::nullopt}, "", "HY000", 0, ""});

  std::vector<Parameter> parameters(2);
  parameters[0].value = Value::Of(std::string("abc"));
  parameters[1].isOutput = true;
  parameters[1].isInput = false;
  session.Execute("CALL kvrepo.EchoUpper(?, ?)", parameters);
  EXPECT_EQ(parameters[1].output, "ABC@kvrepo");

  std::vector<Parameter> outputs(2);
  for (Parameter& p : outputs) p.isOutput = true, p.isInput = false;
  session.Execute("{call kvrepo.Script('x' || 'y', ?, ?)}", outputs);
  EXPECT_EQ(outputs[0].output, "S");
  EXPECT_EQ(outputs[1].output, std::nullopt);
  EXPECT_EQ(Query(session, "SELECT v FROM kvrepo.calls"), (Rows{{"xy"}}));

  try {
    session.Execute("CALL kvrepo.EchoUpper(NULL, ?)", parameters);
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, 7001);
    EXPECT_EQ(error.sqlState, "22000");
  }
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

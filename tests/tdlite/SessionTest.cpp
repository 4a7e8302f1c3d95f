/*
 * Runs Teradata SQL through Session objects over database files in a temporary folder and compares
 * the rows, error codes and SQLSTATEs that come back. The fixture hands out options that name the
 * same two files, so sessions built from them within one test share data and can block one
 * another. Rows are turned into text before they are compared. The locking tests depend on the
 * order of calls between two sessions: one opens a transaction, the other runs into it with a
 * short wait, then the first one ends. Scripted answers are tested apart, with no session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/ScriptedAnswers.h"
#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing::TdLite {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Gives an empty list both for a statement without a result set and for a result set without rows,
// so a comparison with Rows{} can't tell them apart. SQL NULL becomes the text <NULL>, which keeps
// it distinct from an empty string.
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
  // Both paths lie under folder_, which belongs to one fixture object and so to one test. Tests
  // change the returned copy before they log on; a second session made from an unchanged copy
  // opens the same files.
  SessionOptions Options(const std::string& user = "tester") {
    SessionOptions options;
    options.databases = {{"kvrepo", folder_ / "kvrepo.db"}, {"dwh", folder_ / "dwh.db"}};
    options.createMissingDatabases = true;
    options.userName = user;
    return options;
  }
  // Looks at the first statement's result only. at(0) throws if the request yields no result at
  // all, so a test fails there rather than reading past the end.
  Rows Query(Session& session, const std::string& sql) { return RowsOf(session.Execute(sql).at(0)); }

  TempFolder folder_;
};

TEST_F(SessionTest, SessionNumbersAreUniquePerConnection) {
  Session a(Options()), b(Options());
  EXPECT_NE(a.SessionNumber(), b.SessionNumber());
  EXPECT_EQ(Query(a, "select CAST(session as integer)"), (Rows{{std::to_string(a.SessionNumber())}}));
}

TEST_F(SessionTest, HashAmpCountsTheAmpsOfTheDataSource) {
  SessionOptions options = Options();
  options.ampCount = 21;
  Session many(options), one(Options());
  // HASHAMP() without an argument yields the highest AMP number, counted from 0: with 21 AMPs that
  // is 20, and adding 1 gives 21. The session with default options has a single AMP, hence 0 + 1 =
  // 1.
  EXPECT_EQ(Query(many, "select hashamp()+1, HASHAMP(HASHBUCKET(1))"), (Rows{{"21", "0"}}));
  EXPECT_EQ(Query(one, "select hashamp()+1"), (Rows{{"1"}}));
}

TEST_F(SessionTest, MissingDatabaseFileFailsTheLogon) {
  SessionOptions options = Options();
  options.createMissingDatabases = false;
  options.databases[1].path = folder_ / "absent.db";
  try {
    Session session(options);
    // FAIL() records the failure and returns from the test without throwing, so the handler below
    // runs only when the constructor itself raised an EngineError.
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.sqlState, "08001");
  }
}

TEST_F(SessionTest, CreateTableKeepsTeradataSemantics) {
  Session session(Options());
  session.Execute(
      "CREATE SET TABLE t_job, NO FALLBACK, NO BEFORE JOURNAL, CHECKSUM = DEFAULT ("
      " job_key INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1 INCREMENT BY 1 NO CYCLE),"
      " name VARCHAR(30) CHARACTER SET LATIN NOT CASESPECIFIC TITLE 'Job' NOT NULL,"
      " code CHAR(4) CASESPECIFIC, created TIMESTAMP(6) DEFAULT CURRENT_TIMESTAMP(6),"
      " runs INTEGER WITH DEFAULT, amount DECIMAL(10,2) FORMAT 'ZZZ9.99' COMPRESS 0)"
      " UNIQUE PRIMARY INDEX (job_key) UNIQUE INDEX (name)");
  // An explicit NULL in the identity column still draws a number, 1 here. The next insert leaves
  // the column out and draws 2, which the max(job_key) check further down relies on. The
  // unqualified name lands in kvrepo, as the later queries show.
  session.Execute("INSERT INTO t_job (job_key, name, code) VALUES (NULL, 'Nightly', 'AbC1')");
  session.Execute("INSERT INTO kvrepo.t_job (name, code) VALUES ('Hourly', 'x')");
  // runs was left out of the insert, so WITH DEFAULT must supply 0 for it, not NULL. The name
  // matches although its case differs from the stored text, because the column is NOT
  // CASESPECIFIC.
  EXPECT_EQ(Query(session, "SELECT job_key, runs, CASE WHEN created IS NOT NULL THEN 'stamped' END FROM kvrepo.t_job "
                           "WHERE name = 'NIGHTLY'"),
            (Rows{{"1", "0", "stamped"}}));
  EXPECT_EQ(Query(session, "SELECT count(*) FROM kvrepo.t_job WHERE code = 'abc1'"), (Rows{{"0"}})) << "CASESPECIFIC";
  // Trailing blanks never count, as the shorter text is taken as padded with blanks.
  EXPECT_EQ(Query(session, "SELECT job_key FROM kvrepo.t_job WHERE name = 'Nightly   ' AND code = 'AbC1 '"),
            (Rows{{"1"}}));
  // Only trailing blanks are ignored; a leading blank makes a different text.
  EXPECT_EQ(Query(session, "SELECT count(*) FROM kvrepo.t_job WHERE name = ' Nightly'"), (Rows{{"0"}}));
  // Two literals have no column to take a case rule from, and they too compare without regard to
  // case or trailing blanks.
  EXPECT_EQ(Query(session, "SELECT CASE WHEN 'a  ' = 'A' THEN 'same' END"), (Rows{{"same"}}));
  EXPECT_EQ(Query(session, "SELECT max(job_key) FROM kvrepo.t_job"), (Rows{{"2"}}));
  try {
    // Equal to the stored 'Hourly' under the column's comparison rules, so the unique index on
    // name has to use those same rules and not compare bytes.
    session.Execute("INSERT INTO kvrepo.t_job (name) VALUES ('HOURLY  ')");
    FAIL() << "a unique index ignores case and trailing blanks";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::DuplicateUniquePrimeKey);
  }
  // The first REPLACE VIEW runs while no such view exists and must create it. The second adds the
  // column code, so the query after it succeeds only if the definition was really exchanged.
  session.Execute("REPLACE VIEW kvrepo.t_job_v AS SELECT name FROM kvrepo.t_job WHERE runs = 0");
  session.Execute("REPLACE VIEW kvrepo.t_job_v AS SELECT name, code FROM kvrepo.t_job");
  EXPECT_EQ(Query(session, "SELECT code FROM kvrepo.t_job_v WHERE name = 'hourly'"), (Rows{{"x"}}));
  // Locking modifiers and column titles of a view's SELECT are accepted and have no effect.
  session.Execute("REPLACE VIEW kvrepo.t_job_v (name, code) AS LOCK ROW FOR ACCESS\r\n"
                  "SELECT name (TITLE 'Job''s name') , code FROM kvrepo.t_job");
  EXPECT_EQ(Query(session, "SELECT name FROM kvrepo.t_job_v WHERE code = 'x'"), (Rows{{"Hourly"}}));
  session.Execute("REPLACE VIEW kvrepo.t_job_v AS LOCK TABLE kvrepo.t_job FOR ACCESS LOCK TABLE kvrepo.t_job FOR "
                  "READ SELECT code FROM kvrepo.t_job");
  EXPECT_EQ(Query(session, "SELECT code FROM kvrepo.t_job_v ORDER BY 1"), (Rows{{"AbC1"}, {"x"}}));
  // The volatile table stays out of DBC.TablesV and the view is gone by then, which leaves t_job
  // as the only name listed.
  session.Execute("CREATE VOLATILE TABLE scratch (k INTEGER) ON COMMIT PRESERVE ROWS");
  session.Execute("DROP VIEW kvrepo.t_job_v");
  EXPECT_EQ(Query(session, "SELECT TableName FROM DBC.TablesV ORDER BY 1"), (Rows{{"t_job"}}));
}

// Names compare as the job runner upper-cases them, every letter and not ASCII alone, whatever
// the locale of the process the data source runs in.
TEST_F(SessionTest, TextThatIsNotCaseSpecificComparesAsTheRunnerUpperCasesIt) {
  Session session(Options());
  session.Execute("CREATE TABLE t_name (name VARCHAR(30) NOT CASESPECIFIC, code VARCHAR(30) CASESPECIFIC)");
  session.Execute("INSERT INTO t_name VALUES ('Café', 'Café')");
  // Upper-casing maps one character to one character: ß stays ß instead of growing to SS. Case is
  // folded but accents are kept, so 'CAFE' does not find 'Café', and the CASESPECIFIC column code
  // does not match even 'CAFÉ'.
  struct Case {
    const char* query;
    Rows rows;
  } cases[] = {
      {"SELECT UPPER(name), UPPER('ñandú σ straße'), UPPER('x' || NULL) FROM t_name", {{"CAFÉ", "ÑANDÚ Σ STRAßE", "<NULL>"}}},
      {"SELECT count(*) FROM t_name WHERE TRIM(TRAILING FROM UPPER(name)) = 'CAFÉ'", {{"1"}}},
      {"SELECT count(*) FROM t_name WHERE name = 'CAFÉ  '", {{"1"}}},
      {"SELECT count(*) FROM t_name WHERE name = 'CAFE'", {{"0"}}},
      {"SELECT count(*) FROM t_name WHERE code = 'CAFÉ'", {{"0"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(session, c.query), c.rows) << c.query;
}

TEST_F(SessionTest, CharCountsCharactersWhereAnExpressionStartsAndTitlesOnlyLabel) {
  Session session(Options());
  session.Execute("CREATE TABLE dwh.words (w VARCHAR(20))");
  session.Execute("INSERT INTO dwh.words VALUES ('four')");
  session.Execute("INSERT INTO dwh.words VALUES ('seven!!')");
  // With the bar appended, 'four|' has 5 characters and 'seven!!|' has 8, so the maximum is 8.
  EXPECT_EQ(Query(session, "SELECT MAX(CHAR(w||'|')) FROM dwh.words"), (Rows{{"8"}}));
  // The same word has two meanings in one statement: CHAR(w) counts the 4 characters of 'four',
  // while CHAR(6) inside the CAST is a type and pads the value with two blanks to six.
  EXPECT_EQ(Query(session, "SELECT CHAR(w), CAST(w AS CHAR(6)) FROM dwh.words WHERE w = 'four'"),
            (Rows{{"4", "four  "}}));
  EXPECT_EQ(Query(session, "SELECT TRIM(CAST(COUNT(*) AS VARCHAR(100))) (TITLE '') FROM dwh.words"), (Rows{{"2"}}));
}

TEST_F(SessionTest, SecondaryAndHashIndexesAndCommentsAsTeradataKeepsThem) {
  Session session(Options());
  session.Execute("CREATE TABLE dwh.orders (id INTEGER, code VARCHAR(8), day DATE) PRIMARY INDEX (id)");
  session.Execute("CREATE INDEX ix_day (day) ON dwh.orders; CREATE UNIQUE INDEX ux_code (code) ON dwh.orders");
  session.Execute("CREATE HASH INDEX dwh.hx (code, id) ON dwh.orders BY (code) ORDER BY VALUES (id)");
  session.Execute("COMMENT ON TABLE dwh.orders IS 'Orders'' table'; COMMENT ON COLUMN dwh.orders.code AS 'Code'");
  // A hash index lists its columns in the order they were declared, code before id. The primary
  // index on id does not appear among these rows.
  EXPECT_EQ(Query(session, "SELECT IndexName, IndexType, UniqueFlag, ColumnName, ColumnPosition FROM DBC.IndicesV "
                           "WHERE TableName = 'orders' ORDER BY IndexName, ColumnPosition"),
            (Rows{{"hx", "N", "N", "code", "1"},
                  {"hx", "N", "N", "id", "2"},
                  {"ix_day", "S", "N", "day", "1"},
                  {"ux_code", "S", "Y", "code", "1"}}));
  EXPECT_EQ(Query(session, "SELECT CommentString FROM DBC.TablesV WHERE TableName = 'orders'"),
            (Rows{{"Orders' table"}}));
  EXPECT_EQ(Query(session, "SELECT ColumnName, CommentString FROM DBC.ColumnsV WHERE TableName = 'orders' AND "
                           "CommentString IS NOT NULL"),
            (Rows{{"code", "Code"}}));
  // This row is needed by the first failing request below: 'A' collides with 'a' in ux_code, since
  // code was declared without CASESPECIFIC.
  session.Execute("INSERT INTO dwh.orders VALUES (1, 'a', DATE '2024-01-01')");
  // Statistics of what exists are taken and keep nothing.
  session.Execute("COLLECT STATISTICS ON dwh.orders; COLLECT STATISTICS ON dwh.orders INDEX (code, day); "
                  "COLLECT STATISTICS USING SAMPLE COLUMN id ON dwh.orders");
  struct Case {
    const char* request;
    int code;
  } failures[] = {
      {"INSERT INTO dwh.orders VALUES (2, 'A', DATE '2024-01-01')", ErrorCode::DuplicateUniquePrimeKey},
      {"DROP INDEX ix_gone ON dwh.orders", ErrorCode::IndexDoesNotExist},
      {"DROP HASH INDEX dwh.gone", ErrorCode::ObjectDoesNotExist},
      {"COMMENT ON TABLE dwh.gone IS 'x'", ErrorCode::ObjectDoesNotExist},
      {"COMMENT ON COLUMN dwh.orders.gone IS 'x'", ErrorCode::ColumnDoesNotExist},
      {"CREATE INDEX ix_x (gone) ON dwh.orders", ErrorCode::ColumnDoesNotExist},
      {"COLLECT STATISTICS ON dwh.gone", ErrorCode::ObjectDoesNotExist},
      {"COLLECT STATISTICS USING SAMPLE ON dwh.orders COLUMN (code, gone)", ErrorCode::ColumnDoesNotExist},
      {"COLLECT STATS COLUMN gone ON dwh.orders", ErrorCode::ColumnDoesNotExist},
  };
  // ADD_FAILURE() does not leave the test, so one request that wrongly succeeds is reported and
  // the remaining ones still run.
  for (const Case& c : failures) {
    try {
      session.Execute(c.request);
      ADD_FAILURE() << c.request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code, c.code) << c.request;
    }
  }
  session.Execute("DROP INDEX ix_day ON dwh.orders; DROP INDEX ux_code ON dwh.orders; DROP HASH INDEX dwh.hx");
  EXPECT_EQ(Query(session, "SELECT count(*) FROM DBC.IndicesV"), (Rows{{"0"}}));
}

TEST_F(SessionTest, AJoinIndexAnswersItsSelectAndItsDropNeedsItToExist) {
  Session session(Options());
  session.Execute("CREATE TABLE dwh.sales (id INTEGER, amount INTEGER)");
  session.Execute("INSERT INTO dwh.sales VALUES (1, 2); INSERT INTO dwh.sales VALUES (1, 3); INSERT INTO dwh.sales "
                  "VALUES (2, 4)");
  // The select list qualifies its columns with dwh.sales although FROM gives the table the alias
  // sales, and both must resolve to the same table. Summed per id, the three rows give 2 + 3 = 5
  // for id 1 and 4 for id 2.
  session.Execute("CREATE JOIN INDEX dwh.ji_sales \nAS \nSELECT dwh.sales.id, SUM(dwh.sales.amount) total \nFROM "
                  "dwh.sales sales \nGROUP BY dwh.sales.id \nORDER BY id \nPRIMARY INDEX ji_pi (id) \nFALLBACK\n;");
  EXPECT_EQ(Query(session, "SELECT id, total FROM dwh.ji_sales"), (Rows{{"1", "5"}, {"2", "4"}}));
  session.Execute("DROP JOIN INDEX dwh.ji_sales");
  try {
    session.Execute("DROP JOIN INDEX dwh.ji_sales");
    ADD_FAILURE() << "dropped twice";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::ObjectDoesNotExist);
  }
  // Unlike the accepted definition above, this one has no PRIMARY INDEX clause. No code is
  // compared, so any EngineError satisfies the check.
  EXPECT_THROW(session.Execute("CREATE JOIN INDEX dwh.ji AS SELECT id FROM dwh.sales"), EngineError);
}

TEST(ScriptedAnswersTest, EntriesMatchInOrderAndRunOutOfUses) {
  // An entry runs from its match line to end. In a row, the bar separates the fields and \N stands
  // for NULL; an error line holds the SQLSTATE, the native number and the message.
  ScriptedAnswers answers = ScriptedAnswers::Parse(
      "# first the failure, once\n"
      "match contains CREATE PARTITION\ntimes 1\nerror 42S01 2714 exists\nend\n"
      "match equals SELECT DB_NAME()\ncolumns name|size\nrow dw|\\N\nend\n"
      "match any\ninfo 01000 7 noted\ncount 3\nend\n");
  const ScriptedAnswer* failure = answers.Find("CREATE PARTITION FUNCTION pf");
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->error->nativeError, 2714);
  EXPECT_EQ(failure->error->message, "exists");
  // Find uses up one of an entry's allowed uses, so the order of these calls matters. The first
  // call spent the single use of the CREATE PARTITION entry, and the same text now falls through
  // to the entry that matches anything.
  const ScriptedAnswer* next = answers.Find("CREATE PARTITION FUNCTION pf");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->count, 3);
  EXPECT_EQ(next->infos.front().nativeError, 7);
  // Blanks around the statement are ignored by an equals match. The entry is found ahead of the
  // catch-all because it stands before it in the script.
  const ScriptedAnswer* rows = answers.Find("  SELECT DB_NAME() ");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->columns, (std::vector<std::string>{"name", "size"}));
  EXPECT_EQ(rows->rows, (std::vector<std::vector<std::optional<std::string>>>{{"dw", std::nullopt}}));
  // Among these are a row outside an entry, an unknown kind of match, an error line that breaks
  // off after its first field, an unknown word and an entry without its end.
  for (const char* malformed : {"row x\n", "match sometimes x\nend\n", "match any\nerror 42\nend\n",
                                "match any\nshout\nend\n", "match any\n", "match any\ncolumncountfails 42\nend\n"}) {
    EXPECT_THROW(ScriptedAnswers::Parse(malformed), EngineError) << malformed;
  }
}

TEST_F(SessionTest, WithoutAutoCommitRequestsAddUpToOneTransaction) {
  Session writer(Options()), reader(Options());
  writer.Execute("CREATE TABLE kvrepo.t (k INTEGER)");
  // The table is created while auto-commit is still on, so it is already committed and the reader
  // can query it during the writer's transaction.
  writer.SetAutoCommit(false);
  writer.Execute("INSERT INTO kvrepo.t VALUES (1)");
  writer.Execute("INSERT INTO kvrepo.t VALUES (2)");
  // The writer sees its own two uncommitted rows, while the reader sees the last committed state,
  // an empty table.
  EXPECT_EQ(Query(writer, "SELECT count(*) FROM kvrepo.t"), (Rows{{"2"}}));
  EXPECT_EQ(Query(reader, "SELECT count(*) FROM kvrepo.t"), (Rows{{"0"}}));
  // Takes back rows 1 and 2 together. Auto-commit remains off, so the next insert starts a new
  // transaction that needs its own Commit before the reader can find row 3.
  writer.Rollback();
  writer.Execute("INSERT INTO kvrepo.t VALUES (3)");
  writer.Commit();
  EXPECT_EQ(Query(reader, "SELECT k FROM kvrepo.t"), (Rows{{"3"}}));
  // BT ... ET in a session with auto-commit.
  reader.Execute("BT");
  reader.Execute("DELETE FROM kvrepo.t ALL");
  reader.Execute("ROLLBACK");
  EXPECT_EQ(Query(writer, "SELECT k FROM kvrepo.t"), (Rows{{"3"}}));
}

// A writer waits for another one; only when the wait runs out does it fail, with Teradata's
// deadlock code, which callers may retry.
TEST_F(SessionTest, AWriterThatCannotWaitLongerFailsWithTheDeadlockCode) {
  Session holder(Options());
  SessionOptions impatient = Options();
  // Kept short because the wait has to run out for the test to go on.
  impatient.busyTimeoutMilliseconds = 50;
  Session other(impatient);
  holder.Execute("CREATE TABLE kvrepo.t (k INTEGER)");
  holder.Execute("BT");
  holder.Execute("INSERT INTO kvrepo.t VALUES (1)");
  try {
    other.Execute("INSERT INTO kvrepo.t VALUES (2)");
    FAIL();
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::Deadlock);
    EXPECT_EQ(error.sqlState, "40001");
  }
  EXPECT_EQ(Query(other, "SELECT count(*) FROM kvrepo.t"), (Rows{{"0"}})) << "readers are not blocked";
  holder.Execute("ET");
  // The same request succeeds once the holder has ended its transaction, and the failed attempt
  // left no row behind: 1 and 2 make the count 2.
  other.Execute("INSERT INTO kvrepo.t VALUES (2)");
  EXPECT_EQ(Query(holder, "SELECT count(*) FROM kvrepo.t"), (Rows{{"2"}}));
}

// A transaction locks the databases of its data source at its first request, a read among them, as
// a Teradata transaction whose first request locks for writing: another transaction waits at its
// first request, and reads once the first has ended. The engine's own file is not locked with them:
// a logon, which writes its session number there, does not wait.
TEST_F(SessionTest, ATransactionLocksItsDatabasesAtItsFirstRequestAndLeavesLogonsFree) {
  Session holder(Options());
  holder.Execute("CREATE TABLE kvrepo.t (k INTEGER)");
  holder.SetAutoCommit(false);
  // Only a read, yet as the first request of a transaction it must take the locks that make the
  // other session wait.
  holder.Execute("LOCKING TABLE kvrepo.t FOR WRITE SELECT count(*) FROM kvrepo.t");
  SessionOptions impatient = Options();
  impatient.busyTimeoutMilliseconds = 50;
  // The logon itself is part of the check: it happens while the holder's transaction is open, and
  // an exception from the constructor would fail the test.
  Session other(impatient);
  other.SetAutoCommit(false);
  try {
    other.Execute("SELECT count(*) FROM kvrepo.t");
    FAIL() << "a transaction read before another's transaction ended";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::Deadlock);
  }
  // Works only if the other session's failed request left no lock behind. The other session then
  // reads after this commit and counts 1.
  holder.Execute("INSERT INTO kvrepo.t VALUES (1)");
  holder.Commit();
  EXPECT_EQ(Query(other, "SELECT count(*) FROM kvrepo.t"), (Rows{{"1"}}));
  other.Commit();
}

// A request of one statement is a transaction of its own that locks only the database it
// writes: a writer of another database of the data source does not hold it up, a writer of the
// same database does. A request of several statements still takes effect whole or not at all,
// and so does a single statement.
TEST_F(SessionTest, AOneStatementRequestLocksOnlyTheDatabaseItWrites) {
  SessionOptions impatient = Options();
  impatient.busyTimeoutMilliseconds = 50;
  Session session(impatient);
  session.Execute("CREATE TABLE kvrepo.t (k INTEGER) UNIQUE PRIMARY INDEX (k)");
  session.Execute("CREATE TABLE dwh.u (k INTEGER)");
  SessionOptions warehouseOnly = Options();
  // Naming dwh alone matters: a transaction locks all databases of its data source, so with kvrepo
  // in the list BT and the insert would hold up the writes to kvrepo below.
  warehouseOnly.databases = {{"dwh", folder_ / "dwh.db"}};
  Session warehouseWriter(warehouseOnly);
  warehouseWriter.Execute("BT");
  warehouseWriter.Execute("INSERT INTO dwh.u VALUES (1)");

  // The key goes from 1 to 2 by the update. The uncommitted row in dwh.u is not seen, so the count
  // inserted next is 0, and kvrepo.t ends up holding 0 and 2.
  session.Execute("INSERT INTO kvrepo.t VALUES (1)");
  session.Execute("UPDATE kvrepo.t SET k = k + 1");
  session.Execute("INSERT INTO kvrepo.t SELECT count(*) FROM dwh.u");  // the warehouse as last committed
  try {
    session.Execute("INSERT INTO dwh.u VALUES (2)");
    FAIL() << "a write to a database another session writes waits for it";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, ErrorCode::Deadlock);
  }
  warehouseWriter.Execute("ET");

  // In both requests the first row, 5 or 7, is acceptable and the second, 2, collides with the
  // unique index. Neither 5 nor 7 may remain, which the select after them confirms.
  EXPECT_THROW(session.Execute("INSERT INTO kvrepo.t VALUES (5); INSERT INTO kvrepo.t VALUES (2)"), EngineError);
  EXPECT_THROW(session.Execute("INSERT INTO kvrepo.t SELECT 7 UNION ALL SELECT 2"), EngineError);
  EXPECT_EQ(Query(session, "SELECT k FROM kvrepo.t ORDER BY 1"), (Rows{{"0"}, {"2"}}));
  EXPECT_EQ(Query(session, "SELECT k FROM dwh.u"), (Rows{{"1"}}));
}

// A subquery that stands for one value fails when it yields more than one row, wherever it
// stands; one that reads rows (IN, EXISTS, FROM, JOIN, a set operation) is not touched.
TEST_F(SessionTest, ScalarSubqueryYieldingTwoRowsFails) {
  Session session(Options());
  session.Execute("CREATE TABLE kvrepo.item (k INTEGER, grp INTEGER, name VARCHAR(20))");
  session.Execute("INSERT INTO kvrepo.item VALUES (1, 10, 'one'); INSERT INTO kvrepo.item VALUES (2, 20, 'two');"
                  "INSERT INTO kvrepo.item VALUES (3, 20, 'three')");
  // The group 20 has two rows, k 2 and 3, and that is what most of these subqueries trip over.
  // They cover a comparison, a select list, a nested subquery, a function argument, inserted and
  // updated values and a correlated subquery.
  const char* failing[] = {
      "SELECT k FROM kvrepo.item WHERE k = (SELECT k FROM kvrepo.item WHERE grp = 20)",
      "SELECT (SELECT name FROM kvrepo.item WHERE grp = 20)",
      "SELECT k FROM kvrepo.item WHERE grp = (SELECT grp FROM kvrepo.item WHERE k = (SELECT k FROM kvrepo.item))",
      "SELECT COALESCE((SELECT k FROM kvrepo.item WHERE grp > 0), 0)",
      "INSERT INTO kvrepo.item VALUES (4, (SELECT grp FROM kvrepo.item WHERE grp = 20), 'four')",
      "UPDATE kvrepo.item SET grp = (SELECT k FROM kvrepo.item WHERE k > 1) WHERE k = 1",
      "SELECT o.k FROM kvrepo.item o WHERE o.k = (SELECT i.k FROM kvrepo.item i WHERE i.grp = o.grp)",
  };
  for (const char* request : failing) {
    try {
      session.Execute(request);
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code, ErrorCode::SubqueryReturnedMoreThanOneValue) << request;
      EXPECT_EQ(error.sqlState, "21000") << request;
      EXPECT_STREQ(error.what(), "More than one value was returned by a subquery.");
    }
  }
  EXPECT_EQ(Query(session, "SELECT COUNT(*) FROM kvrepo.item"), (Rows{{"3"}})) << "the failed insert wrote nothing";

  // No row at all is allowed and yields NULL, as for grp = 99; in the correlated case it drops k =
  // 1, whose group is 10. In the join, b and c pair up to 3 rows, and each meets the 3 rows of a,
  // which makes 9.
  struct Case {
    const char* request;
    Rows rows;
  } passing[] = {
      {"SELECT name FROM kvrepo.item WHERE k = (SELECT MAX(k) FROM kvrepo.item WHERE grp = 20)", {{"three"}}},
      {"SELECT (SELECT name FROM kvrepo.item WHERE grp = 99)", {{"<NULL>"}}},
      {"SELECT o.k FROM kvrepo.item o WHERE o.k = (SELECT i.k FROM kvrepo.item i WHERE i.k = o.k AND i.grp = 20) "
       "ORDER BY 1",
       {{"2"}, {"3"}}},
      {"SELECT k FROM kvrepo.item WHERE grp IN (SELECT grp FROM kvrepo.item) AND EXISTS (SELECT k FROM kvrepo.item) "
       "ORDER BY k",
       {{"1"}, {"2"}, {"3"}}},
      {"SELECT COUNT(*) FROM (SELECT k FROM kvrepo.item) a, (SELECT k FROM kvrepo.item) b "
       "JOIN (SELECT k FROM kvrepo.item) c ON b.k = c.k",
       {{"9"}}},
      {"SELECT k FROM kvrepo.item WHERE k IN (SELECT k FROM kvrepo.item WHERE k = 1 UNION ALL "
       "SELECT k FROM kvrepo.item WHERE grp = 20) ORDER BY 1",
       {{"1"}, {"2"}, {"3"}}},
  };
  for (const Case& c : passing) EXPECT_EQ(Query(session, c.request), c.rows) << c.request;
}

TEST_F(SessionTest, CallsNativeAndUserProcedures) {
  SessionOptions options = Options();
  // Registered in upper case but called as EchoUpper, so the lookup must not depend on case.
  // Argument 0 is the input and argument 1 receives the output; the database in the context comes
  // from the qualifier in the CALL.
  options.procedures["ECHOUPPER"] = [](const ProcedureContext& context, std::vector<ProcedureArgument>& arguments) {
    if (!arguments.at(0).value) throw ProcedureError("22000", 7001, "nothing to echo");
    std::string text = *arguments.at(0).value;
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    arguments.at(1).value = text + "@" + context.database;
  };
  Session session(options);
  session.Execute("CREATE TABLE kvrepo.calls (v VARCHAR(20))");
  // Defined after the session has logged on and still callable from it, so procedures are not
  // fixed at logon. ?1 in the body stands for the first argument of the call; 'S' and the empty
  // optional are the values its two outputs return.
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
  // The first argument is an expression and not a marker, so the two parameters bind to the second
  // and third arguments. The expression is evaluated before the body runs, which stores 'xy'.
  session.Execute("{call kvrepo.Script('x' || 'y', ?, ?)}", outputs);
  EXPECT_EQ(outputs[0].output, "S");
  EXPECT_EQ(outputs[1].output, std::nullopt);
  EXPECT_EQ(Query(session, "SELECT v FROM kvrepo.calls"), (Rows{{"xy"}}));

  try {
    session.Execute("CALL kvrepo.EchoUpper(NULL, ?)", parameters);
    FAIL();
  } catch (const EngineError& error) {
    // The SQLSTATE and number thrown inside the procedure reach the caller unchanged in an
    // EngineError.
    EXPECT_EQ(error.code, 7001);
    EXPECT_EQ(error.sqlState, "22000");
  }
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

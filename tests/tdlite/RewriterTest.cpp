/*
 * Checks the translation of Teradata requests without a database: a Rewriter gets a request's text
 * and returns one plan for each statement, holding its kind, whether it writes, and either the SQL
 * text or the procedure and its arguments. Requests that cannot be translated are reported by
 * throwing EngineError, whose code tells a syntax error from a grouping error. The Rewriter is
 * constructed with "kvrepo", the database given to a procedure name that has none.
 */
#include <gtest/gtest.h>

#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Rewriter.h"

namespace Kelvarin::Testing::TdLite {
namespace {

// What each kind of request plans: its statement kinds, whether it writes, what it calls.
TEST(RewriterTest, PlansEachKindOfStatement) {
  Rewriter rewriter("kvrepo");
  struct Case {
    const char* request;
    std::vector<StatementKind> kinds;
    bool writes;
  } cases[] = {
      {"SEL 1", {StatementKind::Query}, false},
      {"LOCKING ROW FOR ACCESS SELECT * FROM t;", {StatementKind::Query}, false},
      {"INS t VALUES (1); UPD t SET a = 2; DEL FROM t ALL", {StatementKind::Insert, StatementKind::Update, StatementKind::Delete}, true},
      {"MERGE INTO t USING s ON t.k = s.k WHEN MATCHED THEN DELETE", {StatementKind::Merge}, true},
      {"{call kvrepo.P(1)}", {StatementKind::Call}, true},
      {"CREATE TABLE t (k INTEGER); DROP TABLE t", {StatementKind::Ddl, StatementKind::Ddl}, true},
      {"COLLECT STATISTICS USING SAMPLE ON kvrepo.t COLUMN (k)", {StatementKind::NoOp}, false},
      {"BT", {StatementKind::Transaction}, false},
  };
  for (const Case& c : cases) {
    auto plans = rewriter.Rewrite(c.request);
    std::vector<StatementKind> kinds;
    bool writes = false;
    // The kinds are compared in statement order, while the write flags are merged: one writing
    // statement makes the request count as writing. A CALL counts as writing whatever its
    // procedure does; BT and COLLECT STATISTICS do not.
    for (const auto& plan : plans) {
      kinds.push_back(plan.kind);
      writes = writes || plan.writes;
    }
    EXPECT_EQ(kinds, c.kinds) << c.request;
    EXPECT_EQ(writes, c.writes) << c.request;
  }
}

TEST(RewriterTest, CallArgumentsAreMarkersOrExpressions) {
  Rewriter rewriter("kvrepo");
  // A marker's number is its place among the markers, counted from 1, not among the arguments: the
  // third argument is marker 1 and the fifth is marker 2. The fourth has no marker and keeps its
  // expression as text.
  auto plan = rewriter.Rewrite("CALL Kv_Job_Clear_logs(1,'J', ?, 2 + 3, ?)").at(0);
  EXPECT_EQ(plan.procedureDatabase, "kvrepo");
  EXPECT_EQ(plan.procedureName, "Kv_Job_Clear_logs");
  // Stops the test on a wrong count, because the lines below index up to 4.
  ASSERT_EQ(plan.arguments.size(), 5u);
  EXPECT_EQ(plan.arguments[2].marker, 1);
  EXPECT_EQ(plan.arguments[4].marker, 2);
  EXPECT_FALSE(plan.arguments[3].marker);
  EXPECT_EQ(plan.arguments[3].expression, "2 + 3");
}

// Markers are numbered through the whole request, so that each statement binds its own.
TEST(RewriterTest, NumbersMarkersAcrossStatements) {
  Rewriter rewriter("kvrepo");
  auto plans = rewriter.Rewrite("UPDATE t SET a = ? WHERE k = ?; SELECT ? FROM t");
  // The UPDATE takes markers 1 and 2, so the only marker of the SELECT has to become ?3, SQLite's
  // spelling of a numbered parameter.
  EXPECT_NE(plans[1].statements[0].text.find("?3"), std::string::npos) << plans[1].statements[0].text;
}

// An insert's columns qualified by its table (as Teradata takes them) are plain columns for SQLite.
TEST(RewriterTest, InsertColumnsQualifiedByTheirTableLoseTheQualifier) {
  Rewriter rewriter("kvrepo");
  // The qualifier matches its table regardless of case ("t X" and "T x"), with or without the
  // database in front. The expected text has a blank between all tokens, as the rewriter joins
  // them, so the comparison depends on spacing too.
  EXPECT_EQ(rewriter.Rewrite("INSERT INTO \"dw\".\"T x\" (\"t X\".\"a\", dw.\"T x\".b, c) SELECT 1, 2, 3").at(0).statements.at(0).text,
            "INSERT INTO \"dw\" . \"T x\" ( \"a\" , b , c ) SELECT 1 , 2 , 3");
}

TEST(RewriterTest, RefusesWhatItCannotRead) {
  Rewriter rewriter("kvrepo");
  // Covers empty requests, unbalanced parentheses, a CALL without an argument list, a return-value
  // marker, a joined DELETE and an insert column qualified by a table other than the target.
  for (const char* request : {"", ";", "HELP TABLE t", "SELECT (1", "SELECT 1)", "SELECT TOP 10 PERCENT * FROM t",
                              "SELECT CAST(x AS INTERVAL DAY) FROM t", "{?=call kvrepo.P(1)}", "CALL kvrepo.P",
                              "DELETE t FROM t JOIN u ON u.k = t.k WHERE u.k = 1", "INSERT INTO t (u.a) VALUES (1)"}) {
    try {
      rewriter.Rewrite(request);
      // Reached only if the request was accepted; the failure is recorded and the loop goes on to
      // the next request.
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code, ErrorCode::SyntaxError) << request;
      EXPECT_EQ(error.sqlState, "42000") << request;
    }
  }
}

// A select list that holds an aggregate beside a column or a scalar subquery, without GROUP BY, is
// refused as Teradata refuses it (3504), at any depth of the statement; literals, markers,
// functions of no column, aliases and grouped lists are taken.
TEST(RewriterTest, AggregatesBesideNonAggregateValuesNeedAGroup) {
  Rewriter rewriter("kvrepo");
  for (const char* request :
       {"SELECT count(*), (select count(*) FROM u) FROM t", "SELECT count(*), k FROM t",
        "LOCKING TABLE t FOR WRITE SELECT COUNT(*), t.k FROM t WHERE k = 1", "SEL MAX(a) + b FROM t",
        "SELECT COALESCE(MAX(a), b) FROM t", "SELECT CAST(count(*) AS INTEGER), TRIM(TRAILING FROM k) FROM t",
        "SELECT * FROM t WHERE k IN (SELECT min(k), k FROM u)", "INSERT INTO t SELECT sum(a), b FROM u",
        "UPDATE t SET a = 1 WHERE 0 = (SELECT count(*), k FROM u)",
        "SELECT k FROM t UNION ALL SELECT count(*), (SELECT 1) FROM u", "SELECT count(*), \"k\" FROM t"}) {
    try {
      rewriter.Rewrite(request);
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      // Grouping errors have a code of their own, so a request refused for its syntax would not
      // pass here.
      EXPECT_EQ(error.code, ErrorCode::NonAggregateNotGrouped) << request;
      // what() returns a character pointer, so it is wrapped in a string to compare the text and
      // not the addresses.
      EXPECT_EQ(std::string(error.what()), "Selected non-aggregate values must be part of the associated group.");
    }
  }
  // An aggregate counts only for the select list it stands in: a count inside a scalar subquery or
  // a derived table leaves the outer list free to name columns. SUM with OVER is a window function
  // and needs no group either.
  for (const char* request :
       {"SELECT count(*) FROM t", "SELECT count(*), min(k), 'x', ?, 1 + 2, CURRENT_TIMESTAMP FROM t",
        "SELECT count(*) AS n, max(k) m FROM t", "SELECT k, count(1) FROM t GROUP BY k",
        "SELECT k, (SELECT count(*) FROM u WHERE u.k = t.k) FROM t",
        "Insert into t ( a ) Select 1 from ( select count(*) as thread_rows from t ) as Registered where thread_rows = 0",
        "SELECT CAST(count(*) AS DECIMAL(10,2)), EXTRACT(YEAR FROM CURRENT_DATE) FROM t",
        "SELECT count(*) FROM t WHERE k NOT IN (SELECT k FROM u) AND EXISTS (SELECT 1 FROM u)",
        "SELECT SUM(a) OVER (PARTITION BY k), k FROM t", "SELECT TOP 5 max(k) FROM t"}) {
    EXPECT_NO_THROW(rewriter.Rewrite(request)) << request;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

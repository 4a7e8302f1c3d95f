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
  auto plan = rewriter.Rewrite("CALL Kv_Job_Clear_logs(1,'J', ?, 2 + 3, ?)").at(0);
  EXPECT_EQ(plan.procedureDatabase, "kvrepo");
  EXPECT_EQ(plan.procedureName, "Kv_Job_Clear_logs");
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
  EXPECT_NE(plans[1].statements[0].text.find("?3"), std::string::npos) << plans[1].statements[0].text;
}

// An insert's columns qualified by its table (as Teradata takes them) are plain columns for SQLite.
TEST(RewriterTest, InsertColumnsQualifiedByTheirTableLoseTheQualifier) {
  Rewriter rewriter("kvrepo");
  EXPECT_EQ(rewriter.Rewrite("INSERT INTO \"dw\".\"T x\" (\"t X\".\"a\", dw.\"T x\".b, c) SELECT 1, 2, 3").at(0).statements.at(0).text,
            "INSERT INTO \"dw\" . \"T x\" ( \"a\" , b , c ) SELECT 1 , 2 , 3");
}

TEST(RewriterTest, RefusesWhatItCannotRead) {
  Rewriter rewriter("kvrepo");
  for (const char* request : {"", ";", "HELP TABLE t", "SELECT (1", "SELECT 1)", "SELECT TOP 10 PERCENT * FROM t",
                              "SELECT CAST(x AS INTERVAL DAY) FROM t", "{?=call kvrepo.P(1)}", "CALL kvrepo.P",
                              "DELETE t FROM t JOIN u ON u.k = t.k WHERE u.k = 1", "INSERT INTO t (u.a) VALUES (1)"}) {
    try {
      rewriter.Rewrite(request);
      ADD_FAILURE() << request;
    } catch (const EngineError& error) {
      EXPECT_EQ(error.code, ErrorCode::SyntaxError) << request;
      EXPECT_EQ(error.sqlState, "42000") << request;
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

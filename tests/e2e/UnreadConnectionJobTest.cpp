// Tasks on a target whose connection is gone or cannot be read, run by the real job runner against
// a tdlite repository that holds the warehouse database too (as a Teradata repository lives in its
// warehouse): each fails with the reason before any statement reaches the warehouse. Read as no
// connection, a gone one sent the index task's statements to the repository's own data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

// Each target gets its objects twice over: rows in the repository that describe the indexes, and a
// real but unindexed table in the warehouse. The test then breaks the connection row behind a
// target, runs the tasks in one job, and compares what the tasks reported with what the warehouse
// holds.
class UnreadConnectionJobTest : public ::testing::Test {
 protected:
  UnreadConnectionJobTest() : fixture_({"dw"}) { fixture_.ShortenWaits(5); }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  // A stage table with two indexes and a join index over it, both on a target of their own on
  // the warehouse; the target's connection key.
  int AddTargetObjects(const std::string& name, int& table, int& joinIndex) {
    // The connection, the target and the stage table share one name, so a test tells its two sets
    // apart by that name alone. The connection is whole here; the test spoils it only after the
    // target refers to its key.
    const int connection = Seed().AddConnection({.name = name,
                                                 .odbcSource = "kvrepo",
                                                 .databaseId = "dw",
                                                 .extractUser = "kvuser",
                                                 .extractPassword = "Pa55'word"});
    const int target = Seed().AddTarget({.name = name, .connectionKey = connection, .database = "dw"});
    // The table has to exist: without it a stray index statement would fail by itself, and the
    // check for no indexes at the end would prove nothing.
    fixture_.Warehouse("CREATE TABLE dw." + name + " (id INTEGER, code VARCHAR(10))");
    table = Seed().AddStageTable(name, target);
    Seed().AddIndex(table, {.name = "ix_" + name, .columns = {"code"}});
    // One plain and one unique index, described in the repository only; neither is made in the
    // warehouse here.
    Seed().AddIndex(table,
                    {.name = "ux_" + name, .columns = {"id"}, .otherColumns = {{"ih_unique", std::string("Y")}}});
    joinIndex = Seed().AddObject("ji_" + name, ObjectType::JoinIndex, target);
    // The same key ties the join index's table row and its column row to the object added above.
    const Repository::SqlValue key{std::int64_t{joinIndex}};
    Seed().Insert("kv_join_tab", {{"jt_obj_key", key}, {"jt_table_name", "ji_" + name}, {"jt_where", std::string()}});
    Seed().Insert("kv_join_col", {{"jc_obj_key", key},
                                  {"jc_col_name", std::string("code")},
                                  {"jc_src_table", name},
                                  {"jc_src_column", std::string("code")},
                                  {"jc_order", Repository::SqlValue{std::int64_t{1}}}});
    return connection;
  }

  // Takes the task's row from the log or the run table, whichever holds it. UNION ALL keeps
  // duplicates, so a row in both would give two and fail the comparison with a single one. The
  // name goes into the SQL unescaped and must hold no quote.
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  // Ordered because callers compare whole lists, in which the reason comes before the look at the
  // object.
  Rows Audit(const std::string& task) {
    return fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                          "' ORDER BY rowid");
  }

  JobRunnerFixture fixture_;
};

TEST_F(UnreadConnectionJobTest, TasksOnATargetWhoseConnectionIsGoneOrUnreadableFailBeforeAnyStatement) {
  int goneTable = 0, goneJoinIndex = 0, unreadTable = 0, unreadJoinIndex = 0;
  const int gone = AddTargetObjects("gone", goneTable, goneJoinIndex);
  // The target keeps the deleted key, so its lookup finds no row.
  fixture_.Query("DELETE FROM kv_dbc_connect WHERE dc_obj_key = " + std::to_string(gone));
  const int unread = AddTargetObjects("unread", unreadTable, unreadJoinIndex);
  // Here the row is still there but its type is text that cannot be read, which gives a different
  // message from a missing row.
  fixture_.Query("UPDATE kv_dbc_connect SET dc_db_type_ind = 'abc' WHERE dc_obj_key = " + std::to_string(unread));

  ASSERT_TRUE(fixture_.RunJobOfTasks("Unread",
                                     {{"BUILD_GONE", goneTable, ObjectType::StageTable, ActionType::BuildIndexes},
                                      {"CREATE_JI_GONE", goneJoinIndex, ObjectType::JoinIndex, ActionType::Create},
                                      {"DROP_JI_GONE", goneJoinIndex, ObjectType::JoinIndex, ActionType::Drop},
                                      {"BUILD_UNREAD", unreadTable, ObjectType::StageTable, ActionType::BuildIndexes},
                                      {"CREATE_JI_UNREAD", unreadJoinIndex, ObjectType::JoinIndex, ActionType::Create},
                                      {"DROP_JI_UNREAD", unreadJoinIndex, ObjectType::JoinIndex, ActionType::Drop}}));

  const std::string missing = "The target connection (key " + std::to_string(gone) +
                              ") could not be read: The specified connection could not be found.";
  // Only the beginning of the message; the driver's own text follows, so it is matched with
  // StartsWith.
  const std::string unreadable = "Attempt to read object info has failed!\n [tdlite]";
  // The task's reason, then the look at the task's object that follows every task.
  const Rows missingRows{{"E", missing}, {"E", "Attempt to find object info!\n" + missing}};
  // The index build reports only a general failure as its outcome; the reason is found in the
  // audit log.
  EXPECT_EQ(Outcome("BUILD_GONE"), (Rows{{"E", "E", "Build of indexes FAILED"}}));
  EXPECT_EQ(Audit("BUILD_GONE"), missingRows);
  // Creating a join index looks up its table first, so the connection's reason arrives wrapped in
  // that lookup's message. The drop below reports the reason bare.
  const std::string notBuilt = "The specified table (33) could not be found: " + missing;
  EXPECT_EQ(Outcome("CREATE_JI_GONE"), (Rows{{"E", "E", notBuilt}}));
  EXPECT_EQ(Audit("CREATE_JI_GONE"), (Rows{{"E", notBuilt}, missingRows[1]}));
  EXPECT_EQ(Outcome("DROP_JI_GONE"), (Rows{{"E", "E", missing}}));
  EXPECT_EQ(Audit("DROP_JI_GONE"), missingRows);
  EXPECT_EQ(Outcome("BUILD_UNREAD"), (Rows{{"E", "E", "Build of indexes FAILED"}}));
  for (const auto& [task, message] :
       {std::pair{"CREATE_JI_UNREAD", "The specified table (33) could not be found: " + unreadable},
        std::pair{"DROP_JI_UNREAD", unreadable}}) {
    const Rows outcome = Outcome(task);
    // Stops the test before outcome[0] is read from an empty result.
    ASSERT_EQ(outcome.size(), 1u) << task;
    EXPECT_THAT(outcome[0], ElementsAre("E", "E", StartsWith(message))) << task;
    EXPECT_THAT(Audit(task), Contains(ElementsAre("E", StartsWith(message)))) << task;
  }
  // The setup made no index and no join index in the warehouse, so a row in either query could
  // only come from a task's statement.
  EXPECT_TRUE(fixture_.Warehouse("SELECT IndexName FROM DBC.IndicesV").empty());
  EXPECT_TRUE(fixture_.Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName LIKE 'ji%'").empty());
}

}  // namespace
}  // namespace Kelvarin::Testing

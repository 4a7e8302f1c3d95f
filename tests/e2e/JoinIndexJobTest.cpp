// Join-index tasks run by the real job runner: a join index of two warehouse tables with a SUM,
// GROUP BY, ORDER BY (by a column whose name holds a blank and quotes) and the first column as its
// primary index is created on the test data source and given its statistics, creating it again is
// refused and only warns; dropping it succeeds, and dropping it again is only noted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kJoinIndexType = 20;

class JoinIndexJobTest : public ::testing::Test {
 protected:
  JoinIndexJobTest() : fixture_({"dw"}) { fixture_.ShortenWaits(5); }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql); }

  JobRunnerFixture fixture_;
};

TEST_F(JoinIndexJobTest, AJoinIndexIsCreatedWithItsStatisticsAndDroppedOnce) {
  Warehouse("CREATE TABLE dw.region (region_id INTEGER, name VARCHAR(20))");
  Warehouse("CREATE TABLE dw.sales (sales_region INTEGER, amount INTEGER)");
  Warehouse("INSERT INTO dw.region VALUES (1, 'North'); INSERT INTO dw.region VALUES (2, 'South')");
  Warehouse("INSERT INTO dw.sales VALUES (1, 5); INSERT INTO dw.sales VALUES (1, 7); INSERT INTO dw.sales VALUES "
            "(2, 1)");
  const int connection = Seed().AddConnection({.name = "dw",
                                               .odbcSource = "kvrepo",
                                               .databaseId = "dw",
                                               .extractUser = "kvuser",
                                               .extractPassword = "Pa55'word"});
  const int target = Seed().AddTarget({.name = "dw_target", .connectionKey = connection, .database = "dw"});
  Seed().AddStageTable("region", target);
  Seed().AddStageTable("sales", target);
  const int key = Seed().AddObject("ji_region_sales", kJoinIndexType, target);
  const Repository::SqlValue keyValue{std::int64_t{key}};
  Seed().Insert("kv_join_tab", {{"jt_obj_key", keyValue},
                                {"jt_table_name", std::string("ji_region_sales")},
                                {"jt_where", std::string("WHERE region.region_id = sales.sales_region")}});
  struct Column {
    const char* name;
    const char* table;
    const char* column;
    const char* sum;
    const char* group;
    int orderBy;
  } columns[] = {{"region_id", "region", "region_id", "N", "Y", 2},
                 {"region \"name\"", "region", "name", "N", "Y", 1},
                 {"total", "sales", "amount", "Y", "N", 0}};
  int order = 0;
  for (const Column& c : columns) {
    Seed().Insert("kv_join_col", {{"jc_obj_key", keyValue},
                                  {"jc_col_name", std::string(c.name)},
                                  {"jc_src_table", std::string(c.table)},
                                  {"jc_src_column", std::string(c.column)},
                                  {"jc_sum_flag", std::string(c.sum)},
                                  {"jc_group_flag", std::string(c.group)},
                                  {"jc_order_by", Repository::SqlValue{std::int64_t{c.orderBy}}},
                                  {"jc_order", Repository::SqlValue{std::int64_t{++order}}}});
  }
  // The second statistics statement names a column the join index lacks: its failure shows the
  // statistics ran on the new join index, and only warns.
  Seed().AddTableAttributes(key, "S", {{"ta_text_12", std::string("COLLECT STATISTICS ON $OBJECT$ COLUMN total;"
                                                                   "COLLECT STATISTICS ON $OBJECT$ COLUMN gone;")}});

  ASSERT_TRUE(fixture_.RunJobOfTasks("JoinIndex", {{"CREATE_JI", key, kJoinIndexType, ActionType::Create},
                                                   {"CREATE_AGAIN", key, kJoinIndexType, ActionType::Create}}));
  EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                           "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) ORDER BY wtr_task_key"),
            (Rows{{"CREATE_JI", "S", "C", "Create completed. Join index created."},
                  {"CREATE_AGAIN", "W", "C", "Create completed with warning(s)."}}));
  EXPECT_EQ(Warehouse("SELECT region_id, \"region \"\"name\"\"\", total FROM dw.ji_region_sales"),
            (Rows{{"1", "North", "12"}, {"2", "South", "1"}}));
  const Rows audit = fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid");
  EXPECT_THAT(audit, Contains(Rows::value_type{"I", "ji_region_sales created"}));
  EXPECT_THAT(audit, Contains(Contains(HasSubstr("gone"))));
  EXPECT_THAT(audit, Contains(ElementsAre("E", StartsWith("Attempt to create join index has failed!. "))));

  fixture_.Query("DELETE FROM kv_wrk_task_log");
  fixture_.Query("DELETE FROM kv_wrk_task_run");
  fixture_.Query("DELETE FROM kv_wrk_audit_log");
  ASSERT_TRUE(fixture_.RunJobOfTasks("DropJoinIndex", {{"DROP_JI", key, kJoinIndexType, ActionType::Drop},
                                                       {"DROP_AGAIN", key, kJoinIndexType, ActionType::Drop}}));
  EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                           "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) ORDER BY wtr_task_key"),
            (Rows{{"DROP_JI", "S", "C", "Drop completed. Join index dropped."},
                  {"DROP_AGAIN", "S", "C", "Drop completed. Join index dropped."}}));
  EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_status = 'I' ORDER BY rowid"),
            (Rows{{"I", "ji_region_sales dropped"},
                  {"I", "ji_region_sales does not exist. No action. Statement was: Drop join index "
                        "dw.ji_region_sales"}}));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'ji_region_sales'").empty());
}

}  // namespace
}  // namespace Kelvarin::Testing

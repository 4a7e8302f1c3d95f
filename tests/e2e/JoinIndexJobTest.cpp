// Join-index tasks run by the real job runner: a join index of two warehouse tables with a SUM,
// GROUP BY, ORDER BY (by a column whose name holds a blank and quotes) and the first column as its
// primary index is created on the test data source and given its statistics, creating it again is
// refused and only warns; dropping it succeeds, and dropping it again is only noted. A join index
// whose primary index, first column or name cannot be read is not created.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
using ::testing::AllOf;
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

  // A target on the warehouse database dw, which the repository's data source also reaches.
  int AddTarget() {
    const int connection = Seed().AddConnection({.name = "dw",
                                                 .odbcSource = "kvrepo",
                                                 .databaseId = "dw",
                                                 .extractUser = "kvuser",
                                                 .extractPassword = "Pa55'word"});
    return Seed().AddTarget({.name = "dw_target", .connectionKey = connection, .database = "dw"});
  }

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

// The primary index of a join index is read before its statement is built: its switch, its columns
// and its name, or, without one, the join index's first column. A read that fails (its execute, or
// a fetch after it) fails the create with the read's reason, and no statement is sent; taken for
// "no primary index", it created the join index with its first column as the primary index, and
// reported it created. Beside them, the join index whose reads answer is created with its named
// primary index, and one without a primary index with its first column.
TEST_F(JoinIndexJobTest, AJoinIndexWhosePrimaryIndexCannotBeReadIsNotCreated) {
  Warehouse("CREATE TABLE dw.orders (order_day DATE, amount INTEGER)");
  Warehouse("INSERT INTO dw.orders VALUES (DATE '2024-01-31', 5)");
  const int target = AddTarget();
  Seed().AddStageTable("orders", target);
  const auto failing = [](const std::string& request, bool fetch) {
    return "match equals " + request + "\n" + (fetch ? "engine\nfetchfails 0 " : "error ") +
           "22018 2620 The format or data contains a bad character.\nend\n";
  };
  struct Case {
    std::string name;
    bool primaryIndex;  // a primary index pi_<name> on amount
    std::string (*request)(const std::string& key);
    bool fetch;
    std::string message;  // the create task's, after the lookup's reason; empty: created
    std::string clause;   // the created statement's PRIMARY INDEX clause
  } cases[] = {
      {"ji_switch", true,
       [](const std::string& key) {
         return "SELECT ih_active FROM kvrepo.kv_index_header WHERE ih_obj_key = " + key + " AND ih_index_type = 'P'";
       },
       false, "Attempt to get index primary Active status has failed!\n", ""},
      {"ji_columns", true,
       [](const std::string& key) {
         return "Select ic_column from kvrepo.kv_index_col where ic_obj_key = " + key +
                " and ic_index_key = (Select max(ih_index_key) from kvrepo.kv_index_header where ih_obj_key = " + key +
                " and ih_index_type = 'P') order by ic_column_no";
       },
       true, "Attempt to scan primary key has failed!\n", ""},
      {"ji_pi_name", true,
       [](const std::string& key) {
         return "Select ih_index_name from kvrepo.kv_index_header where ih_obj_key = " + key +
                " and ih_index_type = 'P'";
       },
       false, "Attempt to read primary index name has failed!\n", ""},
      {"ji_first", false,
       [](const std::string& key) {
         return "Select jc_col_name from kvrepo.kv_join_col where jc_obj_key = " + key + " order by jc_order;";
       },
       true, "Attempt to scan first column has failed!\n", ""},
      {"ji_name", true,
       [](const std::string& key) {
         return "Select oo_name from kvrepo.kv_obj_object where oo_obj_key = " + key;
       },
       false, "The join index's name could not be read: Attempt to read object name has failed!\n", ""},
      {"ji_named", true, nullptr, false, "", "PRIMARY INDEX pi_ji_named (amount)"},
      {"ji_plain", false, nullptr, false, "", "PRIMARY INDEX  (\"order_day\")"},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  std::string answers;
  for (const Case& c : cases) {
    const int key = Seed().AddObject(c.name, kJoinIndexType, target);
    const Repository::SqlValue keyValue{std::int64_t{key}};
    Seed().Insert("kv_join_tab", {{"jt_obj_key", keyValue}, {"jt_table_name", c.name}});
    int order = 0;
    for (const char* column : {"order_day", "amount"}) {
      Seed().Insert("kv_join_col", {{"jc_obj_key", keyValue},
                                    {"jc_col_name", std::string(column)},
                                    {"jc_src_table", std::string("orders")},
                                    {"jc_src_column", std::string(column)},
                                    {"jc_order", Repository::SqlValue{std::int64_t{++order}}}});
    }
    if (c.primaryIndex) {
      Seed().AddIndex(key, {.name = "pi_" + c.name, .columns = {"amount"},
                            .otherColumns = {{"ih_index_type", std::string("P")}}});
    }
    if (c.request != nullptr) answers += failing(c.request(std::to_string(key)), c.fetch);
    tasks.push_back({"CREATE_" + c.name, key, kJoinIndexType, ActionType::Create});
  }
  fixture_.AddAnsweringDataSource("lookups", answers);

  ASSERT_TRUE(fixture_.RunJobOfTasks("JoinIndexLookups", tasks, "lookups"));

  const std::string journal = FileText(fixture_.AnsweringJournal("lookups"));
  for (const Case& c : cases) {
    const std::string task = "CREATE_" + c.name;
    const Rows outcome = fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                                        "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" +
                                        task + "'");
    const Rows created = Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.name + "'");
    if (c.message.empty()) {
      EXPECT_EQ(outcome, (Rows{{"S", "C", "Create completed. Join index created."}})) << task;
      EXPECT_EQ(created, (Rows{{c.name}})) << task;
      EXPECT_NE(journal.find("CREATE JOIN INDEX dw." + c.name + " "), std::string::npos) << task;
      EXPECT_NE(journal.find(c.clause), std::string::npos) << task;
      continue;
    }
    EXPECT_THAT(outcome, ElementsAre(ElementsAre("E", "E", AllOf(StartsWith(c.message),
                                                                HasSubstr("The format or data contains a bad character.")))))
        << task;
    EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                               "' AND wa_status = 'E'"),
                ElementsAre(ElementsAre("E", HasSubstr(c.message))))
        << task;
    EXPECT_TRUE(created.empty()) << task;
    EXPECT_EQ(journal.find("CREATE JOIN INDEX dw." + c.name + " "), std::string::npos) << task;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing

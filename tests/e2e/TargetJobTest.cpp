// Table and view tasks run by the real job runner against a tdlite repository and warehouse: a
// built table created with its comments and indexes (and refused the second time), truncated,
// given statistics (and refused sampled ones) and dropped; a table made by its stored DDL; a view
// over two tables with its replicated copy, created and dropped; creates whose comments cannot be
// read warn.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kTemplate = 4;
constexpr int kView = 18;
constexpr int kAnalyze = 11;
constexpr int kQuickStatistics = 14;
constexpr int kTruncate = 19;
constexpr char kDwPassword[] = "Tg't$(pw)";

class TargetJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.AddDataSource("warehouse", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string()},
                                         {"CreateDatabases", "Yes"},
                                         {"LogonUser", "dwuser"},
                                         {"LogonPassword", kDwPassword},
                                         {"Journal", Journal().string()}});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Journal() const { return fixture_.Folder() / "warehouse.journal"; }

  // A target of the given name on the warehouse database.
  int AddTarget(const std::string& name) {
    if (connection_ == 0) {
      connection_ = Seed().AddConnection({.name = "dw",
                                          .odbcSource = "warehouse",
                                          .databaseId = "dw",
                                          .extractUser = "dwuser",
                                          .extractPassword = kDwPassword});
    }
    return Seed().AddTarget({.name = name, .connectionKey = connection_, .database = "dw"});
  }

  // A warehouse table the repository builds: MULTISET, NO FALLBACK, FREESPACE 10, a unique
  // primary index on id, a FORMAT, a TITLE with an apostrophe, a comment and a secondary index.
  int AddBuiltTable(const std::string& name) {
    const int key = Seed().AddStageTable(name, AddTarget("dw_target"));
    const std::string k = std::to_string(key);
    fixture_.Query("UPDATE kv_stage_tab SET st_multiset_ind = 'Y', st_fallback_ind = 'N', st_pct_free = 10, "
                   "st_primary_index_unique = 'Y', st_description = 'Orders of the day' WHERE st_obj_key = " + k);
    int order = 0;
    for (const char* column : {"id", "amount", "note"}) {
      Seed().Insert("kv_stage_col", {{"sc_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                     {"sc_col_name", std::string(column)},
                                     {"sc_order", Repository::SqlValue{std::int64_t{++order}}}});
    }
    fixture_.Query("UPDATE kv_stage_col SET sc_data_type = 'INTEGER', sc_nulls_flag = 'N', sc_primary_index_ind = "
                   "'Y', sc_src_strategy = 'The key' WHERE sc_col_name = 'id'");
    fixture_.Query("UPDATE kv_stage_col SET sc_data_type = 'DECIMAL(10,2)', sc_format = 'ZZ9.99', "
                   "sc_display_name = 'Cust''s amount' WHERE sc_col_name = 'amount'");
    fixture_.Query("UPDATE kv_stage_col SET sc_data_type = 'VARCHAR(20)' WHERE sc_col_name = 'note'");
    Seed().AddIndex(key, {.name = "ix_note", .columns = {"note"}});
    return key;
  }

  // The warehouse tables the views read.
  void CreateViewSources() {
    Warehouse("CREATE TABLE dw.orders (id INTEGER, amount INTEGER)");
    Warehouse("CREATE TABLE dw.notes (id INTEGER, note VARCHAR(20))");
    Warehouse("INSERT INTO dw.orders VALUES (1, 10)");
    Warehouse("INSERT INTO dw.notes VALUES (1, 'it''s')");
  }

  // A view over the orders and their notes with a replicated copy, "<name>_copy".
  int AddViewWithCopy(const std::string& name) {
    const int key = Seed().AddObject(name, kView, AddTarget("dw_target"));
    Seed().Insert("kv_view_tab", {{"vt_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                  {"vt_table_name", name},
                                  {"vt_view_where", std::string("WHERE orders.id = notes.id")},
                                  {"vt_lock_mode", std::string("LOCK ROW FOR ACCESS")}});
    int order = 0;
    for (const auto& [column, table] : std::vector<std::pair<std::string, std::string>>{
             {"id", "orders"}, {"amount", "orders"}, {"note", "notes"}}) {
      Seed().Insert("kv_view_col", {{"vc_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                    {"vc_col_name", column},
                                    {"vc_src_table", table},
                                    {"vc_src_column", column},
                                    {"vc_order", Repository::SqlValue{std::int64_t{++order}}}});
    }
    // The copy goes through a target of its own; it stays in the view's database, as the test
    // data source cannot hold a view that reads another database.
    Seed().Insert("kv_view_repl", {{"vr_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                   {"vr_view_name", name + "_copy"},
                                   {"vr_target_key", Repository::SqlValue{std::int64_t{AddTarget("copy_target")}}},
                                   {"vr_lock_mode", std::string("LOCK ROW FOR ACCESS")}});
    return key;
  }

  void RunJob(const std::string& job, const std::vector<JobRunnerFixture::JobTask>& tasks) {
    ASSERT_TRUE(fixture_.RunJobOfTasks(job, tasks));
  }
  Rows Outcomes() {
    return fixture_.Query("SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                          "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) ORDER BY wtr_task_key");
  }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql, "dwuser"); }

  JobRunnerFixture fixture_;
  int connection_ = 0;
};

TEST_F(TargetJobTest, ABuiltTableIsCreatedTruncatedGivenStatisticsAndDropped) {
  const int orders = AddBuiltTable("orders");
  RunJob("Create", {{"CREATE_ORDERS", orders, ObjectType::StageTable, ActionType::Create},
                    {"CREATE_AGAIN", orders, ObjectType::StageTable, ActionType::Create}});
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_ORDERS", "S", "C", "Create completed. Table created."},
                              {"CREATE_AGAIN", "E", "E", "Create of object FAILED"}}));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid"),
              Contains(Rows::value_type{"E", "Stage Table dw.orders already exists."}));
  EXPECT_EQ(Warehouse("SELECT ColumnName, CommentString FROM DBC.ColumnsV WHERE TableName = 'orders' ORDER BY "
                      "ColumnId"),
            (Rows{{"id", "The key"}, {"amount", "<NULL>"}, {"note", "<NULL>"}}));
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = 'orders'"),
            (Rows{{"Orders of the day"}}));
  EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = 'orders' AND IndexName IS "
                      "NOT NULL"),
            (Rows{{"ix_note"}}));

  Warehouse("INSERT INTO dw.orders VALUES (1, 2.5, 'x')");
  fixture_.Query("DELETE FROM kv_wrk_task_log");
  fixture_.Query("DELETE FROM kv_wrk_task_run");
  RunJob("Upkeep", {{"TRUNCATE_ORDERS", orders, ObjectType::StageTable, kTruncate},
                    {"ANALYZE_ORDERS", orders, ObjectType::StageTable, kAnalyze},
                    {"QUICK_ORDERS", orders, ObjectType::StageTable, kQuickStatistics},
                    {"DROP_ORDERS", orders, ObjectType::StageTable, ActionType::Drop}});
  EXPECT_EQ(Outcomes(), (Rows{{"TRUNCATE_ORDERS", "S", "C", "Truncate Completed okay"},
                              {"ANALYZE_ORDERS", "S", "C", "Statistics Gathering Completed okay"},
                              {"QUICK_ORDERS", "E", "E", "Statistics gathering Failed"},
                              {"DROP_ORDERS", "S", "C", "Drop completed. Table dropped."}}));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_job = 'Upkeep'"),
              Contains(Rows::value_type{
                  "E", "Attempt to update stats failed!\nQuick Statistics/Analyze (Sampling) not available for "
                       "Teradata Tables"}));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'orders'").empty());
}

// The comments are read again to be set once the object is made: when that read breaks off, the
// object stands without them, and the task says so as a warning with the read's reason (one audit
// row, none without text) instead of reporting a whole create, whatever steps follow it: the
// statistics stored with a table and the replicated copy of a view both ask afresh whether the
// object is there, which once cleared the warning. The same creates read whole set the comments.
TEST_F(TargetJobTest, ACreateWhoseCommentsCannotBeReadAfterItWarnsWithTheReason) {
  CreateViewSources();
  struct Case {
    std::string name;
    bool view;
    bool statistics;
    bool commentsBreakOff;
    bool copyFails = false;  // a table holds the copy's name
  } cases[] = {
      {"daily", false, false, true},        {"daily_stats", false, true, true},
      {"notes_view", true, false, true},    {"notes_broken", true, false, true, true},
      {"daily_ok", false, false, false},    {"daily_stats_ok", false, true, false},
      {"notes_view_ok", true, false, false},
  };
  const std::string lost = "Link lost while the comments were read";
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    const int key = c.view ? AddViewWithCopy(c.name) : AddBuiltTable(c.name);
    if (c.copyFails) Warehouse("CREATE TABLE dw." + c.name + "_copy (id INTEGER)");
    if (c.statistics) {
      Seed().AddTableAttributes(key, "S", {{"ta_text_12", std::string("COLLECT STATISTICS ON $OBJECT$ COLUMN (id)")}});
    }
    if (c.commentsBreakOff) {
      // The check before the create reads them whole; the read that sets them breaks off.
      const std::string read =
          (c.view ? "vc_src_strategy FROM kvrepo.kv_view_col WHERE vc" : "sc_src_strategy FROM kvrepo.kv_stage_col WHERE sc") +
          std::string("_obj_key = ") + std::to_string(key) + " ";
      answers += "match contains " + read + "\ntimes 1\nengine\nend\nmatch contains " + read +
                 "\nengine\nfetchfails 1 08S01 0 " + lost + "\nend\n";
    }
    tasks.push_back({"CREATE_" + c.name, key, c.view ? kView : ObjectType::StageTable, ActionType::Create});
  }
  fixture_.AddAnsweringDataSource("comments", answers);
  ASSERT_TRUE(fixture_.RunJobOfTasks("Create", tasks, "comments"));
  std::ostringstream read;
  read << std::ifstream(Journal()).rdbuf();
  const std::string journal = read.str();

  for (const Case& c : cases) {
    const std::string task = "CREATE_" + c.name;
    const Rows outcome = fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                                        "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" +
                                        task + "'");
    const Rows warnings =
        fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task + "' AND wa_status = 'W'");
    EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.name + "'"), (Rows{{c.name}}))
        << task;
    if (c.copyFails) {
      // The warning never hides a step that failed after it.
      EXPECT_EQ(outcome, (Rows{{"E", "E", "Create of object FAILED"}})) << task;
      EXPECT_THAT(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                                 "' AND wa_status = 'E'"),
                  ElementsAre(ElementsAre(HasSubstr("Create View dw." + c.name + " has failed."))))
          << task;
      EXPECT_THAT(warnings, ElementsAre(ElementsAre(HasSubstr(lost)))) << task;
      continue;
    }
    if (c.commentsBreakOff) {
      EXPECT_EQ(outcome, (Rows{{"W", "C", "Create completed with warning(s)."}})) << task;
      EXPECT_THAT(warnings, ElementsAre(ElementsAre(HasSubstr(lost)))) << task;
    } else {
      EXPECT_EQ(outcome, (Rows{{"S", "C", c.view ? "Create completed. View created." : "Create completed. Table created."}}))
          << task;
      EXPECT_EQ(warnings, Rows{}) << task;
    }
    if (c.statistics) {
      EXPECT_NE(journal.find("COLLECT STATISTICS ON dw." + c.name + " COLUMN (id)"), std::string::npos) << task;
    }
    if (c.view) {
      EXPECT_EQ(Warehouse("SELECT id, amount, note FROM dw." + c.name + "_copy"), (Rows{{"1", "10", "it's"}})) << task;
    } else {
      EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = '" + c.name + "'"),
                (Rows{{c.commentsBreakOff ? "<NULL>" : "Orders of the day"}}))
          << task;
    }
  }
}

TEST_F(TargetJobTest, ACustomTypeTableIsCreatedFromItsLinkedTemplate) {
  const int connection = Seed().AddConnection({.name = "custom_dw",
                                               .databaseType = 13,
                                               .odbcSource = "warehouse",
                                               .databaseId = "dw",
                                               .extractUser = "dwuser",
                                               .extractPassword = kDwPassword});
  const int target = Seed().AddTarget({.name = "custom_target", .connectionKey = connection, .database = "dw"});
  const int table = Seed().AddStageTable("custom_orders", target);
  const int ddl = Seed().AddObject("custom's ddl", kTemplate);
  Seed().Insert("kv_tem_header", {{"th_obj_key", Repository::SqlValue{std::int64_t{ddl}}},
                                  {"th_name", std::string("custom's ddl")}, {"th_type", std::string("3")}});
  int line = 0;
  for (const char* text : {"CREATE TABLE dw.custom_orders (\n", "  id INTEGER, note VARCHAR(5)\n", ")"}) {
    Seed().Insert("kv_tem_line", {{"tl_obj_key", Repository::SqlValue{std::int64_t{ddl}}},
                                  {"tl_line_no", Repository::SqlValue{std::int64_t{++line}}},
                                  {"tl_line", std::string(text)}});
  }
  Seed().AddTableAttributes(table, "L", {{"ta_ind_1", std::string("3")},
                                         {"ta_val_1", Repository::SqlValue{std::int64_t{ddl}}}});
  fixture_.WriteScenario("");
  RunJob("Custom", {{"CREATE_CUSTOM", table, ObjectType::StageTable, ActionType::Create}});
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_CUSTOM", "S", "C", "Create completed. Table created."}}))
      << ::testing::PrintToString(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"))
      << ::testing::PrintToString(fixture_.Query("SELECT wd_status, wd_message FROM kv_wrk_error_log"));
  EXPECT_EQ(Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = 'custom_orders' ORDER BY ColumnId"),
            (Rows{{"id"}, {"note"}}));
}

TEST_F(TargetJobTest, ACustomTruncateStatementLosesItsCommentsButNeverTheTextOfALiteral) {
  const std::string truncate =
      "DELETE FROM dw.custom_notes /* all but the kept */ WHERE note <> '/* kept */' -- nothing else";
  const int connection = Seed().AddConnection({.name = "custom_dw",
                                               .databaseType = 13,
                                               .odbcSource = "warehouse",
                                               .databaseId = "dw",
                                               .extractUser = "dwuser",
                                               .extractPassword = kDwPassword,
                                               .attributes = "TruncateSQL~=" + std::to_string(truncate.size()) +
                                                             ";" + truncate + ";"});
  const int target = Seed().AddTarget({.name = "custom_target", .connectionKey = connection, .database = "dw"});
  const int table = Seed().AddStageTable("custom_notes", target);
  Warehouse("CREATE TABLE dw.custom_notes (note VARCHAR(20))");
  Warehouse("INSERT INTO dw.custom_notes VALUES ('/* kept */')");
  Warehouse("INSERT INTO dw.custom_notes VALUES ('other')");
  RunJob("Custom", {{"TRUNCATE_NOTES", table, ObjectType::StageTable, kTruncate}});
  EXPECT_EQ(Outcomes(), (Rows{{"TRUNCATE_NOTES", "S", "C", "Truncate Completed okay"}}))
      << ::testing::PrintToString(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"));
  EXPECT_EQ(Warehouse("SELECT note FROM dw.custom_notes"), (Rows{{"/* kept */"}}));
}

TEST_F(TargetJobTest, AStoredCreateDdlRunsInsteadOfTheBuiltOne) {
  const int key = Seed().AddStageTable("stored", AddTarget("dw_target"));
  Seed().AddTableAttributes(key, "D", {{"ta_text_1", std::string("CREATE TABLE $OBJECT$ (k INTEGER)<EOS>\n"
                                                                  "COMMENT ON TABLE $OBJECT$ IS 'it''s stored'")}});
  RunJob("Stored", {{"CREATE_STORED", key, ObjectType::StageTable, ActionType::Create}});
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_STORED", "S", "C", "Create completed. Table created."}}))
      << ::testing::PrintToString(fixture_.Query("SELECT wd_status, wd_message FROM kv_wrk_error_log"));
  EXPECT_EQ(Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = 'stored'"), (Rows{{"k"}}));
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = 'stored'"), (Rows{{"it's stored"}}));
}

TEST_F(TargetJobTest, AViewAndItsReplicatedCopyAreCreatedAndDroppedCopyFirst) {
  CreateViewSources();
  const int key = AddViewWithCopy("order_notes");

  RunJob("Views", {{"CREATE_VIEW", key, kView, ActionType::Create}});
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_VIEW", "S", "C", "Create completed. View created."}}))
      << ::testing::PrintToString(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"));
  EXPECT_EQ(Warehouse("SELECT id, amount, note FROM dw.order_notes"), (Rows{{"1", "10", "it's"}}));
  EXPECT_EQ(Warehouse("SELECT id, amount, note FROM dw.order_notes_copy"), (Rows{{"1", "10", "it's"}}));

  fixture_.Query("DELETE FROM kv_wrk_task_log");
  fixture_.Query("DELETE FROM kv_wrk_task_run");
  RunJob("ViewDrops", {{"DROP_VIEW", key, kView, ActionType::Drop}});
  EXPECT_EQ(Outcomes(), (Rows{{"DROP_VIEW", "S", "C", "Drop completed. View dropped."}}));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName LIKE 'order_notes%'").empty());
  // The copy reads the view: it goes first.
  std::vector<std::string> drops;
  int lockedCreates = 0;
  std::ifstream journal(Journal());
  for (std::string line; std::getline(journal, line);) {
    if (line.find("DROP VIEW") != std::string::npos) drops.push_back(line);
    if (line.find("CREATE VIEW") != std::string::npos && line.find("LOCK ROW FOR ACCESS") != std::string::npos) {
      ++lockedCreates;
    }
  }
  EXPECT_EQ(lockedCreates, 2);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_NE(drops[0].find("dw.order_notes_copy"), std::string::npos) << drops[0];
  EXPECT_NE(drops[1].find("dw.order_notes"), std::string::npos) << drops[1];
}

// What a create makes follows the task's object type: a view task on an object the repository
// holds as a table creates no table.
TEST_F(TargetJobTest, ACreateMakesWhatTheTaskAsksFor) {
  const int key = Seed().AddStageTable("not_a_view", AddTarget("dw_target"));
  Seed().Insert("kv_stage_col", {{"sc_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                 {"sc_col_name", std::string("id")},
                                 {"sc_data_type", std::string("INTEGER")},
                                 {"sc_order", Repository::SqlValue{std::int64_t{1}}}});
  RunJob("Mismatch", {{"CREATE_AS_VIEW", key, kView, ActionType::Create}});
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_AS_VIEW", "E", "E", "Create of object FAILED"}}));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"),
              Contains(Rows::value_type{"E", "The specified view had no src tables defined. Aborting..."}));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'not_a_view'").empty());
}

}  // namespace
}  // namespace Kelvarin::Testing

// Table and view tasks run by the real job runner against a tdlite repository and warehouse: a
// built table created with its comments and indexes (and refused the second time), truncated,
// given statistics (and refused sampled ones) and dropped; a table made by its stored DDL; a view
// over two tables with its replicated copy, created and dropped; a PDW view whose database cannot
// be switched to, not dropped; creates whose comments cannot be read, whose table is not found
// after them, or whose steps after them fail, say why.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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
constexpr int kIndexObjectType = 10;
constexpr int kRebuildEveryIndex = 10;
constexpr int kCreateAndLoad = 15;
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
                                         {"Journal", Journal().string()},
                                         {"Answers", WarehouseAnswers().string()}});
    ScriptWarehouse("");
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Journal() const { return fixture_.Folder() / "warehouse.journal"; }
  // The warehouse's scripted answers (the test data source's ScriptedAnswers.h), read at each
  // connect; none unless a test writes them.
  std::filesystem::path WarehouseAnswers() const { return fixture_.Folder() / "warehouse.answers"; }
  void ScriptWarehouse(const std::string& answers) const { std::ofstream(WarehouseAnswers()) << answers; }

  // A connection of a custom database type to the warehouse, with the given attribute list.
  int AddCustomConnection(const std::string& name, const std::string& databaseId = "",
                          const std::string& attributes = "") {
    return Seed().AddConnection({.name = name,
                                 .databaseType = 13,
                                 .odbcSource = "warehouse",
                                 .databaseId = databaseId,
                                 .extractUser = "dwuser",
                                 .extractPassword = kDwPassword,
                                 .attributes = attributes});
  }
  // ... on the warehouse's database "dw", whose truncate statement is `truncate`.
  int AddCustomTruncateConnection(const std::string& name, const std::string& truncate) {
    return AddCustomConnection(name, "dw", "TruncateSQL~=" + std::to_string(truncate.size()) + ";" + truncate + ";");
  }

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

  // A retro copy of one column, code, with an index on it, copied from the warehouse.
  int AddRetroCopy(const std::string& name) {
    const int retro = Seed().AddObject(name, ObjectType::RetroCopy, AddTarget("dw_target"));
    Seed().Insert("kv_retro_tab", {{"rt_obj_key", Repository::SqlValue{std::int64_t{retro}}},
                                   {"rt_table_name", name},
                                   {"rt_source_connect_key",
                                    Repository::SqlValue{std::int64_t{Seed().AddConnection(
                                        {.name = name + "_source", .type = "O", .odbcSource = "warehouse",
                                         .workDir = fixture_.Folder().string()})}}}});
    Seed().Insert("kv_retro_col", {{"rc_obj_key", Repository::SqlValue{std::int64_t{retro}}},
                                   {"rc_col_name", std::string("code")},
                                   {"rc_data_type", std::string("VARCHAR(10)")},
                                   {"rc_order", Repository::SqlValue{std::int64_t{1}}}});
    Seed().AddIndex(retro, {.name = "ix_" + name, .columns = {"code"}});
    return retro;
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

// The repository's dates of an object are stamped once it is made on its target: when that write
// fails, the object stays made and the task ends with a warning whose audit row says why, for a
// table, a view, an index made with its table, an index object of its own and an index build,
// instead of reporting a whole create over dates that were not written. The controls stamp theirs.
TEST_F(TargetJobTest, AnObjectWhoseDatesCannotBeStampedIsMadeWithAWarning) {
  CreateViewSources();
  const std::string refused = "No UPDATE access to the dates";
  const std::string warned = "W Attempt to update Meta Timestamps has failed!\n" + refused;
  std::string answers;
  const auto refuse = [&](const std::string& column, int key) {
    answers += "match contains WHERE  " + column + " = " + std::to_string(key) + " \nerror 42000 3523 " + refused +
               "\nend\n";
  };
  const auto indexOf = [&](int table) {
    return std::stoi(fixture_.Query("SELECT ih_index_key FROM kv_index_header WHERE ih_obj_key = " +
                                    std::to_string(table))[0][0]);
  };
  const int stamped = AddBuiltTable("stamped");
  const int unstamped = AddBuiltTable("unstamped");
  refuse("st_obj_key", unstamped);
  const int indexUnstamped = AddBuiltTable("index_unstamped");
  refuse("ih_index_key", indexOf(indexUnstamped));
  const int view = AddViewWithCopy("view_unstamped");
  refuse("vt_obj_key", view);
  // An index object of its own on a table that is there: its key is the index's.
  const int solo = 900;
  const int soloTable = Seed().AddStageTable("solo_orders", AddTarget("dw_target"));
  Warehouse("CREATE TABLE dw.solo_orders (id INTEGER, code VARCHAR(10))");
  Seed().Insert("kv_obj_object", {{"oo_obj_key", Repository::SqlValue{std::int64_t{solo}}},
                                  {"oo_name", std::string("ix_solo")},
                                  {"oo_type_key", Repository::SqlValue{std::int64_t{kIndexObjectType}}},
                                  {"oo_target_key", Repository::SqlValue{std::int64_t{AddTarget("dw_target")}}}});
  Seed().AddIndex(soloTable, {.name = "ix_solo", .columns = {"code"},
                              .otherColumns = {{"ih_index_key", Repository::SqlValue{std::int64_t{solo}}}}});
  refuse("ih_index_key", solo);
  // Index builds on tables that are there: by the build action, the rebuild of all, and after the
  // table's update procedure has run.
  std::vector<int> builds;
  for (const std::string name : {"built_stamped", "built_unstamped", "rebuilt_unstamped", "processed_unstamped"}) {
    Warehouse("CREATE TABLE dw." + name + " (id INTEGER, code VARCHAR(10))");
    builds.push_back(Seed().AddStageTable(name, AddTarget("dw_target")));
    Seed().AddIndex(builds.back(), {.name = "ix_" + name, .columns = {"code"}});
    if (name != "built_stamped") refuse("ih_index_key", indexOf(builds.back()));
  }
  // A retro copy made before its load, with an index: its create's warning is written and the load
  // goes on, deciding the task's outcome.
  const int retro = AddRetroCopy("retro_unstamped");
  refuse("ih_index_key", indexOf(retro));
  fixture_.WriteScenario("[KvlOdl]\nstdout=1\nstdout=Retro copy of retro_unstamped completed\n");
  fixture_.DefineProcedure("UPDATE_processed", {"called", "1"});
  fixture_.Query("UPDATE kv_stage_tab SET st_update_key = " +
                 std::to_string(Seed().AddProcedure({.name = "UPDATE_processed", .type = "P"})) +
                 " WHERE st_obj_key = " + std::to_string(builds[3]));
  fixture_.AddAnsweringDataSource("dates", answers);
  ASSERT_TRUE(fixture_.RunJobOfTasks(
      "Dates", {{"CREATE_stamped", stamped, ObjectType::StageTable, ActionType::Create},
                {"CREATE_unstamped", unstamped, ObjectType::StageTable, ActionType::Create},
                {"CREATE_index_unstamped", indexUnstamped, ObjectType::StageTable, ActionType::Create},
                {"CREATE_view_unstamped", view, kView, ActionType::Create},
                {"CREATE_solo_unstamped", solo, kIndexObjectType, ActionType::Create},
                {"BUILD_stamped", builds[0], ObjectType::StageTable, ActionType::BuildIndexes},
                {"BUILD_unstamped", builds[1], ObjectType::StageTable, ActionType::BuildIndexes},
                {"REBUILD_unstamped", builds[2], ObjectType::StageTable, kRebuildEveryIndex},
                {"PROCESS_unstamped", builds[3], ObjectType::StageTable, ActionType::Process},
                {"RETRO_unstamped", retro, ObjectType::RetroCopy, kCreateAndLoad}},
      "dates"));

  const std::string createWarned = "Create completed with warning(s).";
  const std::string oneBuilt = "Index build completed. 1 indexes built.";
  struct Case {
    std::string task;
    std::string status;
    std::string message;
  } cases[] = {
      {"CREATE_stamped", "S", "Create completed. Table created."},
      {"CREATE_unstamped", "W", createWarned},
      {"CREATE_index_unstamped", "W", createWarned},
      {"CREATE_view_unstamped", "W", createWarned},
      {"CREATE_solo_unstamped", "W", createWarned},
      {"BUILD_stamped", "S", oneBuilt},
      {"BUILD_unstamped", "W", oneBuilt},
      {"REBUILD_unstamped", "W", "Build all completed. 1 indexes built."},
      // The procedure's own outcome stands, a warning now.
      {"PROCESS_unstamped", "W", "called"},
      {"RETRO_unstamped", "S", "Retro copy of retro_unstamped completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                             "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + c.task + "'"),
              (Rows{{c.status, "C", c.message}}));
    const std::vector<std::string> audit = fixture_.AuditMessages(c.task);
    EXPECT_EQ(std::count(audit.begin(), audit.end(), warned), c.task.ends_with("_unstamped") ? 1 : 0)
        << ::testing::PrintToString(audit);
  }
  // The objects are made; only the dates the repository refused are missing.
  for (const std::string name : {"stamped", "unstamped", "index_unstamped", "view_unstamped"}) {
    EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + name + "'"), (Rows{{name}}));
  }
  EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName IN ('solo_orders', 'built_stamped', "
                      "'built_unstamped', 'rebuilt_unstamped', 'processed_unstamped') ORDER BY 1"),
            (Rows{{"ix_built_stamped"}, {"ix_built_unstamped"}, {"ix_processed_unstamped"}, {"ix_rebuilt_unstamped"},
                  {"ix_solo"}}));
  EXPECT_EQ(fixture_.Query("SELECT st_table_name FROM kv_stage_tab WHERE st_dbcreated_dt IS NOT NULL AND "
                           "st_dbmodified_dt IS NOT NULL ORDER BY 1"),
            (Rows{{"index_unstamped"}, {"stamped"}}));
  EXPECT_EQ(fixture_.Query("SELECT ih_index_name FROM kv_index_header WHERE ih_rebuilt IS NOT NULL ORDER BY 1"),
            (Rows{{"ix_built_stamped"}, {"ix_note"}, {"ix_note"}}));
}

// A create that succeeded asks afresh whether its table is there: a check that fails (its count
// breaks off) or finds no table (a create the warehouse answered without making one) ends the
// task with a warning whose audit row says why, where both ended "Table created.", the first
// without a word. The control's check finds its table.
TEST_F(TargetJobTest, ACreateWhoseTableIsNotFoundAfterItWarnsWithTheReason) {
  const std::string lost = "Link lost while the table was counted";
  const auto count = [](const std::string& name) {
    return "match contains UPPER(TableName) = UPPER('" + name + "')\n";
  };
  struct Case {
    std::string name;
    std::string answers;
    std::string warning;  // the audit row "W"; none for the control
    bool made = true;
  } cases[] = {
      {"found", "", ""},
      // The count before the create answers; the one after it breaks off.
      {"count_lost",
       count("count_lost") + "times 1\nengine\nend\n" + count("count_lost") +
           "times 1\nengine\nfetchfails 0 08S01 0 " + lost + "\nend\n",
       "Attempt to test if table exists has failed!\n"},
      {"never_made", "match contains TABLE dw.never_made\ntimes 1\nend\n",
       "The create DDL statement succeeded but the table doesn't actually exist!", false},
  };
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    const int key = Seed().AddStageTable(c.name, AddTarget("dw_target"));
    Seed().Insert("kv_stage_col", {{"sc_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                   {"sc_col_name", std::string("id")},
                                   {"sc_data_type", std::string("INTEGER")},
                                   {"sc_order", Repository::SqlValue{std::int64_t{1}}}});
    answers += c.answers;
    tasks.push_back({"CREATE_" + c.name, key, ObjectType::StageTable, ActionType::Create});
  }
  ScriptWarehouse(answers);
  RunJob("Checked", tasks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string task = "CREATE_" + c.name;
    EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.name + "'"),
              c.made ? Rows{{c.name}} : Rows{});
    EXPECT_EQ(fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                             "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + task + "'"),
              (c.warning.empty() ? Rows{{"S", "C", "Create completed. Table created."}}
                                 : Rows{{"W", "C", "Create completed with warning(s)."}}));
    EXPECT_EQ(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                             "' AND wa_status = 'W'"),
              c.warning.empty() ? Rows{} : Rows{{c.warning}});
  }
}

// What a create does after its statement says when it fails: an index the warehouse refuses and a
// comment it refuses leave the table made without them, and the task ends with a warning whose
// audit row says why, where both ended "Table created." without a word; a retro copy whose indexes
// cannot be listed writes the reason as a warning and goes on to its load, which decides the
// outcome, where it was passed over; a view that is not there after its create fails its
// replicated copies with that reason, where the failure had none. The control is made whole.
TEST_F(TargetJobTest, AStepAfterACreateThatFailsSaysWhy) {
  CreateViewSources();
  const std::string badCharacter = "22018 2620 The format or data contains a bad character.";
  const std::string warned = "Create completed with warning(s).";
  struct Case {
    std::string name;
    enum { Table, View, Retro } kind;
    std::string warehouseAnswers;
    Rows outcome;
    std::vector<std::string> warnings;  // the start of each audit row "W"
    std::vector<std::string> errors;    // the start of each audit row "E"
  } cases[] = {
      {"made_whole", Case::Table, "", {{"S", "C", "Create completed. Table created."}}, {}, {}},
      {"index_refused", Case::Table,
       "match contains (note) ON dw.index_refused\nerror 42000 3534 Another index already exists\nend\n",
       {{"W", "C", warned}},
       {"Attempt to create index ix_note on Stage Table dw.index_refused has failed.\n"}, {}},
      {"comment_refused", Case::Table,
       "match contains COMMENT ON COLUMN dw.comment_refused.id\nerror 42000 3523 No COMMENT access\nend\n",
       {{"W", "C", warned}},
       {"The comment of the column \"id\" of Stage Table dw.comment_refused could not be set: No COMMENT access"},
       {}},
      {"view_never_made", Case::View, "match contains VIEW dw.view_never_made\ntimes 1\nend\n",
       {{"E", "E", "Create of object FAILED"}},
       {"The create DDL statement succeeded but the table doesn't actually exist!"},
       {"View dw.view_never_made does not exist."}},
      {"retro_unindexed", Case::Retro, "", {{"S", "C", "Retro copy of retro_unindexed completed"}},
       {"Attempt to find all indexes has failed!\nThe format or data contains a bad character."}, {}},
  };
  std::string warehouseAnswers, repositoryAnswers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    warehouseAnswers += c.warehouseAnswers;
    const std::string task = "CREATE_" + c.name;
    switch (c.kind) {
      case Case::Table:
        tasks.push_back({task, AddBuiltTable(c.name), ObjectType::StageTable, ActionType::Create});
        break;
      case Case::View: tasks.push_back({task, AddViewWithCopy(c.name), kView, ActionType::Create}); break;
      case Case::Retro: {
        const int retro = AddRetroCopy(c.name);
        repositoryAnswers += "match contains WHERE  ih_obj_key = " + std::to_string(retro) + " \nerror " +
                             badCharacter + "\nend\n";
        tasks.push_back({task, retro, ObjectType::RetroCopy, kCreateAndLoad});
        fixture_.WriteScenario("[KvlOdl]\nstdout=1\nstdout=Retro copy of " + c.name + " completed\n");
        break;
      }
    }
  }
  ScriptWarehouse(warehouseAnswers);
  fixture_.AddAnsweringDataSource("steps", repositoryAnswers);
  ASSERT_TRUE(fixture_.RunJobOfTasks("Steps", tasks, "steps"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string task = "CREATE_" + c.name;
    EXPECT_EQ(fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                             "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + task + "'"),
              c.outcome);
    for (const auto& [status, starts] : {std::pair{"W", c.warnings}, std::pair{"E", c.errors}}) {
      std::vector<::testing::Matcher<Rows::value_type>> rows;
      for (const std::string& start : starts) rows.push_back(ElementsAre(::testing::StartsWith(start)));
      EXPECT_THAT(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                                 "' AND wa_status = '" + status + "' ORDER BY wa_row_number"),
                  ::testing::ElementsAreArray(rows))
          << "audit rows " << status;
    }
  }
  EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName IN ('made_whole', 'index_refused', "
                      "'comment_refused', 'retro_unindexed') ORDER BY 1"),
            (Rows{{"comment_refused"}, {"index_refused"}, {"made_whole"}, {"retro_unindexed"}}));
}

TEST_F(TargetJobTest, ACustomTypeTableIsCreatedFromItsLinkedTemplate) {
  // Its tables are named by their schema alone, as the test data source reads a name
  // ("dw..custom_orders" it cannot).
  const int connection = AddCustomConnection("custom_dw");
  const int target = Seed().AddTarget({.name = "custom_target", .connectionKey = connection, .schema = "dw"});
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

// A table whose create DDL a linked template generates is never created from the built DDL
// instead when the template cannot be had: a link or a header whose read breaks off, or a header
// that cannot be opened, fails the create with the reason and creates nothing. Only a template
// the repository does not hold lets the built DDL stand in. The control is made by its template.
TEST_F(TargetJobTest, ACreateWhoseTemplateCannotBeReadFailsWithTheReason) {
  const std::string lost = "Link lost while the template was read";
  struct Case {
    std::string name;
    enum { Read, HeaderLost, LinksLost, Unopenable, Missing } kind;
    std::string error;  // the start of the audit row "E"; empty: the table is made
    std::string ending = "";
  } cases[] = {
      {"tpl_made", Case::Read, ""},
      {"tpl_header_lost", Case::HeaderLost, "Attempt to read template info has failed!\n[tdlite][Teradata Database] " + lost},
      {"tpl_links_lost", Case::LinksLost,
       "Attempt to read template link record has failed!\n[tdlite][Teradata Database] " + lost},
      {"tpl_unopenable", Case::Unopenable, "The template tpl_unopenable's ddl (key ",
       ") cannot be opened: it has no type."},
      {"tpl_missing", Case::Missing, ""},
  };
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    const int table = AddBuiltTable(c.name);
    int ddl = 0;
    if (c.kind == Case::Missing) {
      ddl = table + 1000;
    } else {
      ddl = Seed().AddObject(c.name + "'s ddl", kTemplate);
      Repository::ColumnValues header = {{"th_obj_key", Repository::SqlValue{std::int64_t{ddl}}},
                                         {"th_name", c.name + "'s ddl"}};
      if (c.kind != Case::Unopenable) header.emplace_back("th_type", std::string("3"));
      Seed().Insert("kv_tem_header", header);
      Seed().Insert("kv_tem_line", {{"tl_obj_key", Repository::SqlValue{std::int64_t{ddl}}},
                                    {"tl_line_no", Repository::SqlValue{std::int64_t{1}}},
                                    {"tl_line", "CREATE TABLE dw." + c.name +
                                                    " (id INTEGER, amount DECIMAL(10,2), note VARCHAR(20), by_template "
                                                    "INTEGER)"}});
    }
    Seed().AddTableAttributes(table, "L", {{"ta_ind_1", std::string("3")},
                                           {"ta_val_1", Repository::SqlValue{std::int64_t{ddl}}}});
    const std::string breaks = "\nengine\nfetchfails 0 08S01 0 " + lost + "\nend\n";
    if (c.kind == Case::HeaderLost) answers += "match contains WHERE th_obj_key = " + std::to_string(ddl) + ";" + breaks;
    if (c.kind == Case::LinksLost) {
      answers += "match contains ta_type = 'L' AND ta_obj_key = " + std::to_string(table) + ";" + breaks;
    }
    tasks.push_back({"CREATE_" + c.name, table, ObjectType::StageTable, ActionType::Create});
  }
  fixture_.WriteScenario("");
  fixture_.AddAnsweringDataSource("templates", answers);
  ASSERT_TRUE(fixture_.RunJobOfTasks("Templates", tasks, "templates"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string task = "CREATE_" + c.name;
    const Rows columns =
        Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE TableName = '" + c.name + "' AND ColumnName = 'by_template'");
    const Rows tables = Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.name + "'");
    if (c.error.empty()) {
      EXPECT_THAT(fixture_.TaskOutcome(task), ElementsAre(ElementsAre("C", ::testing::_, ::testing::_)))
          << ::testing::PrintToString(fixture_.AuditMessages(task));
      EXPECT_EQ(tables, (Rows{{c.name}}));
      EXPECT_EQ(columns.size(), c.kind == Case::Read ? 1u : 0u);
      continue;
    }
    EXPECT_THAT(fixture_.TaskOutcome(task), ElementsAre(ElementsAre("E", "Create of object FAILED", ::testing::_)));
    EXPECT_THAT(fixture_.AuditMessages(task),
                Contains(::testing::AllOf(::testing::StartsWith("E " + c.error), ::testing::EndsWith(c.ending))));
    EXPECT_EQ(tables, Rows{});
  }
}

TEST_F(TargetJobTest, ACustomTruncateStatementLosesItsCommentsButNeverTheTextOfALiteral) {
  const std::string truncate =
      "DELETE FROM dw.custom_notes /* all but the kept */ WHERE note <> '/* kept */' -- nothing else";
  const int connection = AddCustomTruncateConnection("custom_dw", truncate);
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

// A custom connection's truncate statement is read with the connection when the task runs: when
// that read breaks off, the task fails with the read's reason in its audit row (no statement of the
// target failed, so no driver diagnostic of one stands for it) and nothing is deleted. The control,
// on a connection read whole, runs its own statement.
TEST_F(TargetJobTest, ACustomTruncateWhoseConnectionCannotBeReadFailsWithTheReason) {
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const std::string name : {"kept_notes", "emptied_notes"}) {
    const std::string truncate = "DELETE FROM dw." + name;
    const int connection = AddCustomTruncateConnection(name, truncate);
    const int table = Seed().AddStageTable(name, Seed().AddTarget({.name = name, .connectionKey = connection,
                                                                   .database = "dw"}));
    Warehouse("CREATE TABLE dw." + name + " (note VARCHAR(20))");
    Warehouse("INSERT INTO dw." + name + " VALUES ('it''s here')");
    if (name == "kept_notes") {
      answers += "match contains dc_authentication FROM kvrepo.kv_dbc_connect WHERE dc_obj_key = " +
                 std::to_string(connection) + " \nengine\nfetchfails 0 08S01 0 Link lost while the connection was read\nend\n";
    }
    tasks.push_back({"TRUNCATE_" + name, table, ObjectType::StageTable, kTruncate});
  }
  fixture_.AddAnsweringDataSource("connections", answers);
  ASSERT_TRUE(fixture_.RunJobOfTasks("Custom", tasks, "connections"));
  EXPECT_EQ(Outcomes(), (Rows{{"TRUNCATE_kept_notes", "E", "E", "Truncate Failed"},
                              {"TRUNCATE_emptied_notes", "S", "C", "Truncate Completed okay"}}));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'TRUNCATE_kept_notes'"),
              ElementsAre(ElementsAre("E", "Attempt to truncate table has failed!\nFailed to retrieve Connection "
                                           "info.\nAttempt to read connection info has failed!\n [tdlite][Teradata "
                                           "Database] Link lost while the connection was read")));
  EXPECT_EQ(Warehouse("SELECT note FROM dw.kept_notes"), (Rows{{"it's here"}}));
  EXPECT_TRUE(Warehouse("SELECT note FROM dw.emptied_notes").empty());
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

// A PDW session is switched to a view's database before each statement about it, which names the
// view by its schema alone: its existence check and its drop, and the same for each replicated
// copy, dropped first. A switch that fails, for any of them, fails the task with the reason and the
// driver's words, and no drop is sent: neither the view and its copy nor the objects of their
// names in the session's own database, where the session stayed, are dropped. The control's
// switches answer, and its copy and view are dropped where they are.
TEST_F(TargetJobTest, APdwViewWhoseDatabaseCannotBeSwitchedToIsNotDropped) {
  CreateViewSources();
  // The PDW target's data source: the views' databases are the warehouse, the session's own
  // database is "home". The test data source has no switch: a drop it is sent is carried out, by
  // its answer, on the view of that name where the session is, in the view's database after the
  // switch answered, in the session's own after it failed.
  const std::filesystem::path pdwJournal = fixture_.Folder() / "pdw.journal";
  const std::filesystem::path pdwAnswers = fixture_.Folder() / "pdw.answers";
  fixture_.AddDataSource("pdw", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string() + ";home=" +
                                                   (fixture_.Folder() / "home.db").string()},
                                 {"CreateDatabases", "Yes"},
                                 {"LogonUser", "dwuser"},
                                 {"LogonPassword", kDwPassword},
                                 {"Journal", pdwJournal.string()},
                                 {"Answers", pdwAnswers.string()}});
  const auto home = [&](const std::string& sql) { return fixture_.Warehouse(sql, "dwuser", "home"); };
  home("CREATE TABLE home.orders (id INTEGER)");
  const int pdw = Seed().AddConnection({.name = "pdw",
                                        .databaseType = 11,
                                        .odbcSource = "pdw",
                                        .extractUser = "dwuser",
                                        .extractPassword = kDwPassword});
  struct Case {
    std::string name;
    bool copy;
    std::string refused;  // the database whose switch fails, after as many switches to it answer
    int answeredSwitches;
  } cases[] = {
      {"pdw_dropped", true, "", 0},
      {"pdw_unchecked", false, "pdw_unchecked", 0},
      {"pdw_kept", false, "pdw_kept", 1},
      {"pdw_copy_kept", true, "pdw_copy_kept_copies", 1},
  };
  const std::string unavailable = "Database is not available.";
  // Each release puts the session back into its own database; every existence check finds its view.
  std::string answers = "match equals SELECT DB_NAME()\nrow home\nend\nmatch equals USE home\nend\n"
                        "match contains FROM sys.objects\nrow 1\nend\n";
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    const auto view = [&](const std::string& name, const std::string& database) {
      Warehouse("CREATE VIEW dw." + name + " AS SELECT id FROM dw.orders");
      home("CREATE VIEW home." + name + " AS SELECT id FROM home.orders");
      const bool refused = database == c.refused;
      if (refused && c.answeredSwitches > 0) answers += "match equals USE " + database + "\ntimes 1\nend\n";
      answers += "match equals USE " + database + "\n" + (refused ? "error 08004 911 " + unavailable + "\n" : "") +
                 "end\nmatch equals DROP VIEW dbo." + name + ";\nfirst DROP VIEW " + (refused ? "home." : "dw.") +
                 name + "\nend\n";
      return Seed().AddTarget({.name = database, .connectionKey = pdw, .database = database, .schema = "dbo"});
    };
    const int key = Seed().AddObject(c.name, kView, view(c.name, c.name));
    Seed().Insert("kv_view_tab", {{"vt_obj_key", Repository::SqlValue{std::int64_t{key}}}, {"vt_table_name", c.name}});
    if (c.copy) {
      const int copyTarget = view(c.name + "_copy", c.name + "_copies");
      Seed().Insert("kv_view_repl", {{"vr_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                     {"vr_view_name", c.name + "_copy"},
                                     {"vr_target_key", Repository::SqlValue{std::int64_t{copyTarget}}}});
    }
    tasks.push_back({"DROP_" + c.name, key, kView, ActionType::Drop});
  }
  std::ofstream(pdwAnswers) << answers;
  RunJob("PdwDrops", tasks);
  std::vector<std::string> drops;
  std::ifstream journal(pdwJournal);
  for (std::string line; std::getline(journal, line);) {
    if (line.starts_with("DROP")) drops.push_back(line);
  }
  const auto named = [](const std::string& name) {
    return "SELECT TableName FROM DBC.TablesV WHERE TableName LIKE '" + name + "%' ORDER BY 1";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string task = "DROP_" + c.name;
    const Rows views = c.copy ? Rows{{c.name}, {c.name + "_copy"}} : Rows{{c.name}};
    EXPECT_EQ(home(named(c.name)), views);
    if (c.refused.empty()) {
      EXPECT_THAT(fixture_.TaskOutcome(task),
                  ElementsAre(ElementsAre("C", "Drop completed. View dropped.", ::testing::_)));
      EXPECT_EQ(Warehouse(named(c.name)), Rows{});
      continue;
    }
    EXPECT_THAT(fixture_.TaskOutcome(task), ElementsAre(ElementsAre("E", "Drop of object FAILED", ::testing::_)));
    EXPECT_EQ(fixture_.AuditMessages(task),
              std::vector<std::string>{"E " + std::string(c.copy ? "Drop view failed!\n" : "") +
                                       "Attempt to switch to database " + c.refused + " has failed!\n" + unavailable});
    EXPECT_EQ(Warehouse(named(c.name)), views);
  }
  // Only the control's drops were sent, its copy first.
  EXPECT_EQ(drops, (std::vector<std::string>{"DROP VIEW dbo.pdw_dropped_copy;", "DROP VIEW dbo.pdw_dropped;"}));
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

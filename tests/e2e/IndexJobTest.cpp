// Index tasks run by the real executable against a tdlite repository and a tdlite warehouse
// reached through the server program: build, drop and pre-drop of a table's indexes, create and
// drop of an index object, a warehouse that refuses the logon, repository reads that fail, and
// drop statements that cannot be made.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kIndexJobWaitPercent = 5;
constexpr int kStageTable = 7;
constexpr int kIndex = 10;
constexpr int kDropIndexes = 3;
constexpr int kPreDropIndexes = 4;
constexpr int kProcess = 8;
constexpr int kBuildIndexes = 9;
constexpr int kRebuildAllIndexes = 10;
constexpr char kWarehousePassword[] = "Dw'secret";

SqlValue Number(std::int64_t value) { return SqlValue{value}; }

class IndexJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(kIndexJobWaitPercent);
    fixture_.AddDataSource("warehouse", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string()},
                                         {"CreateDatabases", "Yes"},
                                         {"LogonUser", "dwuser"},
                                         {"LogonPassword", kWarehousePassword},
                                         {"Journal", Journal().string()}});
    Warehouse("CREATE TABLE dw.orders (id INTEGER, day DATE, code VARCHAR(10), amount INTEGER) PRIMARY INDEX (id)");
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Journal() const { return fixture_.Folder() / "warehouse.journal"; }

  // A table on the warehouse, reached with the password given (no architecture: through the
  // server program).
  int AddTable(const std::string& name, const std::string& password) {
    const int connection = Seed().AddConnection({.name = name + "_dw",
                                                 .odbcSource = "warehouse",
                                                 .databaseId = "dw",
                                                 .extractUser = "dwuser",
                                                 .extractPassword = password});
    target_ = Seed().AddTarget({.name = name + "_target", .connectionKey = connection, .database = "dw"});
    return Seed().AddStageTable(name, target_);
  }
  int AddIndex(int table, const std::string& name, const std::string& column, Repository::ColumnValues values = {},
               int key = 0) {
    if (key > 0) values.emplace_back("ih_index_key", Number(key));
    return Seed().AddIndex(table, {.name = name, .columns = {column}, .otherColumns = values});
  }

  void RunJob(const std::string& job, const std::vector<JobRunnerFixture::JobTask>& tasks) {
    ASSERT_TRUE(fixture_.RunJobOfTasks(job, tasks));
  }
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql, "dwuser"); }
  Rows Indexes() {
    return Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = 'orders' ORDER BY 1");
  }
  std::string Logs() {
    std::string text;
    for (const auto& item : std::filesystem::directory_iterator(fixture_.Folder())) {
      const std::string extension = item.path().extension().string();
      if (extension == ".log" || extension == ".txt" || extension == ".journal") {
        text += fixture_.LogText(item.path().filename().string());
      }
    }
    return text;
  }

  JobRunnerFixture fixture_;
  int target_ = 0;
};

TEST_F(IndexJobTest, IndexTasksBuildAndDropTheWarehousesIndexes) {
  const int orders = AddTable("orders", kWarehousePassword);
  AddIndex(orders, "ix_day", "day");
  AddIndex(orders, "ux_code", "code", {{"ih_unique", std::string("Y")}, {"ih_pre_drop_flag", std::string("Y")}});
  AddIndex(orders, "hx_amount", "amount",
           {{"ih_index_type", std::string("H")}, {"ih_index_partition", std::string("(amount)")}});
  AddIndex(orders, "pi_orders", "id", {{"ih_index_type", std::string("P")}});
  AddIndex(orders, "ix_off", "amount", {{"ih_active", std::string("N")}});

  RunJob("Build", {{"BUILD_ORDERS", orders, kStageTable, kBuildIndexes}});
  EXPECT_EQ(Outcome("BUILD_ORDERS"), (Rows{{"S", "C", "Index build completed. 3 indexes built."}})) << Logs();
  EXPECT_EQ(Indexes(), (Rows{{"hx_amount"}, {"ix_day"}, {"ux_code"}}));
  EXPECT_EQ(fixture_.Query("SELECT wd_message FROM kv_wrk_error_log WHERE wd_message LIKE 'Index % Created.' "
                           "ORDER BY rowid"),
            (Rows{{"Index ix_day Created."}, {"Index ux_code Created."}, {"Index hx_amount Created."}}));

  // One index goes behind the job's back: it counts neither as dropped nor as failed.
  Warehouse("DROP INDEX ix_day ON dw.orders");
  RunJob("Drops", {{"DROP_ORDERS", orders, kStageTable, kDropIndexes}});
  EXPECT_EQ(Outcome("DROP_ORDERS"), (Rows{{"S", "C", "Index drop completed. 2 indexes dropped."}})) << Logs();
  EXPECT_EQ(fixture_.Query("SELECT wd_status FROM kv_wrk_error_log WHERE wd_job = 'Drops' AND wd_message = "
                           "'Index ix_day does not exist. No action.'"),
            (Rows{{"I"}}));
  EXPECT_TRUE(Indexes().empty());

  RunJob("PreDrop", {{"REBUILD", orders, kStageTable, kBuildIndexes}, {"PREDROP", orders, kStageTable, kPreDropIndexes}});
  EXPECT_EQ(Outcome("REBUILD"), (Rows{{"S", "C", "Index build completed. 3 indexes built."}})) << Logs();
  EXPECT_EQ(Outcome("PREDROP"), (Rows{{"S", "C", "Index pre drop completed. 1 indexes dropped."}}));
  EXPECT_EQ(Indexes(), (Rows{{"hx_amount"}, {"ix_day"}}));

  // An index object of its own: its key is the index's.
  const int solo = 900;
  Seed().Insert("kv_obj_object", {{"oo_obj_key", Number(solo)},
                                  {"oo_name", std::string("ix_solo")},
                                  {"oo_type_key", Number(kIndex)},
                                  {"oo_target_key", Number(target_)}});
  AddIndex(orders, "ix_solo", "code", {}, solo);
  // Its statistics run after the create; the second statement names a column the table lacks, so
  // that its failure shows it ran, and only warns.
  Seed().AddTableAttributes(solo, "S", {{"ta_text_12", std::string("COLLECT STATISTICS ON dw.orders COLUMN code;"
                                                                   "COLLECT STATISTICS ON dw.orders COLUMN gone")}});
  RunJob("Solo", {{"CREATE_SOLO", solo, kIndex, 2}});
  EXPECT_EQ(Outcome("CREATE_SOLO"), (Rows{{"S", "C", "Create completed. Index built."}})) << Logs();
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'CREATE_SOLO'"),
              Contains(ElementsAre("W", HasSubstr("gone"))));
  EXPECT_EQ(Indexes(), (Rows{{"hx_amount"}, {"ix_day"}, {"ix_solo"}}));
  RunJob("SoloDrop", {{"DROP_SOLO", solo, kIndex, 1}});
  EXPECT_EQ(Outcome("DROP_SOLO"), (Rows{{"S", "C", "Drop completed. Index dropped."}})) << Logs();
  EXPECT_EQ(Indexes(), (Rows{{"hx_amount"}, {"ix_day"}}));
}

TEST_F(IndexJobTest, AWarehouseThatRefusesTheLogonFailsTheTaskAndNoPasswordIsShown) {
  const int orders = AddTable("orders", "WrongPw'd");
  AddIndex(orders, "ix_day", "day");
  RunJob("Refused", {{"BUILD_ORDERS", orders, kStageTable, kBuildIndexes}});
  EXPECT_EQ(Outcome("BUILD_ORDERS"), (Rows{{"E", "E", "Build of indexes FAILED"}})) << Logs();
  const Rows errors = fixture_.Query(
      "SELECT wd_status FROM kv_wrk_error_log WHERE wd_message = 'ODBC Tgt Connection failed. The error returned "
      "from the odbc connection attempt is:' || char(10)");
  EXPECT_FALSE(errors.empty());
  EXPECT_TRUE(Indexes().empty());
  std::string rows;
  for (const char* table : {"kv_wrk_error_log", "kv_wrk_audit_log", "kv_wrk_task_run"}) {
    for (const auto& row : fixture_.Query(std::string("SELECT * FROM ") + table)) {
      for (const std::string& value : row) rows += value + "\n";
    }
  }
  const std::string logs = Logs();
  ASSERT_NE(logs.find("CONNECT dwuser"), std::string::npos);
  for (const char* secret : {"WrongPw", "Dw'secret", "Pa55"}) {
    EXPECT_EQ(rows.find(secret), std::string::npos) << secret;
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
  }
}

// An index task that never reaches its target writes its reason once, as an index's failure "E",
// and tries no other index of its table on that target: a password that holds a NUL, which the
// logon would cut, and a password the warehouse refuses, for a build (its indexes dropped first,
// or pre-dropped and only created), a rebuild of all indexes and a drop. The drop before a create
// once wrote the same reason as a warning "W" too, and each index logged on again. Beside them the
// control, whose password is right, builds its indexes.
TEST_F(IndexJobTest, AnIndexTaskThatCannotReachItsTargetWritesItsReasonOnce) {
  const auto nulRefusal = [](const std::string& table) {
    return "The password of the target connection \"" + table +
           "_dw\" holds a NUL (U+0000), which would cut it short: nothing was connected.";
  };
  const std::string logonRefusal =
      "ODBC Tgt Connection failed. The error returned from the odbc connection attempt is:\n [unixODBC][tdlite]"
      "[Teradata Database] The UserId, Password or Account is invalid.";
  const std::string nul("Dw'sec\0ret", 10);
  const Repository::ColumnValues preDropped = {{"ih_pre_drop_flag", std::string("Y")}};
  struct Case {
    std::string table;
    std::string password;
    int action;
    Repository::ColumnValues indexValues;
    Rows outcome;
    Rows audit;  // the task's audit rows "W" and "E"
  } cases[] = {
      {"nul_pw", nul, kBuildIndexes, {}, {{"E", "E", "Build of indexes FAILED"}}, {{"E", nulRefusal("nul_pw")}}},
      {"nul_pre_pw", nul, kBuildIndexes, preDropped, {{"E", "E", "Build of indexes FAILED"}},
       {{"E", nulRefusal("nul_pre_pw")}}},
      {"nul_all_pw", nul, kRebuildAllIndexes, {}, {{"E", "E", "Build all indexes FAILED"}},
       {{"E", nulRefusal("nul_all_pw")}}},
      {"nul_drop_pw", nul, kDropIndexes, {}, {{"E", "E", "Drop of indexes FAILED"}},
       {{"E", nulRefusal("nul_drop_pw")}}},
      {"wrong_pw", "WrongPw'd", kBuildIndexes, {}, {{"E", "E", "Build of indexes FAILED"}}, {{"E", logonRefusal}}},
      {"wrong_all_pw", "WrongPw'd", kRebuildAllIndexes, {}, {{"E", "E", "Build all indexes FAILED"}},
       {{"E", logonRefusal}}},
      {"right_pw", kWarehousePassword, kBuildIndexes, {}, {{"S", "C", "Index build completed. 2 indexes built."}},
       {}},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.table + " (id INTEGER, day DATE, code VARCHAR(10)) PRIMARY INDEX (id)");
    const int table = AddTable(c.table, c.password);
    AddIndex(table, "ix_" + c.table + "_day", "day", c.indexValues);
    AddIndex(table, "ix_" + c.table + "_code", "code", c.indexValues);
    tasks.push_back({"INDEX_" + c.table, table, kStageTable, c.action});
  }
  RunJob("Unreached", tasks);
  for (const Case& c : cases) {
    const std::string task = "INDEX_" + c.table;
    EXPECT_EQ(Outcome(task), c.outcome) << task << Logs();
    EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                             "' AND wa_status IN ('W', 'E') ORDER BY wa_row_number"),
              c.audit)
        << task;
  }
  EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName LIKE '%_pw' ORDER BY 1"),
            (Rows{{"ix_right_pw_code"}, {"ix_right_pw_day"}}));
}

// An index object on a database type without indexes (Netezza, Multidimensional, Tabular) is
// dropped by nothing: its drop sends no statement and fails as the create of such an index does,
// the reason in an audit row "E", where it failed saying nothing. The task before it, whose drop
// the warehouse refused, keeps its own failure, none of whose rows reaches the next tasks. The
// control, on the warehouse, drops its index.
TEST_F(IndexJobTest, AnIndexObjectsDropOnADatabaseTypeWithoutIndexesSaysWhyAndNothingOfTheTaskBefore) {
  const int orders = AddTable("orders", kWarehousePassword);
  const int warehouseTarget = target_;
  // An index object of its own: its key is the index's.
  const auto addIndexObject = [&](int table, int target, const std::string& name) {
    const int key = Seed().AddObject(name, kIndex, target);
    AddIndex(table, name, "code", {}, key);
    return key;
  };
  const auto auditRows = [&](const std::string& task) {
    return fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                          "' AND wa_status IN ('W', 'E') ORDER BY wa_row_number");
  };
  // Never created on the warehouse: its drop fails there.
  std::vector<JobRunnerFixture::JobTask> tasks = {
      {"DROP_ABSENT", addIndexObject(orders, warehouseTarget, "ix_absent"), kIndex, 1}};
  const std::string noIndexes = "Database type doesn't support indexes.";
  const std::pair<std::string, int> kinds[] = {{"netezza", 6}, {"cube", 9}, {"tabular", 12}};
  for (const auto& [kind, databaseType] : kinds) {
    const int connection = Seed().AddConnection({.name = kind + "_dw",
                                                 .databaseType = databaseType,
                                                 .odbcSource = "warehouse",
                                                 .databaseId = "dw",
                                                 .extractUser = "dwuser",
                                                 .extractPassword = kWarehousePassword});
    const int target = Seed().AddTarget({.name = kind + "_target", .connectionKey = connection, .database = "dw"});
    const int table = Seed().AddStageTable(kind, target);
    tasks.push_back({"DROP_" + kind, addIndexObject(table, target, "ix_" + kind), kIndex, 1});
  }
  Warehouse("CREATE INDEX ix_kept (code) ON dw.orders");
  tasks.push_back({"DROP_KEPT", addIndexObject(orders, warehouseTarget, "ix_kept"), kIndex, 1});

  RunJob("NoIndexes", tasks);

  EXPECT_EQ(Outcome("DROP_ABSENT"), (Rows{{"E", "E", "Drop of object FAILED"}})) << Logs();
  EXPECT_THAT(auditRows("DROP_ABSENT"), ElementsAre(ElementsAre("E", HasSubstr("ix_absent"))));
  for (const auto& [kind, databaseType] : kinds) {
    const std::string task = "DROP_" + kind;
    EXPECT_EQ(Outcome(task), (Rows{{"E", "E", "Drop of object FAILED"}})) << task << Logs();
    EXPECT_EQ(auditRows(task), (Rows{{"E", noIndexes}})) << task;
  }
  EXPECT_EQ(Outcome("DROP_KEPT"), (Rows{{"S", "C", "Drop completed. Index dropped."}})) << Logs();
  EXPECT_EQ(auditRows("DROP_KEPT"), Rows{});
  EXPECT_TRUE(Indexes().empty());
  const std::string sent = FileText(Journal());
  for (const auto& [kind, databaseType] : kinds) EXPECT_EQ(sent.find("ix_" + kind), std::string::npos) << kind;
}

// An index dropped before it is built reads its header for the drop: a read that fails (its
// execute, or a fetch after it) sends no drop, and the index is not created over one that may still
// be there: it fails with the read's reason, as an audit row "E", and the task fails. Taken for a
// failed drop, which only warns, the build created both indexes and said "2 indexes built". So for a
// build and a rebuild of all indexes; beside them the control, whose reads answer, builds its two.
// The list of a drop of indexes that cannot be read fails the drop, where it said "0 indexes
// dropped", and the pre-drop list of a process action fails it before its work runs, where the
// work ran with the indexes it should not meet.
TEST_F(IndexJobTest, AnIndexWhoseDropCannotReadItsHeaderIsNotBuilt) {
  const std::string badCharacter = "22018 2620 The format or data contains a bad character.";
  // The header read of a drop, by the index's key.
  const auto dropHeader = [](int key) {
    return "ih_partition_type ,coalesce(ih_active,'N')FROM  kvrepo.kv_index_header WHERE ih_index_key = " +
           std::to_string(key) + " ";
  };
  struct Case {
    std::string table;
    int action;
    const char* failure;  // the scripted answer's failure lines; none for the control
    Rows outcome;
    std::string reason;  // the start of each index's audit row "E"
  } cases[] = {
      {"read_fails", kBuildIndexes, "error ", {{"E", "E", "Build of indexes FAILED"}},
       "Attempt to find index header has failed!\n"},
      {"fetch_fails", kBuildIndexes, "engine\nfetchfails 0 ", {{"E", "E", "Build of indexes FAILED"}},
       "Attempt to read index header has failed!\n"},
      {"all_fails", kRebuildAllIndexes, "error ", {{"E", "E", "Build all indexes FAILED"}},
       "Attempt to find index header has failed!\n"},
      {"answered", kBuildIndexes, nullptr, {{"S", "C", "Index build completed. 2 indexes built."}}, ""},
  };
  std::vector<JobRunnerFixture::JobTask> tasks;
  std::string answers;
  int key = 800;
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.table + " (id INTEGER, day DATE, code VARCHAR(10)) PRIMARY INDEX (id)");
    const int table = AddTable(c.table, kWarehousePassword);
    for (const char* column : {"day", "code"}) {
      AddIndex(table, "ix_" + c.table + "_" + column, column, {}, ++key);
      if (c.failure != nullptr) answers += "match contains " + dropHeader(key) + "\n" + c.failure + badCharacter + "\nend\n";
    }
    tasks.push_back({"INDEX_" + c.table, table, kStageTable, c.action});
  }
  // A drop of indexes whose list cannot be read.
  Warehouse("CREATE TABLE dw.list_fails (id INTEGER, day DATE) PRIMARY INDEX (id)");
  const int listed = AddTable("list_fails", kWarehousePassword);
  AddIndex(listed, "ix_list_fails_day", "day");
  Warehouse("CREATE INDEX ix_list_fails_day (day) ON dw.list_fails");
  answers += "match contains WHERE  ih_obj_key = " + std::to_string(listed) + " \nerror " + badCharacter + "\nend\n";
  tasks.push_back({"INDEX_list_fails", listed, kStageTable, kDropIndexes});
  // A process whose pre-drop list cannot be read, beside one whose list answers: its work (the
  // table's update procedure) does not run.
  for (const std::string table : {"predrop_fails", "predrop_answers"}) {
    Warehouse("CREATE TABLE dw." + table + " (id INTEGER, day DATE) PRIMARY INDEX (id)");
    const int key = AddTable(table, kWarehousePassword);
    AddIndex(key, "ix_" + table + "_day", "day", {{"ih_pre_drop_flag", std::string("Y")}});
    fixture_.DefineProcedure("UPDATE_" + table, {"called", "1"});
    const int procedure = Seed().AddProcedure({.name = "UPDATE_" + table, .type = "P"});
    fixture_.Query("UPDATE kv_stage_tab SET st_update_key = " + std::to_string(procedure) +
                   " WHERE st_obj_key = " + std::to_string(key));
    if (table == "predrop_fails") {
      answers += "match contains WHERE  ih_obj_key = " + std::to_string(key) + " \nerror " + badCharacter + "\nend\n";
    }
    tasks.push_back({"INDEX_" + table, key, kStageTable, kProcess});
  }
  fixture_.AddAnsweringDataSource("lookups", answers);

  ASSERT_TRUE(fixture_.RunJobOfTasks("HeaderLookups", tasks, "lookups"));

  for (const Case& c : cases) {
    const std::string task = "INDEX_" + c.table;
    EXPECT_EQ(Outcome(task), c.outcome) << task << Logs();
    const Rows audit = fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                                      "' AND wa_status IN ('W', 'E') ORDER BY wa_row_number");
    if (c.failure == nullptr) {
      EXPECT_TRUE(audit.empty()) << task;
      continue;
    }
    const auto unread = ElementsAre("E", AllOf(StartsWith(c.reason), HasSubstr("bad character")));
    EXPECT_THAT(audit, ElementsAre(unread, unread)) << task;
  }
  EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName IN ('read_fails', 'fetch_fails', "
                      "'all_fails', 'answered') ORDER BY 1"),
            (Rows{{"ix_answered_code"}, {"ix_answered_day"}}));
  // No drop or create statement of a failed index reached the warehouse.
  const std::string sent = FileText(Journal());
  for (const char* table : {"read_fails", "fetch_fails", "all_fails"}) {
    EXPECT_EQ(sent.find(std::string("ix_") + table), std::string::npos) << table;
  }
  EXPECT_THAT(Outcome("INDEX_list_fails"), ElementsAre(ElementsAre("E", "E", "Drop of indexes FAILED")));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'INDEX_list_fails' "
                             "AND wa_status = 'E'"),
              ElementsAre(ElementsAre("E", HasSubstr("bad character"))));
  EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = 'list_fails'"),
            (Rows{{"ix_list_fails_day"}}));
  EXPECT_THAT(Outcome("INDEX_predrop_fails"),
              ElementsAre(ElementsAre("E", "E", AllOf(StartsWith("Failed to identify Pre drop Indexes: "),
                                                      HasSubstr("bad character")))));
  EXPECT_EQ(FileText(fixture_.AnsweringJournal("lookups")).find("call kvrepo.UPDATE_predrop_fails("),
            std::string::npos);
  EXPECT_EQ(Outcome("INDEX_predrop_answers"), (Rows{{"S", "C", "called"}}));
}

// An index of a custom database is dropped and created by statements its table's templates make:
// a drop whose statement cannot be made (a link or template header whose read breaks off, a header
// that cannot be opened, a template service that fails; on any database a parameter of the
// statement whose read breaks off) sends nothing, and the index is not created over the one still
// there: it fails with the reason, as an audit row "E", where the failed drop only warned and the
// create went ahead. The control's templates drop and build it.
TEST_F(IndexJobTest, AnIndexWhoseDropStatementCannotBeMadeIsNotBuilt) {
  const std::string lost = "Link lost while the repository was read";
  struct Case {
    std::string table;
    enum { Read, HeaderLost, LinksLost, Unopenable, EngineFails, ParameterLost } kind;
    std::string reason;  // the start of the audit row "E"; empty for the control
  } cases[] = {
      {"tpl_read", Case::Read, ""},
      {"tpl_header_lost", Case::HeaderLost, "Attempt to read template info has failed!\n"},
      {"tpl_links_lost", Case::LinksLost, "Attempt to read template link record has failed!\n"},
      {"tpl_unopenable", Case::Unopenable, "The template tpl_unopenable_drop (key "},
      {"tpl_engine_fails", Case::EngineFails, "evaluate: "},
      {"param_lost", Case::ParameterLost, "The repository parameter \"SUFFIX\" could not be read: "},
  };
  // Its tables are named by their schema alone, as the test data source reads a name.
  const int connection = Seed().AddConnection({.name = "custom_dw",
                                               .databaseType = 13,
                                               .odbcSource = "warehouse",
                                               .extractUser = "dwuser",
                                               .extractPassword = kWarehousePassword});
  const int target = Seed().AddTarget({.name = "custom_target", .connectionKey = connection, .schema = "dw"});
  const auto addTemplate = [&](const std::string& name, const std::string& type, const std::string& text) {
    const int key = Seed().AddObject(name, 4);
    Repository::ColumnValues header = {{"th_obj_key", Number(key)}, {"th_name", name}};
    if (!type.empty()) header.emplace_back("th_type", type);
    Seed().Insert("kv_tem_header", header);
    Seed().Insert("kv_tem_line", {{"tl_obj_key", Number(key)}, {"tl_line_no", Number(1)}, {"tl_line", text}});
    return key;
  };
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks, engineTasks;
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.table + " (id INTEGER, day DATE) PRIMARY INDEX (id)");
    Warehouse("CREATE INDEX ix_" + c.table + " (day) ON dw." + c.table);
    const std::string breaks = "\nengine\nfetchfails 0 08S01 0 " + lost + "\nend\n";
    if (c.kind == Case::ParameterLost) {
      // A Teradata table whose index's name holds a parameter.
      const int table = AddTable(c.table, kWarehousePassword);
      AddIndex(table, "ix_" + c.table + "$PSUFFIX$", "day");
      answers += "match contains BOTH FROM 'SUFFIX'" + breaks;
      tasks.push_back({"INDEX_" + c.table, table, kStageTable, kBuildIndexes});
      continue;
    }
    const int table = Seed().AddStageTable(c.table, target);
    AddIndex(table, "ix_" + c.table, "day");
    const int create = addTemplate(c.table + "_create", "7", "CREATE INDEX ix_" + c.table + " (day) ON dw." + c.table);
    const int drop = addTemplate(c.table + "_drop", c.kind == Case::Unopenable ? "" : "8",
                                 "DROP INDEX ix_" + c.table + " ON dw." + c.table);
    Seed().AddTableAttributes(table, "L", {{"ta_ind_1", std::string("7")}, {"ta_val_1", Number(create)},
                                           {"ta_ind_2", std::string("8")}, {"ta_val_2", Number(drop)}});
    if (c.kind == Case::HeaderLost) answers += "match contains WHERE th_obj_key = " + std::to_string(drop) + ";" + breaks;
    if (c.kind == Case::LinksLost) {
      answers += "match contains ta_type = 'L' AND ta_obj_key = " + std::to_string(table) + ";" + breaks;
    }
    (c.kind == Case::EngineFails ? engineTasks : tasks).push_back({"INDEX_" + c.table, table, kStageTable, kBuildIndexes});
  }
  fixture_.AddAnsweringDataSource("templates", answers);
  fixture_.WriteScenario("");
  ASSERT_TRUE(fixture_.RunJobOfTasks("Templates", tasks, "templates"));
  // The template service fails every evaluation of its run: a run of its own.
  fixture_.WriteScenario("[KvlServiceOperator]\nevaluate=error\n");
  ASSERT_TRUE(fixture_.RunJobOfTasks("EngineFails", engineTasks));

  const std::string sent = FileText(Journal());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string task = "INDEX_" + c.table;
    const Rows audit = fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                                      "' AND wa_status IN ('W', 'E') ORDER BY wa_row_number");
    EXPECT_EQ(Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = '" + c.table + "'"),
              (Rows{{"ix_" + c.table}}));
    if (c.reason.empty()) {
      EXPECT_EQ(Outcome(task), (Rows{{"S", "C", "Index build completed. 1 indexes built."}})) << Logs();
      EXPECT_TRUE(audit.empty());
      EXPECT_NE(sent.find("DROP INDEX ix_" + c.table + " ON dw." + c.table), std::string::npos);
      EXPECT_NE(sent.find("CREATE INDEX ix_" + c.table + " (day) ON dw." + c.table), std::string::npos);
      continue;
    }
    EXPECT_EQ(Outcome(task), (Rows{{"E", "E", "Build of indexes FAILED"}})) << Logs();
    EXPECT_THAT(audit, ElementsAre(ElementsAre("E", StartsWith(c.reason))));
    EXPECT_EQ(sent.find("ix_" + c.table), std::string::npos);
  }
}

}  // namespace
}  // namespace Kelvarin::Testing

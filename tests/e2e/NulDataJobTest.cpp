// Data that holds a NUL, run by the real job runner: a value is never stored with another character
// in its NUL's place. A value the runner moves (a row of an ODBC transfer, in this process or
// through the server program; a trigger file's value; an XML record's value) arrives exactly, NUL
// and all; a text that only a literal of a statement could carry (a column's title or format, a
// comment) fails its create, naming what held it, before anything is sent, beside a control with
// an ordinary character in the NUL's place that does its work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

const std::string kNulByte(1, '\0');
constexpr int kViewType = 18;

class NulDataJobTest : public ::testing::Test {
 protected:
  NulDataJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Data());
    fixture_.AddWarehouseConnection();
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql); }

  int AddJob(const std::string& name) { return job_ = Seed().AddJob({.name = name}); }
  void AddTask(const std::string& name, int objectKey, int objectType, int actionType) {
    Seed().AddTask(job_, {.name = name, .objectKey = objectKey, .objectType = objectType, .actionType = actionType,
                          .order = ++order_});
  }
  // The job of the tasks added, run by one job thread that reaches the repository, and the
  // warehouse it lives in, through `architecture`: "64" in its own process, "32" through the
  // server program.
  void RunJob(const std::string& name, const std::string& architecture = "64") {
    auto words = WithOptionValue(fixture_.JobCommandLine(name, job_, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn-arch", architecture);
    auto runner =
        fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, name);
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }

  // The task's audit status, run status and return message.
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  std::vector<std::string> Audit(const std::string& task) { return fixture_.AuditMessages(task); }

  JobRunnerFixture fixture_;
  int job_ = 0;
  int order_ = 0;
};

// Each repository road of the warehouse's inserts carries the row's NUL: rows 1 and 3 are bound,
// row 2 between them goes as a literal again. The control's rows hold "_" in each NUL's place.
TEST_F(NulDataJobTest, AnOdbcTransferCarriesASourceValueWithANulExactly) {
  fixture_.AddDataSource("crm", {{"Databases", "crm=" + (fixture_.Folder() / "crm.db").string()},
                                 {"CreateDatabases", "Yes"}});
  TdLite::SessionOptions crm;
  crm.databases = {{"crm", fixture_.Folder() / "crm.db"}};
  crm.createMissingDatabases = true;
  TdLite::Session source(crm);
  const std::vector<std::string> names = {"ab" + kNulByte + "cd", "O'Neil", kNulByte};
  for (const std::string table : {"nul_rows", "ok_rows"}) {
    source.Execute("CREATE TABLE crm." + table + " (id INTEGER, name VARCHAR(10))");
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::string name = names[i];
      if (table == std::string("ok_rows")) std::replace(name.begin(), name.end(), '\0', '_');
      std::vector<TdLite::Parameter> values(1);
      values[0].value = TdLite::Value::Of(name);
      source.Execute("INSERT INTO crm." + table + " VALUES (" + std::to_string(i + 1) + ", ?)", values);
    }
  }
  const int connection = Seed().AddConnection({.name = "Crm", .type = "O", .odbcSource = "crm",
                                               .extractUser = "crmuser", .extractPassword = "Crm'pw",
                                               .attributes = "OdbcDsnArch~=2;64"});
  const auto transfer = [&](const std::string& table, const std::string& from) {
    Warehouse("CREATE TABLE dw." + table + " (ID INTEGER, NAME VARCHAR(10))");
    AddTask(table,
            Seed().AddLoadTable({.name = table, .loadType = "O", .connectionKey = connection, .database = "dw",
                                 .columns = {{.name = "ID", .sourceTable = from, .sourceColumn = "id"},
                                             {.name = "NAME", .sourceTable = from, .sourceColumn = "name"}},
                                 .otherColumns = {{"lt_from_table", from}, {"lt_transform_ind", std::string("Y")}}}),
            ObjectType::LoadTable, ActionType::Load);
  };
  for (const std::string architecture : {"64", "32"}) {
    SCOPED_TRACE(architecture);
    const std::string nulTask = "TRANSFER_" + architecture, okTask = nulTask + "_OK";
    AddJob("Transfer" + architecture);
    transfer(nulTask, "nul_rows");
    transfer(okTask, "ok_rows");

    RunJob("Transfer" + architecture, architecture);

    for (const std::string& task : {nulTask, okTask}) {
      EXPECT_EQ(Outcome(task), (Rows{{"S", "C", "Load Completed Normally. 3 rows inserted."}}))
          << task << "\n" << ::testing::PrintToString(Audit(task));
    }
    EXPECT_EQ(Warehouse("SELECT ID, NAME FROM dw." + nulTask + " ORDER BY 1"),
              (Rows{{"1", "ab" + kNulByte + "cd"}, {"2", "O'Neil"}, {"3", kNulByte}}));
    EXPECT_EQ(Warehouse("SELECT ID, NAME FROM dw." + okTask + " ORDER BY 1"),
              (Rows{{"1", "ab_cd"}, {"2", "O'Neil"}, {"3", "_"}}));
  }
}

// A trigger file's values become repository parameters as the file holds them, through the file
// load's reader and the XML load's; an XML record's value reaches its row the same way. The other
// values of each file are their controls.
TEST_F(NulDataJobTest, ATriggerValueAndAnXmlValueWithANulAreStoredExactly) {
  const int fileHost = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
  AddJob("Triggers");
  std::ofstream(Data() / "sales_1.dat") << "1|2.50\n";
  std::ofstream(Data() / "sales.trg") << "A" + kNulByte + "B|C\n";
  const int sales = fixture_.AddSalesFastLoad(fileHost, Data());
  for (const auto& [column, value] : Repository::ColumnValues{{"lt_trig_name", std::string("sales.trg")},
                                                              {"lt_trig_path", Data().string()},
                                                              {"lt_trig_delimiter", std::string("|")},
                                                              {"lt_trig_prefix", std::string("SALES")}}) {
    Repository::SqliteStatement(fixture_.Repository(),
                                "UPDATE kv_load_tab SET " + column + " = ?1 WHERE lt_obj_key = ?2")
        .Bind(1, value)
        .Bind(2, SqlValue{std::int64_t{sales}})
        .Run();
  }
  AddTask("SALES", sales, ObjectType::LoadTable, ActionType::Load);

  std::ofstream(Data() / "regions.xml") << "<regions>\n  <region><code>N</code><name>No" + kNulByte +
                                               "rth</name></region>\n  <region><code>S</code><name>South</name>"
                                               "</region>\n</regions>\n";
  std::ofstream(Data() / "regions.trg") << "2024" + kNulByte + "01|batch 7\n";
  Warehouse("CREATE TABLE dw.XREGIONS (CODE VARCHAR(5), NAME VARCHAR(40))");
  AddTask("XREGIONS",
          Seed().AddLoadTable({.name = "XREGIONS", .loadType = "X", .connectionKey = fileHost, .database = "dw",
                               .fileName = "regions.xml", .filePath = Data().string(),
                               .columns = {{.name = "CODE", .dataType = "VARCHAR(5)", .sourceColumn = "code"},
                                           {.name = "NAME", .dataType = "VARCHAR(40)", .sourceColumn = "name"}},
                               .otherColumns = {{"lt_trig_name", std::string("regions.trg")},
                                                {"lt_trig_path", Data().string()},
                                                {"lt_trig_delimiter", std::string("|")},
                                                {"lt_trig_prefix", std::string("XMLRUN")}}}),
          ObjectType::LoadTable, ActionType::Load);

  RunJob("Triggers");

  EXPECT_EQ(Outcome("SALES"), (Rows{{"S", "C", "Load Completed Normally. 1 rows inserted."}}))
      << ::testing::PrintToString(Audit("SALES"));
  EXPECT_EQ(Outcome("XREGIONS"), (Rows{{"S", "C", "Load Completed Normally. 2 rows inserted."}}))
      << ::testing::PrintToString(Audit("XREGIONS"));
  EXPECT_EQ(fixture_.Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"),
            (Rows{{"SALES_0", "A" + kNulByte + "B"},
                  {"SALES_1", "C"},
                  {"XMLRUN_0", "2024" + kNulByte + "01"},
                  {"XMLRUN_1", "batch 7"}}));
  EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw.XREGIONS ORDER BY 1"),
            (Rows{{"N", "No" + kNulByte + "rth"}, {"S", "South"}}));
}

// A column's title or format, a column's comment and a table's own: each would reach the target in
// a literal of a statement, which cannot carry a NUL. The create fails naming it, and the target
// holds no such object; the control, the same text with "_" in the NUL's place, is created.
TEST_F(NulDataJobTest, ACommentOrTitleWithANulFailsItsCreateNamingItAndCreatesNothing) {
  fixture_.AddDataSource("warehouse", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string()},
                                       {"CreateDatabases", "Yes"}});
  const int connection = Seed().AddConnection({.name = "dw", .odbcSource = "warehouse", .databaseId = "dw",
                                               .extractUser = "dwuser", .extractPassword = "Dw'pw"});
  const int target = Seed().AddTarget({.name = "dw_target", .connectionKey = connection, .database = "dw"});
  // A stage table (ID INTEGER, AMOUNT DECIMAL(10,2)) with `column` of AMOUNT, or with the
  // table's `tableColumn`, set to `text`.
  const auto table = [&](const std::string& name, const std::string& tableColumn, const std::string& column,
                         const std::string& text) {
    const int key = Seed().AddStageTable(name, target);
    std::int64_t order = 0;
    for (const auto& [columnName, dataType] : {std::pair{"ID", "INTEGER"}, std::pair{"AMOUNT", "DECIMAL(10,2)"}}) {
      Repository::ColumnValues values = {{"sc_obj_key", SqlValue{std::int64_t{key}}},
                                         {"sc_col_name", std::string(columnName)},
                                         {"sc_data_type", std::string(dataType)},
                                         {"sc_order", SqlValue{++order}}};
      if (!column.empty() && columnName == std::string("AMOUNT")) values.emplace_back(column, text);
      Seed().Insert("kv_stage_col", values);
    }
    if (!tableColumn.empty()) {
      Repository::SqliteStatement(fixture_.Repository(),
                                  "UPDATE kv_stage_tab SET " + tableColumn + " = ?1 WHERE st_obj_key = ?2")
          .Bind(1, SqlValue{text})
          .Bind(2, SqlValue{std::int64_t{key}})
          .Run();
    }
    AddTask(name, key, ObjectType::StageTable, ActionType::Create);
  };
  // A view of the ID of the warehouse's table dw.base, its column titled `text`.
  Warehouse("CREATE TABLE dw.base (ID INTEGER)");
  const auto view = [&](const std::string& name, const std::string&, const std::string&, const std::string& text) {
    const int key = Seed().AddObject(name, kViewType, target);
    Seed().Insert("kv_view_tab", {{"vt_obj_key", SqlValue{std::int64_t{key}}}, {"vt_table_name", name}});
    Seed().Insert("kv_view_col", {{"vc_obj_key", SqlValue{std::int64_t{key}}},
                                  {"vc_col_name", std::string("ID")},
                                  {"vc_src_table", std::string("base")},
                                  {"vc_src_column", std::string("ID")},
                                  {"vc_display_name", text},
                                  {"vc_order", SqlValue{std::int64_t{1}}}});
    AddTask(name, key, kViewType, ActionType::Create);
  };
  const std::string cut = ", which would cut it short: ";
  struct Case {
    std::string task;
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> add;
    std::string tableColumn;  // the stage table's column that holds the text
    std::string column;       // or its column AMOUNT's
    std::string refusal;      // the audit row of the NUL case
    std::string created;      // the control's return message
  };
  const std::vector<Case> cases = {
      {"TITLED", table, "", "sc_display_name",
       "E The title of the column \"AMOUNT\" holds a NUL (U+0000) at character 5" + cut +
           "the object's DDL was not sent.",
       "Create completed. Table created."},
      {"FORMATTED", table, "", "sc_format",
       "E The format of the column \"AMOUNT\" holds a NUL (U+0000) at character 5" + cut +
           "the object's DDL was not sent.",
       "Create completed. Table created."},
      {"COMMENTED", table, "", "sc_src_strategy",
       "E The comment of the column \"AMOUNT\" of Stage Table dw.COMMENTED holds a NUL (U+0000) at character 5" +
           cut + "nothing was created.",
       "Create completed. Table created."},
      {"DESCRIBED", table, "st_description", "",
       "E The comment of Stage Table dw.DESCRIBED holds a NUL (U+0000) at character 5" + cut + "nothing was created.",
       "Create completed. Table created."},
      {"VIEWED", view, "", "",
       "E The title of the column \"ID\" holds a NUL (U+0000) at character 5" + cut + "the object's DDL was not sent.",
       "Create completed. View created."},
  };
  AddJob("Creates");
  for (const Case& c : cases) {
    c.add(c.task, c.tableColumn, c.column, "ZZ9." + kNulByte + "99");
    c.add(c.task + "_OK", c.tableColumn, c.column, "ZZ9._99");
  }

  RunJob("Creates");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    EXPECT_EQ(Outcome(c.task), (Rows{{"E", "E", "Create of object FAILED"}}));
    EXPECT_THAT(Audit(c.task), Contains(c.refusal));
    EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.task + "'"), Rows{});
    EXPECT_EQ(Outcome(c.task + "_OK"), (Rows{{"S", "C", c.created}})) << ::testing::PrintToString(Audit(c.task + "_OK"));
    EXPECT_EQ(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = '" + c.task + "_OK'"),
              (Rows{{c.task + "_OK"}}));
  }
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.ColumnsV WHERE TableName = 'COMMENTED_OK' AND ColumnName = "
                      "'AMOUNT'"),
            (Rows{{"ZZ9._99"}}));
  EXPECT_EQ(Warehouse("SELECT CommentString FROM DBC.TablesV WHERE TableName = 'DESCRIBED_OK'"), (Rows{{"ZZ9._99"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing

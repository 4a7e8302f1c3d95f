// Export tasks run by the real job runner against a tdlite repository and warehouse: FastExport
// file exports through the fexp and bteq stand-ins and TPT file exports through tbuild, compressed
// by the real gzip, with their triggers, outcomes and post-export blocks; a shell-script export
// and an Integration Services export through the edition's runner stand-in. No password shows
// outside a child's environment.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Text.h"
#include "platform/Time.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kExportType = 13;
constexpr int kExportAction = 8;

class ExportJobTest : public ::testing::Test {
 protected:
  ExportJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
    std::filesystem::create_directories(Data());
    fixture_.AddWarehouseConnection();
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = fixture_.Folder().string()});
    fixture_.Warehouse("CREATE TABLE dw.sales (name VARCHAR(20), amount INTEGER)");
    fixture_.Warehouse("INSERT INTO dw.sales VALUES ('Bob''s', 5)");
    fixture_.Warehouse("INSERT INTO dw.sales VALUES (NULL, 7)");
    Seed().AddLoadTable({.name = "sales", .database = "dw"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }

  // An export of dw.sales (name, amount) with the given kv_export_tab settings, on the target given
  // (none: the repository's own data source).
  int AddSalesExport(const std::string& name, const Repository::ColumnValues& settings, const std::string& type = "F",
                     int target = 0, const std::string& nameColumn = "NAME") {
    const int key = Seed().AddObject(name, kExportType, target);
    Repository::ColumnValues values = {{"et_obj_key", SqlValue{std::int64_t{key}}},
                                       {"et_table_name", name},
                                       {"et_short_name", name},
                                       {"et_tablespace", std::string("dw")},
                                       {"et_type", type},
                                       {"et_connect_key", SqlValue{std::int64_t{fileHost_}}}};
    values.insert(values.end(), settings.begin(), settings.end());
    Seed().Insert("kv_export_tab", values);
    int order = 0;
    const std::string columns[][3] = {{nameColumn, "name", "VARCHAR(20)"}, {"AMOUNT", "amount", "INTEGER"}};
    for (const auto& column : columns) {
      Seed().Insert("kv_export_col", {{"ec_obj_key", SqlValue{std::int64_t{key}}},
                                      {"ec_col_name", column[0]},
                                      {"ec_data_type", column[2]},
                                      {"ec_src_table", std::string("sales")},
                                      {"ec_src_column", column[1]},
                                      {"ec_order", SqlValue{std::int64_t{++order}}}});
    }
    return key;
  }

  // The data file in the data folder, compressed by gzip, with a trigger file of its row count.
  Repository::ColumnValues CompressedAndTriggered(const std::string& fileName) const {
    return {{"et_file_name", fileName},
            {"et_file_path", Data().string()},
            {"et_trig_path", Data().string()},
            {"et_trig_param_1", std::string("R")},
            {"et_compress_ind", std::string("Y")},
            {"et_compress_name", std::string("gzip")},
            {"et_compress_param", std::string("-f $EXPFILE$")}};
  }

  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM kv_wrk_task_log "
                          "UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + task + "'");
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
};

TEST_F(ExportJobTest, AFastExportTaskWritesCompressesAndTriggersItsFile) {
  Repository::ColumnValues settings = CompressedAndTriggered("exp_$YYYYMMDD$_$SEQUENCE$.txt");
  settings.insert(settings.end(), {{"et_export_format", std::string("D")},
                                   {"et_header_row_ind", std::string("C")},
                                   {"et_enclosed_by", std::string("\"")},
                                   {"et_file_delimiter", std::string(",")}});
  const int key = AddSalesExport("SALES_OUT", settings);

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_OUT", key, kExportType, kExportAction}}));

  EXPECT_EQ(Outcome("SALES_OUT"), (Rows{{"S", "C", "Export Completed Normally\n"}}));
  const std::string dataFile =
      (Data() / ("exp_" + Platform::ToUtf8(Platform::FormatLocalTimeNow(L"%Y%m%d")) + "_1.txt")).string();
  EXPECT_FALSE(std::filesystem::exists(dataFile));
  ASSERT_TRUE(std::filesystem::exists(dataFile + ".gz"));
  ASSERT_EQ(std::system(("gzip -d " + dataFile + ".gz").c_str()), 0);
  EXPECT_EQ(FileText(dataFile), "NAME,AMOUNT,\n\"Bob's\",5,\n\"\",7,     \n");
  EXPECT_EQ(FileText(Data() / "kvl_SALES_OUT_1.trg"), "2\n");
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'SALES_OUT'"),
              Contains(Rows::value_type{"S", "Export Completed Normally\n"}));
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
}

// A data file name that would end the script's quoted name early, or a trigger file name that
// would end BTEQ's command and start one of its own, fails the task before anything is written.
TEST_F(ExportJobTest, AnExportWhoseFileNamesWouldBreakOutOfTheScriptsFailsAndWritesNothing) {
  std::filesystem::create_directories(Data() / "out");
  const int quoted = AddSalesExport("QUOTED", {{"et_file_name", std::string("part\"1.txt")},
                                               {"et_file_path", (Data() / "out").string()}});
  const std::string trigger = "t.trg; .os touch PWNED";
  const int triggered = AddSalesExport("TRIGGERED", {{"et_file_path", Data().string()},
                                                     {"et_trig_name", trigger},
                                                     {"et_trig_path", Data().string()},
                                                     {"et_trig_param_1", std::string("R")}});

  ASSERT_TRUE(fixture_.RunJobOfTasks("Hostile", {{"QUOTED", quoted, kExportType, kExportAction},
                                                 {"TRIGGERED", triggered, kExportType, kExportAction}}));

  EXPECT_EQ(Outcome("QUOTED"),
            (Rows{{"E", "E", "The export file " + (Data() / "out" / "part\"1.txt").string() +
                                 " cannot be named in the utility's script: its name holds a double quote. Nothing "
                                 "is written."}}));
  EXPECT_EQ(Outcome("TRIGGERED"),
            (Rows{{"E", "E", "The trigger file " + (Data() / trigger).string() +
                                 " cannot be named in the utility's script: its name holds a semicolon. Nothing is "
                                 "written."}}));
  EXPECT_TRUE(std::filesystem::is_empty(Data() / "out"));
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::recursive_directory_iterator(Data())) left.push_back(item.path().string());
  EXPECT_EQ(left, (std::vector<std::string>{(Data() / "out").string()}));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// A column name or a trigger value with a line break would put a line of its own into the
// utility's script, where a line starting with "." is one of the utility's commands: the export
// fails before any file is written and no utility runs.
TEST_F(ExportJobTest, ANameOrTriggerValueWithALineBreakFailsTheExportBeforeAnyScript) {
  const Repository::ColumnValues headed = {{"et_file_path", Data().string()},
                                           {"et_export_format", std::string("D")},
                                           {"et_header_row_ind", std::string("C")},
                                           {"et_file_delimiter", std::string(",")}};
  const std::string column = "NAME\n.os touch PWNED\n.EXPORT RESET;";
  const int named = AddSalesExport("FEXP_NAME", headed, "F", 0, column);
  Repository::ColumnValues triggered = {{"et_file_path", Data().string()},
                                        {"et_trig_path", Data().string()},
                                        {"et_trig_param_1", std::string("R")},
                                        {"et_trig_param_2", std::string("NULL\n.os touch PWNED")}};
  const int fexpTrigger = AddSalesExport("FEXP_TRIGGER", triggered);
  triggered.insert(triggered.end(), {{"et_export_routine", std::string("TPT Data Connector")},
                                     {"et_export_format", std::string("Delimited")},
                                     {"et_file_delimiter", std::string("|")}});
  const int tptTrigger = AddSalesExport("TPT_TRIGGER", triggered);

  ASSERT_TRUE(fixture_.RunJobOfTasks("Hostile", {{"FEXP_NAME", named, kExportType, kExportAction},
                                                 {"FEXP_TRIGGER", fexpTrigger, kExportType, kExportAction},
                                                 {"TPT_TRIGGER", tptTrigger, kExportType, kExportAction}}));

  const std::string refused = " holds a line break, which would stand on a line of its own in the utility's script: "
                              "nothing is written or run.";
  EXPECT_EQ(Outcome("FEXP_NAME"),
            (Rows{{"E", "E", "The column name \"NAME\\n.os touch PWNED\\n.EXPORT RESET;\"" + refused}}));
  for (const char* task : {"FEXP_TRIGGER", "TPT_TRIGGER"}) {
    EXPECT_EQ(Outcome(task), (Rows{{"E", "E", "The trigger value \"NULL\\n.os touch PWNED\"" + refused}})) << task;
  }
  for (const auto& item : std::filesystem::directory_iterator(fixture_.Folder())) {
    EXPECT_NE(item.path().filename().string().rfind("kvl_", 0), 0u) << item.path();
  }
  EXPECT_TRUE(std::filesystem::is_empty(Data()));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// fexp's exit code decides the task's outcome (ended by a signal counts as any other code; a good
// one needs the data file written); its output lines become information rows of the error log and
// its error lines error rows of the audit log; compress and trigger run whatever the outcome.
TEST_F(ExportJobTest, FastExportExitCodesGiveTheTasksOutcomeAndTheUtilitysLinesReachTheLogs) {
  const std::string warning = "Export Completed Normally, with warnings from fast export\n";
  const std::string fatal = "Export Failed.  A fatal error occurred in fast export";
  const std::string unknown = "No result returned from fast export";
  auto missing = [this](const std::string& name) {
    return Rows::value_type{"E", "gzip: " + (Data() / (name + ".txt")).string() + ": No such file or directory\n"};
  };
  struct Case {
    std::string name;
    std::string ending;  // the scenario's exit code or signal
    bool exports;        // the stand-in writes the data file before its scenario's lines and ending
    Rows outcome;
    Rows audit;  // the task's audit rows after the pre-action's
  };
  const std::string unwritten = "Export Failed.  The data file " + (Data() / "FEXP_0.txt").string() +
                                " was not written by fast export";
  const std::vector<Case> cases = {
      {"FEXP_4", "exit=4", true, {{"W", "C", warning}}, {{"E", "fexp says FEXP_4\n"}, {"W", warning}, {"W", warning}}},
      // A good exit code is no success without the data file.
      {"FEXP_0", "exit=0", false, {{"E", "E", unwritten}},
       {{"E", "fexp says FEXP_0\n"}, missing("FEXP_0"), {"E", unwritten + "\n"}, {"E", unwritten}}},
      {"FEXP_12", "exit=12", false, {{"E", "E", fatal}},
       {{"E", "fexp says FEXP_12\n"}, missing("FEXP_12"), {"E", fatal + "\n"}, {"E", fatal}}},
      {"FEXP_KILLED", "signal=9", false, {{"E", "E", unknown}},
       {{"E", "fexp says FEXP_KILLED\n"}, missing("FEXP_KILLED"), {"E", unknown + "\n"}, {"E", unknown}}},
  };
  for (const Case& c : cases) {
    const int key = AddSalesExport(c.name, CompressedAndTriggered(c.name + ".txt"));
    fixture_.WriteScenario("[fexp]\nwork=" + std::string(c.exports ? "yes" : "no") + "\n" + c.ending +
                           "\nstdout=fexp told " + c.name + "\nstderr=fexp says " + c.name + "\n");

    const bool ended = fixture_.RunJobOfTasks("Export_" + c.name, {{c.name, key, kExportType, kExportAction}});
    EXPECT_TRUE(ended) << c.name << ": the job thread did not end";
    if (!ended) continue;

    EXPECT_EQ(Outcome(c.name), c.outcome) << c.name;
    EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + c.name +
                             "' AND wa_message <> '\n' ORDER BY rowid"),
              c.audit)
        << c.name;
    EXPECT_THAT(fixture_.Query("SELECT wd_status, wd_message FROM kv_wrk_error_log WHERE wd_task = '" + c.name + "'"),
                Contains(Rows::value_type{"I", "fexp told " + c.name + "\n"}))
        << c.name;
    EXPECT_EQ(std::filesystem::exists(Data() / (c.name + ".txt.gz")), c.exports) << c.name;
    EXPECT_EQ(FileText(Data() / ("kvl_" + c.name + "_1.trg")), "2\n") << c.name;
  }
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
}

// The pre-SQL, then after a warning from fexp the post-export procedure, an SQL block run by
// KvlSQL: a block ending well keeps the export's outcome, a failed block's worse one ends the task.
TEST_F(ExportJobTest, APostExportBlockEndsTheTaskWithTheWorseOfBothOutcomes) {
  fixture_.WriteScenario("[fexp]\nwork=yes\nexit=4\n");
  const int good = Seed().AddProcedure({.name = "POST_GOOD", .type = "B",
                                        .lines = {"INSERT INTO dw.sales VALUES ('post', 9);"}});
  const int bad = Seed().AddProcedure({.name = "POST_BAD", .type = "B",
                                       .lines = {"INSERT INTO dw.nowhere VALUES (1);"}});
  const std::string preSql = "UPDATE dw.sales SET amount = 8 WHERE amount = 7";
  const int kept = AddSalesExport("SALES_KEPT", {{"et_procedure_key", SqlValue{std::int64_t{good}}},
                                                 {"et_pre_action", std::string("E")},
                                                 {"et_pre_sql", preSql}});
  const int failed = AddSalesExport("SALES_FAILED", {{"et_procedure_key", SqlValue{std::int64_t{bad}}}});

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_KEPT", kept, kExportType, kExportAction},
                                                 {"SALES_FAILED", failed, kExportType, kExportAction}}));

  EXPECT_EQ(Outcome("SALES_KEPT"), (Rows{{"W", "C", "Export Completed Normally, with warnings from fast export\n"}}));
  EXPECT_EQ(fixture_.Warehouse("SELECT name, amount FROM dw.sales ORDER BY amount"),
            (Rows{{"Bob's", "5"}, {"<NULL>", "8"}, {"post", "9"}}));
  EXPECT_THAT(Outcome("SALES_FAILED"), ElementsAre(ElementsAre("E", "E", HasSubstr("The block failed"))));
  const Rows audit = fixture_.Query("SELECT wa_task, wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid");
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_KEPT", "I", "\n" + preSql + ";\n\n"}));
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_KEPT", "I", "Executing post Export procedure..."}));
  EXPECT_THAT(audit, Contains(ElementsAre("SALES_FAILED", "E", HasSubstr("The block failed"))));
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
  // The credentials fexp had in its environment did not reach the block runner after it.
  int blocks = 0;
  for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
    if (entry.program != "KvlSQL") continue;
    ++blocks;
    EXPECT_EQ(entry.environment.count("KVL_PWD"), 0u);
  }
  EXPECT_EQ(blocks, 2);
}

// A TPT export through the tbuild stand-in: a delimited file with its header row, compressed and
// triggered, data and trigger file in one folder under their default names, both intact; a tbuild
// ending 12 fails its task without compress or trigger.
TEST_F(ExportJobTest, ATptExportWritesItsHeaderedFileAndAFailingTbuildEndsTheTask) {
  auto addTptExport = [this](const std::string& name) {
    Repository::ColumnValues settings = CompressedAndTriggered("");
    settings.insert(settings.end(), {{"et_export_routine", std::string("TPT Data Connector")},
                                     {"et_export_format", std::string("Delimited")},
                                     {"et_header_row_ind", std::string("C")},
                                     {"et_file_delimiter", std::string("|")}});
    // gzip keeps the file it compresses, so that the test can read it.
    for (auto& [column, value] : settings) {
      if (column == "et_compress_param") value = std::string("-k $EXPFILE$");
    }
    return AddSalesExport(name, settings);
  };
  const int done = addTptExport("SALES_TPT");
  const int failed = addTptExport("SALES_BAD");
  fixture_.WriteScenario("[tbuild]\nmatch=SALES_BAD\nstderr=TPT_INFRA: fatal\nexit=12\n");

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_TPT", done, kExportType, kExportAction},
                                                 {"SALES_BAD", failed, kExportType, kExportAction}}));

  EXPECT_EQ(Outcome("SALES_TPT"), (Rows{{"S", "C", "Export Completed Normally\n"}}));
  EXPECT_EQ(FileText(Data() / "kvl_SALES_TPT_1.dat"), "NAME|AMOUNT\nBob's|5\n|7\n");
  EXPECT_TRUE(std::filesystem::exists(Data() / "kvl_SALES_TPT_1.dat.gz"));
  EXPECT_EQ(FileText(Data() / "kvl_SALES_TPT_1.trg"), "2\n");
  const Rows audit = fixture_.Query("SELECT wa_task, wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid");
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_TPT", "S", "Export Completed Normally\n"}));
  EXPECT_THAT(fixture_.Query("SELECT wd_task, wd_status, wd_message FROM kv_wrk_error_log"),
              Contains(Rows::value_type{"SALES_TPT", "I", "EXPORT_OPERATOR: Total Rows Exported:  2\n"}));

  EXPECT_THAT(Outcome("SALES_BAD"),
              ElementsAre(ElementsAre("E", "E", "Export Failed.  A fatal error occurred in TPT export")));
  EXPECT_FALSE(std::filesystem::exists(Data() / "kvl_SALES_BAD_1.dat.gz"));
  EXPECT_FALSE(std::filesystem::exists(Data() / "kvl_SALES_BAD_1.trg"));
  // tbuild had the password from its job-variables file, gone after the run.
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
}

// A warehouse that gives no number of AMPs leaves the TPT job without its sessions: the task fails
// and says why, before any tbuild runs.
TEST_F(ExportJobTest, ATptExportOnAWarehouseThatCountsNoAmpsFailsWithItsReason) {
  const auto answers = fixture_.Folder() / "no_amps.txt";
  std::ofstream(answers) << "match contains hashamp()\ncolumns amps\nend\n";
  fixture_.AddDataSource("no_amps", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string()},
                                     {"LogonUser", "kvuser"},
                                     {"LogonPassword", "Pa55'word"},
                                     {"Answers", answers.string()}});
  const int connection = Seed().AddConnection({.name = "NoAmps", .odbcSource = "no_amps", .databaseId = "dw",
                                               .extractUser = "kvuser", .extractPassword = "Pa55'word"});
  const int target = Seed().AddTarget({.name = "no_amps_target", .connectionKey = connection, .database = "dw"});
  Repository::ColumnValues settings = {{"et_file_path", Data().string()},
                                       {"et_export_routine", std::string("TPT Data Connector")},
                                       {"et_export_format", std::string("Delimited")},
                                       {"et_file_delimiter", std::string("|")}};
  const int key = AddSalesExport("SALES_NO_AMPS", settings, "F", target);

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_NO_AMPS", key, kExportType, kExportAction}}));

  const std::string reason = "Attempt to count AMPS has failed!\nselect hashamp()+1 gave no number of AMPs.";
  EXPECT_EQ(Outcome("SALES_NO_AMPS"), (Rows{{"E", "E", reason}}));
  EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'SALES_NO_AMPS'"),
              Contains(Rows::value_type{"E", reason}));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// An export whose utility is not on the PATH says which program is missing, before anything runs;
// the truncate its pre-action asks for is refused with a notice that reaches the job's log.
TEST_F(ExportJobTest, AMissingUtilityIsNamedAndARefusedTruncateIsLogged) {
  const int key = AddSalesExport("SALES_NO_FEXP", {{"et_file_path", Data().string()},
                                                   {"et_pre_action", std::string("T")},
                                                   {"et_pre_sql", std::string("UPDATE dw.sales SET amount = amount")}});
  const int job = Seed().AddJob({.name = "NoUtilities"});
  Seed().AddTask(job, {.name = "SALES_NO_FEXP", .objectKey = key, .objectType = kExportType,
                       .actionType = kExportAction, .order = 1});

  auto runner = fixture_.StartJobRunner(fixture_.JobCommandLine("NoUtilities", job, 1, 0), {}, {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);

  EXPECT_EQ(Outcome("SALES_NO_FEXP"),
            (Rows{{"E", "E", "This export needs the program fexp, which is not on the PATH of the job runner."}}));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
  EXPECT_NE(fixture_.JobLogText(job).find("Truncate of Exports is not Supported!"), std::string::npos);
  EXPECT_NE(fixture_.LogText("stderr.txt").find("Truncate of Exports is not Supported!"), std::string::npos);
}

TEST_F(ExportJobTest, ScriptAndIntegrationServicesExportsEndWithTheirAuditRows) {
  const int script = Seed().AddScript({.name = "SALES_SH_script",
                                       .type = "W",
                                       .lines = {"echo \"$KVL_TASK_NAME|$KVL_SEQUENCE\" > \"$KVL_WORKDIR/seen.txt\"",
                                                 "echo 1", "echo Script export done", "echo \"O'Brien noted\""}});
  const int scriptKey = AddSalesExport("SALES_SH", {{"et_script_key", SqlValue{std::int64_t{script}}}}, "S");
  Seed().AddTableAttributes(0, "M", {{"ta_text_1", std::string("SSIS 2019")}, {"ta_text_4", std::string("64")}});
  fixture_.WriteScenario("[KvlSLD15_64]\nstdout=1\nstdout=Package exported\n");
  const int ssisKey = AddSalesExport("SALES_IS", {}, "I");

  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_SH", scriptKey, kExportType, kExportAction},
                                                 {"SALES_IS", ssisKey, kExportType, kExportAction}}));

  EXPECT_EQ(Outcome("SALES_SH"), (Rows{{"S", "C", "Script export done\n\n"}}));
  EXPECT_EQ(FileText(fixture_.Folder() / "seen.txt"), "SALES_SH|1\n");
  EXPECT_TRUE(std::filesystem::exists(fixture_.Folder() / "kvlb_SALES_SH1.sh"));
  EXPECT_EQ(Outcome("SALES_IS"), (Rows{{"S", "C", "Package exported"}}));
  // The script's further lines are its notes, kept in the error log.
  EXPECT_THAT(fixture_.Query("SELECT wd_task, wd_status, wd_message FROM kv_wrk_error_log"),
              Contains(Rows::value_type{"SALES_SH", "I", "O'Brien noted\n"}));
  const Rows audit = fixture_.Query("SELECT wa_task, wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid");
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_SH", "S", "Script export done\n\n"}));
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_IS", "S", "Package exported"}));
  EXPECT_THAT(audit, Contains(Rows::value_type{"Exports", "S", "Job Exports sequence 1 Completed. "}));
}

}  // namespace
}  // namespace Kelvarin::Testing

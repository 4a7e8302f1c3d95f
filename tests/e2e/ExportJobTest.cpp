// Export tasks run by the real job runner against a tdlite repository and warehouse: a FastExport
// file export through the fexp and bteq stand-ins, compressed by the real gzip, with its trigger; a
// shell-script export and an Integration Services export through the edition's runner stand-in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Text.h"
#include "platform/Time.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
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
    Seed().AddConnection({.name = "DataWarehouse", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                          .attributes = "DataWarehouse;"});
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = fixture_.Folder().string()});
    fixture_.Warehouse("CREATE TABLE dw.sales (name VARCHAR(20), amount INTEGER)");
    fixture_.Warehouse("INSERT INTO dw.sales VALUES ('Bob''s', 5)");
    fixture_.Warehouse("INSERT INTO dw.sales VALUES (NULL, 7)");
    Seed().AddLoadTable({.name = "sales", .database = "dw"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }

  // An export of dw.sales (name, amount) with the given kv_export_tab settings.
  int AddSalesExport(const std::string& name, const Repository::ColumnValues& settings, const std::string& type = "F") {
    const int key = Seed().AddObject(name, kExportType);
    Repository::ColumnValues values = {{"et_obj_key", SqlValue{std::int64_t{key}}},
                                       {"et_table_name", name},
                                       {"et_short_name", name},
                                       {"et_tablespace", std::string("dw")},
                                       {"et_type", type},
                                       {"et_connect_key", SqlValue{std::int64_t{fileHost_}}}};
    values.insert(values.end(), settings.begin(), settings.end());
    Seed().Insert("kv_export_tab", values);
    int order = 0;
    const char* const columns[][3] = {{"NAME", "name", "VARCHAR(20)"}, {"AMOUNT", "amount", "INTEGER"}};
    for (const auto& column : columns) {
      Seed().Insert("kv_export_col", {{"ec_obj_key", SqlValue{std::int64_t{key}}},
                                      {"ec_col_name", std::string(column[0])},
                                      {"ec_data_type", std::string(column[2])},
                                      {"ec_src_table", std::string("sales")},
                                      {"ec_src_column", std::string(column[1])},
                                      {"ec_order", SqlValue{std::int64_t{++order}}}});
    }
    return key;
  }

  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM kv_wrk_task_log "
                          "UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + task + "'");
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
};

TEST_F(ExportJobTest, AFastExportTaskWritesCompressesAndTriggersItsFile) {
  const int key = AddSalesExport("SALES_OUT", {{"et_export_format", std::string("D")},
                                               {"et_header_row_ind", std::string("C")},
                                               {"et_enclosed_by", std::string("\"")},
                                               {"et_file_delimiter", std::string(",")},
                                               {"et_file_name", std::string("exp_$YYYYMMDD$_$SEQUENCE$.txt")},
                                               {"et_file_path", Data().string()},
                                               {"et_trig_path", Data().string()},
                                               {"et_trig_param_1", std::string("R")},
                                               {"et_compress_ind", std::string("Y")},
                                               {"et_compress_name", std::string("gzip")},
                                               {"et_compress_param", std::string("-f $EXPFILE$")}});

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

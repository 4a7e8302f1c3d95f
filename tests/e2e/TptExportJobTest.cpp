// TPT export tasks run by the real job runner against a tdlite repository and warehouse through
// the tbuild and bteq stand-ins: a delimited file with its header row and trigger file, and a
// tbuild that fails ending the task without compress or trigger.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

// The same code goes into the object's row and into the task that runs it, so the two must stay
// equal.
constexpr int kExportObjectTypeCode = 13;
constexpr int kExportTaskAction = 8;

// Each test starts with a two-row warehouse table whose rows are the awkward cases: a name with a
// quote in it, and a NULL name.
class TptExportJobTest : public ::testing::Test {
 protected:
  TptExportJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
    std::filesystem::create_directories(Data());
    Seed().AddConnection({.name = "DataWarehouse", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                          .attributes = "DataWarehouse;"});
    // AddSalesExport writes this key into the export's et_connect_key, so the connection has to be
    // added before an export is.
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = fixture_.Folder().string()});
    fixture_.Warehouse("CREATE TABLE dw.sales (name VARCHAR(20), amount INTEGER)");
    // The doubled quote is SQL's escape for one: the stored name is Bob's, as the exported file
    // must show it.
    fixture_.Warehouse("INSERT INTO dw.sales VALUES ('Bob''s', 5)");
    fixture_.Warehouse("INSERT INTO dw.sales VALUES (NULL, 7)");
    Seed().AddLoadTable({.name = "sales", .database = "dw"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }

  // A TPT export of dw.sales (name, amount) into a delimited file with a header row, its data
  // file and trigger file in the data folder, compressed by gzip.
  int AddSalesExport(const std::string& name) {
    // This key ties the export's row and its column rows to the object, and is what a task names
    // to run it.
    const int key = Seed().AddObject(name, kExportObjectTypeCode);
    // In a run of sequence 1, SALES_TPT_$SEQUENCE$.txt becomes SALES_TPT_1.txt. The -k makes gzip
    // keep its input, without which the test could not read the text file after the compression.
    Seed().Insert("kv_export_tab", {{"et_obj_key", SqlValue{std::int64_t{key}}},
                                    {"et_table_name", name},
                                    {"et_short_name", name},
                                    {"et_tablespace", std::string("dw")},
                                    {"et_type", std::string("F")},
                                    {"et_export_routine", std::string("TPT Data Connector")},
                                    {"et_connect_key", SqlValue{std::int64_t{fileHost_}}},
                                    {"et_export_format", std::string("Delimited")},
                                    {"et_header_row_ind", std::string("C")},
                                    {"et_file_delimiter", std::string("|")},
                                    {"et_file_name", std::string(name + "_$SEQUENCE$.txt")},
                                    {"et_file_path", Data().string()},
                                    {"et_trig_path", Data().string()},
                                    {"et_trig_param_1", std::string("R")},
                                    {"et_compress_ind", std::string("Y")},
                                    {"et_compress_name", std::string("gzip")},
                                    {"et_compress_param", std::string("-k $EXPFILE$")}});
    // Incremented before use, so NAME gets order 1 and AMOUNT 2, the order of the fields in the
    // file.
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

  // Looks in both tables, because the tasks of a completed run are moved to the log while those of
  // a failed run stay in the run table.
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM kv_wrk_task_log "
                          "UNION ALL SELECT * FROM kv_wrk_task_run) WHERE wtr_name = '" + task + "'");
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
};

// The two exports differ in name alone, so the scripted failure, matched by name, accounts for
// their different ends.
TEST_F(TptExportJobTest, ATptExportWritesItsHeaderedFileAndAFailingTbuildEndsTheTask) {
  const int done = AddSalesExport("SALES_TPT");
  const int failed = AddSalesExport("SALES_BAD");
  fixture_.WriteScenario("[tbuild]\nmatch=SALES_BAD\nstderr=TPT_INFRA: fatal\nexit=12\n");

  // True is expected although SALES_BAD fails: a failed task is read from its row, not from this
  // result.
  ASSERT_TRUE(fixture_.RunJobOfTasks("Exports", {{"SALES_TPT", done, kExportObjectTypeCode, kExportTaskAction},
                                                 {"SALES_BAD", failed, kExportObjectTypeCode, kExportTaskAction}}));

  EXPECT_EQ(Outcome("SALES_TPT"), (Rows{{"S", "C", "Export Completed Normally\n"}}));
  // The header is made of the ec_col_name values. The NULL name becomes an empty field, so its
  // line begins with the delimiter.
  EXPECT_EQ(FileText(Data() / "SALES_TPT_1.txt"), "NAME|AMOUNT\nBob's|5\n|7\n");
  EXPECT_TRUE(std::filesystem::exists(Data() / "SALES_TPT_1.txt.gz"));
  // The count is of data rows: the file has three lines, and its header is left out.
  EXPECT_EQ(FileText(Data() / "kvl_SALES_TPT_1.trg"), "2\n");
  const Rows audit = fixture_.Query("SELECT wa_task, wa_status, wa_message FROM kv_wrk_audit_log ORDER BY rowid");
  EXPECT_THAT(audit, Contains(Rows::value_type{"SALES_TPT", "S", "Export Completed Normally\n"}));
  // This table takes informational rows too, here the operator's row count with status I.
  EXPECT_THAT(fixture_.Query("SELECT wd_task, wd_status, wd_message FROM kv_wrk_error_log"),
              Contains(Rows::value_type{"SALES_TPT", "I", "EXPORT_OPERATOR: Total Rows Exported:  2\n"}));

  const Rows bad = Outcome("SALES_BAD");
  // Stops the test here when there is no row, as the indexing below would read past the end.
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0][0], "E");
  // The message is the runner's own wording, not the text tbuild wrote to standard error.
  EXPECT_EQ(bad[0][2], "Export Failed.  A fatal error occurred in TPT export");
  EXPECT_FALSE(std::filesystem::exists(Data() / "SALES_BAD_1.txt.gz"));
  EXPECT_FALSE(std::filesystem::exists(Data() / "kvl_SALES_BAD_1.trg"));
  // tbuild had the password from its job-variables file, gone after the run.
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Testing

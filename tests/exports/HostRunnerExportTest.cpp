// The script export and the Integration Services export over real ODBC: the script runs under its
// wrapper with the export's environment, the runner stand-in writes the log the scenario gives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Text.h"
#include "platform/TextFile.h"
#include "tests/exports/ExportFixture.h"
#include "tests/support/OutputVolume.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class HostRunnerExportTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    // The script's environment asks the warehouse for its server; this process reaches it directly.
    Repository("UPDATE kv_dbc_connect SET dc_attributes = 'DataWarehouse;OdbcDsnArch~=2;64' WHERE dc_obj_key = " +
               std::to_string(WarehouseConnection()));
  }
  // A script export with the script's lines and a column of each source table; by default of the
  // load table SALES (on the source connection).
  int AddScriptExport(const std::string& name, const std::vector<std::string>& lines,
                      const std::vector<std::string>& sourceTables = {"SALES"}) {
    const int script = Seed().AddScript({.name = name + "_script", .type = "W", .lines = lines});
    std::vector<ExportColumnSeed> columns;
    for (const std::string& table : sourceTables) {
      if (table == "SALES" && salesKey_ == 0) {
        salesKey_ = Seed().AddLoadTable({.name = "SALES", .connectionKey = SourceConnection()});
      }
      columns.push_back({.name = "amount", .dataType = "INTEGER", .sourceTable = table, .sourceColumn = "amount"});
    }
    return AddExport({.name = name,
                      .type = "S",
                      .connectionKey = WindowsConnection(),
                      .otherColumns = {{"et_script_key", Repository::SqlValue{std::int64_t{script}}}}},
                     columns);
  }
  static std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  int salesKey_ = 0;
};

TEST_F(HostRunnerExportTest, AScriptExportRunsWithItsEnvironmentAndReportsItsAuditAndErrorLines) {
  const int key = AddScriptExport(
      "SCRIPT_EXP", {"echo \"$KVL_TASK_NAME|$KVL_JOB_NAME|$KVL_SEQUENCE\" > \"$KVL_WORKDIR/seen.txt\"",
                     "[ -n \"$KVL_PWD\" ] && echo password arrived >> \"$KVL_WORKDIR/seen.txt\"", "echo 1",
                     "echo Done", "echo first note", "echo second note", "echo an error line >&2"});
  ASSERT_TRUE(RunExport(key, "SCRIPT_EXP")) << LastError();
  EXPECT_EQ(export_->resultCode, 1);
  // The script's own line end, then the dispatch's.
  EXPECT_EQ(export_->resultText, L"Done\n\n");
  EXPECT_EQ(ReadAll(Work() / "seen.txt"), "export task|Nightly's|3\npassword arrived\n");
  EXPECT_THAT(Reports(1), ElementsAre(L"first note\n", L"second note\n"));
  EXPECT_THAT(Reports(2), ::testing::Contains(L"an error line\n"));
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvlb_SCRIPT_EXP3.sh"));
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvla_SCRIPT_EXP3a.sh"));
  // The password reaches the script through its environment only.
  const std::string password = Platform::ToUtf8(frame_->metaPassword);
  ASSERT_FALSE(password.empty());
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    EXPECT_THAT(ReadAll(entry.path()), Not(HasSubstr(password))) << entry.path();
  }
}

TEST_F(HostRunnerExportTest, AScriptExportsErrorLinesFollowItsStatus) {
  struct Case {
    std::vector<std::string> lines;
    std::int32_t code;
    std::int32_t errorType;
  };
  const std::vector<Case> cases = {
      {{"echo -1", "echo Partly", "echo skipped rows >&2"}, -1, 4},
      {{"echo not a number", "echo failed badly >&2"}, -2, 5},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "STATUS_" + std::to_string(++number);
    owner_->reports.clear();
    ASSERT_TRUE(RunExport(AddScriptExport(name, c.lines), name)) << LastError();
    EXPECT_EQ(export_->resultCode, c.code) << name;
    EXPECT_THAT(Reports(c.errorType), Not(IsEmpty())) << name;
  }
}

// A script that writes 16 MB on each stream, in lines of a megabyte: both files are read a line
// at a time, each line reported cut to the longest kept, in the memory of a line.
TEST_F(HostRunnerExportTest, AScriptExportsOutputOfAnySizeIsReadALineAtATime) {
  const int key = AddScriptExport("LOUD", {"echo 1", "echo Done", MegabyteLinesCommand(16),
                                           "echo", "(" + MegabyteLinesCommand(16) + ") >&2"});
  const long before = PeakKilobytes();
  ASSERT_TRUE(RunExport(key, "LOUD")) << LastError();
  const long grown = PeakKilobytes() - before;
  EXPECT_EQ(export_->resultText, L"Done\n\n");
  // Of each stream, every line of a megabyte reported, cut.
  const std::wstring cut = std::wstring(Platform::kLongestOutputLine, L'x') + L"\n";
  for (const std::int32_t type : {1, 2}) {
    const std::vector<std::wstring> reports = Reports(type);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), cut), 16) << type;
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const std::wstring& r) { return r.size() > 100; }), 16)
        << type;
  }
  EXPECT_LT(grown, 8192) << "KB more at the peak";
}

TEST_F(HostRunnerExportTest, AScriptExportNeedsExactlyOneSourceTableAndAConnection) {
  struct Case {
    std::string name;
    std::vector<std::string> sources;
    std::wstring message;
  } cases[] = {
      {"NO_SOURCE", {}, L"No source tables defined for Export."},
      {"TWO_SOURCES", {"SALES", "RETURNS"}, L"Multiple source tables defined for Export."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(RunExport(AddScriptExport(c.name, {"echo 1"}, c.sources), c.name)) << c.name;
    EXPECT_EQ(LastError(), c.message) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Work() / ("kvlb_" + c.name + "3.sh"))) << c.name;
  }

  const int none = AddScriptExport("NO_CONNECTION", {"echo 1"});
  EXPECT_EQ(export_->ExpWinScript(none, 0, 0, ScriptType{}, L"NO_CONNECTION", 0), 0);
  EXPECT_EQ(LastError(), L"No connection defined for Export.");
}

TEST_F(HostRunnerExportTest, AnIntegrationServicesExportRunsTheEditionsRunnerAndReadsItsLog) {
  // The runner of the edition beside the program, as the real one would be.
  const std::filesystem::path programs = Work().parent_path() / "programs";
  std::filesystem::create_directories(programs);
  std::filesystem::create_symlink(KV_STANDIN_PROGRAM, programs / "KvlSLD15_64");
  frame_->programDirectory = Platform::FromUtf8(programs.string()) + L"/";
  Seed().AddTableAttributes(0, "M", {{"ta_text_1", std::string("SSIS 2019")}, {"ta_text_4", std::string("64")}});
  struct Case {
    std::string log;
    bool ran;
    std::int32_t code;
    std::wstring resultText;
    std::int32_t reportType;
    std::wstring error;
  };
  const std::vector<Case> cases = {
      {"stdout=1\nstdout=Exported\n", true, 1, L"Exported", 2, L""},
      {"stdout=-1\nstdout=Partly done\n", true, -1, L"Partly done", 4, L""},
      {"stdout=-2\n", false, -2, L"No return information provided", 5, L"Export Failed."},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "SSIS_" + std::to_string(++number);
    WriteScenario("[*]\n" + c.log);
    owner_->reports.clear();
    const int key = AddExport({.name = name, .type = "I", .connectionKey = WindowsConnection()});
    EXPECT_EQ(RunExport(key, name), c.ran) << LastError();
    EXPECT_EQ(export_->resultCode, c.code) << name;
    EXPECT_EQ(LastError(), c.error) << name;
    if (c.ran) {
      EXPECT_EQ(export_->resultText, c.resultText) << name;
      EXPECT_THAT(Reports(c.reportType), ::testing::Contains(c.resultText)) << name;
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Testing

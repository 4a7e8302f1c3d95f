// The TPT file export over real ODBC with the tbuild and bteq stand-ins doing real work on the
// warehouse: the header and data rows, the session counts, tbuild's exit codes, the compress and
// trigger steps, and the password kept off every argument list and out of every work file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"
#include "testing/standins/StandInJournal.h"
#include "tests/exports/ExportFixture.h"
#include "tests/support/LogonRefusalTexts.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class TptExportTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    AddSalesTable();
  }

  int AddSalesExport(const std::string& name, Repository::ColumnValues settings, const std::string& source = "sales") {
    settings.emplace_back("et_export_format", std::string("Delimited"));
    settings.emplace_back("et_file_delimiter", std::string(","));
    return AddExport({.name = name, .connectionKey = WindowsConnection(), .routine = "TPT Data Connector",
                      .otherColumns = std::move(settings)},
                     {{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = source, .sourceColumn = "name",
                       .displayName = "Customer's name"},
                      {.name = "AMOUNT", .dataType = "INTEGER", .sourceTable = source, .sourceColumn = "amount",
                       .displayName = "Amount"}});
  }
};

TEST_F(TptExportTest, WritesTheTitlesAndRowsBesideAnIntactTriggerFile) {
  // The export's name holds a quote and a "/": the header query still finds its row, and the work
  // files stay in the work directory. Data and trigger file share their folder and have no names.
  const int key = AddSalesExport("Bob's/TPT", {{"et_header_row_ind", std::string("B")},
                                               {"et_enclosed_by", std::string("\"")},
                                               {"et_file_path", Data().string()},
                                               {"et_trig_path", Data().string()},
                                               {"et_trig_param_1", std::string("R")}});
  ASSERT_TRUE(RunExport(key, "Bob's/TPT")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(export_->resultCode, 1);
  EXPECT_EQ(export_->resultText, L"Export Completed Normally\n");
  EXPECT_THAT(Reports(2), Contains(L"Export Completed Normally\n"));
  EXPECT_EQ(FileText(Data() / "kvl_Bob's_TPT_3.dat"),
            "\"Customer's name\",\"Amount\"\n\"Bob's\",\"5\"\n,\"7\"\n");
  EXPECT_EQ(FileText(Data() / "kvl_Bob's_TPT_3.trg"), "2\n");
  EXPECT_THAT(Reports(1), Contains(L"EXPORT_OPERATOR: Total Rows Exported:  2\n"));
  // The warehouse has 21 AMPs: 20 sessions at most.
  EXPECT_THAT(FileText(Work() / "kvl_Bob's_TPT_3.ctl"), HasSubstr("    INTEGER MaxSessions = 20,\r\n"));

  int tbuildRuns = 0;
  for (const auto& entry : StandIns::ReadJournal(folder_ / "journal")) {
    if (entry.program == "tbuild") ++tbuildRuns;
    for (const auto& argument : entry.arguments) EXPECT_THAT(argument, Not(HasSubstr("Pa55"))) << entry.program;
  }
  EXPECT_EQ(tbuildRuns, 1);
  for (const auto& file : std::filesystem::directory_iterator(Work())) {
    EXPECT_THAT(file.path().filename().string(), HasSubstr("kvl_Bob's_TPT_3.")) << file.path();
    EXPECT_NE(file.path().extension(), ".vars");
    EXPECT_THAT(FileText(file.path()), Not(HasSubstr("Pa55"))) << file.path();
  }
}

// A source table whose name holds quotes and a semicolon is named quoted in the job's select and
// the trigger's query, and the job's identifiers made from it keep letters, digits and "_": its
// rows are exported and counted.
TEST_F(TptExportTest, NamesItsSourceTableQuotedAndItsIdentifiersPlain) {
  AddSalesTable(kOddSourceTable);
  const int key = AddSalesExport("ODD", {{"et_trig_path", Data().string()}, {"et_trig_param_1", std::string("R")}},
                                 kOddSourceTable);
  ASSERT_TRUE(RunExport(key, "ODD")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(export_->resultCode, 1);
  EXPECT_EQ(FileText(Work() / "kvl_ODD_3.dat"), "Bob's,5\n,7\n");
  EXPECT_EQ(FileText(Data() / "kvl_ODD_3.trg"), "2\n");
  const std::string script = FileText(Work() / "kvl_ODD_3.ctl");
  EXPECT_THAT(script, HasSubstr("DEFINE JOB s_x__y___z_EXPORT\r\n"));
  EXPECT_THAT(script, HasSubstr("      FROM \"dw\".\"s''x \"\"y\"\"; z\" AS \"s''x \"\"y\"\"; z\"\r\n"));
}

TEST_F(TptExportTest, TbuildsExitCodeDecidesWhetherCompressTriggerAndOutputCopyFollow) {
  struct Case {
    int exitCode;
    bool completed;
    std::int32_t resultCode;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {4, true, -1, L"Export Completed Normally, with warnings from TPT export\n"},
      {8, false, -3, L"Export Failed.  A user error occurred in TPT export"},
      {12, false, -3, L"Export Failed.  A fatal error occurred in TPT export"},
      {16, false, -3, L"Export Failed.  No message destination available from TPT export"},
      {3, false, -3, L"No result returned from TPT export"},
  };
  int number = 0;
  for (const Case& c : cases) {
    WriteScenario("[tbuild]\nwork=yes\nstdout=tbuild says hello\nstderr=something went wrong\nexit=" +
                  std::to_string(c.exitCode) + "\n");
    const std::string name = "EXIT_" + std::to_string(++number);
    const int key = AddSalesExport(name, {{"et_trig_path", Data().string()},
                                          {"et_trig_param_1", std::string("R")},
                                          {"et_compress_ind", std::string("Y")},
                                          {"et_compress_name", std::string("gzip")},
                                          {"et_compress_param", std::string("-f $EXPFILE$")}});
    owner_->reports.clear();
    EXPECT_EQ(RunExport(key, name), c.completed) << name;
    EXPECT_EQ(export_->resultCode, c.resultCode) << name;
    const std::filesystem::path data = Work() / ("kvl_" + name + "_3.dat");
    if (c.completed) {
      EXPECT_EQ(export_->resultText, c.text) << name;
      EXPECT_THAT(Reports(4), Contains(c.text)) << name;
      EXPECT_THAT(Reports(1), Contains(L"tbuild says hello\n")) << name;
      EXPECT_THAT(Reports(5), Contains(L"something went wrong\n")) << name;
      EXPECT_TRUE(std::filesystem::exists(data.string() + ".gz")) << name;
      EXPECT_EQ(FileText(Data() / ("kvl_" + name + "_3.trg")), "2\n") << name;
    } else {
      EXPECT_EQ(LastError(), c.text) << name;
      EXPECT_EQ(frame_->LastStatement(), Platform::FromUtf8((Work() / ("kvl_" + name + "_3.sh")).string())) << name;
      EXPECT_THAT(Reports(1), IsEmpty()) << name;
      EXPECT_THAT(Reports(5), IsEmpty()) << name;
      EXPECT_TRUE(std::filesystem::exists(data)) << name;
      EXPECT_FALSE(std::filesystem::exists(data.string() + ".gz")) << name;
      EXPECT_FALSE(std::filesystem::exists(Data() / ("kvl_" + name + "_3.trg"))) << name;
    }
  }
}

// The job script's TdpId, and the logon line piped into bteq before the trigger's script, name the
// system: one that would end the literal or split the logon is refused before any file is
// written, with a trigger or without.
TEST_F(TptExportTest, ASystemNameThatWouldEndOrSplitTheLogonIsRefusedBeforeAnyFileIsWritten) {
  const Repository::ColumnValues trigger = {{"et_trig_path", Data().string()}, {"et_trig_param_1", std::string("R")}};
  struct Case {
    std::wstring id;
    Repository::ColumnValues settings;
    std::wstring refusal;
  };
  const Case cases[] = {
      {L"kvrepo',\nVARCHAR LogonMech = 'x", {}, L"kvrepo',\\nVARCHAR LogonMech = 'x\" holds a single quote"},
      {L"kvrepo\n.os touch PWNED", {}, L"kvrepo\\n.os touch PWNED\" holds a line break"},
      {L"kvrepo;.os touch PWNED;", trigger, L"kvrepo;.os touch PWNED;\" holds a semicolon"},
  };
  int number = 0;
  for (const Case& c : cases) {
    frame_->dataWarehouseDatabase = c.id;
    const std::string name = "LOGON_" + std::to_string(++number);
    const int key = AddSalesExport(name, c.settings);
    EXPECT_FALSE(RunExport(key, name));
    EXPECT_EQ(LastError(), L"The data-warehouse database id \"" + c.refusal +
                               L", which would end or split the name of the system the utility logs on to: nothing is "
                               L"written or run.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(std::filesystem::is_empty(Data()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The user and password stand in the job variables file's single-quoted literals (a quote doubled)
// and, with a trigger, between double quotes on bteq's logon line: a line break or another control
// character is refused either way, a double quote only when bteq's logon carries the value. The
// refusal comes before any file is written and tbuild never starts; it names the connection and
// never shows the password.
TEST_F(TptExportTest, AUserOrPasswordThatTheLogonCannotCarryIsRefusedBeforeAnyFileIsWritten) {
  const Repository::ColumnValues trigger = {{"et_trig_path", Data().string()}, {"et_trig_param_1", std::string("R")}};
  ExpectCredentialsRefusedBeforeAnyFile(
      {{L"kvuser',\nTDPwd = 'x", L"Pa55'word", {}, UserRefusal(L"kvuser',\\nTDPwd = 'x", L"a line break")},
       {L"kvuser", L"Sekr1t\x01", {}, PasswordRefusal(L"a control character (U+0001)")},
       {L"kvuser", L"Sekr1t\u2029", trigger, PasswordRefusal(L"a line break (U+2029)")},
       {L"kv\"user", L"Pa55'word", trigger, UserRefusal(L"kv\"user", L"a double quote")},
       {L"kvuser", L"Sekr1t\"; .os touch PWNED; \"", trigger, PasswordRefusal(L"a double quote")}},
      [&](const std::string& name, const Repository::ColumnValues& settings) { return AddSalesExport(name, settings); });
}

TEST_F(TptExportTest, RefusesWhatItCannotWriteBeforeWritingAFile) {
  struct Case {
    std::string name;
    std::vector<ExportColumnSeed> columns;
    Repository::ColumnValues settings;
    std::wstring message;
  };
  const ExportColumnSeed name{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = "sales", .sourceColumn = "name"};
  const std::string trigger = "t.trg; .os touch PWNED";
  Seed().AddLoadTable({.name = "split_source", .database = "dw\n.os touch PWNED"});
  const std::vector<Case> cases = {
      {"TWO", {name, {.name = "B", .sourceTable = "other", .sourceColumn = "x"}}, {},
       L"TPT Export may only be used when a table has one source table"},
      {"BROKEN", {{.name = "A\nDEFINE SCHEMA x", .sourceTable = "sales", .sourceColumn = "name"}}, {},
       L"The column name \"A\\nDEFINE SCHEMA x\" holds a line break, which would stand on a line of its own in the "
       L"utility's script: nothing is written or run."},
      // A line break in the source table's database would put a BTEQ command on a line of its own
      // of the trigger's script.
      {"SPLIT", {{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = "split_source", .sourceColumn = "name"}},
       {{"et_trig_path", Data().string()}, {"et_trig_param_1", std::string("R")}},
       L"The source table name \"\"dw\\n.os touch PWNED\".\"split_source\"\" holds a line break, which would stand on a "
       L"line of its own in the utility's script: nothing is written or run."},
      // BTEQ would end the trigger file's name at the ";" and run what follows as a command.
      {"TRIGGER", {name},
       {{"et_trig_name", trigger}, {"et_trig_path", Data().string()}, {"et_trig_param_1", std::string("R")}},
       L"The trigger file " + Platform::FromUtf8((Data() / trigger).string()) +
           L" cannot be named in the utility's script: its name holds a semicolon. Nothing is written."},
  };
  for (const Case& c : cases) {
    Repository::ColumnValues settings = c.settings;
    settings.emplace_back("et_export_format", std::string("Delimited"));
    const int key = AddExport({.name = c.name, .connectionKey = WindowsConnection(), .routine = "TPT Data Connector",
                               .otherColumns = settings},
                              c.columns);
    EXPECT_FALSE(RunExport(key, c.name)) << c.name;
    EXPECT_EQ(LastError(), c.message) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(Work())) << c.name;
  }
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

}  // namespace
}  // namespace Kelvarin::Testing

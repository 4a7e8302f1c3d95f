// The FastExport file export over real ODBC with the fexp and bteq stand-ins doing real work on
// the warehouse and the real gzip compressing the data file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"
#include "platform/Time.h"
#include "testing/standins/StandInJournal.h"
#include "tests/exports/ExportFixture.h"
#include "tests/support/LogonRefusalTexts.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Repository::SqlValue;

class FastExportTest : public ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    AddSalesTable();
  }

  int AddSalesExport(const std::string& name, Repository::ColumnValues settings, const std::string& source = "sales") {
    return AddExport({.name = name, .connectionKey = WindowsConnection(), .otherColumns = std::move(settings)},
                     {{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = source, .sourceColumn = "name"},
                      {.name = "AMOUNT", .dataType = "INTEGER", .sourceTable = source, .sourceColumn = "amount"}});
  }
};

TEST_F(FastExportTest, WritesDelimitedRowsCompressesThemAndCountsThemIntoTheTrigger) {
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
  ASSERT_TRUE(RunExport(key, "SALES_OUT")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(export_->resultCode, 1);
  EXPECT_EQ(export_->resultText, L"Export Completed Normally\n");
  EXPECT_THAT(Reports(2), Contains(L"Export Completed Normally\n"));

  const std::string dataFile =
      (Data() / ("exp_" + Platform::ToUtf8(Platform::FormatLocalTimeNow(L"%Y%m%d")) + "_3.txt")).string();
  EXPECT_FALSE(std::filesystem::exists(dataFile));
  ASSERT_TRUE(std::filesystem::exists(dataFile + ".gz"));
  ASSERT_EQ(std::system(("gzip -d " + dataFile + ".gz").c_str()), 0);
  // Each record is as wide as the longest one; a NULL is an empty enclosed field.
  EXPECT_EQ(FileText(dataFile), "NAME,AMOUNT,\n\"Bob's\",5,\n\"\",7,     \n");
  EXPECT_EQ(FileText(Data() / "kvl_SALES_OUT_3.trg"), "2\n");
  EXPECT_THAT(Reports(1), Contains(L" **** Rows exported: 2\n"));

  for (const auto& entry : StandIns::ReadJournal(folder_ / "journal")) {
    for (const auto& argument : entry.arguments) EXPECT_THAT(argument, Not(HasSubstr("Pa55"))) << entry.program;
  }
  for (const auto& file : std::filesystem::directory_iterator(Work())) {
    EXPECT_THAT(FileText(file.path()), Not(HasSubstr("Pa55"))) << file.path();
  }
}

// A source table whose name holds quotes and a semicolon is named quoted in every query of the
// export (the longest record's, the data's, the trigger's): its rows are exported and counted.
TEST_F(FastExportTest, NamesItsSourceTableQuotedInEveryQuery) {
  AddSalesTable(kOddSourceTable);
  const int key = AddSalesExport("ODD",
                                 {{"et_export_format", std::string("D")},
                                  {"et_file_delimiter", std::string(",")},
                                  {"et_trig_path", Data().string()},
                                  {"et_trig_param_1", std::string("R")}},
                                 kOddSourceTable);
  ASSERT_TRUE(RunExport(key, "ODD")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(export_->resultCode, 1);
  EXPECT_EQ(FileText(Work() / "kvl_ODD_3.dat"), "Bob's,5,\n,7,     \n");
  EXPECT_EQ(FileText(Data() / "kvl_ODD_3.trg"), "2\n");
}

// A source column longer than 30 characters is named whole in the fixed-width and the delimited
// queries: cut, it would name the column whose name is its first 30 characters.
TEST_F(FastExportTest, NamesASourceColumnLongerThanThirtyCharactersWhole) {
  const std::string column = "customer_account_classification_a";
  Warehouse("CREATE TABLE dw.accounts (" + column + " VARCHAR(6), " + column.substr(0, 30) + " VARCHAR(6))");
  Warehouse("INSERT INTO dw.accounts VALUES ('gold', 'decoy')");
  Seed().AddLoadTable({.name = "accounts", .database = "dw"});
  for (const std::string format : {"W", "D"}) {
    const std::string name = "LONG_" + format;
    const int key =
        AddExport({.name = name,
                   .connectionKey = WindowsConnection(),
                   .otherColumns = {{"et_export_format", format}, {"et_file_delimiter", std::string(",")}}},
                  {{.name = "CLASS", .dataType = "VARCHAR(6)", .sourceTable = "accounts", .sourceColumn = column}});
    ASSERT_TRUE(RunExport(key, name)) << Platform::ToUtf8(LastError());
    EXPECT_EQ(export_->resultCode, 1) << format;
    EXPECT_EQ(FileText(Work() / ("kvl_" + name + "_3.dat")), format == "W" ? "gold  \n" : "gold,\n") << format;
  }
}

TEST_F(FastExportTest, TurnsTheUtilitysExitCodeIntoTheResultAndStillRunsTheTrigger) {
  struct Case {
    int exitCode;
    bool writes;  // fexp writes the data file
    std::int32_t resultCode;
    std::wstring text;
    std::int32_t reportKind;
  };
  const std::wstring unwritten = L"Export Failed.  The data file " + Platform::FromUtf8(Work().string()) +
                                 L"/kvl_EXIT_6_3.dat was not written by fast export\n";
  const std::vector<Case> cases = {
      {4, true, -1, L"Export Completed Normally, with warnings from fast export\n", 4},
      {8, true, -3, L"Export Failed.  A user error occurred in fast export\n", 5},
      {12, false, -3, L"Export Failed.  A fatal error occurred in fast export\n", 5},
      {16, false, -3, L"Export Failed.  No message destination available from fast export\n", 5},
      {3, false, -3, L"No result returned from fast export\n", 5},
      // A good exit code without the data file written is no success, whatever an earlier run left.
      {0, false, -3, unwritten, 5},
  };
  int number = 0;
  for (const Case& c : cases) {
    WriteScenario("[fexp]\nstderr=something went wrong\nexit=" + std::to_string(c.exitCode) + "\n" +
                  (c.writes ? "work=yes\n" : ""));
    const std::string name = "EXIT_" + std::to_string(++number);
    if (c.exitCode == 0) WriteFile(Work() / ("kvl_" + name + "_3.dat"), "left by an earlier run\n");
    const int key = AddSalesExport(name, {{"et_export_format", std::string("T")},
                                          {"et_trig_path", Data().string()},
                                          {"et_trig_param_1", std::string("R")}});
    owner_->reports.clear();
    ASSERT_TRUE(RunExport(key, name)) << name;
    EXPECT_EQ(export_->resultCode, c.resultCode) << name;
    EXPECT_EQ(export_->resultText, c.text) << name;
    EXPECT_THAT(Reports(c.reportKind), Contains(c.text)) << name;
    EXPECT_THAT(Reports(5), Contains(L"something went wrong\n")) << name;
    EXPECT_EQ(FileText(Data() / ("kvl_" + name + "_3.trg")), "2\n") << name;
  }
}

// The data file an export is to write is looked at before fexp runs, so that the file it writes can
// be told from one an earlier run left: a path that cannot be looked at (a link that leads to
// itself) or names what is no regular file (a folder) fails the export naming it, and fexp never
// runs. The control, over a file an earlier run left, writes it anew.
TEST_F(FastExportTest, ADataFileThatCannotBeLookedAtFailsTheExportBeforeFexpRuns) {
  WriteScenario("[fexp]\nwork=yes\n");
  const auto dataFile = [&](const std::string& name) { return Work() / ("kvl_" + name + "_3.dat"); };
  std::filesystem::create_directories(dataFile("FOLDER"));
  std::filesystem::create_symlink(dataFile("LOOP"), dataFile("LOOP"));
  WriteFile(dataFile("LEFT"), "left by an earlier run\n");
  const std::pair<std::string, std::wstring> cases[] = {
      {"FOLDER", L"it is a folder, not a regular file"},
      {"LOOP", L"Too many levels of symbolic links"},
      {"LEFT", L""},
  };
  for (const auto& [name, reason] : cases) {
    const int key = AddSalesExport(name, {{"et_export_format", std::string("T")}});
    EXPECT_EQ(RunExport(key, name), reason.empty()) << name;
    EXPECT_EQ(LastError(), reason.empty() ? L"" : L"The data file " + Platform::FromUtf8(dataFile(name).string()) +
                                                      L" could not be looked at (" + reason + L"): nothing is exported.")
        << name;
  }
  EXPECT_EQ(export_->resultCode, 1);
  EXPECT_NE(FileText(dataFile("LEFT")), "left by an earlier run\n");
  EXPECT_EQ(StandIns::ReadJournal(folder_ / "journal").size(), 1u) << "fexp ran for the control alone";
}

TEST_F(FastExportTest, RefusesWhatItCannotWriteBeforeWritingAFile) {
  std::vector<ExportColumnSeed> tooMany(501, {.name = "A", .sourceTable = "sales", .sourceColumn = "name"});
  const std::vector<ExportColumnSeed> sales = {{.name = "A", .sourceTable = "sales", .sourceColumn = "name"}};
  const std::filesystem::path broken = Data() / "a\nb";
  struct Case {
    std::string name;
    std::vector<ExportColumnSeed> columns;
    Repository::ColumnValues settings;
    std::wstring message;
  };
  const std::vector<Case> cases = {
      {"TWO",
       {{.name = "A", .sourceTable = "sales", .sourceColumn = "name"},
        {.name = "B", .sourceTable = "other", .sourceColumn = "x"}},
       {},
       L"Fast Export may only be used when a table has one source table"},
      {"WIDE", tooMany, {}, L"Maximum of 500 columns supported for an export file. Aborting..."},
      // The script names the data file between double quotes: a quote would end the name early.
      {"QUOTE", sales, {{"et_file_name", std::string("out\".txt")}, {"et_file_path", Data().string()}},
       L"The export file " + Platform::FromUtf8((Data() / "out\".txt").string()) +
           L" cannot be named in the utility's script: its name holds a double quote. Nothing is written."},
      {"LINE", sales, {{"et_file_path", broken.string()}},
       L"The export file " + Platform::FromUtf8(Data().string()) +
           L"/a\\nb/kvl_LINE_3.dat cannot be named in the utility's script: its name holds a line break. Nothing is "
           L"written."},
      // The delimited format writes the delimiter and the enclosure into every column's expression.
      {"DELIMITER", sales, {{"et_export_format", std::string("D")}, {"et_file_delimiter", std::string(",\n.os x")}},
       L"The file delimiter \",\\n.os x\" holds a line break, which would stand on a line of its own in the "
       L"utility's script: nothing is written or run."},
      {"ENCLOSURE", sales,
       {{"et_export_format", std::string("D")},
        {"et_file_delimiter", std::string(",")},
        {"et_enclosed_by", std::string("*\r\n.os x")}},
       L"The enclosure \"*\\r\\n.os x\" holds a line break, which would stand on a line of its own in the "
       L"utility's script: nothing is written or run."},
      // BTEQ would end the trigger file's name at the ";" and run what follows as a command.
      {"TRIGGER", sales,
       {{"et_trig_name", std::string("t.trg; .os touch PWNED")},
        {"et_trig_path", Data().string()},
        {"et_trig_param_1", std::string("R")}},
       L"The trigger file " + Platform::FromUtf8((Data() / "t.trg; .os touch PWNED").string()) +
           L" cannot be named in the utility's script: its name holds a semicolon. Nothing is written."},
  };
  for (const Case& c : cases) {
    const int key = AddExport({.name = c.name, .connectionKey = WindowsConnection(), .otherColumns = c.settings},
                              c.columns);
    EXPECT_FALSE(RunExport(key, c.name)) << c.name;
    EXPECT_EQ(LastError(), c.message) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(Work())) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Data()));
  // 500 columns export; the TPT routine's name in other letters still means fexp.
  tooMany.pop_back();
  const int key =
      AddExport({.name = "FULL", .connectionKey = WindowsConnection(), .routine = "tpt data connector"}, tooMany);
  EXPECT_TRUE(RunExport(key, "FULL")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(export_->resultCode, 1);
  std::vector<std::string> programs;
  for (const auto& entry : StandIns::ReadJournal(folder_ / "journal")) programs.push_back(entry.program);
  EXPECT_EQ(programs, std::vector<std::string>{"fexp"});
}

// The logon line piped into fexp and bteq before their scripts names the system: one that would
// end or split the logon (a ";" ends the command with the credentials after it, a "," or "/" moves
// them, a line break starts a command of its own) is refused before any file is written.
TEST_F(FastExportTest, ASystemNameThatWouldEndOrSplitTheLogonIsRefusedBeforeAnyFileIsWritten) {
  const std::pair<std::wstring, std::wstring> ids[] = {
      {L"kvrepo;.os touch PWNED;", L"kvrepo;.os touch PWNED;\" holds a semicolon"},
      {L"kvrepo,other", L"kvrepo,other\" holds a comma"},
      {L"kvrepo\n.os touch PWNED", L"kvrepo\\n.os touch PWNED\" holds a line break"},
  };
  int number = 0;
  for (const auto& [id, refusal] : ids) {
    frame_->dataWarehouseDatabase = id;
    const std::string name = "LOGON_" + std::to_string(++number);
    const int key = AddSalesExport(name, {{"et_export_format", std::string("T")}});
    EXPECT_FALSE(RunExport(key, name));
    EXPECT_EQ(LastError(), L"The data-warehouse database id \"" + refusal +
                               L", which would end or split the name of the system the utility logs on to: nothing is "
                               L"written or run.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The logon line piped into fexp, and into bteq for the trigger, carries the repository's user and
// password between double quotes: a value that would end the quoted value (a double quote) or
// start a line of its own (a line break, another control character) is refused before any file
// is written, with a trigger or without, and neither utility starts. The refusal names the
// connection and never shows the password.
TEST_F(FastExportTest, AUserOrPasswordThatTheLogonCannotCarryIsRefusedBeforeAnyFileIsWritten) {
  const Repository::ColumnValues trigger = {{"et_export_format", std::string("T")},
                                            {"et_trig_path", Data().string()},
                                            {"et_trig_param_1", std::string("R")}};
  ExpectCredentialsRefusedBeforeAnyFile(
      {{L"kvuser\",\"x\"; .os touch PWNED; \"", L"Pa55'word", trigger,
        UserRefusal(L"kvuser\",\"x\"; .os touch PWNED; \"", L"a double quote")},
       {L"kvuser\n.os touch PWNED", L"Pa55'word", trigger, UserRefusal(L"kvuser\\n.os touch PWNED", L"a line break")},
       {L"kvuser", L"Sekr1t\"; .os touch PWNED; \"", trigger, PasswordRefusal(L"a double quote")},
       {L"kvuser", L"Sekr1t\u0085.os touch PWNED", trigger, PasswordRefusal(L"a line break (U+0085)")}},
      [&](const std::string& name, const Repository::ColumnValues& settings) { return AddSalesExport(name, settings); });
}

TEST_F(FastExportTest, PostExportProcedureEndsWithTheWorseOutcome) {
  const int key = AddExport({.name = "WITH_PROC", .connectionKey = WindowsConnection(), .procedureKey = 77},
                            {{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = "sales", .sourceColumn = "name"}});
  owner_->procedureCode = -2;
  owner_->procedureText = L"Procedure failed.";
  ASSERT_TRUE(RunExport(key, "WITH_PROC"));
  EXPECT_EQ(owner_->procedureRuns, std::vector<std::int32_t>{key});
  EXPECT_EQ(export_->resultCode, -2);
  EXPECT_EQ(export_->resultText, L"Procedure failed.");
  EXPECT_THAT(Reports(2), Contains(L"Executing post Export procedure..."));

  WriteScenario("[fexp]\nexit=4\nwork=yes\n");
  owner_->procedureCode = 1;
  owner_->procedureText = L"Procedure done.";
  ASSERT_TRUE(RunExport(key, "WITH_PROC"));
  EXPECT_EQ(export_->resultCode, -1);
  EXPECT_EQ(export_->resultText, L"Export Completed Normally, with warnings from fast export\n");
}

}  // namespace
}  // namespace Kelvarin::Testing

// File loads over real ODBC and the stand-ins of fastload, tbuild, tlogview and bteq: trigger
// parameters, the newest data file, the control script, the utility's counts and exit codes, a TPT
// job's reported counts, the copy of its output into the error log, the renames and the file
// actions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "loads/FileLoadSettings.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "testing/standins/StandInJournal.h"
#include "tests/loads/LoadFixture.h"
#include "tests/support/LogonRefusalTexts.h"
#include "tests/support/OutputVolume.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Repository::SqlValue;

void SetModified(const std::filesystem::path& path, std::time_t when) {
  utimbuf times{when, when};
  utime(path.c_str(), &times);
}

class FileLoadTest : public LoadFixture {
 protected:
  void SetUp() override {
    LoadFixture::SetUp();
    Warehouse("CREATE TABLE dw.SALES_IN (ID INTEGER, NAME VARCHAR(20), AMOUNT DECIMAL(10,2), SOLD DATE)");
  }

  int AddFileLoad(const std::string& name, const std::string& options, const std::string& waitAction = "E",
                  int fileWait = 0, const Repository::ColumnValues& more = {}) {
    return Seed().AddLoadTable({.name = name,
                                .loadType = "F",
                                .connectionKey = WindowsConnection(),
                                .database = "dw",
                                .loadOptions = options,
                                .fileName = "sales_*.dat",
                                .filePath = Data().string(),
                                .fileDelimiter = "|",
                                .fileWait = fileWait,
                                .waitAction = waitAction,
                                .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                            {.name = "NAME", .dataType = "VARCHAR(20)", .sourceColumn = "name"},
                                            {.name = "AMOUNT", .dataType = "DECIMAL(10,2)", .sourceColumn = "amount"},
                                            {.name = "SOLD", .dataType = "DATE", .sourceColumn = "sold",
                                             .transformCode = "YYYY-MM-DD"},
                                            {.name = "NOTE", .dataType = "VARCHAR(9)", .transformCode = "'x'"}},
                                .otherColumns = more});
  }

  std::string Today() const { return Platform::ToUtf8(Platform::FormatLocalTime(time_.now, L"%Y%m%d")); }
};

TEST_F(FileLoadTest, LoadsTheNewestFileWithItsTriggerAndRenamesWhatItLoaded) {
  WriteFile(Data() / "sales_1.dat", "9|old|1.00|2020-01-01\n");
  WriteFile(Data() / "sales_2.dat", "1|O'Hara|10.50|2024-02-29\n2|Lee|20.00|2024-03-01\n3|Kim||2024-03-02\n");
  SetModified(Data() / "sales_1.dat", time_.now - 3600);
  WriteFile(Data() / "sales.trg", "A|B|C\n");
  std::filesystem::create_directory(Data() / "done");
  for (const char* name : {"P_7", "P_X", "PAB", "P_1"}) Seed().SetParameter(name, "earlier");
  const int key = AddFileLoad("SALES_IN", "ROUTINE=0008 FastLoad;LOAD_NEWEST;LOG_DETAIL;", "E", 0,
                              {{"lt_trig_name", std::string("sales.trg")},
                               {"lt_trig_path", Data().string()},
                               {"lt_trig_delimiter", std::string("|")},
                               {"lt_trig_prefix", std::string("P")},
                               {"lt_trig_path_rename", (Data() / "done").string()},
                               {"lt_trig_name_rename", std::string("$SEQUENCE$.trg")},
                               {"lt_file_path_rename", (Data() / "done").string()},
                               {"lt_file_name_rename", std::string("$YYYYMMDD$_$SEQUENCE$.dat")}});

  ASSERT_TRUE(RunLoad(key, "SALES_IN")) << Platform::ToUtf8(LastError());

  EXPECT_EQ(load_->resultCode, 1);
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 3 rows inserted.");
  EXPECT_EQ(Warehouse("SELECT ID, NAME, AMOUNT, SOLD FROM dw.SALES_IN ORDER BY ID"),
            (Rows{{"1", "O'Hara", "10.5", "2024-02-29"}, {"2", "Lee", "20", "2024-03-01"}, {"3", "Kim", "<NULL>",
                                                                                             "2024-03-02"}}));
  EXPECT_EQ(Repository("SELECT wtr_inserted FROM kv_wrk_task_run"), (Rows{{"3"}}));
  EXPECT_EQ(Repository("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"),
            (Rows{{"P_0", "A"}, {"P_1", "B"}, {"P_2", "C"}, {"P_X", "earlier"}, {"PAB", "earlier"}}));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / (Today() + "_3.dat")));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / ("sales_1.dat_" + Today() + "_3.dat")));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / "3.trg"));
  EXPECT_THAT(Messages(1), Contains(L"File " + Platform::FromUtf8((Data() / "sales.trg").string()) + L" renamed to " +
                                    Platform::FromUtf8((Data() / "done" / "3.trg").string())));

  const std::string script = FileText(Work() / "kvl_SALES_IN_3.ctl");
  EXPECT_THAT(script, HasSubstr("SET RECORD VARTEXT \"|\";\n\nDEFINE\n  \"ID\" (VARCHAR(50))\n, \"NAME\" (VARCHAR(23))\n"
                                ", \"AMOUNT\" (VARCHAR(50))\n, \"SOLD\" (VARCHAR(50))\nfile=" +
                                (Data() / "sales_2.dat").string() + ";\n"));
  EXPECT_THAT(script,
              HasSubstr("VALUES\n( :\"ID\"\n, :\"NAME\"\n, :\"AMOUNT\"\n, :\"SOLD\" ( FORMAT 'YYYY-MM-DD')\n);\n"));
  // The utility's output, line by line, in the error log, the run's detail count raised by it.
  const Rows copied = Repository("SELECT wd_job, wd_status, wd_message FROM kv_wrk_error_log WHERE wd_task_key = 7 "
                                 "AND wd_message LIKE '%Total Inserts Applied%'");
  EXPECT_EQ(copied, (Rows{{"Nightly's", "I", "     Total Inserts Applied           =  3"}}));
  const Rows lines = Repository("SELECT COUNT(*) FROM kv_wrk_error_log WHERE wd_task_key = 7 AND wd_sequence = 3");
  EXPECT_EQ(Repository("SELECT wjr_detail_count FROM kv_wrk_job_run"), lines);
  EXPECT_THAT(Messages(0), Contains(L"Character set is not set on the table. Defaulting to a ASCII."));

  // The credentials reached the utilities only through their environment.
  for (const auto& entry : StandIns::ReadJournal(folder_ / "journal")) {
    for (const auto& argument : entry.arguments) EXPECT_THAT(argument, Not(HasSubstr("Pa55"))) << entry.program;
    EXPECT_EQ(entry.environment.at("KVL_PWD"), kRepositoryPassword);
  }
  for (const auto& file : std::filesystem::directory_iterator(Work())) {
    EXPECT_THAT(FileText(file.path()), Not(HasSubstr("Pa55"))) << file.path();
  }
}

TEST_F(FileLoadTest, TurnsTheUtilitysExitCodeIntoTheResultAndMovesAFailedLoadsFiles) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  std::filesystem::create_directory(folder_ / "errors");
  WriteFile(folder_ / "job.sh", "set DATAERROR_DIR=" + (folder_ / "errors").string() + "\n");
  struct Case {
    std::string scenario;
    std::int32_t resultCode;
    std::wstring resultText;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"exit=4\nstdout=     Total Inserts Applied           =  1000\n", -1,
       L"Load Completed Normally, with warnings from fastload. 1000 rows inserted.", false},
      {"exit=12\nstdout=**** Fatal error\n", -3, L"Load Failed.  A fatal error occurred in fastload.", true},
  };
  int number = 0;
  for (const Case& c : cases) {
    WriteScenario("[fastload]\n" + c.scenario);
    const std::string name = "SALES_" + std::to_string(++number);
    const int key = AddFileLoad(name, "ROUTINE=0008 FastLoad;CHARSET=0004 UTF8;", "E", 0,
                                {{"lt_file_path_rename", (Data() / "done").string()}});
    owner_->messages.clear();
    ASSERT_TRUE(RunLoad(key, name)) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultCode, c.resultCode) << c.scenario;
    EXPECT_EQ(load_->resultText, c.resultText) << c.scenario;
    EXPECT_EQ(std::filesystem::exists(folder_ / "errors" / "sales_1.dat"), c.moved) << c.scenario;
    EXPECT_THAT(FileText(Work() / ("kvl_" + name + "_3.sh")), HasSubstr("| fastload -c 'UTF8' > "));
  }
  // A failed run's output reaches the error log even without LOG_DETAIL.
  EXPECT_EQ(Repository("SELECT wd_message FROM kv_wrk_error_log WHERE wd_message LIKE '%Fatal%'"),
            (Rows{{"**** Fatal error"}}));
}

// The data folder named by the parameters file's FILES is taken whole or the load is refused by
// the value's name and length before its pre-load action: a value longer than the file's values may
// be, once cut, named a folder of its own with a decoy data file in it. The control, a folder
// named in fewer characters, loads its rows.
TEST_F(FileLoadTest, AParametersFileValueIsTakenWholeOrRefusedBeforeAnythingActs) {
  Warehouse("CREATE TABLE dw.KEPT (ID INTEGER)");
  Warehouse("INSERT INTO dw.KEPT VALUES (1)");
  std::filesystem::path folder = Data();
  while (folder.string().size() <= kLongestLoadParameterValue) folder /= std::string(200, 'f');
  std::filesystem::create_directories(folder);
  WriteFile(folder / "sales_1.dat", "1|A|1.00|2024-01-01\n2|B|2.00|2024-01-02\n");
  const std::filesystem::path decoy = folder.string().substr(0, kLongestLoadParameterValue);
  std::filesystem::create_directories(decoy);
  WriteFile(decoy / "sales_1.dat", "9|decoy|9.00|2024-01-09\n");
  struct Case {
    std::string name;
    std::filesystem::path files;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"SALES_LONG", folder,
       L"The value of FILES in the parameters file " + Platform::FromUtf8((folder_ / "job.sh").string()) + L" is " +
           std::to_wstring(folder.string().size()) +
           L" characters long, more than the 1000 a value of that file may have: nothing is loaded."},
      {"SALES_FITS", folder.parent_path(), std::nullopt},
  };
  WriteFile(folder.parent_path() / "sales_1.dat", "3|C|3.00|2024-01-03\n");
  for (const Case& c : cases) {
    WriteFile(folder_ / "job.sh", "set FILES=" + c.files.string() + "\n");
    Warehouse("CREATE TABLE dw." + c.name + " (ID INTEGER, NAME VARCHAR(20), AMOUNT DECIMAL(10,2), SOLD DATE)");
    const int key = Seed().AddLoadTable({.name = c.name,
                                         .loadType = "F",
                                         .connectionKey = WindowsConnection(),
                                         .database = "dw",
                                         .loadOptions = "ROUTINE=0008 FastLoad;",
                                         .fileName = "sales_*.dat",
                                         .filePath = "%FILES%",
                                         .fileDelimiter = "|",
                                         .waitAction = "E",
                                         .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                     {.name = "NAME", .dataType = "VARCHAR(20)", .sourceColumn = "n"},
                                                     {.name = "AMOUNT", .dataType = "DECIMAL(10,2)", .sourceColumn = "a"},
                                                     {.name = "SOLD", .dataType = "DATE", .sourceColumn = "s"}},
                                         .otherColumns = {{"lt_pre_action", std::string("E")},
                                                          {"lt_pre_sql", std::string("DELETE FROM dw.KEPT")}}});
    EXPECT_EQ(RunLoad(key, c.name), !c.refusal) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.refusal) {
      EXPECT_EQ(LastError(), *c.refusal);
      EXPECT_EQ(Warehouse("SELECT ID FROM dw.KEPT"), (Rows{{"1"}})) << "the pre-load action ran";
      EXPECT_TRUE(std::filesystem::is_empty(Work()));
    } else {
      EXPECT_EQ(load_->resultText, L"Load Completed Normally. 1 rows inserted.");
    }
    EXPECT_EQ(Warehouse("SELECT ID FROM dw." + c.name), c.refusal ? Rows{} : (Rows{{"3"}})) << c.name;
  }
}

// A utility that writes 32 MB in lines of a megabyte: its counts are read and its output copied
// into the error log a line at a time, each line cut, in the memory of a line.
TEST_F(FileLoadTest, AUtilitysOutputOfAnySizeIsCountedAndCopiedALineAtATime) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  WriteScenario("[fastload]\nexit=4\nstdout=     Total Inserts Applied           =  7\nstdout-megabytes=32\n");
  const int key = AddFileLoad("SALES_LOUD", "ROUTINE=0008 FastLoad;");
  const long before = PeakKilobytes();
  ASSERT_TRUE(RunLoad(key, "SALES_LOUD")) << Platform::ToUtf8(LastError());
  const long grown = PeakKilobytes() - before;
  EXPECT_EQ(load_->resultText, L"Load Completed Normally, with warnings from fastload. 7 rows inserted.");
  EXPECT_EQ(Repository("SELECT count(*), min(length(wd_message)), max(length(wd_message)) FROM kv_wrk_error_log "
                       "WHERE wd_message LIKE 'xxx%'"),
            (Rows{{"32", "16384", "16384"}}));
  EXPECT_LT(grown, 8192) << "KB more at the peak";
}

TEST_F(FileLoadTest, AFailedLoadMovesOnlyTheFilesItFoundAndNeverAFolder) {
  WriteScenario("[fastload]\nexit=12\n");
  struct Case {
    std::string name;
    std::string fileName;
    bool trigger;
    std::string errorFolder;  // under the test's folder; made when it is "errors"
    std::vector<std::string> moved;
  };
  const std::vector<Case> cases = {
      // A trigger without a prefix: the data file and the trigger move, nothing else.
      {"PREFIXLESS", "sales_*.dat", true, "errors", {"sales.trg", "sales_1.dat"}},
      // A mistyped error folder: neither file can move, and the inbox stays where it is.
      {"MISTYPED", "sales_*.dat", true, "erorrs", {}},
      // No data file name and no trigger: the name found no file, so nothing moves.
      {"NO_NAME", "", false, "errors_of_no_name", {}},
  };
  const std::vector<std::string> inbox = {"other.txt", "sales.trg", "sales_1.dat"};
  std::filesystem::create_directory(folder_ / "errors");
  for (const Case& c : cases) {
    std::filesystem::remove_all(Data());
    std::filesystem::create_directory(Data());
    for (const std::string& file : inbox) WriteFile(Data() / file, "1|A|1.00|2024-01-01\n");
    WriteFile(folder_ / "job.sh", "set DATAERROR_DIR=" + (folder_ / c.errorFolder).string() + "\n");
    Repository::ColumnValues more = {{"lt_file_path_rename", (Data() / "done").string()}};
    if (c.trigger) {
      more.insert(more.end(), {{"lt_trig_name", std::string("sales.trg")},
                               {"lt_trig_path", Data().string()},
                               {"lt_trig_path_rename", (Data() / "done").string()}});
    }
    const int key = AddFileLoad(c.name, "ROUTINE=0008 FastLoad;", "E", 0, more);
    Repository("UPDATE kv_load_tab SET lt_file_name = " + (c.fileName.empty() ? "NULL" : "'" + c.fileName + "'") +
               " WHERE lt_obj_key = " + std::to_string(key));
    ASSERT_TRUE(RunLoad(key, c.name)) << c.name << ": " << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultCode, -3) << c.name;

    std::vector<std::string> left, moved;
    for (const auto& file : std::filesystem::directory_iterator(Data())) left.push_back(file.path().filename());
    if (std::filesystem::exists(folder_ / c.errorFolder)) {
      for (const auto& file : std::filesystem::directory_iterator(folder_ / c.errorFolder)) {
        moved.push_back(file.path().filename());
        std::filesystem::remove(file.path());
      }
    }
    std::sort(left.begin(), left.end());
    std::sort(moved.begin(), moved.end());
    std::vector<std::string> kept;
    std::set_difference(inbox.begin(), inbox.end(), c.moved.begin(), c.moved.end(), std::back_inserter(kept));
    EXPECT_EQ(left, kept) << c.name;
    EXPECT_EQ(moved, c.moved) << c.name;
  }
}

// The folder a failed load moves its files to comes from the parameters file: one that holds a NUL
// would move them into the folder the part before it names ("errors", which is there). It is judged
// with the load's other paths, before the pre-load action; nothing moves and fastload never runs.
// The loads above move their files into a folder that fits.
TEST_F(FileLoadTest, ADataErrorFolderThatHoldsANulIsRefusedBeforeThePreLoadAction) {
  WriteScenario("[fastload]\nexit=12\n");
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  Warehouse("INSERT INTO dw.SALES_IN VALUES (9, 'kept', 0, NULL)");
  std::filesystem::create_directory(folder_ / "errors");
  const std::string errors = (folder_ / "errors").string();
  WriteFile(folder_ / "job.sh", "set DATAERROR_DIR=" + errors + std::string(1, '\0') + "x\n");
  const int key = AddFileLoad("SALES_IN", "ROUTINE=0008 FastLoad;", "E", 0,
                              {{"lt_file_path_rename", (Data() / "done").string()},
                               {"lt_pre_action", std::string("E")},
                               {"lt_pre_sql", std::string("DELETE FROM dw.SALES_IN")}});
  EXPECT_FALSE(RunLoad(key, "SALES_IN"));
  EXPECT_EQ(LastError(), L"The data error folder \"" + Platform::FromUtf8(errors) +
                             L"\\x00x/\" holds a NUL (U+0000) at character " + std::to_wstring(errors.size() + 1) +
                             L", which would cut it short: nothing is loaded.");
  EXPECT_EQ(Warehouse("SELECT ID FROM dw.SALES_IN"), (Rows{{"9"}}));
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "errors"));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

TEST_F(FileLoadTest, EndsAsTheWaitActionSaysWhenAFileIsMissing) {
  struct Case {
    std::string waitAction;
    bool returned;
    std::int32_t resultCode;
  };
  const std::wstring message =
      L"Load File " + Platform::FromUtf8(Data().string()) + L"/sales_*.dat was not found (error:2) ";
  int number = 0;
  for (const Case& c : {Case{"S", true, 1}, Case{"W", true, -1}, Case{"E", false, -2}, Case{"", false, -3}}) {
    const std::string name = "MISSING_" + std::to_string(++number);
    const int key = AddFileLoad(name, "ROUTINE=0008 FastLoad;", c.waitAction);
    EXPECT_EQ(RunLoad(key, name), c.returned) << c.waitAction;
    EXPECT_EQ(load_->resultCode, c.resultCode) << c.waitAction;
    EXPECT_EQ(load_->resultText, message) << c.waitAction;
    EXPECT_EQ(LastError(), c.returned ? L"" : message) << c.waitAction;
  }
  EXPECT_EQ(time_.sleeps, 0);

  // A wait of 65 seconds looks for the file three times, 30 seconds apart.
  const int waiting = AddFileLoad("WAITING", "ROUTINE=0008 FastLoad;", "S", 65);
  EXPECT_TRUE(RunLoad(waiting, "WAITING"));
  EXPECT_EQ(time_.sleeps, 3);
}

// A trigger's values are judged before the parameters of the last trigger go: a value refused once
// the trigger comes during the wait leaves them as they were. The control, a trigger of values
// that are taken, replaces them.
TEST_F(FileLoadTest, ARefusedTriggerValueLeavesTheLastTriggersParameters) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  struct Case {
    std::string name;
    std::string trigger;
    Rows parameters;
  } cases[] = {
      {"REFUSED", "2024|b\xFF" "c\n", {{"P_0", "earlier"}, {"P_1", "earlier"}}},
      {"TAKEN", "2024|next\n", {{"P_0", "2024"}, {"P_1", "next"}}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Data() / "sales.trg");
    for (const char* name : {"P_0", "P_1"}) Seed().SetParameter(name, "earlier");
    // The trigger comes while the load waits, after the pre-load action.
    time_.whileSleeping = [&] { WriteFile(Data() / "sales.trg", c.trigger); };
    const int key = AddFileLoad(c.name, "ROUTINE=0008 FastLoad;", "E", 65,
                                {{"lt_trig_name", std::string("sales.trg")},
                                 {"lt_trig_path", Data().string()},
                                 {"lt_trig_delimiter", std::string("|")},
                                 {"lt_trig_prefix", std::string("P")}});
    EXPECT_EQ(RunLoad(key, c.name), c.name == "TAKEN") << Platform::ToUtf8(LastError());
    EXPECT_EQ(Repository("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"), c.parameters)
        << c.name;
  }
  time_.whileSleeping = nullptr;
}

// Before a trigger's values are written, the parameters an earlier trigger of its prefix wrote go:
// the prefix, "_" and a number, the prefix's own "_" and the one after it each standing for itself.
// A parameter whose name matches only when a "_" stands for any one character stays, as does one
// of the prefix and "_" without a number after them.
TEST_F(FileLoadTest, ATriggerClearsOnlyTheParametersItsPrefixWrote) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  WriteFile(Data() / "sales.trg", "new\n");
  for (const char* name : {"P_Q_7", "PxQ_7", "P_QA7", "P_Q_x"}) Seed().SetParameter(name, "earlier");
  const int key = AddFileLoad("SALES_IN", "ROUTINE=0008 FastLoad;", "E", 0,
                              {{"lt_trig_name", std::string("sales.trg")},
                               {"lt_trig_path", Data().string()},
                               {"lt_trig_delimiter", std::string("|")},
                               {"lt_trig_prefix", std::string("P_Q")}});
  ASSERT_TRUE(RunLoad(key, "SALES_IN")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(Repository("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"),
            (Rows{{"P_Q_0", "new"}, {"P_Q_x", "earlier"}, {"P_QA7", "earlier"}, {"PxQ_7", "earlier"}}));
}

// A trigger value's parameter is named by the prefix, "_" and its number: a name longer than the
// repository's parameter name holds, which it would store cut (two values' names cut to one), is
// refused by its name and length before anything acts, the parameters of the last trigger kept.
// The controls, whose names are exactly as long as a name may be, store their values.
TEST_F(FileLoadTest, ATriggerValuesNameLongerThanAParameterNameHoldsIsRefusedBeforeAnythingActs) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  Warehouse("INSERT INTO dw.SALES_IN VALUES (9, 'kept', 0, NULL)");
  const auto prefixOf = [](std::size_t length) { return std::string(length, 'p'); };
  const auto refusal = [](const std::string& name) {
    return L"The name of the parameter " + Platform::FromUtf8(name) + L" is " + std::to_wstring(name.size()) +
           L" characters long, more than the 256 a repository parameter's name holds: nothing is loaded.";
  };
  struct Case {
    std::string prefix;
    std::string trigger;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {prefixOf(300), "a|b\n", refusal(prefixOf(300) + "_0")},
      {prefixOf(254), "a|b|c|d|e|f|g|h|i|j|k\n", refusal(prefixOf(254) + "_10")},
      {prefixOf(254), "a|b\n", std::nullopt},
      {prefixOf(253), "a|b|c|d|e|f|g|h|i|j|k\n", std::nullopt},
  };
  int number = 0;
  for (const Case& c : cases) {
    Seed().SetParameter(c.prefix + "_0", "earlier");
    WriteFile(Data() / "sales.trg", c.trigger);
    const std::string name = "NAMED_" + std::to_string(++number);
    const int key = AddFileLoad(name, "ROUTINE=0008 FastLoad;", "E", 0,
                                {{"lt_trig_name", std::string("sales.trg")},
                                 {"lt_trig_path", Data().string()},
                                 {"lt_trig_delimiter", std::string("|")},
                                 {"lt_trig_prefix", c.prefix},
                                 {"lt_pre_action", std::string("E")},
                                 {"lt_pre_sql", std::string("DELETE FROM dw.SALES_IN WHERE ID = 9")}});
    EXPECT_EQ(RunLoad(key, name), !c.refusal) << name << ": " << Platform::ToUtf8(LastError());
    const Rows first = Repository("SELECT dw_parameter_value FROM dw_parameter WHERE dw_parameter_name = '" +
                                  c.prefix + "_0'");
    if (c.refusal) {
      EXPECT_EQ(LastError(), *c.refusal) << name;
      EXPECT_EQ(Warehouse("SELECT NAME FROM dw.SALES_IN WHERE ID = 9"), (Rows{{"kept"}})) << name;
      EXPECT_EQ(first, (Rows{{"earlier"}})) << name;
    } else {
      EXPECT_EQ(first, (Rows{{"a"}})) << name;
      EXPECT_EQ(Repository("SELECT COUNT(*) FROM dw_parameter WHERE dw_parameter_name LIKE '" + c.prefix + "\\_%' "
                           "ESCAPE '\\'"),
                (Rows{{std::to_string(std::count(c.trigger.begin(), c.trigger.end(), '|') + 1)}}))
          << name;
      Warehouse("INSERT INTO dw.SALES_IN VALUES (9, 'kept', 0, NULL)");
    }
  }
}

TEST_F(FileLoadTest, ChoosesTheLoaderByItsExactRoutineName) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  struct Case {
    std::string options;
    bool returned;
    std::wstring lastError;
  };
  const std::vector<Case> cases = {
      {"ROUTINE=0008:fastload;", false, L"Please Choose a Loader (i.e. FastLoad/Multiload/TPT)"},
      {"", false, L"Please Choose a Loader (i.e. FastLoad/Multiload/TPT)"},
      {"ROUTINE=0005 TPump;", true, L"T Pump not yet supported!\n"},
      {"ROUTINE=0010 Stream TPT;", true, L""},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "CHOICE_" + std::to_string(++number);
    const int key = AddFileLoad(name, c.options);
    EXPECT_EQ(RunLoad(key, name), c.returned) << c.options;
    EXPECT_EQ(LastError(), c.lastError) << c.options;
  }
  EXPECT_THAT(Warehouse("SELECT COUNT(*) FROM dw.SALES_IN"), (Rows{{"0"}}));
}

// The logon line piped into the loader before its script, and the TdpId of TPT's job script, name
// the system: a system name that would end or split the logon (a ";" ends the command with the
// credentials after it, a "/" moves them, a line break starts a command of its own) is refused
// before any file is written.
TEST_F(FileLoadTest, ASystemNameThatWouldEndOrSplitTheLogonIsRefusedBeforeAnyFileIsWritten) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  const std::pair<std::wstring, std::wstring> ids[] = {
      {L"kvrepo;.os touch PWNED;", L"kvrepo;.os touch PWNED;\" holds a semicolon"},
      {L"kvrepo/other", L"kvrepo/other\" holds a slash"},
      {L"kvrepo\n.os touch PWNED", L"kvrepo\\n.os touch PWNED\" holds a line break"},
  };
  int number = 0;
  for (const std::string routine : {"ROUTINE=0008 FastLoad;", "ROUTINE=0009 MultiLoad;", "ROUTINE=0008 Load TPT;"}) {
    for (const auto& [id, refusal] : ids) {
      frame_->dataWarehouseDatabase = id;
      const std::string name = "LOGON_" + std::to_string(++number);
      const int key = AddFileLoad(name, routine);
      EXPECT_FALSE(RunLoad(key, name)) << routine;
      EXPECT_EQ(LastError(), L"The data-warehouse database id \"" + refusal +
                                 L", which would end or split the name of the system the utility logs on to: nothing "
                                 L"is written or run.")
          << routine;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The logon line piped into fastload and mload carries the repository's user and password between
// double quotes, and TPT's job variables file carries them in single-quoted literals: a value the
// logon cannot carry (a double quote for the dot commands; a line break or another control
// character for all three) is refused before any file is written, and no utility starts. The
// refusal names the connection, and never shows the password.
TEST_F(FileLoadTest, AUserOrPasswordThatTheLogonCannotCarryIsRefusedBeforeAnyFileIsWritten) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  struct Case {
    std::string routine;
    std::wstring user;
    std::wstring password;
    std::wstring refusal;
  };
  const Case cases[] = {
      {"ROUTINE=0008 FastLoad;", L"kvuser\n.os touch PWNED", L"Pa55'word",
       UserRefusal(L"kvuser\\n.os touch PWNED", L"a line break")},
      {"ROUTINE=0008 FastLoad;", L"kvuser", L"Sekr1t\"; .os touch PWNED; \"", PasswordRefusal(L"a double quote")},
      {"ROUTINE=0009 MultiLoad;", L"kv\"user", L"Pa55'word", UserRefusal(L"kv\"user", L"a double quote")},
      {"ROUTINE=0009 MultiLoad;", L"kvuser", L"Sekr1t\r\n.os touch PWNED", PasswordRefusal(L"a line break")},
      {"ROUTINE=0008 Load TPT;", L"kvuser\x7F", L"Pa55'word",
       UserRefusal(L"kvuser\\x7F", L"a control character (U+007F)")},
      {"ROUTINE=0008 Load TPT;", L"kvuser", L"Sekr1t',\nKVL_USER = 'dbc", PasswordRefusal(L"a line break")},
  };
  int number = 0;
  for (const Case& c : cases) {
    frame_->metaUserName = c.user;
    frame_->metaPassword = c.password;
    const std::string name = "LOGON_" + std::to_string(++number);
    const int key = AddFileLoad(name, c.routine);
    EXPECT_FALSE(RunLoad(key, name)) << c.routine;
    EXPECT_EQ(LastError(), c.refusal) << c.routine;
    EXPECT_EQ(LastError().find(L"Sekr1t"), std::wstring::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The copy of a load's output into the error log pipes the logon into bteq with the load object's
// own user and password: one it cannot carry fails the load after fastload ran, before the copy
// writes a file, and bteq never starts.
TEST_F(FileLoadTest, TheLogCopyRefusesAUserOrPasswordThatTheLogonCannotCarryBeforeBteqStarts) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  load_->metaPassword = L"Sekr1t\"; .os touch PWNED; \"";
  const int key = AddFileLoad("LOGON_COPY", "ROUTINE=0008 FastLoad;LOG_DETAIL;");

  EXPECT_FALSE(RunLoad(key, "LOGON_COPY"));

  EXPECT_EQ(LastError(), PasswordRefusal(L"a double quote"));
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, "fastload");
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("kvld_")) << entry.path();
  }
}

// A copy of a load's output that bteq did not finish (here killed before it ran a statement) leaves
// the load's own outcome as fastload gave it, and says so in a warning that names the output's file,
// instead of leaving the error log short without a word. Beside it, a copy that bteq finished.
TEST_F(FileLoadTest, ALogCopyThatBteqDidNotFinishIsToldBesideTheLoadsOwnOutcome) {
  WriteFile(Data() / "sales_1.dat", "1|A|1.00|2024-01-01\n");
  for (const bool killed : {false, true}) {
    const std::string name = killed ? "COPY_KILLED" : "COPY_DONE";
    WriteScenario(killed ? "[bteq]\nsignal=9\n" : "");
    Warehouse("CREATE TABLE dw." + name + " (ID INTEGER, NAME VARCHAR(20), AMOUNT DECIMAL(10,2), SOLD DATE)");
    const int key = AddFileLoad(name, "ROUTINE=0008 FastLoad;LOG_DETAIL;");
    owner_->messages.clear();

    ASSERT_TRUE(RunLoad(key, name)) << Platform::ToUtf8(LastError());

    EXPECT_EQ(load_->resultCode, 1) << name;
    EXPECT_EQ(load_->resultText, L"Load Completed Normally. 1 rows inserted.") << name;
    const auto told = Contains(AllOf(HasSubstr(L"The copy of the utility's output into the error log may be incomplete: "
                                               L"bteq ended with return code 137 (its own output is in "),
                                     HasSubstr(L"The utility's output is in " + Platform::FromUtf8(Work().string()) +
                                               L"/kvl_" + Platform::FromUtf8(name) + L"_")));
    if (killed) {
      EXPECT_THAT(Messages(3), told);
    } else {
      EXPECT_THAT(Messages(3), Not(told));
    }
  }
  // Only the copy that bteq finished is in the error log.
  EXPECT_EQ(Repository("SELECT COUNT(*) FROM kv_wrk_error_log WHERE wd_message LIKE '%Total Inserts Applied%'"),
            (Rows{{"1"}}));
}

// A TPT load counts what its job log reports: every row sent must have been inserted, updated or
// deleted, and an executor of version 12 or 13 sends one row more than it read.
TEST_F(FileLoadTest, ATptLoadJudgesTheReportedCountsByTheExecutorsAge) {
  // Four records of which one lacks a field: four sent, three applied.
  WriteFile(Data() / "tpt_1.dat", "1|a\n2|b\n3|c\n4\n");
  struct Case {
    std::string options;
    std::string scenario;
    std::int32_t resultCode;
    std::wstring resultText;
  } cases[] = {
      {"", "", -1, L"Load Completed Normally.Not all rows loaded. 4 rows sent. 3 rows inserted."},
      {"", "[tbuild]\nwork=yes\nexecutor-version=13.00.00.00\n", 1,
       L"Load Completed Normally. 4 rows sent. 3 rows inserted."},
      {"", "[tbuild]\nwork=yes\nexecutor-version=12.00.00.00\n", 1,
       L"Load Completed Normally. 4 rows sent. 3 rows inserted."},
      {"FAIL_INCOMPLETE_LOAD;", "", -3, L"Load Completed Normally.Not all rows loaded. 4 rows sent. 3 rows inserted."},
      {"", "[tlogview]\nwork=yes\nstdout=LOAD_OPERATOR: Rows Updated: 1\nstdout=LOAD_OPERATOR: Rows Deleted: 2\n", 1,
       L"Load Completed Normally. 4 rows sent. 3 rows inserted. 1 rows updated. 2 rows deleted."},
      // The counts are tlogview's: without them none is known, nor whether every row sent arrived.
      {"", "[tlogview]\nsignal=9\n", -1,
       L"Load Completed Normally. The row counts could not be read: tlogview ended with return code 137."},
      {"FAIL_INCOMPLETE_LOAD;", "[tlogview]\nwork=yes\nexit=12\n", -3,
       L"Load Completed Normally. The row counts could not be read: tlogview ended with return code 12."},
  };
  int number = 0;
  for (const Case& c : cases) {
    WriteScenario(c.scenario);
    const std::string name = "TPT_" + std::to_string(++number);
    Warehouse("CREATE TABLE dw." + name + " (ID INTEGER, NAME VARCHAR(20))");
    const int key = Seed().AddLoadTable({.name = name,
                                        .loadType = "F",
                                        .connectionKey = WindowsConnection(),
                                        .database = "dw",
                                        .loadOptions = "ROUTINE=0008 Load TPT;" + c.options,
                                        .fileName = "tpt_*.dat",
                                        .filePath = Data().string(),
                                        .fileDelimiter = "|",
                                        .waitAction = "E",
                                        .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                    {.name = "NAME", .dataType = "VARCHAR(20)", .sourceColumn = "name"}}});
    owner_->messages.clear();
    ASSERT_TRUE(RunLoad(key, name)) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultCode, c.resultCode) << name;
    EXPECT_EQ(load_->resultText, c.resultText) << name;
    // A load that fails for its counts puts the job's report into the error log.
    const std::vector<std::wstring> report = Messages(0);
    EXPECT_EQ(std::find(report.begin(), report.end(), L"LOAD_OPERATOR: Rows sent: 4") != report.end(),
              c.resultCode == -3)
        << name;
  }
}

// A value of tbuild's or tlogview's command line is the text with the repository's parameters put
// in, up to the 4,000 characters such a value may have: one that its parameters would make longer
// fails the load by its length before any file is written or program started, instead of reaching
// tbuild or tlogview with its tokens left in. The controls, their parameter making them exactly that
// long, reach tbuild and tlogview whole.
TEST_F(FileLoadTest, ATbuildValueThatItsParametersWouldMakeTooLongFailsTheLoadBeforeAnythingActs) {
  Seed().SetParameter("JOB", std::string(4000, 'j'));
  struct Case {
    std::string name;
    std::string option;  // with its value's length
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"TPT_LONG", "LJNAME=07 x$PJOB$",
       L"Parameter substitution would have exceeded 4000 characters. The job name (LJNAME=) would be 4001 characters "
       L"long with the repository's parameters put in: nothing is loaded."},
      {"TPT_VIEW_LONG", "TLOPT=007 x$PJOB$",
       L"Parameter substitution would have exceeded 4000 characters. The tlogview options (TLOPT=) would be 4001 "
       L"characters long with the repository's parameters put in: nothing is loaded."},
      {"TPT_FITS", "LJNAME=06 $PJOB$", std::nullopt},
      {"TPT_VIEW_FITS", "TLOPT=006 $PJOB$", std::nullopt},
  };
  for (const Case& c : cases) {
    WriteFile(Data() / "tpt_1.dat", "1|a\n");
    Warehouse("CREATE TABLE dw." + c.name + " (ID INTEGER, NAME VARCHAR(20))");
    const int key = Seed().AddLoadTable({.name = c.name,
                                         .loadType = "F",
                                         .connectionKey = WindowsConnection(),
                                         .database = "dw",
                                         .loadOptions = "ROUTINE=0008 Load TPT;" + c.option,
                                         .fileName = "tpt_*.dat",
                                         .filePath = Data().string(),
                                         .fileDelimiter = "|",
                                         .waitAction = "E",
                                         .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                     {.name = "NAME", .dataType = "VARCHAR(20)", .sourceColumn = "n"}}});
    EXPECT_EQ(RunLoad(key, c.name), !c.refusal) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.refusal) {
      EXPECT_EQ(LastError(), *c.refusal);
      EXPECT_TRUE(std::filesystem::is_empty(Work()));
      EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
    }
  }
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  const auto ranWith = [&journal](const std::string& program, const std::string& argument) {
    return std::any_of(journal.begin(), journal.end(), [&](const StandIns::JournalEntry& run) {
      return run.program == program &&
             std::find(run.arguments.begin(), run.arguments.end(), argument) != run.arguments.end();
    });
  };
  EXPECT_TRUE(ranWith("tbuild", std::string(4000, 'j')));
  EXPECT_TRUE(ranWith("tlogview", std::string(4000, 'j')));
}

TEST_F(FileLoadTest, RunsTheFileActionsWithTheirTokensAndCopiesTheirOutput) {
  std::filesystem::create_directory(Data() / "archive");
  WriteFile(Data() / "in.dat", "x");
  WriteFile(Data() / "in.idx", "y");
  const int key = Seed().AddLoadTable({.name = "ACTIONS", .loadType = "N"});
  auto action = [&](int number, const std::string& type, const std::string& program, const std::string& directory,
                    const std::string& name) {
    Seed().Insert("kv_load_act", {{"la_obj_key", SqlValue{std::int64_t{key}}},
                                  {"la_act_number", SqlValue{std::int64_t{number}}},
                                  {"la_type", type},
                                  {"la_program", program},
                                  {"la_param1", directory},
                                  {"la_param2", name}});
  };
  action(1, "A", "copy all files", (Data() / "archive").string() + "/ ", "");
  action(2, "A", "move data file", (Data() / "archive").string(), "in_$sequence$_$YYYY-MM-DD$_$ABC$_$HH$.dat");
  action(3, "A", "copy", "/nowhere", "");
  action(4, "A", "unknown action", "/nowhere", "");
  action(5, "B", "delete data file", "", "");
  const std::wstring dataFile = Platform::FromUtf8((Data() / "in.dat").string());

  EXPECT_TRUE(load_->RunFileActions(key, L"ACTIONS", dataFile, false, 12));
  EXPECT_TRUE(std::filesystem::exists(Data() / "archive" / "in.idx"));
  EXPECT_TRUE(std::filesystem::exists(Data() / "archive" / "in.dat"));
  const std::string moved = "in_12_" + Platform::ToUtf8(Platform::FormatLocalTime(time_.now, L"%Y%m%d")) + "_$ABC$_$HH$.dat";
  EXPECT_TRUE(std::filesystem::exists(Data() / "archive" / moved)) << moved;
  EXPECT_FALSE(std::filesystem::exists(Data() / "in.dat"));
  EXPECT_FALSE(std::filesystem::exists(Data() / "in_act.log"));
  EXPECT_THAT(Messages(1), Contains(L"File Action: copy all files to " + Platform::FromUtf8((Data() / "archive").string()) +
                                    L"/ completed.\r\n"));

  // A failing action stops the rest, its output in the error log and its log kept.
  owner_->messages.clear();
  EXPECT_FALSE(load_->RunFileActions(key, L"ACTIONS", dataFile, true, 12));
  EXPECT_THAT(Messages(4), Contains(L"The following file action Failed.   See above for more details.\r\n"));
  EXPECT_THAT(Messages(0), Contains(HasSubstr(L"No such file")));
  EXPECT_TRUE(std::filesystem::exists(Data() / "in_act.log"));
  EXPECT_THAT(Messages(1), IsEmpty());
}

TEST_F(FileLoadTest, CarriesQuotesAndShellCharactersOfFileNamesAndTriggersAsTextOnly) {
  const std::string name = "sales_it's $(touch PWNED) `touch PWNED`.dat";
  WriteFile(Data() / name, "1|O'Hara|1.00|2024-01-01\n");
  WriteFile(Data() / "sales.trg", "O'Brien|two\nlines\n");
  std::filesystem::create_directory(Data() / "done");
  const int key = AddFileLoad("SALES_IN", "ROUTINE=0008 FastLoad;LOG_DETAIL;", "E", 0,
                              {{"lt_trig_name", std::string("sales.trg")},
                               {"lt_trig_path", Data().string()},
                               {"lt_trig_delimiter", std::string("|")},
                               {"lt_trig_prefix", std::string("P'Q")},
                               {"lt_file_path_rename", (Data() / "done").string()}});

  ASSERT_TRUE(RunLoad(key, "SALES_IN")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 1 rows inserted.");
  EXPECT_EQ(Warehouse("SELECT NAME FROM dw.SALES_IN"), (Rows{{"O'Hara"}}));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / name));
  EXPECT_EQ(Repository("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"),
            (Rows{{"P'Q_0", "O'Brien"}, {"P'Q_1", "two\nlines"}}));
  // The utility's echo of the script, quote and all, reached the error log.
  EXPECT_EQ(Repository("SELECT COUNT(*) FROM kv_wrk_error_log WHERE wd_message LIKE '%sales_it''s $(touch PWNED)%'"),
            (Rows{{"1"}}));
  for (const auto& folder : {Data(), Work(), std::filesystem::current_path()}) {
    EXPECT_FALSE(std::filesystem::exists(folder / "PWNED")) << folder;
  }

  // A name that would end the script's file name and add a statement of its own is refused.
  const std::string injecting = "sales_x;\nDELETE FROM dw.SALES_IN;\n.dat";
  WriteFile(Data() / injecting, "2|Lee|2.00|2024-01-02\n");
  const int second = AddFileLoad("SALES_IN_2", "ROUTINE=0008 FastLoad;");
  EXPECT_FALSE(RunLoad(second, "SALES_IN_2"));
  EXPECT_EQ(LastError(), L"The load file " + Platform::FromUtf8((Data() / injecting).string()) +
                             L" cannot be loaded: its name holds a semicolon or a line break.");
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.SALES_IN"), (Rows{{"1"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing

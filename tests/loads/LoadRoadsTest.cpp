// The load of a load table over real ODBC: refusals of the load dispatch, the script, BTEQ and XML
// roads with the stand-ins of their programs, the ODBC transfer from a second data source,
// after-load transforms, the post-load procedure and the row counts the task receives (the
// database-link insert-select: DatabaseLinkLoadTest.cpp).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <variant>

#include "platform/Text.h"
#include "platform/TextFile.h"
#include "testing/standins/StandInJournal.h"
#include "tests/loads/LoadFixture.h"
#include "tests/metacom/TestScrambler.h"
#include "tests/support/LogonRefusalTexts.h"

namespace Kelvarin::Testing {
namespace {

// The way out of a load that reads no lt_source_schema, where its From cannot tell the schema.
const std::wstring kUntoldWayOutWithoutSchemaSetting =
    L"; this load reads no lt_source_schema, so only a From that names the table with its schema (schema.table, in "
    L"a list or join too) says which schema is read, or no column is looked up where none need be there "
    L"(lt_non_mandatory_ind other than Y).";

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Repository::LoadColumnSeed;
using Repository::SqlValue;

// The companion programs beside "the program": the stand-in under the names the loads run.
std::wstring ProgramsBeside(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::filesystem::create_directories(folder);
  for (const std::string& name : names) std::filesystem::create_symlink(KV_STANDIN_PROGRAM, folder / name);
  return Platform::FromUtf8(folder.string()) + L"/";
}

class LoadRoadsTest : public LoadFixture {
 protected:
  // A script's environment asks the warehouse for its server, here over this program's own driver.
  void ReachWarehouseDirectly() {
    Repository("UPDATE kv_dbc_connect SET dc_attributes = 'DataWarehouse;OdbcDsnArch~=2;64' WHERE dc_obj_key = " +
               std::to_string(WarehouseConnection()));
  }

  // A script load over a Unix connection, named `name`, whose remote program reports it loaded.
  int AddRemoteScriptLoad(const std::string& name) {
    frame_->programDirectory = ProgramsBeside(folder_ / "programs", {"KvlOdl"});
    const int unix = Seed().AddConnection({.name = "UnixHost", .type = "U", .hostId = "localhost"});
    const int script = Seed().AddScript({.name = "unix_load", .type = "U", .lines = {"true"}});
    WriteScenario("[KvlOdl]\nstdout=1\nstdout=Loaded\n");
    return Seed().AddLoadTable({.name = name, .loadType = "S", .connectionKey = unix, .database = "dw",
                                .scriptKey = script});
  }
};

TEST_F(LoadRoadsTest, RefusesWhatItCannotRunWithItsMessages) {
  const int unix = Seed().AddConnection({.name = "UnixHost", .type = "U"});
  const int database = Seed().AddConnection({.name = "OtherDb", .type = "D"});
  const int odbc = Seed().AddConnection({.name = "OdbcOnly", .type = "O"});
  const int unixScript = Seed().AddScript({.name = "unix_load", .type = "U", .lines = {"true"}});
  struct Case {
    std::string loadType;
    int connection;
    int script;
    std::wstring message;
  };
  const std::vector<Case> cases = {
      {"F", unix, 0, L"Unix File loading not supported\n"},
      {"F", database, 0,
       L"A File load is specified but the connection is a Database connection\n\n Change the connection to a Unix or "
       L"Windows connection"},
      {"X", odbc, 0,
       L"An XML load is specified but the connection is an ODBC connection\n\n Change the connection to a Windows "
       L"connection"},
      {"X", unix, 0,
       L"An XML load is specified but the connection is a Unix connection\n\n Change the connection to a Windows "
       L"connection"},
      {"S", WindowsConnection(), unixScript, L"Unable to execute a Unix script over a Windows connection"},
      {"S", WindowsConnection(), 0,
       L"No script is defined for this load table.\nPlease set the script in the table properties"},
      // The remote-execution program is not beside this test: the road fails without a message of its own.
      {"S", unix, unixScript, L""},
      {"N", unix, 0, L"The connection is neither an ODBC nor a HADOOP connection. Unable to proceed."},
      {"F", 0, 0, L"No connection is defined for this load table.\nPlease set the connection in the table properties"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "REFUSED_" + std::to_string(++number);
    const int key = Seed().AddLoadTable(
        {.name = name, .loadType = c.loadType, .connectionKey = c.connection, .database = "dw", .scriptKey = c.script});
    EXPECT_FALSE(RunLoad(key, name)) << name;
    EXPECT_EQ(LastError(), c.message) << name;
  }

  // An Integration Services load runs the runner of the repository's edition, which must be known.
  const int packaged =
      Seed().AddLoadTable({.name = "PACKAGED", .loadType = "I", .connectionKey = WindowsConnection(), .database = "dw"});
  EXPECT_FALSE(RunLoad(packaged, "PACKAGED"));
  EXPECT_EQ(LastError(), L"The SSIS Version could not be found");
  Seed().AddTableAttributes(0, "M", {{"ta_text_1", std::string("SSIS 1999")}});
  EXPECT_FALSE(RunLoad(packaged, "PACKAGED"));
  EXPECT_EQ(LastError(), L"An Integration Services Load has been requested, however the SSIS version is not set.");

  const int busy = Seed().AddLoadTable({.name = "BUSY", .loadType = "E", .connectionKey = unix, .database = "dw"});
  owner_->backgroundTask = 3;
  EXPECT_FALSE(RunLoad(busy, "BUSY"));
  EXPECT_EQ(LastError(), L"Unable to perform Load\nA background task is already active");
}

TEST_F(LoadRoadsTest, AcceptsAtMostTwoThousandAndFortyEightColumns) {
  std::vector<LoadColumnSeed> columns(2048);
  for (std::size_t i = 0; i < columns.size(); ++i) columns[i].name = "C" + std::to_string(i);
  sqlite3_exec(repository_, "BEGIN", nullptr, nullptr, nullptr);
  const int fits = Seed().AddLoadTable(
      {.name = "WIDE", .loadType = "E", .connectionKey = WarehouseConnection(), .database = "dw", .columns = columns});
  columns.push_back({.name = "ONE_TOO_MANY"});
  const int tooWide = Seed().AddLoadTable({.name = "TOO_WIDE",
                                           .loadType = "E",
                                           .connectionKey = WarehouseConnection(),
                                           .database = "dw",
                                           .columns = columns});
  sqlite3_exec(repository_, "COMMIT", nullptr, nullptr, nullptr);
  EXPECT_TRUE(RunLoad(fits, "WIDE")) << Platform::ToUtf8(LastError());
  EXPECT_FALSE(RunLoad(tooWide, "TOO_WIDE"));
  EXPECT_EQ(LastError(), L"Maximum of 2048 columns supported");
}

TEST_F(LoadRoadsTest, RoadlessLoadsRunTheAfterLoadStepsAndThePostLoadProcedure) {
  const int hadoop = Seed().AddConnection({.name = "Lake", .type = "H"});
  const int hadoopFile = Seed().AddLoadTable({.name = "LAKE_FILE", .loadType = "F", .connectionKey = hadoop});
  EXPECT_TRUE(RunLoad(hadoopFile, "LAKE_FILE"));
  EXPECT_EQ(load_->resultCode, -3);
  EXPECT_EQ(load_->resultText, L"No return information provided");

  const int procedure = Seed().AddProcedure({.name = "after_load", .type = "P"});
  const int external = Seed().AddLoadTable({.name = "EXTERNAL",
                                            .loadType = "E",
                                            .connectionKey = WarehouseConnection(),
                                            .procedureKey = procedure});
  owner_->procedureCode = -1;
  owner_->procedureText = L"Procedure warned.";
  EXPECT_TRUE(RunLoad(external, "EXTERNAL"));
  EXPECT_THAT(Messages(1), Contains(L"Externally loaded table. No Action.\r\n"));
  EXPECT_THAT(Messages(1), Contains(L"Executing post load procedure..."));
  EXPECT_THAT(owner_->procedureRuns, ElementsAre(external));
  EXPECT_EQ(load_->resultCode, -3);
  EXPECT_EQ(load_->resultText, L"No return information provided Procedure warned.");
}

// A script load over a Unix connection takes its outcome from the remote program's log: the
// number on its first line (0 without one) and the text of its second. Only a load that
// succeeds (or is judged 0) goes on to the post-load procedure, whose warning then lowers it.
TEST_F(LoadRoadsTest, ScriptLoadsTakeTheRemoteLogsOutcomeAndThePostLoadProcedureFollowsIt) {
  frame_->programDirectory = ProgramsBeside(folder_ / "programs", {"KvlOdl"});
  const int unix = Seed().AddConnection({.name = "UnixHost", .type = "U", .hostId = "localhost"});
  const int script = Seed().AddScript({.name = "unix_load", .type = "U", .lines = {"true"}});
  const int procedure = Seed().AddProcedure({.name = "after_load", .type = "P"});
  owner_->procedureCode = -1;
  owner_->procedureText = L"Procedure warned.";
  struct Case {
    std::string log;
    bool ran;
    std::int32_t code;
    std::wstring text;
    std::int32_t kind;  // of the log's lines
    bool procedure;
  } cases[] = {
      {"stdout=1\nstdout=Loaded 3 rows\nstdout=from two files\n", true, -1, L"Loaded 3 rows Procedure warned.", 1, true},
      {"stdout=-1\nstdout=Partly loaded\n", true, -1, L"Partly loaded", 3, false},
      {"stdout=-2\nstdout=Broken\n", false, -2, L"Broken", 4, false},
      {"", false, -3, L"No return information provided", 4, false},
      {"stdout=loaded\nstdout=No number\n", true, -1, L"No number Procedure warned.", 3, true},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "UNIX_" + std::to_string(++number);
    WriteScenario("[KvlOdl]\n" + c.log);
    owner_->messages.clear();
    owner_->procedureRuns.clear();
    const int key = Seed().AddLoadTable({.name = name, .loadType = "S", .connectionKey = unix, .database = "dw",
                                         .scriptKey = script, .procedureKey = procedure});
    EXPECT_EQ(RunLoad(key, name), c.ran) << name;
    EXPECT_EQ(load_->resultCode, c.code) << name;
    EXPECT_EQ(load_->resultText, c.text) << name;
    EXPECT_EQ(owner_->procedureRuns.size(), c.procedure ? 1u : 0u) << name;
    const std::vector<std::wstring> lines = Messages(c.kind);
    if (c.log.empty()) {
      EXPECT_THAT(lines, ElementsAre(L"Load Failed")) << name;
    } else {
      EXPECT_THAT(lines, Contains(c.text.substr(0, c.text.find(L" Procedure")))) << name;
    }
    if (!c.ran) {
      EXPECT_THAT(Messages(4), Contains(L"Load Failed")) << name;
    }
  }
  EXPECT_THAT(Messages(1), Not(Contains(L"from two files")));
  // A line of a megabyte is reported cut to the longest line kept.
  WriteScenario("[KvlOdl]\nstdout=1\nstdout=Loaded\nstdout-megabytes=1\n");
  owner_->messages.clear();
  const int key = Seed().AddLoadTable({.name = "UNIX_LONG", .loadType = "S", .connectionKey = unix, .database = "dw",
                                       .scriptKey = script});
  EXPECT_TRUE(RunLoad(key, "UNIX_LONG"));
  const std::vector<std::wstring> reported = Messages(1);
  EXPECT_EQ(std::count_if(reported.begin(), reported.end(),
                          [](const std::wstring& message) { return message.size() == Platform::kLongestOutputLine; }),
            1);
  for (const std::wstring& message : reported) EXPECT_LE(message.size(), Platform::kLongestOutputLine);
}

// A BTEQ procedure's outcome is bteq's exit code; its report goes with the outcome's kind.
TEST_F(LoadRoadsTest, ABteqProceduresOutcomeFollowsTheExitCode) {
  const int connection = Seed().AddConnection(
      {.name = "BteqHost", .odbcSource = tdpid_, .databaseId = tdpid_, .workDir = Work().string()});
  const int procedure =
      Seed().AddProcedure({.name = "refresh", .type = "T", .templateKey = connection, .lines = {"SELECT 1;\n"}});
  struct Case {
    int exitCode;
    std::int32_t code;
    std::wstring text;
    std::int32_t kind;
  } cases[] = {
      {0, 1, L"Update Completed Normally", 1},
      {2, -1, L"Update Completed Normally, with warnings from bteq", 3},
      {4, -1, L"Update Completed Normally, with warnings from bteq", 3},
      {8, -3, L"Update Failed.  A user error occurred in bteq", 4},
      {12, -3, L"Update Failed.  A fatal error occurred in bteq", 4},
      {16, -3, L"Update Failed.  No message destination available from bteq", 4},
      {9, -3, L"No result returned from bteq", 4},
      {255, -3, L"No result returned from bteq", 4},
  };
  for (const Case& c : cases) {
    WriteScenario("[bteq]\nstdout=  *** Query completed.  \nexit=" + std::to_string(c.exitCode) + "\n");
    owner_->messages.clear();
    EXPECT_TRUE(load_->RunBteqProcedure(L"refresh", kSequence, procedure, 1)) << c.exitCode;
    EXPECT_EQ(load_->resultCode, c.code) << c.exitCode;
    EXPECT_EQ(load_->resultText, c.text) << c.exitCode;
    EXPECT_THAT(Messages(c.kind), ElementsAre(L"Bteq Script Completed", L"*** Query completed.\n")) << c.exitCode;
  }
  // A line of a megabyte is reported cut to the longest line kept.
  WriteScenario("[bteq]\nstdout-megabytes=1\n");
  owner_->messages.clear();
  EXPECT_TRUE(load_->RunBteqProcedure(L"refresh", kSequence, procedure, 1));
  const std::vector<std::wstring> reported = Messages(1);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].size(), Platform::kLongestOutputLine + 1);
}

// A script load whose table lives on a target of database type 13 reads its outcome from the
// script's output alone: the status, the first text after it (not reported by a job), every further
// line and the script's errors as messages of the status's kind.
TEST_F(LoadRoadsTest, AScriptLoadOfDatabaseTypeThirteenReportsEveryLineOfItsOutput) {
  ReachWarehouseDirectly();
  const int typeThirteen = Seed().AddConnection({.name = "Model", .databaseType = 13});
  const int target = Seed().AddTarget({.name = "model_target", .connectionKey = typeThirteen});
  // The load's own messages of the kind: its opening line break (information) and its result.
  const std::vector<std::wstring> script = {L"two tables", L"on stderr", L"Model refreshed"};
  struct Case {
    std::string status;
    std::int32_t kind;
    std::vector<std::wstring> messages;
  } cases[] = {{"1", 1, {L"\n", L"two tables", L"on stderr", L"Model refreshed"}}, {"-1", 3, script}, {"-2", 4, script}};
  for (const Case& c : cases) {
    const std::string name = "MODEL" + c.status;
    const int script = Seed().AddScript({.name = name + "_script",
                                         .type = "W",
                                         .connectionKey = WindowsConnection(),
                                         .lines = {"echo " + c.status, "echo", "echo '  Model refreshed  '",
                                                   "echo 'two tables'", "echo ' on stderr ' >&2"}});
    const int key = Seed().AddLoadTable({.name = name, .loadType = "S", .connectionKey = WindowsConnection(),
                                         .targetKey = target, .database = "dw", .scriptKey = script});
    owner_->messages.clear();
    ASSERT_TRUE(RunLoad(key, name)) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultCode, std::stoi(c.status)) << name;
    EXPECT_EQ(load_->resultText, L"Model refreshed") << name;
    EXPECT_EQ(Messages(c.kind), c.messages) << name;
  }
}

// A script load hands its script the hosts of the load table's file actions, each in its numbered
// place, none for an action whose connection names no host. It has 19 places: a 20th action once
// took the 19th place, so that the script acted on the 19th host with the last action's host, user
// and password; more actions than places now fail the load naming their count, before its pre-load
// action and before its script runs. Beside them 19 actions, which fill every place.
TEST_F(LoadRoadsTest, AScriptLoadGetsTheHostOfEachFileActionInItsOwnPlaceOrIsRefused) {
  ReachWarehouseDirectly();
  const int script = Seed().AddScript(
      {.name = "hosts_script",
       .type = "W",
       .connectionKey = WindowsConnection(),
       .lines = {"env | grep '^KVL_REMOTE' | sort > \"$KVL_WORKDIR/hosts.txt\"", "echo 1", "echo hosts listed"}});
  for (const int actions : {19, 20, 21}) {
    const std::string name = "HOSTS_" + std::to_string(actions);
    Warehouse("CREATE TABLE dw." + name + " (ID INTEGER)");
    Warehouse("INSERT INTO dw." + name + " VALUES (99)");
    const int key = Seed().AddLoadTable({.name = name,
                                         .loadType = "S",
                                         .connectionKey = WindowsConnection(),
                                         .database = "dw",
                                         .scriptKey = script,
                                         .otherColumns = {{"lt_pre_action", std::string("E")},
                                                          {"lt_pre_sql", "DELETE FROM dw." + name}}});
    for (int action = 1; action <= actions; ++action) {
      const std::string number = std::to_string(action);
      const int connection = Seed().AddConnection({.name = name + "_" + number,
                                                   .type = "U",
                                                   .hostId = action == 5 ? "" : "host" + number,
                                                   .extractUser = "user" + number,
                                                   .extractPassword = "pwd" + number});
      Seed().Insert("kv_load_act", {{"la_obj_key", SqlValue{std::int64_t{key}}},
                                    {"la_act_number", SqlValue{std::int64_t{action}}},
                                    {"la_type", std::string("A")},
                                    {"la_program", std::string("copy")},
                                    {"la_connect_key", SqlValue{std::int64_t{connection}}}});
    }
    std::filesystem::remove(Work() / "hosts.txt");
    const bool ran = RunLoad(key, name);
    if (actions > 19) {
      EXPECT_FALSE(ran) << name;
      EXPECT_EQ(LastError(), L"The load table has " + std::to_wstring(actions) +
                                 L" file actions, more than the 19 remote hosts its script has places for "
                                 L"(KVL_REMOTEHOST1 to KVL_REMOTEHOST19): nothing is loaded.")
          << name;
      EXPECT_FALSE(std::filesystem::exists(Work() / "hosts.txt")) << name;
      EXPECT_EQ(Warehouse("SELECT ID FROM dw." + name), (Rows{{"99"}})) << name;
      continue;
    }
    ASSERT_TRUE(ran) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultText, L"hosts listed");
    EXPECT_EQ(Warehouse("SELECT ID FROM dw." + name), Rows{}) << name;
    std::vector<std::string> expected;
    for (int place = 1; place <= 19; ++place) {
      const std::string number = std::to_string(place);
      if (place != 5) expected.push_back("KVL_REMOTEHOST" + number + "=host" + number);
      expected.push_back("KVL_REMOTEPWD" + number + "=pwd" + number);
      expected.push_back("KVL_REMOTEUSER" + number + "=user" + number);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed;
    std::istringstream lines(FileText(Work() / "hosts.txt"));
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    EXPECT_EQ(listed, expected);
  }
}

// A script load's script gets the host, user and password of its file actions' connections and the
// database id, user and password of its own connection, in its wrapper or its environment, where a
// NUL would cut each: a value that holds one fails the load with the connection named, before any
// file is written or the script runs.
TEST_F(LoadRoadsTest, AScriptLoadRefusesAValueThatItsScriptWouldGetCutAtItsNul) {
  ReachWarehouseDirectly();
  const std::string nul(1, '\0');
  const int script = Seed().AddScript({.name = "nul_script",
                                       .type = "W",
                                       .connectionKey = WindowsConnection(),
                                       .lines = {"echo ran > \"$KVL_WORKDIR/ran.txt\"", "echo 1", "echo ran"}});
  const std::wstring cut = L" holds a control character (U+0000), which would cut the value short: nothing is "
                           L"written, run or connected.";
  struct Case {
    std::string name;
    Repository::ConnectionSeed fileAction;  // none without a name
    Repository::ConnectionSeed own;
    std::wstring failure;
  };
  const Case cases[] = {
      {"FILES_USER", {.name = "Files1", .type = "U", .hostId = "host1", .extractUser = "files" + nul + "x"}, {},
       L"The user \"files\\x00x\" of the connection of a file action \"Files1\"" + cut},
      {"FILES_PASSWORD", {.name = "Files2", .type = "U", .hostId = "host2", .extractPassword = "Sekr1t" + nul + "x"},
       {}, L"The password of the connection of a file action \"Files2\"" + cut},
      {"FILES_HOST", {.name = "Files3", .type = "U", .hostId = "host3" + nul + ".example"}, {},
       L"The host id \"host3\\x00.example\" of the connection of a file action \"Files3\"" + cut},
      {"OWN_PASSWORD", {}, {.adminUser = "admin", .adminPassword = "Sekr1t" + nul + "x"},
       L"The password of the script's connection \"Own_OWN_PASSWORD\"" + cut},
      {"OWN_WALLET_USER", {}, {.authentication = "TDWalletUser~=008;run" + nul + "ner;"},
       L"The user \"run\\x00ner;\" of the script's connection \"Own_OWN_WALLET_USER\"" + cut},
      {"OWN_DATABASE_ID", {}, {.databaseId = "dw" + nul + "x"},
       L"The database id \"dw\\x00x\" of the script's connection \"Own_OWN_DATABASE_ID\"" + cut},
  };
  for (Case c : cases) {
    c.own.name = "Own_" + c.name;
    c.own.type = "W";
    const int key = Seed().AddLoadTable({.name = c.name, .loadType = "S", .connectionKey = Seed().AddConnection(c.own),
                                         .database = "dw", .scriptKey = script});
    if (!c.fileAction.name.empty()) {
      Seed().Insert("kv_load_act", {{"la_obj_key", SqlValue{std::int64_t{key}}},
                                    {"la_act_number", SqlValue{std::int64_t{1}}},
                                    {"la_type", std::string("A")},
                                    {"la_program", std::string("copy")},
                                    {"la_connect_key", SqlValue{std::int64_t{Seed().AddConnection(c.fileAction)}}}});
    }
    EXPECT_FALSE(RunLoad(key, c.name)) << c.name;
    EXPECT_EQ(LastError(), c.failure) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
}

// An XML load reads at most 300 columns; the trigger file's values become repository parameters,
// and a value the repository refuses leaves a gap, unless it is the last.
TEST_F(LoadRoadsTest, AnXmlLoadKeepsToThreeHundredColumnsAndGoesOnPastARefusedParameter) {
  struct Width {
    int columns;
    std::wstring message;
  } widths[] = {{300, L"The xml file " + Platform::FromUtf8((Data() / "missing.xml").string()) +
                          L" could not be opened (No such file or directory): nothing is loaded."},
                {301, L"In excess of 300 columns in Load table\nthis is our limit"}};
  for (const Width& w : widths) {
    std::vector<LoadColumnSeed> columns(static_cast<std::size_t>(w.columns));
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = {.name = "C" + std::to_string(i), .sourceColumn = "c"};
    const std::string name = "XML_" + std::to_string(w.columns);
    const int key = Seed().AddLoadTable({.name = name, .loadType = "X", .connectionKey = WindowsConnection(),
                                         .database = "dw", .fileName = "missing.xml", .filePath = Data().string(),
                                         .columns = columns});
    EXPECT_FALSE(RunLoad(key, name));
    EXPECT_EQ(LastError(), w.message);
  }

  Warehouse("CREATE TABLE dw.XCODES (CODE VARCHAR(5))");
  WriteFile(Data() / "codes.xml", "<codes><code><c>N</c></code></codes>\n");
  const auto refuse = [&](const std::string& value) {
    Repository("DROP TRIGGER IF EXISTS refuse_parameter");
    Repository("CREATE TRIGGER refuse_parameter BEFORE INSERT ON dw_parameter WHEN NEW.dw_parameter_value = '" + value +
               "' BEGIN SELECT RAISE(ABORT, 'parameter refused'); END");
  };
  struct Trigger {
    std::string refused;
    bool loaded;
    std::wstring failure;
    Rows parameters;
  } triggers[] = {
      {"B", true, L"Attempt to set parameter has failed!\n", {{"P_0", "A"}, {"P_2", "C"}}},
      {"C", false, L"Attempt to set final parameter has failed!\n", {{"P_0", "A"}, {"P_1", "B"}}},
  };
  for (const Trigger& t : triggers) {
    WriteFile(Data() / "codes.trg", "A,B,C\n");
    Repository("DELETE FROM dw_parameter");
    refuse(t.refused);
    const int key = Seed().AddLoadTable({.name = "XCODES",
                                         .loadType = "X",
                                         .connectionKey = WindowsConnection(),
                                         .database = "dw",
                                         .fileName = "codes.xml",
                                         .filePath = Data().string(),
                                         .columns = {{.name = "CODE", .dataType = "VARCHAR(5)", .sourceColumn = "c"}},
                                         .otherColumns = {{"lt_trig_name", std::string("codes.trg")},
                                                          {"lt_trig_path", Data().string()},
                                                          {"lt_trig_delimiter", std::string(",")},
                                                          {"lt_trig_prefix", std::string("P")}}});
    EXPECT_EQ(RunLoad(key, "XCODES"), t.loaded) << t.refused;
    EXPECT_EQ(LastError().substr(0, t.failure.size()), t.failure) << t.refused;
    EXPECT_NE(LastError().find(L"parameter refused"), std::wstring::npos) << Platform::ToUtf8(LastError());
    EXPECT_EQ(Repository("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"), t.parameters);
  }
  EXPECT_EQ(Warehouse("SELECT CODE FROM dw.XCODES"), (Rows{{"N"}}));
}

class OdbcTransferTest : public LoadFixture {
 protected:
  void SetUp() override {
    LoadFixture::SetUp();
    Source("CREATE TABLE src.customers (id INTEGER, name VARCHAR(40), city VARCHAR(40), notes VARCHAR(5000))");
    Source("INSERT INTO src.customers VALUES (1, 'O''Brien', 'Dublin', '" + std::string(4500, 'n') + "')");
    Source("INSERT INTO src.customers VALUES (2, 'Smith', '', NULL)");
    Warehouse(
        "CREATE TABLE dw.CUSTOMERS (CUST_ID INTEGER, CUST_NAME VARCHAR(40), CITY VARCHAR(40), REGION VARCHAR(10), "
        "NOTES VARCHAR(5000), LOAD_NOTE VARCHAR(40), dw_load_date DATE)");
  }
  // A warehouse table `name` and an ODBC transfer into it of the source's customers' ids.
  int AddCustomersTransfer(const std::string& name, int connection) {
    Warehouse("CREATE TABLE dw." + name + " (CUST_ID INTEGER)");
    return Seed().AddLoadTable(
        {.name = name,
         .loadType = "O",
         .connectionKey = connection,
         .database = "dw",
         .columns = {{.name = "CUST_ID", .sourceTable = "customers", .sourceColumn = "id"}},
         .otherColumns = {{"lt_from_table", std::string("customers")}, {"lt_transform_ind", std::string("Y")}}});
  }
};

TEST_F(OdbcTransferTest, CopiesTheSourceRowsOneInsertEachWithQuotesDoubledAndEmptyValuesNull) {
  const int key = Seed().AddLoadTable(
      {.name = "CUSTOMERS",
       .loadType = "O",
       .connectionKey = SourceConnection(),
       .database = "dw",
       .columns = {{.name = "CUST_ID", .sourceTable = "customers", .sourceColumn = "id"},
                   {.name = "CUST_NAME", .sourceTable = "customers", .sourceColumn = "name"},
                   {.name = "CITY", .sourceTable = "customers", .sourceColumn = "city"},
                   {.name = "REGION", .sourceTable = "customers", .sourceColumn = "region"},
                   {.name = "NOTES", .sourceTable = "customers", .sourceColumn = "notes"},
                   // A derived value of the source that looks like SQL stays a value; "--" inside a
                   // literal is no comment.
                   {.name = "LOAD_NOTE",
                    .transformType = "D",
                    .transformCode = "'it''s -- ' || CAST(%SEQUENCE% AS VARCHAR(5)) -- the run\n"},
                   {.name = "dw_load_date", .transformType = "A", .transformCode = "DATE '2024-02-29'"}},
       .otherColumns = {{"lt_from_table", std::string("customers")},
                        {"lt_where_clause", std::string("WHERE id <= $PMAX_ID$")},
                        {"lt_transform_ind", std::string("Y")},
                        {"lt_non_mandatory_ind", std::string("Y")},
                        {"lt_missing_col_act", std::string("W")}}});
  Seed().SetParameter("MAX_ID", "2");

  ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << Platform::ToUtf8(LastError());

  EXPECT_EQ(load_->resultCode, 1);
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.");
  EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME, CITY, REGION, CHARACTER_LENGTH(NOTES), LOAD_NOTE, dw_load_date "
                      "FROM dw.CUSTOMERS ORDER BY CUST_ID"),
            (Rows{{"1", "O'Brien", "Dublin", "<NULL>", "4500", "it's -- 3", "2024-02-29"},
                  {"2", "Smith", "<NULL>", "<NULL>", "<NULL>", "it's -- 3", "2024-02-29"}}));
  const std::vector<std::wstring> information = Messages(1);
  ASSERT_GE(information.size(), 2u);
  EXPECT_THAT(information,
              Contains(HasSubstr(L"Warning: \r\nThe following column(s) were missing from the source system: "
                                 L"customers.region\r\n")));
  // The column names quoted, so that a name can never end the column list early.
  EXPECT_THAT(information, Contains(HasSubstr(L"Insert into CUSTOMERS\r\n(\"CUST_ID\", \"CUST_NAME\", \"CITY\", "
                                              L"\"REGION\", \"NOTES\", \"LOAD_NOTE\", \"dw_load_date\")\r\nSelect\n"
                                              L"customers.id,customers.name,")));
  EXPECT_THAT(information, Contains(L"Load Completed Normally. 2 rows inserted."));
  EXPECT_THAT(information, Contains(L"UPDATE \"dw\".\"CUSTOMERS\" SET \"dw_load_date\" = DATE '2024-02-29' WHERE "
                                    L"\"dw_load_date\" IS NULL;"));
  EXPECT_THAT(information, Contains(L"2 rows updated"));
  // The transfer records its rows once.
  EXPECT_EQ(Repository("SELECT wtr_inserted, wtr_updated FROM kv_wrk_task_run"), (Rows{{"2", "0"}}));
}

// Whether the source's driver is a text driver, whose columns are named without their table, is
// told by its whole description, however long: a DBMS name of 300 characters and then "Text" is
// one (cut to its first 255 characters it was not); the ordinary source, the control, is not.
TEST_F(OdbcTransferTest, TellsATextDriverByItsWholeDescription) {
  const int textConnection = AddSourceDriver("TextSource", {{"DbmsName", std::string(300, 'D') + " Text"}});
  struct Case {
    std::string name;
    int connection;
    std::wstring select;
  } cases[] = {{"FROM_TEXT", textConnection, L"Select\nid\nFrom customers"},
               {"FROM_TABLE", SourceConnection(), L"Select\ncustomers.id\nFrom customers"}};
  for (const Case& c : cases) {
    const int key = AddCustomersTransfer(c.name, c.connection);
    owner_->messages.clear();
    ASSERT_TRUE(RunLoad(key, c.name)) << Platform::ToUtf8(LastError());
    EXPECT_THAT(Messages(1), Contains(HasSubstr(c.select))) << c.name;
    EXPECT_EQ(Warehouse("SELECT CUST_ID FROM dw." + c.name + " ORDER BY 1"), (Rows{{"1"}, {"2"}})) << c.name;
  }
}

TEST_F(OdbcTransferTest, ReportsASourceItCannotReadOrAnInsertThatFails) {
  const int unreadable = Seed().AddLoadTable({.name = "CUSTOMERS",
                                              .loadType = "O",
                                              .connectionKey = SourceConnection(),
                                              .database = "dw",
                                              .sourceColumns = "id, no_such_column",
                                              .otherColumns = {{"lt_from_table", std::string("customers")}}});
  EXPECT_FALSE(RunLoad(unreadable, "CUSTOMERS"));
  EXPECT_THAT(Platform::ToUtf8(LastError()), HasSubstr("Attempt to read source tables has failed!\n"));

  const int refused = Seed().AddLoadTable({.name = "NO_TABLE",
                                           .loadType = "O",
                                           .connectionKey = SourceConnection(),
                                           .database = "dw",
                                           .sourceColumns = "id",
                                           .otherColumns = {{"lt_from_table", std::string("customers")}}});
  EXPECT_FALSE(RunLoad(refused, "NO_TABLE"));
  EXPECT_THAT(Platform::ToUtf8(LastError()), HasSubstr("Attempt to insert load data has failed. Aborting!\n"));
  EXPECT_EQ(frame_->LastStatement(), L"Insert into \"dw\".\"NO_TABLE\"\nVALUES ('1')");
  EXPECT_EQ(Repository("SELECT wtr_inserted FROM kv_wrk_task_run"), (Rows{{"<NULL>"}}));

  const int noDataSource = Seed().AddConnection({.name = "NoDsn", .type = "O"});
  const int noSource = Seed().AddLoadTable({.name = "NO_SOURCE", .loadType = "O", .connectionKey = noDataSource});
  EXPECT_FALSE(RunLoad(noSource, "NO_SOURCE"));
  EXPECT_EQ(LastError(), L"No ODBC connection defined");
}

// A source whose rows stop coming part-way (the select ran, a fetch after the first row failed, as
// a connection lost while the answer is read) fails the transfer with the driver's reason: the rows
// read so far are never reported as the whole, nor counted for the task. The control, the same
// load over the source that answers whole, copies both rows.
TEST_F(OdbcTransferTest, ASourceWhoseRowsStopComingPartWayFailsTheTransfer) {
  const std::filesystem::path answers = folder_ / "fetch-breaks.txt";
  WriteFile(answers, "match contains From customers\nengine\nfetchfails 1 08S01 0 Link lost while the rows were "
                     "read\nend\n");
  struct Case {
    std::string name;
    int connection;
    bool whole;
  } cases[] = {{"CUT_SHORT", AddSourceDriver("FetchBreaks", {{"Answers", answers.string()}}), false},
               {"WHOLE", SourceConnection(), true}};
  for (const Case& c : cases) {
    const int key = AddCustomersTransfer(c.name, c.connection);
    Repository("UPDATE kv_wrk_task_run SET wtr_inserted = NULL");
    owner_->messages.clear();
    EXPECT_EQ(RunLoad(key, c.name), c.whole) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.whole) {
      EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.");
      EXPECT_EQ(Repository("SELECT wtr_inserted FROM kv_wrk_task_run"), (Rows{{"2"}}));
      continue;
    }
    EXPECT_EQ(LastError(), L"Unexpected error during data fetch. Aborting...\n[tdlite][Teradata Database] Link lost "
                           L"while the rows were read");
    EXPECT_THAT(Messages(1), Not(Contains(HasSubstr(L"Load Completed Normally"))));
    EXPECT_EQ(Repository("SELECT wtr_inserted FROM kv_wrk_task_run"), (Rows{{"<NULL>"}}));
    // The row read before the failure stays, as every insert is committed as it runs.
    EXPECT_EQ(Warehouse("SELECT CUST_ID FROM dw.CUT_SHORT"), (Rows{{"1"}}));
  }
}

// Whether the source has a column that need not be there is asked of its catalog before the
// pre-load action; a question that cannot be asked is no answer: a name longer than the catalog
// call's 16-bit lengths carry, once looked up as missing and loaded as NULL, fails the load with
// the load column and the reason, the target as it was. The test above asks of a name that fits.
TEST_F(OdbcTransferTest, ASourceColumnThatCannotBeLookedUpFailsTheLoadBeforeItsPreLoadAction) {
  Warehouse("INSERT INTO dw.CUSTOMERS (CUST_ID) VALUES (9)");
  const int key = Seed().AddLoadTable(
      {.name = "CUSTOMERS",
       .loadType = "O",
       .connectionKey = SourceConnection(),
       .database = "dw",
       .columns = {{.name = "CUST_ID", .sourceTable = std::string(40000, 't'), .sourceColumn = "id",
                    .transformType = "D", .transformCode = "id"}},
       .otherColumns = {{"lt_from_table", std::string("customers")},
                        {"lt_transform_ind", std::string("Y")},
                        {"lt_non_mandatory_ind", std::string("Y")},
                        {"lt_pre_action", std::string("E")},
                        {"lt_pre_sql", std::string("DELETE FROM dw.CUSTOMERS")}}});
  EXPECT_FALSE(RunLoad(key, "CUSTOMERS"));
  EXPECT_EQ(LastError(), L"Attempt to look up the source's columns has failed!\nThe source of the load column "
                         L"\"CUST_ID\" could not be looked up: The table name of the catalog call is 40000 characters "
                         L"long, more than the 32767 characters a catalog call carries: it was not sent.");
  EXPECT_EQ(Warehouse("SELECT CUST_ID FROM dw.CUSTOMERS"), (Rows{{"9"}}));
}

// A source column that need not be there is looked for by its table's and its own names, each
// whole: a table beside it whose name the catalog's pattern would match as well ("_" stands for any
// one character) never answers for it, whether the driver escapes its patterns (the names are sent
// escaped) or has no escape and only the answer's rows of the table asked for count. The column is
// missing, loaded as NULL, and the load completes, as without that table (the control).
TEST_F(OdbcTransferTest, ASourceColumnIsLookedForInItsOwnTableNeverInOneOfALookAlikeName) {
  const std::filesystem::path journal = folder_ / "escaping.journal";
  const int escaping = AddSourceDriver("Escaping", {{"Journal", journal.string()}});
  const int unescaped = AddSourceDriver("NoEscape", {{"NoSearchPatternEscape", "Yes"}});
  struct Case {
    std::string name;
    int connection;
    bool lookAlike;
  } cases[] = {{"ORDERS_ALONE", SourceConnection(), false},
               {"ORDERS_ESCAPED", escaping, true},
               {"ORDERS_UNESCAPED", unescaped, true}};
  for (const Case& c : cases) {
    if (c.lookAlike && c.connection == escaping) Source("CREATE TABLE src.loadXorders (regionx VARCHAR(10))");
    // Its From names the schema, which the column is asked in by name.
    const int key = AddOrdersLoad(c.name, "O", c.connection, "src", {.from = "src.load_orders"});
    owner_->messages.clear();
    ASSERT_TRUE(RunLoad(key, c.name)) << c.name << ": " << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.") << c.name;
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name + " ORDER BY 1"),
              (Rows{{"1", "<NULL>"}, {"2", "<NULL>"}}))
        << c.name;
    EXPECT_THAT(Messages(1), Contains(HasSubstr(L"The following column(s) were missing from the source system: "
                                                L"load_orders.regionx")))
        << c.name;
  }
  EXPECT_THAT(FileText(journal), HasSubstr("SQLColumns src|load\\_orders|%\n"));
}

// A source that cannot tell what the load asks of it fails the load before its pre-load action,
// with the driver's reason, the target as it was: a catalog answer that cannot be fetched once the
// catalog call succeeded, a search escape or the case its names are stored in that cannot be read,
// a part of the driver's description (which chooses the form of the select items) that cannot be
// read. None is taken for "the column is missing" or "not a text driver". The control, the same load
// over the source that tells, loads.
TEST_F(OdbcTransferTest, ASourceThatCannotTellWhatTheLoadAsksFailsItBeforeItsPreLoadAction) {
  const std::wstring lookup =
      L"Attempt to look up the source's columns has failed!\nThe source of the load column \"ORDER_ID\" could not "
      L"be looked up: ";
  struct Case {
    std::string name;
    int connection;
    std::optional<std::wstring> failure;
  } cases[] = {
      {"ORDERS_FETCH", AddSourceDriver("FailingFetch", {{"FailingCatalogFetch", "Yes"}}),
       lookup + L"[tdlite][Teradata Database] Communication link failure while the catalog's answer was read "
                L"(FailingCatalogFetch)."},
      {"ORDERS_ESCAPE", AddSourceDriver("FailingEscape", {{"FailingInformation", "14"}}),
       lookup + L"The driver's information of type 14 could not be read: [tdlite][Teradata Database] Information "
                L"type 14 could not be read (FailingInformation)."},
      {"ORDERS_CASE", AddSourceDriver("FailingCase", {{"FailingInformation", "28"}}),
       lookup + L"The driver's information of type 28 could not be read: [tdlite][Teradata Database] Information "
                L"type 28 could not be read (FailingInformation)."},
      {"ORDERS_DBMS", AddSourceDriver("FailingDbms", {{"FailingInformation", "17"}}),
       L"Attempt to read the source driver's description has failed!\nThe driver's information of type 17 could "
       L"not be read: [tdlite][Teradata Database] Information type 17 could not be read (FailingInformation)."},
      {"ORDERS_TOLD", SourceConnection(), std::nullopt},
  };
  for (const Case& c : cases) {
    const int key = AddOrdersLoad(c.name, "O", c.connection);
    EXPECT_EQ(RunLoad(key, c.name), !c.failure) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.failure) {
      EXPECT_EQ(LastError(), *c.failure) << c.name;
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name), (Rows{{"99", "kept"}})) << c.name;
    } else {
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name + " ORDER BY 1"),
                (Rows{{"1", "<NULL>"}, {"2", "<NULL>"}}));
    }
  }
}

// A source column that need not be there is looked for in the schema the load's select reads. With
// none named, that is the source's current database, which its driver tells (a Teradata source's
// default database), never another schema whose table of the same name has the column: that one was
// taken for the select's, the target emptied, and the load failed at the source. A driver that tells
// no database, with more than one schema holding the table, leaves which one the select reads
// untold: the load fails before its pre-load action, naming them, unless the transfer names the
// schema, which then says it (stage: sales' regionx is missing there). A schema the transfer names,
// and the one the driver tells, is compared whole with the catalog's rows, also where the driver's
// pattern matches more ("_" stands for any one character without an escape); the TPT load names
// none, and its refusal says only the From can tell. Both ODBC roads, beside the controls: a named
// schema that is the one told, and a source whose one schema holds the table, told or not, load
// NULL and complete.
TEST_F(OdbcTransferTest, AnUnnamedSourceSchemaIsTheSourcesCurrentDatabaseNeverAnotherSchema) {
  for (const char* schema : {"stage", "s_c"}) {
    const std::string table = std::string(schema) + ".load_orders";
    Source({schema}, "CREATE TABLE " + table + " (order_id INTEGER, region VARCHAR(10))");
    Source({schema}, "INSERT INTO " + table + " VALUES (1, 'N')");
    Source({schema}, "INSERT INTO " + table + " VALUES (2, 'S')");
  }
  for (const char* schema : {"sales", "sxc"}) {
    Source({schema}, std::string("CREATE TABLE ") + schema + ".load_orders (order_id INTEGER, regionx VARCHAR(10))");
  }
  const std::string both = SourceDatabases({"stage", "sales"});
  const std::wstring untold =
      L"Attempt to look up the source's columns has failed!\nThe source of the load column \"ORDER_ID\" could not be "
      L"looked up: The load's select reads load_orders from a schema that cannot be told, as its From (load_orders) "
      L"names no schema, the source's driver tells no current database and the table stands in more than one schema "
      L"(sales, stage)";
  // The way out each road has: only the transfer reads lt_source_schema.
  const std::map<std::string, std::wstring> wayOut = {
      {"O", L"; the From (schema.table) or lt_source_schema says which schema is read."},
      {"T", kUntoldWayOutWithoutSchemaSetting}};
  struct Case {
    std::string name;
    OdbcTestEnvironment::Attributes settings;
    std::string schema;  // the transfer's alone
    std::optional<std::wstring> refusal;  // before the road's way out
  } cases[] = {
      {"TOLD", {{"Databases", both}}, "", std::nullopt},
      {"UNTOLD", {{"Databases", both}, {"UntoldDatabase", "Yes"}}, "", untold},
      // A schema the transfer names chooses the table its select reads by its name alone.
      {"NAMED", {{"Databases", both}, {"UntoldDatabase", "Yes"}}, "stage", std::nullopt},
      {"ALIKE", {{"Databases", SourceDatabases({"s_c", "sxc"})}, {"NoSearchPatternEscape", "Yes"}}, "s_c",
       std::nullopt},
      {"ALIKE_TOLD", {{"Databases", SourceDatabases({"s_c", "sxc"})}, {"NoSearchPatternEscape", "Yes"}}, "",
       std::nullopt},
      {"ONE", {{"Databases", SourceDatabases({"stage"})}}, "", std::nullopt},
      {"ONE_UNTOLD", {{"Databases", SourceDatabases({"stage"})}, {"UntoldDatabase", "Yes"}}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // A data source's name has at most 32 characters.
    const int connection = AddSourceDriver("S_" + c.name, c.settings);
    for (const std::string road : {"O", "T"}) {
      if (road == "T" && !c.schema.empty()) continue;
      const std::string name = "ORDERS_" + road + "_" + c.name;
      const int key = AddOrdersLoad(name, road, connection, c.schema);
      owner_->messages.clear();
      EXPECT_EQ(RunLoad(key, name), !c.refusal) << name << ": " << Platform::ToUtf8(LastError());
      if (c.refusal) {
        EXPECT_EQ(LastError(), *c.refusal + wayOut.at(road)) << name;
        EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + name), (Rows{{"99", "kept"}})) << name;
        continue;
      }
      EXPECT_EQ(load_->resultCode, 1) << name;
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + name + " ORDER BY 1"),
                (Rows{{"1", ""}, {"2", ""}}))
          << name;
      EXPECT_THAT(Messages(1), Contains(HasSubstr(L"missing from the source system: load_orders.regionx"))) << name;
    }
  }
}

// A source column that need not be there is asked of the very table the load's select reads: the
// schema that qualifies the table in its From (lt_from_table), in any case and quoted; else the
// source's current database (a From that cannot be read as its words name it); where neither tells, the
// one lt_source_schema names (UNTOLD), else the one schema that holds it. lt_source_schema never chooses another than the From or the driver
// tells: one that names another schema, or a select whose schema cannot be told while more than one
// holds the table, fails the load before its pre-load action, the target as it was. Each such case
// once loaded the wrong rows or failed at the source after the target was emptied: stage's regions
// lost to sales' table without the column (LOST), stage's table without the column selected for
// sales' (SHIP). Beside them the controls that name the schema in the From load what that schema
// holds, on both ODBC roads (the TPT load names no lt_source_schema, and its refusal points to the
// From alone).
TEST_F(OdbcTransferTest, ASourceColumnIsAskedOfTheTableTheSelectReadsWhateverLtSourceSchemaNames) {
  Source({"stage"}, "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Source({"stage"}, "INSERT INTO stage.load_orders VALUES (1, 'N')");
  Source({"stage"}, "INSERT INTO stage.load_orders VALUES (2, 'S')");
  Source({"stage"}, "CREATE TABLE stage.ship_orders (order_id INTEGER)");
  Source({"stage"}, "INSERT INTO stage.ship_orders VALUES (3)");
  Source({"sales"}, "CREATE TABLE sales.load_orders (order_id INTEGER)");
  Source({"sales"}, "INSERT INTO sales.load_orders VALUES (7)");
  Source({"sales"}, "CREATE TABLE sales.ship_orders (order_id INTEGER, region VARCHAR(10))");
  Source({"sales"}, "INSERT INTO sales.ship_orders VALUES (8, 'W')");
  const std::string both = SourceDatabases({"stage", "sales"});
  const int told = AddSourceDriver("Told", {{"Databases", both}});
  const int untold = AddSourceDriver("Untold", {{"Databases", both}, {"UntoldDatabase", "Yes"}});
  const std::wstring wayOut = L"; the From alone says which schema is read (schema.table).";
  const std::wstring namedWayOut = L"; the From (schema.table) or lt_source_schema says which schema is read.";
  const Rows stageRegions = {{"1", "N"}, {"2", "S"}};
  ExpectOrdersLoads(
      {
      {"LOST", told, {"load_orders", "load_orders", "region"}, "sales",
       L"lt_source_schema names sales, but the load's select reads load_orders from stage, the current database the "
       L"source's driver tells, as its From (load_orders) names no schema" + wayOut},
      {"LOST_STAGE", told, {"load_orders", "stage.load_orders", "region"}, "stage", stageRegions},
      {"LOST_ALONE", told, {"load_orders", "load_orders", "region"}, "", stageRegions},
      {"LOST_SALES", told, {"load_orders", "sales.load_orders", "region"}, "", Rows{{"7", ""}}},
      {"UNTOLD", untold, {"load_orders", "load_orders", "region"}, "stage", stageRegions},
      {"UNTOLD_QUOTED", untold, {"load_orders", "\"STAGE\".\"Load_Orders\"", "region"}, "stage", stageRegions},
      {"UNTOLD_SALES", untold, {"load_orders", "sales.load_orders", "region"}, "", Rows{{"7", ""}}},
      {"SHIP", told, {"ship_orders", "ship_orders", "region"}, "sales",
       L"lt_source_schema names sales, but the load's select reads ship_orders from stage, the current database the "
       L"source's driver tells, as its From (ship_orders) names no schema" + wayOut},
      {"SHIP_SALES", told, {"ship_orders", "sales.ship_orders", "region"}, "SALES", Rows{{"8", "W"}}},
      {"SHIP_STAGE", told, {"ship_orders", "stage.ship_orders", "region"}, "", Rows{{"3", ""}}},
      {"QUALIFIED", told, {"load_orders", "stage.load_orders", "region"}, "sales",
       L"lt_source_schema names sales, but the load's select reads load_orders from stage, as its From "
       L"(stage.load_orders) names that schema" + wayOut},
      {"COMMENTED", told, {"load_orders", "load_orders /* stage's */", "region"}, "", stageRegions},
      {"COMMENTED_UNTOLD", untold, {"load_orders", "load_orders /* stage's */", "region"}, "",
       L"The load's select reads load_orders from a schema that cannot be told, as its From (load_orders /* stage's "
       L"*/) names no schema, the source's driver tells no current database and the table stands in more than one "
       L"schema (sales, stage)" + namedWayOut},
      },
      [&](const std::wstring& refusal) {
        return Platform::Replace(refusal, namedWayOut, kUntoldWayOutWithoutSchemaSetting);
      });
}

// A From that is a list or a join tells the schema of each table it names, as one table's name
// does: the source column is asked of that schema, with lt_source_schema empty or naming it, and a
// lt_source_schema that names another fails the load before its pre-load action. Such a From once
// could not tell: sales named was asked, and stage's regions were loaded as missing (LIST_SALES), or
// sales' regionx was taken for stage's table, which the select then failed to read after the target
// was emptied (LIST_SALESX). Where the From cannot be read (a comment, a clause of its own), its words
// name the table's schema as a list's do, lt_source_schema empty or naming it, where once the load failed
// before its pre-load action naming both holders, as though nothing told. Where they name none and the
// driver tells no current database, the source column is asked of the schema lt_source_schema names, in
// any case, and of no other: with two schemas holding load_orders and stage named, stage's region is
// found and sales' regionx is missing. Named nowhere, the load fails before its pre-load action naming
// both holders, on both ODBC roads. A catalog row counts only for the
// schema asked, also where the driver's pattern matches more (no escape: s_c matches sxc, whose
// table alone has regionx): a From that names s_c, or a named s_c, finds regionx missing, never taken
// from sxc.
TEST_F(OdbcTransferTest, AListOrJoinTellsItsTablesSchemaAndWhereTheFromCannotTellLtSourceSchemaDoes) {
  for (const char* schema : {"stage", "s_c"}) {
    const std::string table = std::string(schema) + ".load_orders";
    Source({schema}, "CREATE TABLE " + table + " (order_id INTEGER, region VARCHAR(10))");
    Source({schema}, "INSERT INTO " + table + " VALUES (1, 'N')");
    Source({schema}, "INSERT INTO " + table + " VALUES (2, 'S')");
  }
  Source({"stage"}, "CREATE TABLE stage.one_row (one INTEGER)");
  Source({"stage"}, "INSERT INTO stage.one_row VALUES (1)");
  for (const char* schema : {"sales", "sxc"}) {
    Source({schema}, std::string("CREATE TABLE ") + schema + ".load_orders (order_id INTEGER, regionx VARCHAR(10))");
    Source({schema}, std::string("INSERT INTO ") + schema + ".load_orders VALUES (7, 'W')");
  }
  const int holders = AddSourceDriver("Holders", {{"Databases", SourceDatabases({"sales", "stage"})}});
  const int holdersUntold = AddSourceDriver("HoldersUntold", {{"Databases", SourceDatabases({"sales", "stage"})},
                                                             {"DefaultDatabase", "stage"},
                                                             {"UntoldDatabase", "Yes"}});
  const int alike =
      AddSourceDriver("Alike", {{"Databases", SourceDatabases({"s_c", "sxc"})}, {"NoSearchPatternEscape", "Yes"}});
  const std::string list = "stage.load_orders, stage.one_row";
  const std::string join = "stage.load_orders INNER JOIN stage.one_row ON one_row.one = 1";
  const std::string comment = "stage.load_orders /* staged */";
  const std::string clause = "stage.load_orders WHERE order_id > 0";
  const std::string alone = "load_orders /* staged */";
  const std::wstring namedWayOut = L"; the From (schema.table) or lt_source_schema says which schema is read.";
  const auto untold = [&](const std::string& from) {
    return L"The load's select reads load_orders from a schema that cannot be told, as its From (" +
           Platform::FromUtf8(from) + L") names no schema, the source's driver tells no current database and the "
           L"table stands in more than one schema (sales, stage)" + namedWayOut;
  };
  const auto otherNamed = [](const std::string& from) {
    return L"lt_source_schema names sales, but the load's select reads load_orders from stage, as its From (" +
           Platform::FromUtf8(from) + L") names that schema; the From alone says which schema is read (schema.table).";
  };
  const Rows regions = {{"1", "N"}, {"2", "S"}};
  const Rows missing = {{"1", ""}, {"2", ""}};
  struct Case {
    std::string name;
    int connection;
    std::string from;
    std::string column;
    std::string schema;                        // lt_source_schema, which only the transfer reads
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
  } cases[] = {
      {"LIST", holders, list, "region", "", regions},
      {"LIST_NAMED", holders, list, "region", "stage", regions},
      {"LIST_OTHER", holders, list, "regionx", "stage", missing},
      {"LIST_SALES", holders, list, "region", "sales", otherNamed(list)},
      {"LIST_SALESX", holders, list, "regionx", "sales", otherNamed(list)},
      {"JOIN", holders, join, "region", "", regions},
      {"JOIN_NAMED", holders, join, "region", "STAGE", regions},
      {"JOIN_OTHER", holders, join, "regionx", "stage", missing},
      {"COMMENT", holders, comment, "region", "stage", regions},
      {"COMMENT_OTHER", holders, comment, "regionx", "stage", missing},
      {"COMMENT_UNNAMED", holders, comment, "region", "", regions},
      {"COMMENT_SALES", holders, comment, "region", "sales", otherNamed(comment)},
      {"CLAUSE", holders, clause, "region", "Stage", regions},
      {"CLAUSE_UNNAMED", holders, clause, "region", "", regions},
      {"ALONE", holdersUntold, alone, "region", "Stage", regions},
      {"ALONE_OTHER", holdersUntold, alone, "regionx", "stage", missing},
      {"ALONE_UNNAMED", holdersUntold, alone, "region", "", untold(alone)},
      {"SLIP", alike, "s_c.load_orders", "regionx", "", missing},
      {"SLIP_FOUND", alike, "s_c.load_orders", "region", "", regions},
      {"SLIP_NAMED", alike, "s_c.load_orders /* alike */", "regionx", "s_c", missing},
  };
  for (const Case& c : cases) {
    for (const std::string road : {"O", "T"}) {
      if (road == "T" && !c.schema.empty()) continue;
      const std::string name = c.name + "_" + road;
      const int key = AddOrdersLoad(name, road, c.connection, c.schema, {"load_orders", c.from, c.column});
      std::variant<std::wstring, Rows> outcome = c.outcome;
      if (road == "T" && std::holds_alternative<std::wstring>(outcome)) {
        outcome = Platform::Replace(std::get<std::wstring>(outcome), namedWayOut, kUntoldWayOutWithoutSchemaSetting);
      }
      ExpectOrdersLoad(key, name, outcome);
    }
  }
}

// The schema the load's select reads, as its From or lt_source_schema says, is asked for the table
// before the column: one that holds no such table is refused before the pre-load action, naming it
// and the schemas that hold the table, the target as it was. Asked for the column alone, such a
// schema answered "missing" for every column: the pre-load emptied the target and NULL rows were
// loaded, the task reported as complete. A From that names no schema (with a comment), where the
// driver tells no current database, with a lt_source_schema that holds nothing, or the right name with a blank or quotes around it (shown
// as SQL quotes a name, so that its own quotes are told from those around it); a table named alone
// where the driver tells no database, or one that holds no such table; a From, alone, listed or
// joined, that names a schema holding nothing; a From that cannot tell, no schema named, and no
// schema holding the table. Each beside a control that loads. A subquery's alias is no table whose
// schema can be named: its load is refused, whatever lt_source_schema names.
TEST_F(OdbcTransferTest, ASchemaThatHoldsNoSuchTableIsRefusedBeforeThePreLoadAction) {
  AddStageAndSalesOrders();
  Source({"misc"}, "CREATE TABLE misc.other (one INTEGER)");
  const int two = AddSourceDriver("Two", {{"Databases", SourceDatabases({"sales", "stage"})}});
  const int one = AddSourceDriver("One", {{"Databases", SourceDatabases({"misc", "stage"})}});
  const int untold =
      AddSourceDriver("Untold", {{"Databases", SourceDatabases({"misc", "stage"})}, {"UntoldDatabase", "Yes"}});
  const int twoUntold = AddSourceDriver("TwoUntold", {{"Databases", SourceDatabases({"sales", "stage"})},
                                                     {"DefaultDatabase", "stage"},
                                                     {"UntoldDatabase", "Yes"}});
  const std::string comment = "load_orders /* staged */";
  const std::string list = "nosuch.load_orders, stage.one_row";
  const std::string join = "stage.one_row INNER JOIN nosuch.load_orders ON one_row.one = 1";
  const std::string subquery = "(SELECT * FROM stage.load_orders) load_orders";
  const Rows regions = {{"1", "N"}, {"2", "S"}};
  const auto absent = [](const std::string& schema, const std::wstring& why, const std::wstring& holders) {
    const std::wstring shown = L"\"" + Platform::Replace(Platform::FromUtf8(schema), L"\"", L"\"\"") + L"\"";
    return L"The load's select reads load_orders from " + shown + L", as " + why +
           L", but the source holds no table load_orders in " + shown + L"; it stands in " + holders + L".";
  };
  const auto named = [&](const std::string& schema, const std::wstring& holders) {
    return absent(schema, L"lt_source_schema names that schema and its From (" + Platform::FromUtf8(comment) +
                              L") names no schema, the source's driver tells no current database",
                  holders);
  };
  const auto fromNames = [&](const std::string& from) {
    return absent("nosuch", L"its From (" + Platform::FromUtf8(from) + L") names that schema", L"sales, stage");
  };
  const std::wstring subqueryAlias =
      L"The load's select reads load_orders, the alias its From (" + Platform::FromUtf8(subquery) +
      L") gives to a subquery or another item that is not a table's name; such a load's columns can be checked only "
      L"through a table's name or a view, or not at all (lt_non_mandatory_ind other than Y).";
  ExpectOrdersLoads({
      {"COMMENT", twoUntold, {"load_orders", comment, "region"}, "nosuch", named("nosuch", L"sales, stage")},
      {"COMMENT_ONE", untold, {"load_orders", comment, "region"}, "nosuch", named("nosuch", L"stage")},
      {"COMMENT_MISC", untold, {"load_orders", comment, "region"}, "misc", named("misc", L"stage")},
      {"COMMENT_STAGE", twoUntold, {"load_orders", comment, "region"}, "STAGE", regions},
      // The right name with a blank or quotes around it names another schema.
      {"BLANK_AFTER", twoUntold, {"load_orders", comment, "region"}, "stage ", named("stage ", L"sales, stage")},
      {"BLANK_BEFORE", twoUntold, {"load_orders", comment, "region"}, " stage", named(" stage", L"sales, stage")},
      {"QUOTED", twoUntold, {"load_orders", comment, "region"}, "\"stage\"", named("\"stage\"", L"sales, stage")},
      // A table named alone, where the driver tells no database or one that holds no such table.
      {"ALONE_UNTOLD", untold, {}, "nosuch",
       absent("nosuch",
              L"lt_source_schema names that schema and its From (load_orders) names no schema, the source's driver "
              L"tells no current database",
              L"stage")},
      {"ALONE_UNTOLD_STAGE", untold, {"load_orders", "load_orders", "region"}, "stage", regions},
      {"ALONE_MISC", one, {}, "nosuch",
       absent("nosuch",
              L"lt_source_schema names that schema and its From (load_orders) names no schema, the current database "
              L"the source's driver tells (misc) holds no such table",
              L"stage")},
      {"ALONE_MISC_STAGE", one, {"load_orders", "load_orders", "region"}, "stage", regions},
      // A From that names a schema holding nothing, alone, in a list or a join, on both roads.
      {"FROM", two, {"load_orders", "nosuch.load_orders", "region"}, "", fromNames("nosuch.load_orders")},
      {"FROM_STAGE", two, {"load_orders", "stage.load_orders", "region"}, "", regions},
      {"LIST", two, {"load_orders", list, "region"}, "", fromNames(list)},
      {"JOIN", two, {"load_orders", join, "region"}, "", fromNames(join)},
      // A subquery's alias.
      {"SUBQUERY", two, {"load_orders", subquery, "region"}, "nosuch", subqueryAlias},
      {"SUBQUERY_STAGE", two, {"load_orders", subquery, "region"}, "stage", subqueryAlias},
      {"SUBQUERY_UNNAMED", two, {"load_orders", subquery, "region"}, "", subqueryAlias},
      // Where nothing tells and no schema holds the table, on both roads.
      {"NOWHERE", two, {"gone_orders", "gone_orders /* gone */", "region"}, "",
       L"The load's select reads gone_orders from a schema that cannot be told, as its From (gone_orders /* gone */) "
       L"names no schema, the current database the source's driver tells (sales) holds no such table; no schema of "
       L"the source holds it."},
  });
}

// Without a job sequence each load draws one of its own; one that cannot be drawn fails the load
// before its work files are named or its program runs, never named with a number nobody drew.
TEST_F(LoadRoadsTest, DrawsASequenceOfItsOwnWithoutAJobSequence) {
  load_->jobSequence = 0;
  const std::int32_t first = load_->GetNextSequence().Value();
  const std::int32_t second = load_->GetNextSequence().Value();
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Repository("SELECT COUNT(*) FROM kv_wrk_sequence"), (Rows{{"2"}}));
  load_->jobSequence = 9;
  EXPECT_EQ(load_->GetNextSequence().Value(), 9);

  const int key = AddRemoteScriptLoad("UNDRAWN");
  load_->jobSequence = 0;
  Repository("DROP TABLE kv_wrk_sequence");
  ::testing::internal::CaptureStderr();
  const Platform::Lookup<std::int32_t> undrawn = load_->GetNextSequence();
  ASSERT_TRUE(undrawn.IsFailed());
  EXPECT_THAT(undrawn.Failure(), ::testing::StartsWith(L"Attempt to add to kv_wrk_sequence has failed!\n"));
  EXPECT_FALSE(RunLoad(key, "UNDRAWN"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(LastError(), ::testing::StartsWith(L"Attempt to add to kv_wrk_sequence has failed!\n"));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The read of the sequence just drawn answers no number: no row, then a NULL, once each. Each fails
// the load with the reason before its work files are named or its program runs, never taking 0 for
// the number; the next draw, answered, has its number.
class UnansweredSequenceTest : public LoadRoadsTest {
 protected:
  void SetUp() override {
    std::ofstream(RepositoryAnswers()) << "match contains Select MAX(kv_sequence)\ntimes 1\ncolumns s\nend\n"
                                          "match contains Select MAX(kv_sequence)\ntimes 1\ncolumns s\nrow \\N\nend\n";
    LoadRoadsTest::SetUp();
  }
};

TEST_F(UnansweredSequenceTest, AReadOfTheDrawnSequenceWithoutANumberFailsTheLoad) {
  const int key = AddRemoteScriptLoad("UNDRAWN");
  load_->jobSequence = 0;
  ::testing::internal::CaptureStderr();
  for (const char* answer : {"no row", "NULL"}) {
    EXPECT_FALSE(RunLoad(key, "UNDRAWN")) << answer;
    EXPECT_EQ(LastError(), L"No sequence of this session was found in kv_wrk_sequence after one was added.") << answer;
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
  const Platform::Lookup<std::int32_t> drawn = load_->GetNextSequence();
  ASSERT_TRUE(drawn.IsFound());
  EXPECT_EQ(drawn.Value(), 3);
}

TEST_F(LoadRoadsTest, AppliesTransformsToTheLoadedRows) {
  Warehouse("CREATE TABLE dw.SALES (ID INTEGER, AMOUNT INTEGER, NOTE VARCHAR(20), dw_load_date DATE)");
  Warehouse("INSERT INTO dw.SALES VALUES (1, 10, NULL, DATE '2020-01-01')");
  Warehouse("INSERT INTO dw.SALES VALUES (2, 20, NULL, NULL)");
  struct Case {
    std::string name;
    std::vector<LoadColumnSeed> columns;
    std::vector<std::wstring> reported;
  };
  const std::vector<Case> cases = {
      {"none", {{.name = "AMOUNT", .transformType = "D", .transformCode = "AMOUNT * 2"}}, {}},
      {"two",
       {{.name = "AMOUNT", .transformType = "A", .transformCode = "AMOUNT + 1"},
        {.name = "NOTE", .transformType = "A", .transformCode = "'seen'"}},
       {L"UPDATE \"dw\".\"SALES\" SET \"AMOUNT\" = AMOUNT + 1,\"NOTE\" = 'seen';", L"2 rows updated"}},
      {"load date without code",
       {{.name = "AMOUNT", .transformType = "A", .transformCode = "AMOUNT + 100"},
        {.name = "dw_load_date", .transformType = "A"}},
       {L"UPDATE \"dw\".\"SALES\" SET \"AMOUNT\" = AMOUNT + 100 WHERE \"dw_load_date\" IS NULL;",
        L"1 rows updated"}},
      {"load date in other case",
       {{.name = "DW_LOAD_DATE", .transformType = "A", .transformCode = "DATE '2021-01-01'"}},
       {L"UPDATE \"dw\".\"SALES\" SET \"DW_LOAD_DATE\" = DATE '2021-01-01';", L"2 rows updated"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    const int key = Seed().AddLoadTable({.name = "SALES_" + std::to_string(++number), .columns = c.columns});
    owner_->messages.clear();
    EXPECT_TRUE(load_->ApplyAfterLoadTransforms(key, L"SALES", true, L"dw")) << c.name;
    EXPECT_EQ(Messages(1), c.reported) << c.name;
  }
  EXPECT_EQ(Warehouse("SELECT ID, AMOUNT, NOTE FROM dw.SALES ORDER BY ID"),
            (Rows{{"1", "11", "seen"}, {"2", "121", "seen"}}));
  EXPECT_TRUE(load_->ApplyAfterLoadTransforms(0, L"SALES", false, L"dw"));

  // A failing update is reported and the load goes on; a column name holding SQL stays a name,
  // unknown to the table, and nothing of it runs.
  Warehouse("CREATE TABLE dw.victim (ID INTEGER)");
  Warehouse("INSERT INTO dw.victim VALUES (1)");
  for (const std::string& column : {std::string("AMOUNT"), std::string("NOTE = 'x'; DELETE FROM dw.victim; --")}) {
    const int failing = Seed().AddLoadTable({.name = "SALES_BAD_" + std::to_string(++number),
                                             .columns = {{.name = column, .transformType = "A",
                                                          .transformCode = "NO_SUCH + 1"}}});
    owner_->messages.clear();
    EXPECT_TRUE(load_->ApplyAfterLoadTransforms(failing, L"SALES", true, L"dw")) << column;
    EXPECT_THAT(Messages(4), Contains(L"After transformation update has FAILED.")) << column;
    EXPECT_THAT(Messages(1), Contains(L"0 rows updated")) << column;
  }
  EXPECT_EQ(Warehouse("SELECT * FROM dw.victim"), (Rows{{"1"}}));
  EXPECT_EQ(Warehouse("SELECT ID, AMOUNT, NOTE FROM dw.SALES ORDER BY ID"),
            (Rows{{"1", "11", "seen"}, {"2", "121", "seen"}}));

  // The load-date column's name that the start could not read is no answer: an update is never made
  // with the built-in name in its place, and the load fails with the reason.
  frame_->loadDateColumnName = Platform::Lookup<std::wstring>::Failed(L"The names could not be read.");
  const int unnamed = Seed().AddLoadTable(
      {.name = "SALES_UNNAMED", .columns = {{.name = "AMOUNT", .transformType = "A", .transformCode = "AMOUNT + 1"}}});
  owner_->messages.clear();
  EXPECT_FALSE(load_->ApplyAfterLoadTransforms(unnamed, L"SALES", true, L"dw"));
  EXPECT_EQ(LastError(), L"The names could not be read.");
  EXPECT_TRUE(Messages(1).empty());
  EXPECT_EQ(Warehouse("SELECT ID, AMOUNT, NOTE FROM dw.SALES ORDER BY ID"),
            (Rows{{"1", "11", "seen"}, {"2", "121", "seen"}}));
}

TEST_F(LoadRoadsTest, ABteqProcedureThatCannotStartEndsWithItsOwnReason) {
  const int connection = Seed().AddConnection({.name = "BteqHost", .odbcSource = tdpid_, .databaseId = tdpid_,
                                               .workDir = (folder_ / "missing").string()});
  const int procedure = Seed().AddProcedure({.name = "refresh", .type = "T", .lines = {"SELECT 1;\n"}});
  Repository("UPDATE kv_pro_header SET ph_template_key = " + std::to_string(connection) +
             " WHERE ph_obj_key = " + std::to_string(procedure));
  load_->resultText = L"Load Completed Normally. 5 rows inserted.";
  load_->resultCode = 1;

  EXPECT_FALSE(load_->RunBteqProcedure(L"refresh", kSequence, procedure, 0));

  const std::wstring reason = L"An attempt to create the file " + Platform::FromUtf8((folder_ / "missing").string()) +
                              L"/kvl_refresh_3.ctl has failed!\nNo such file or directory";
  EXPECT_EQ(load_->resultText, reason);
  EXPECT_EQ(load_->resultCode, -3);
}

// A BTEQ procedure is found by the name it is run by (an execute task's name): a name that no
// procedure has fails the run naming it, and nothing is written.
TEST_F(LoadRoadsTest, ABteqProcedureOfANameNoProcedureHasFailsNamingIt) {
  const int procedure = Seed().AddProcedure({.name = "refresh", .type = "T", .lines = {"SELECT 1;\n"}});

  EXPECT_FALSE(load_->RunBteqProcedure(L"refresh'\nnow", kSequence, procedure, 0));

  EXPECT_EQ(load_->resultText,
            L"The specified Connection could not be found: no procedure is named \"refresh'\\nnow\".");
  EXPECT_EQ(load_->resultCode, -3);
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
}

// The logon line piped into bteq before the procedure names the procedure's connection: a database
// id that would end or split the logon (a ";" would end the command and run the rest of the id as
// a command, with the credentials after it) is refused before any file is written and bteq never
// starts.
TEST_F(LoadRoadsTest, ABteqProceduresDatabaseIdThatWouldEndOrSplitTheLogonIsRefusedBeforeBteqStarts) {
  const std::string tdpid = tdpid_;
  const std::pair<std::string, std::wstring> ids[] = {
      {tdpid + ";.os touch PWNED;", L";.os touch PWNED;\" holds a semicolon"},
      {tdpid + ",other", L",other\" holds a comma"},
      {tdpid + " other", L" other\" holds a space"},
      {tdpid + "\n.os touch PWNED", L"\\n.os touch PWNED\" holds a line break"},
      // Cut at its NUL, the id would log on to the system before it.
      {tdpid + std::string("\0.os touch PWNED", 16), L"\\x00.os touch PWNED\" holds a control character (U+0000)"},
  };
  int number = 0;
  for (const auto& [id, refusal] : ids) {
    const std::string name = "refresh_" + std::to_string(++number);
    const int connection = Seed().AddConnection({.name = "BteqHost_" + std::to_string(number), .odbcSource = tdpid_,
                                                 .databaseId = id, .workDir = Work().string()});
    const int procedure =
        Seed().AddProcedure({.name = name, .type = "T", .templateKey = connection, .lines = {"SELECT 1;\n"}});

    EXPECT_FALSE(load_->RunBteqProcedure(Platform::FromUtf8(name), kSequence, procedure, 1)) << id;

    EXPECT_EQ(load_->resultText, L"The database id of the procedure's connection \"" + Platform::FromUtf8(tdpid_) +
                                     refusal + L", which would end or split the name of the system the utility logs "
                                     L"on to: nothing is written or run.");
    EXPECT_EQ(load_->resultCode, -3);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The logon line piped into bteq carries the procedure's connection's user and password between
// double quotes: a user or password that would end the quoted value or put the rest on a line of
// its own (where bteq reads a dot command) is refused before any file is written and bteq never
// starts; the refusal names the connection and never shows the password.
TEST_F(LoadRoadsTest, ABteqProceduresUserOrPasswordThatTheLogonCannotCarryIsRefusedBeforeBteqStarts) {
  struct Case {
    std::string user;
    std::string password;
    std::wstring refusal;
    std::string authentication = "";
  };
  auto connection = [](int number) { return L"procedure's connection \"BteqHost_" + std::to_wstring(number) + L"\""; };
  const Case cases[] = {
      {"kvuser\n.os touch PWNED", "Pa55word",
       UserRefusal(L"kvuser\\n.os touch PWNED", L"a line break", connection(1))},
      {"kvuser\",\"x\"; .os touch PWNED; \"", "Pa55word",
       UserRefusal(L"kvuser\",\"x\"; .os touch PWNED; \"", L"a double quote", connection(2))},
      {"kvuser", "Sekr1t\"; .os touch PWNED; \"", PasswordRefusal(L"a double quote", connection(3))},
      {"kvuser", "Sekr1t\n.os touch PWNED", PasswordRefusal(L"a line break", connection(4))},
      {"kvuser", "Sekr1t\u2028.os touch PWNED", PasswordRefusal(L"a line break (U+2028)", connection(5))},
      {"kvuser", "Sekr1t\x1B[2J", PasswordRefusal(L"a control character (U+001B)", connection(6))},
      // Cut at its NUL, the value would log on with the part before it.
      {std::string("kv\0user", 7), "Pa55word",
       UserRefusal(L"kv\\x00user", L"a control character (U+0000)", connection(7))},
      {"kvuser", std::string("Sekr1t\0rest", 11), PasswordRefusal(L"a control character (U+0000)", connection(8))},
      // The wallet pair logs on in place of the extract pair.
      {"kvuser", "Pa55word", UserRefusal(L"run\\x00ner;", L"a control character (U+0000)", connection(9)),
       std::string("TDWalletUser~=008;run\0ner;", 26)},
      {"kvuser", "Pa55word", PasswordRefusal(L"a control character (U+0000)", connection(10)),
       std::string("TDWalletUser~=002;kvTDWalletStr~=008;Sekr1t\0x", 45)},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string suffix = std::to_string(++number);
    const int connection =
        Seed().AddConnection({.name = "BteqHost_" + suffix, .odbcSource = tdpid_, .databaseId = tdpid_,
                              .workDir = Work().string(), .extractUser = c.user, .extractPassword = c.password,
                              .authentication = c.authentication});
    const int procedure = Seed().AddProcedure(
        {.name = "refresh_" + suffix, .type = "T", .templateKey = connection, .lines = {"SELECT 1;\n"}});

    EXPECT_FALSE(load_->RunBteqProcedure(Platform::FromUtf8("refresh_" + suffix), kSequence, procedure, 1)) << suffix;

    EXPECT_EQ(load_->resultText, c.refusal);
    EXPECT_EQ(load_->resultCode, -3);
    EXPECT_EQ(load_->resultText.find(L"Sekr1t"), std::wstring::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// A connection that a run cannot do without and cannot read (no row, or a database type that is
// no number) stops the run with the connection named and the read's reason, before any file is
// written or any program starts; a load stops before its pre-load action changes the target.
TEST_F(LoadRoadsTest, AConnectionThatCannotBeReadStopsTheRunBeforeAnythingIsWrittenOrStarted) {
  constexpr int kMissing = 99999;
  const int wordType = Seed().AddConnection({.name = "WordType", .type = "W", .workDir = Work().string()});
  Repository("UPDATE kv_dbc_connect SET dc_db_type_ind = 'four' WHERE dc_obj_key = " + std::to_string(wordType));
  const int otherDatabase = Seed().AddConnection({.name = "OtherDb", .type = "D"});
  Warehouse("CREATE TABLE dw.KEPT (ID INTEGER)");
  Warehouse("INSERT INTO dw.KEPT VALUES (1)");
  const auto loadTable = [&](const std::string& name, const std::string& type, int connection, int script) {
    return Seed().AddLoadTable({.name = name,
                                .loadType = type,
                                .connectionKey = connection,
                                .database = "dw",
                                .scriptKey = script,
                                .otherColumns = {{"lt_pre_action", std::string("E")},
                                                 {"lt_pre_sql", std::string("DELETE FROM dw.KEPT")}}});
  };
  const int windowsScript =
      Seed().AddScript({.name = "win_script", .type = "W", .connectionKey = WindowsConnection(), .lines = {"echo 1"}});
  const int unreadScript =
      Seed().AddScript({.name = "unread_script", .type = "W", .connectionKey = kMissing, .lines = {"echo 1"}});
  // A script load run here reads the connections of its file actions and the warehouse's too
  // before its pre-load action.
  const int fileActions = loadTable("FILE_ACTIONS", "S", WindowsConnection(), windowsScript);
  Seed().Insert("kv_load_act", {{"la_obj_key", SqlValue{std::int64_t{fileActions}}},
                                {"la_act_number", SqlValue{std::int64_t{1}}},
                                {"la_type", std::string("A")},
                                {"la_program", std::string("copy")},
                                {"la_connect_key", SqlValue{std::int64_t{kMissing}}}});
  const int fileLoad = loadTable("FILE_LOAD", "F", WindowsConnection(), 0);
  const int xmlLoad = loadTable("XML_LOAD", "X", WindowsConnection(), 0);
  const int procedure =
      Seed().AddProcedure({.name = "unread", .type = "T", .templateKey = kMissing, .lines = {"SELECT 1;\n"}});
  // The warehouse's connection unreadable, or none marked as the warehouse's, for what it runs.
  const std::string warehouse = std::to_string(WarehouseConnection());
  const auto withWarehouse = [&](const std::string& change, const std::function<bool()>& run) {
    Repository("UPDATE kv_dbc_connect SET " + change + " WHERE dc_obj_key = " + warehouse);
    const bool ran = run();
    Repository("UPDATE kv_dbc_connect SET dc_db_type_ind = 4, dc_attributes = 'DataWarehouse;' WHERE dc_obj_key = " +
               warehouse);
    return ran;
  };
  const int scriptLoad = loadTable("SCRIPT_LOAD", "S", WindowsConnection(), windowsScript);
  const int onWarehouse = Seed().AddProcedure({.name = "on_warehouse", .type = "T", .lines = {"SELECT 1;\n"}});
  const std::wstring unreadWarehouse = L"could not be read: Attempt to read connection info has failed!\n";

  const auto missing = [](const std::wstring& role) {
    return L"The " + role + L" (key 99999) could not be read: The specified connection could not be found.";
  };
  struct Case {
    std::string name;
    std::function<bool()> run;
    std::wstring failure;  // the frame's last error begins with it
  };
  const std::vector<Case> cases = {
      {"load table's connection missing",
       [&] { return RunLoad(loadTable("MISSING", "F", kMissing, 0), "MISSING"); },
       missing(L"load table's connection")},
      {"load table's connection of a database type that is no number",
       [&] { return RunLoad(loadTable("WORD_TYPE", "F", wordType, 0), "WORD_TYPE"); },
       L"The load table's connection \"WordType\" (key " + std::to_wstring(wordType) +
           L") could not be read: Attempt to read connection info has failed!\n"},
      {"script connection missing",
       [&] { return RunLoad(loadTable("SCRIPTED", "S", otherDatabase, unreadScript), "SCRIPTED"); },
       missing(L"script connection")},
      {"connection of a file action missing", [&] { return RunLoad(fileActions, "FILE_ACTIONS"); },
       missing(L"connection of a file action")},
      {"file load", [&] { return load_->FileLoad(fileLoad, kMissing); }, missing(L"load table's connection")},
      {"XML load", [&] { return load_->XmlLoad(xmlLoad, kMissing, 0) != 0; }, missing(L"load table's connection")},
      {"TPT ODBC load", [&] { return load_->TptOdbcLoad(fileLoad, L"FILE_LOAD", kMissing); },
       missing(L"source connection")},
      {"Integration Services load", [&] { return load_->SsisLoad(fileLoad, L"FILE_LOAD", 1, 0, kMissing) != 0; },
       missing(L"source connection")},
      {"data-warehouse connection of a script load",
       [&] { return withWarehouse("dc_db_type_ind = 'four'", [&] { return RunLoad(scriptLoad, "SCRIPT_LOAD"); }); },
       L"The data-warehouse connection " + unreadWarehouse},
  };
  for (const Case& c : cases) {
    frame_->lastError.clear();
    EXPECT_FALSE(c.run()) << c.name;
    EXPECT_TRUE(LastError().starts_with(c.failure)) << c.name << ": " << Platform::ToUtf8(LastError());
  }
  // A procedure's own failure is its result text.
  EXPECT_FALSE(load_->RunBteqProcedure(L"unread", kSequence, procedure, 1));
  EXPECT_EQ(load_->resultText, missing(L"procedure's connection"));
  EXPECT_EQ(load_->resultCode, -3);
  // One without a template key runs on the warehouse's connection, which must be read as well.
  Repository("UPDATE kv_pro_header SET ph_template_key = NULL WHERE ph_obj_key = " + std::to_string(onWarehouse));
  const std::wstring named = L"The procedure's connection (it names none: the data-warehouse connection) ";
  for (const auto& [change, failure] :
       {std::pair{"dc_attributes = ''", named + L"could not be read: The specified connection could not be found."},
        std::pair{"dc_db_type_ind = 'four'", named + unreadWarehouse}}) {
    EXPECT_FALSE(
        withWarehouse(change, [&] { return load_->RunBteqProcedure(L"on_warehouse", kSequence, onWarehouse, 1); }));
    EXPECT_TRUE(load_->resultText.starts_with(failure)) << Platform::ToUtf8(load_->resultText);
  }

  EXPECT_EQ(Warehouse("SELECT ID FROM dw.KEPT"), (Rows{{"1"}})) << "a pre-load action ran";
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// Inside the logon's double quotes every other character is carried: a user and password with
// blanks, ";", "/", ",", a single quote and letters beyond ASCII reach bteq's logon line as they
// are, read from its environment.
TEST_F(LoadRoadsTest, ABteqProceduresOrdinaryUserAndPasswordReachTheLogonAsTheyAre) {
  const std::string user = "kv user;/,'J\u00fcrgen";
  const std::string password = "Pa55 w;o/r,d'\u00fc$HOME`id`\\";
  const int connection = Seed().AddConnection({.name = "BteqHost", .odbcSource = tdpid_, .databaseId = tdpid_,
                                               .workDir = Work().string(), .extractUser = user,
                                               .extractPassword = password});
  const int procedure =
      Seed().AddProcedure({.name = "refresh", .type = "T", .templateKey = connection, .lines = {"SELECT 1;\n"}});
  WriteScenario("[bteq]\nstdout=  *** Query completed.\nexit=0\n");

  EXPECT_TRUE(load_->RunBteqProcedure(L"refresh", kSequence, procedure, 1)) << Platform::ToUtf8(load_->resultText);

  EXPECT_EQ(load_->resultText, L"Update Completed Normally");
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, "bteq");
  EXPECT_EQ(journal[0].environment.at("KVL_USER"), user);
  EXPECT_EQ(journal[0].environment.at("KVL_PWD"), password);
  ASSERT_TRUE(journal[0].standardInput.has_value());
  EXPECT_EQ(journal[0].standardInput->substr(0, journal[0].standardInput->find('\n')),
            ".LOGON " + tdpid_ + "/\"" + user + "\",\"" + password + "\";");
  // The password stands in no file.
  for (const auto& file : std::filesystem::directory_iterator(Work())) {
    EXPECT_THAT(FileText(file.path()), Not(HasSubstr("Pa55 w"))) << file.path();
  }
}

// A connection-properties definition with a plain field and a masked one, both for scripts.
std::string PropertiesDefinition() {
  const std::string visibility =
      R"({"databaseType":true,"databaseID":true,"odbcDataSourceName":true,"workDirectory":true,"extractUserID":true,)"
      R"("extractUserPassword":true,"administratorUserID":true,"administratorUserPassword":true,)"
      R"("defaultSchemaForBrowsing":true,"windowsHostName":true,"dbServerHomeDirectory":true,"windowsUser":true,)"
      R"("windowsUserPassword":true})";
  auto field = [](const std::string& name, bool masked) {
    return R"({"name":")" + name + R"(","type":"textbox","displayName":"d","page":"p","group":"g","required":true,)"
           R"("description":"d","order":1,"masked":)" + (masked ? std::string("true") : std::string("false")) +
           R"(,"setEnvVarForScripts":true,"documentation":false,"textBoxSettings":{"multiLineEdit":false,"length":10}})";
  };
  return R"({"ConnectionProperties":{"connectionPropertiesType":"Source","kelVarinFieldVisibility":)" + visibility +
         R"(},"uiConfigFields":[)" + field("host", false) + "," + field("token", true) + "]}";
}

// The definition of PropertiesDefinition under the key 77.
void AddPropertiesDefinition(Repository::RepositorySeed seed) {
  seed.Insert("kv_ui_config", {{"uc_key", SqlValue{std::int64_t{77}}},
                               {"uc_name", std::string("Api Props")},
                               {"uc_type", std::string("ConnectionProperties")},
                               {"uc_description", std::string("")},
                               {"uc_config_json", PropertiesDefinition()}});
}

// A configured source connection of that definition whose properties are the value document's
// `fields`; its key.
int AddConfiguredSource(Repository::RepositorySeed seed, const std::string& name, const std::filesystem::path& work,
                        const std::string& fields) {
  const int configured = seed.AddConnection({.name = name, .type = "Z", .workDir = work.string()});
  seed.Insert("kv_table_attributes", {{"ta_obj_key", SqlValue{std::int64_t{configured}}},
                                      {"ta_type", std::string("N")},
                                      {"ta_val_1", SqlValue{std::int64_t{77}}}});
  seed.Insert("kv_object_attributes", {{"oat_obj_key", SqlValue{std::int64_t{configured}}},
                                       {"oat_att_type", std::string("ConnectionProperties")},
                                       {"oat_att_values_json", R"({"uiConfigFields":[)" + fields + "]}"}});
  return configured;
}

// A value as a JSON string's text, every character below a blank escaped: scrambled values hold
// any character.
std::string JsonText(const std::wstring& value) {
  std::string text;
  for (const wchar_t c : value) {
    text += c < L' ' || c == L'"' || c == L'\\' ? Platform::ToUtf8(Platform::Format(L"\\u%04x", static_cast<int>(c)))
                                              : Platform::ToUtf8(std::wstring(1, c));
  }
  return text;
}

// A property of a value document.
std::string PropertyValue(const std::string& name, const std::string& value, const std::string& encryption,
                          bool forScripts) {
  return R"({"name":")" + name + R"(","value":")" + value + R"(","encryption":")" + encryption +
         R"(","setEnvVarForScripts":)" + (forScripts ? "true" : "false") + "}";
}

// A property stored scrambled ("encryption" kelvarin, in any case, as the definition's check reads
// it) is a secret whether its definition masks it or not: unscrambled, it reaches the script in
// its environment only, never in its wrapper.
TEST_F(LoadRoadsTest, ScriptLoadsOverConfiguredSourcesGetTheConnectionPropertiesMaskedAndScrambledOnesAsSecrets) {
  ReachWarehouseDirectly();
  const ScopedScrambleKey scrambleKey;
  AddPropertiesDefinition(Seed());
  const int configured = AddConfiguredSource(
      Seed(), "Configured", Work(),
      PropertyValue("host", "api.example", "none", true) + "," + PropertyValue("token", "T0ken'9", "none", true) +
          "," + PropertyValue("key", JsonText(Scramble(L"K3y'9")), "kelvarin", true) + "," +
          PropertyValue("pin", JsonText(Scramble(L"P1n'9")), "Kelvarin", true));
  const std::filesystem::path received = folder_ / "received.txt";
  const int script = Seed().AddScript(
      {.name = "api_load",
       .type = "W",
       .connectionKey = WindowsConnection(),
       .lines = {"echo \"$KVL_SRCCFG_host\"", "echo 'at $KVL_SRCCFG_host$'",
                 "printf '%s|%s|%s' \"$KVL_SRCCFG_token\" \"$KVL_SRCCFG_key\" \"$KVL_SRCCFG_pin\" > '" +
                     received.string() + "'"}});
  const int key = Seed().AddLoadTable(
      {.name = "API_ROWS", .loadType = "S", .connectionKey = configured, .database = "dw", .scriptKey = script});

  ASSERT_TRUE(RunLoad(key, "API_ROWS")) << Platform::ToUtf8(LastError());

  // The plain property stands in the wrapper; the masked and the scrambled ones reach the script in
  // its environment only.
  const std::string wrapper = FileText(Work() / "kvla_API_ROWS3a.sh");
  EXPECT_THAT(wrapper, HasSubstr("export KVL_SRCCFG_host='api.example'\n"));
  for (const char* secret : {"token", "key", "pin"}) {
    EXPECT_THAT(wrapper, HasSubstr("export KVL_SRCCFG_" + std::string(secret) + "\n"));
  }
  // The script's own property tokens are written as the values.
  EXPECT_THAT(wrapper, HasSubstr("echo 'at api.example'\n"));
  EXPECT_EQ(FileText(received), "T0ken'9|K3y'9|P1n'9");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Work())) {
    for (const char* secret : {"T0ken", "K3y", "P1n"}) {
      EXPECT_THAT(FileText(entry.path()), Not(HasSubstr(secret))) << entry.path();
    }
  }

  // A connection whose properties do not follow their configuration's definition stops the load.
  Repository("UPDATE kv_ui_config SET uc_config_json = '{}'");
  EXPECT_FALSE(RunLoad(key, "API_ROWS"));
  EXPECT_EQ(LastError(), L"The Connection Properties Configuration is invalid. Please update it through UI "
                         L"Configuration Maintenance.");
}

// A connection property reaches the script in its environment (KVL_SRCCFG_<name>, an encrypted one
// unscrambled) and its stored value in the wrapper, for its token: a value that holds a NUL would
// be cut there. Such a value fails the load with the variable or property and the connection named
// and the value never shown, before its pre-load action, before any file is written or the
// script runs.
TEST_F(LoadRoadsTest, AScriptLoadRefusesAConnectionPropertyThatHoldsANul) {
  ReachWarehouseDirectly();
  const ScopedScrambleKey key;
  AddPropertiesDefinition(Seed());
  Warehouse("CREATE TABLE dw.KEPT (ID INTEGER)");
  Warehouse("INSERT INTO dw.KEPT VALUES (1)");
  const int script = Seed().AddScript({.name = "api_load", .type = "W", .connectionKey = WindowsConnection(),
                                       .lines = {"echo \"at $KVL_SRCCFG_host$\" > ran.txt", "echo 1", "echo ran"}});
  const std::wstring nul(1, L'\0');
  const std::wstring cut = L" holds a control character (U+0000), which would cut the value short: nothing is "
                           L"written, run or connected.";
  struct Case {
    std::string name;
    std::string fields;
    std::wstring refusal;
  } cases[] = {
      {"ENCRYPTED",
       PropertyValue("host", "api.example", "none", false) + "," +
           PropertyValue("token", JsonText(Scramble(L"T0ken" + nul + L"9")), "kelvarin", true),
       L"The value of the variable KVL_SRCCFG_token of the source connection \"Api_ENCRYPTED\"" + cut},
      // Not a variable, the property still reaches the wrapper through its token.
      {"TOKEN", PropertyValue("host", JsonText(L"api" + nul + L".example"), "none", false),
       L"The value of the property \"host\" of the source connection \"Api_TOKEN\"" + cut},
  };
  for (const Case& c : cases) {
    const int configured = AddConfiguredSource(Seed(), "Api_" + c.name, Work(), c.fields);
    const int load = Seed().AddLoadTable({.name = c.name,
                                          .loadType = "S",
                                          .connectionKey = configured,
                                          .database = "dw",
                                          .scriptKey = script,
                                          .otherColumns = {{"lt_pre_action", std::string("E")},
                                                           {"lt_pre_sql", std::string("DELETE FROM dw.KEPT")}}});
    EXPECT_FALSE(RunLoad(load, c.name)) << c.name;
    EXPECT_EQ(LastError(), c.refusal) << c.name;
  }
  EXPECT_EQ(Warehouse("SELECT ID FROM dw.KEPT"), (Rows{{"1"}})) << "a pre-load action ran";
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
}

}  // namespace
}  // namespace Kelvarin::Testing

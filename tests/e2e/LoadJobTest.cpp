// Load tasks run by the real job runner against a tdlite repository and warehouse: FastLoad file
// loads through the fastload and bteq stand-ins (a trigger, the newest of two files, the renames,
// the utility's exit codes), an ODBC transfer from a second data source, TPT and MultiLoad file
// loads through the tbuild, tlogview and mload stand-ins, procedures held as BTEQ text, and
// script loads through the remote-execution program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <tuple>
#include <variant>

#include "platform/Text.h"
#include "platform/Time.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/metacom/TestScrambler.h"
#include "tests/support/FileText.h"
#include "tests/support/LogonRefusalTexts.h"
#include "tests/support/OrdersLoadTable.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::_;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kRecords = 10000;
constexpr char kSourcePassword[] = "Crm'pw";

// Which process above fastload a test kills while fastload loads.
enum class KilledAboveUtility {
  Shell,       // the interpreter the runner started, under which fastload's shell script runs
  Supervisor,  // the runner's own child that watches that interpreter
};

class LoadJobTest : public ::testing::Test {
 protected:
  LoadJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Data() / "done");
    fixture_.AddDataSource("crm", {{"Databases", "crm=" + (fixture_.Folder() / "crm.db").string()},
                                   {"CreateDatabases", "Yes"},
                                   {"LogonUser", "crmuser"},
                                   {"LogonPassword", kSourcePassword}});
    fixture_.AddWarehouseConnection();
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    crm_ = Seed().AddConnection({.name = "Crm",
                                 .type = "O",
                                 .odbcSource = "crm",
                                 .extractUser = "crmuser",
                                 .extractPassword = kSourcePassword,
                                 .attributes = "OdbcDsnArch~=2;64"});
    job_ = Seed().AddJob({.name = "Loads"});
    for (const char* table : {"SALES", "SALES_WARN", "SALES_FAIL"}) {
      Warehouse(std::string("CREATE TABLE dw.") + table + " (ID INTEGER, REGION VARCHAR(10), AMOUNT DECIMAL(10,2))");
    }
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }

  static Rows Engine(const std::vector<TdLite::DatabaseFile>& databases, const std::string& sql) {
    TdLite::SessionOptions options;
    options.databases = databases;
    options.createMissingDatabases = true;
    options.userName = "kvuser";
    TdLite::Session session(options);
    return TdLite::TextRows(session.Execute(sql));
  }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql); }

  // A task loading the XML file `document` into a table dw.<task> (CODE VARCHAR(5), NAME
  // VARCHAR(nameWidth)) that holds a row before the load, which its pre-load action deletes; the
  // columns take the elements `code` and `name` of each record.
  void AddXmlLoad(const std::string& task, const std::string& document, const std::string& nameWidth,
                  const std::string& code, const std::string& name) {
    std::ofstream(Data() / (task + ".xml")) << document;
    Warehouse("CREATE TABLE dw." + task + " (CODE VARCHAR(5), NAME VARCHAR(" + nameWidth + "))");
    Warehouse("INSERT INTO dw." + task + " VALUES ('K', 'kept')");
    AddTask(task, Seed().AddLoadTable({.name = task,
                                       .loadType = "X",
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .fileName = task + ".xml",
                                       .filePath = Data().string(),
                                       .columns = {{.name = "CODE", .dataType = "VARCHAR(5)", .sourceColumn = code},
                                                   {.name = "NAME", .dataType = "VARCHAR(" + nameWidth + ")",
                                                    .sourceColumn = name}},
                                       .otherColumns = {{"lt_pre_action", std::string("E")},
                                                        {"lt_pre_sql", "DELETE FROM dw." + task}}}));
  }

  // The source database `name` of the test's folder, as the engine opens it.
  std::vector<TdLite::DatabaseFile> Staged(const std::string& name) const {
    return {{name, fixture_.Folder() / (name + ".db")}};
  }
  // A data source of the source databases of the names (Staged), the first its default, with the
  // test data source's further `settings` (README.md, "The test data source's settings"), and the
  // ODBC connection "Staged_<name>" to it with the source's logon, of the data source's
  // `architecture` ("32": through the server program).
  int AddStagedSource(const std::string& name, const std::vector<std::string>& databases,
                      const OdbcTestEnvironment::Attributes& settings, const std::string& architecture = "64") {
    std::string files;
    for (const std::string& database : databases) {
      files += (files.empty() ? "" : ";") + database + "=" + (fixture_.Folder() / (database + ".db")).string();
    }
    OdbcTestEnvironment::Attributes attributes = {
        {"Databases", files}, {"LogonUser", "crmuser"}, {"LogonPassword", kSourcePassword}};
    attributes.insert(attributes.end(), settings.begin(), settings.end());
    fixture_.AddDataSource("staged_" + name, attributes);
    return Seed().AddConnection({.name = "Staged_" + name,
                                 .type = "O",
                                 .odbcSource = "staged_" + name,
                                 .workDir = Work().string(),
                                 .extractUser = "crmuser",
                                 .extractPassword = kSourcePassword,
                                 .attributes = "OdbcDsnArch~=2;" + architecture});
  }

  // A case of the orders load (OrdersLoadTable) run as a task of the job on both ODBC roads: the
  // refusal its task ends with before its pre-load action, or what its target holds.
  struct OrdersTaskCase {
    std::string name;
    int connection;
    OrdersSource source;
    std::variant<std::string, Rows> outcome;
    std::string tptRefusal = "";  // the TPT load's refusal where it differs: it reads no lt_source_schema
  };
  // Runs the job with a task <name>_O (the transfer) and <name>_T (the TPT ODBC load) for each case,
  // each into a table dw.<task> that holds (99, 'kept') before it, and checks each outcome: a refused
  // task ends E with its refusal and its target as it was, a loaded one completes with its rows.
  void ExpectOrdersTasksOnBothRoads(const std::vector<OrdersTaskCase>& cases) {
    for (const OrdersTaskCase& c : cases) {
      for (const char* road : {"O", "T"}) {
        const std::string task = c.name + "_" + road;
        Warehouse("CREATE TABLE dw." + task + " (ORDER_ID INTEGER, REGIONX VARCHAR(10))");
        Warehouse("INSERT INTO dw." + task + " VALUES (99, 'kept')");
        AddTask(task, Seed().AddLoadTable(OrdersLoadTable(task, road, c.connection, "", c.source)));
      }
    }

    RunJob();

    for (const OrdersTaskCase& c : cases) {
      for (const char* road : {"O", "T"}) {
        const std::string task = c.name + "_" + road;
        const Rows outcome = Outcome(task);
        if (const auto* refusal = std::get_if<std::string>(&c.outcome)) {
          const std::string& expected = std::string(road) == "T" && !c.tptRefusal.empty() ? c.tptRefusal : *refusal;
          EXPECT_THAT(outcome, ElementsAre(ElementsAre(_, "E", expected, _))) << task;
          EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + task), (Rows{{"99", "kept"}})) << task;
          continue;
        }
        EXPECT_THAT(outcome, ElementsAre(ElementsAre(_, "C", _, _))) << task;
        EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + task + " ORDER BY 1"),
                  std::get<Rows>(c.outcome))
            << task;
      }
    }
  }

  void AddSalesLoad(const std::string& name, const std::string& files, const std::string& options,
                    const Repository::ColumnValues& more = {}) {
    const int key = Seed().AddLoadTable({.name = name,
                                        .loadType = "F",
                                        .connectionKey = fileHost_,
                                        .database = "dw",
                                        .loadOptions = options,
                                        .fileName = files,
                                        .filePath = Data().string(),
                                        .fileDelimiter = "|",
                                        .waitAction = "E",
                                        .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                    {.name = "REGION", .dataType = "VARCHAR(10)", .sourceColumn = "r"},
                                                    {.name = "AMOUNT", .dataType = "DECIMAL(10,2)", .sourceColumn = "a"}},
                                        .otherColumns = more});
    AddTask(name, key);
  }

  // A task loading dw.TABLE (ID INTEGER, COLUMN VARCHAR(10)) with the loader the options name from
  // the file of `folder` that `files` matches, its fields split at "|".
  void AddTwoColumnFileLoad(const std::string& table, const std::string& options, const std::string& column,
                            const std::string& files, const std::filesystem::path& folder) {
    AddTask(table, Seed().AddLoadTable({.name = table,
                                        .loadType = "F",
                                        .connectionKey = fileHost_,
                                        .database = "dw",
                                        .loadOptions = options,
                                        .fileName = files,
                                        .filePath = folder.string(),
                                        .fileDelimiter = "|",
                                        .waitAction = "E",
                                        .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                    {.name = column, .dataType = "VARCHAR(10)", .sourceColumn = "c"}}}));
  }

  void AddTask(const std::string& name, int key) {
    Seed().AddTask(job_, {.name = name,
                          .objectKey = key,
                          .objectType = ObjectType::LoadTable,
                          .actionType = ActionType::Load,
                          .order = ++order_});
  }

  void WriteRecords(const std::filesystem::path& file, int first, int count) const {
    std::ofstream out(file);
    for (int i = first; i < first + count; ++i) out << i << "|R" << i % 7 << "|" << i % 1000 << ".25\n";
  }

  // The runner's PATH holds the stand-ins unless another is given; `dataSource` names the
  // repository's data source.
  void RunJob(const std::string& name = "Loads", int job = 0, const std::string& path = {},
              const std::string& dataSource = "kvrepo") {
    auto words = WithOptionValue(fixture_.JobCommandLine(name, job == 0 ? job_ : job, 1, 0), "--work-dir",
                                 Work().string());
    words = WithOptionValue(words, "--meta-dsn", dataSource);
    const std::string search = path.empty() ? std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin" : path;
    auto runner = fixture_.StartJobRunner(words, {}, {"PATH=" + search});
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }

  // fastload held in the middle of its load while a task behind it holds the runner, and the
  // victim killed: when the load's outcome is written, fastload is gone, and it has loaded nothing
  // once it would have been released.
  void RunWithFastLoadKilledAbove(KilledAboveUtility victim) {
    WriteRecords(Data() / "sales_1.dat", 1, 12);
    AddSalesLoad("SALES", "sales_*.dat", "ROUTINE=0008 FastLoad;");
    const std::filesystem::path held = fixture_.Folder() / "held";
    const int hold = Seed().AddScript(
        {.name = "HOLD", .type = "W", .connectionKey = fileHost_,
         .lines = {"while [ ! -e '" + held.string() + "' ]; do sleep 0.01; done", "echo 1", "echo held"}});
    Seed().AddTask(job_, {.name = "HOLD",
                          .objectKey = hold,
                          .objectType = ObjectType::HostScript,
                          .actionType = ActionType::Execute,
                          .order = ++order_});
    const std::filesystem::path ready = fixture_.Folder() / "fastload.ready";
    const std::filesystem::path release = fixture_.Folder() / "fastload.release";
    fixture_.WriteScenario("[fastload]\nwork=yes\nready-file=" + ready.string() +
                           "\nwait-for-file=" + release.string() + "\n");
    auto words = WithOptionValue(fixture_.JobCommandLine("Loads", job_, 1, 0), "--work-dir", Work().string());
    auto runner = fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"});

    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(ready); }, std::chrono::minutes(2)));
    const pid_t fastload = static_cast<pid_t>(std::stoi(FileText(ready)));
    const Platform::FileDescriptor fastloadEnd(static_cast<int>(::syscall(SYS_pidfd_open, fastload, 0)));
    ASSERT_TRUE(fastloadEnd.IsOpen());
    // The interpreter the runner started ("/bin/sh -c ..."): fastload's shell script runs under it.
    const std::string interpreter("/bin/sh\0-c\0", 11);
    pid_t shell = fastload;
    while (shell > 1 && !FileText("/proc/" + std::to_string(shell) + "/cmdline").starts_with(interpreter)) {
      shell = ParentOf(shell);
    }
    ASSERT_GT(shell, 1);
    const pid_t supervisor = ParentOf(shell);
    ASSERT_EQ(ParentOf(supervisor), runner->Id());
    ::kill(victim == KilledAboveUtility::Shell ? shell : supervisor, SIGKILL);

    const auto failed = [&] {
      return Query("SELECT wtr_run_status FROM kv_wrk_task_run WHERE wtr_name = 'SALES'") == Rows{{"E"}};
    };
    ASSERT_TRUE(WaitFor(failed, std::chrono::minutes(2)));
    pollfd ended{fastloadEnd.Get(), POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, 0), 1) << "fastload still runs after its task's outcome was written";
    std::ofstream(release).close();
    ASSERT_EQ(::poll(&ended, 1, 120000), 1);
    EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.SALES"), (Rows{{"0"}}));

    std::ofstream(held).close();
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
    EXPECT_EQ(Outcome("SALES"), (Rows{{"E", "E", "No result returned from fastload.", "<NULL>"}}));
    EXPECT_EQ(Outcome("HOLD"), (Rows{{"S", "C", "held", "<NULL>"}}));
  }

  Rows Query(const std::string& sql) { return fixture_.Query(sql); }
  static std::string Literal(const std::string& text) {
    return "'" + Platform::ToUtf8(Platform::Replace(Platform::FromUtf8(text), L"'", L"''")) + "'";
  }
  Rows Outcome(const std::string& task) {
    // A job with a failed task keeps its rows in the run tables.
    return Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg, wtr_inserted FROM kv_wrk_task_log "
                 "WHERE wtr_name = " + Literal(task) + " UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                 "wtr_return_msg, wtr_inserted FROM kv_wrk_task_run WHERE wtr_name = " + Literal(task));
  }
  std::vector<std::string> Messages(const std::string& table, const std::string& prefix, const std::string& task) {
    std::vector<std::string> texts;
    for (const auto& row : Query("SELECT " + prefix + "_status || ' ' || " + prefix + "_message FROM " + table +
                                 " WHERE " + prefix + "_task = '" + task + "' ORDER BY " + prefix + "_time_stamp, rowid")) {
      texts.push_back(row[0]);
    }
    return texts;
  }

  // No password on any utility's command line or in any work file; the credentials a utility got
  // in its environment reached no later one.
  void ExpectNoPasswordOutsideEnvironments() {
    EXPECT_THAT(fixture_.PlacesShowing("Pa55", Work()), IsEmpty());
    for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
      if (entry.program != "bteq" && entry.program != "mload" && entry.program != "fastload") {
        EXPECT_EQ(entry.environment.count("KVL_PWD"), 0u) << entry.program;
      }
    }
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
  int crm_ = 0;
  int job_ = 0;
  int order_ = 0;
};

TEST_F(LoadJobTest, FastLoadTasksLoadTheNewestFileAndReportTheUtilitysOutcome) {
  WriteRecords(Data() / "sales_old.dat", 900000, 5);
  WriteRecords(Data() / "sales_new.dat", 1, kRecords);
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  utimbuf times{hourAgo, hourAgo};
  utime((Data() / "sales_old.dat").c_str(), &times);
  std::ofstream(Data() / "sales.trg") << "A|B|C\n";
  WriteRecords(Data() / "warn_1.dat", 1, 20);
  WriteRecords(Data() / "fail_1.dat", 1, 20);
  Seed().SetParameter("SALES_9", "from an earlier run");
  Seed().SetParameter("SALESMAN", "kept");
  AddSalesLoad("SALES", "sales_*.dat", "ROUTINE=0008 FastLoad;LOAD_NEWEST;LOG_DETAIL;",
               {{"lt_trig_name", std::string("sales.trg")},
                {"lt_trig_path", Data().string()},
                {"lt_trig_delimiter", std::string("|")},
                {"lt_trig_prefix", std::string("SALES")},
                {"lt_file_path_rename", (Data() / "done").string()},
                {"lt_file_name_rename", std::string("$SEQUENCE$_$YYYYMMDD$.dat")}});
  AddSalesLoad("SALES_WARN", "warn_*.dat", "ROUTINE=0008 FastLoad;CHARSET=0012 LATIN1252_0A;");
  AddSalesLoad("SALES_FAIL", "fail_*.dat", "ROUTINE=0008 FastLoad;CHARSET=0004 UTF8;",
               {{"lt_file_path_rename", (Data() / "done").string()}});
  fixture_.WriteScenario(
      "[fastload]\nmatch=LATIN1252_0A\nexit=4\nwork=yes\n\n"
      "[fastload]\nmatch=UTF8\nexit=12\nstdout=**** 12:00:00 RDBMS error 2644: No more room in database\n");

  RunJob();

  EXPECT_EQ(Outcome("SALES"), (Rows{{"S", "C", "Load Completed Normally. 10000 rows inserted.", "10000"}}));
  EXPECT_EQ(Outcome("SALES_WARN"),
            (Rows{{"W", "C", "Load Completed Normally, with warnings from fastload. 20 rows inserted.", "20"}}));
  EXPECT_EQ(Outcome("SALES_FAIL"), (Rows{{"E", "E", "Load Failed.  A fatal error occurred in fastload.", "<NULL>"}}));
  EXPECT_EQ(Warehouse("SELECT COUNT(*), MIN(ID), MAX(ID) FROM dw.SALES"), (Rows{{"10000", "1", "10000"}}));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.SALES_WARN"), (Rows{{"20"}}));
  EXPECT_EQ(Warehouse("SELECT REGION, AMOUNT FROM dw.SALES WHERE ID = 1234"), (Rows{{"R2", "234.25"}}));

  const std::vector<std::string> audit = Messages("kv_wrk_audit_log", "wa", "SALES");
  EXPECT_THAT(audit, Contains("S Load Completed Normally. 10000 rows inserted."));
  EXPECT_THAT(audit, Contains(HasSubstr("sales_new.dat renamed to " + (Data() / "done").string() + "/1_")));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "SALES_FAIL"),
              Contains("E Load Failed.  A fatal error occurred in fastload."));
  // The utility's output in the error log: with LOG_DETAIL after a good run, always after a failed one.
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "SALES"),
              Contains("I      Total Inserts Applied           =  10000"));
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "SALES_FAIL"),
              Contains("I **** 12:00:00 RDBMS error 2644: No more room in database"));

  const std::string today = Platform::ToUtf8(Platform::FormatLocalTimeNow(L"%Y%m%d"));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / ("1_" + today + ".dat")));
  EXPECT_TRUE(std::filesystem::exists(Data() / "done" / ("sales_old.dat_1_" + today + ".dat")));
  EXPECT_TRUE(std::filesystem::exists(Data() / "fail_1.dat"));
  EXPECT_EQ(Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter ORDER BY 1"),
            (Rows{{"SALES_0", "A"}, {"SALES_1", "B"}, {"SALES_2", "C"}, {"SALESMAN", "kept"}}));

  EXPECT_THAT(fixture_.PlacesShowing("Pa55", Work()), IsEmpty());
  EXPECT_EQ(StandIns::ReadJournal(fixture_.JournalFolder()).size(), 6u);  // three fastload runs and three copies of their output through bteq
}

TEST_F(LoadJobTest, LoadsMoveTheirOwnFilesAndPrefixlessTriggersAndNothingElseOfTheInbox) {
  std::filesystem::create_directories(fixture_.Folder() / "errors");
  std::ofstream(fixture_.Folder() / "job.sh") << "set DATAERROR_DIR=" << (fixture_.Folder() / "errors").string() << "\n";
  WriteRecords(Data() / "good_1.dat", 1, 20);
  WriteRecords(Data() / "fail_1.dat", 1, 20);
  std::ofstream(Data() / "good.trg") << "ready\n";
  std::ofstream(Data() / "fail.trg") << "ready\n";
  std::ofstream(Data() / "other.txt") << "not for these loads\n";
  // Triggers without a prefix: their contents become no parameters, but they are found and moved.
  for (const auto& [table, name] : {std::pair{"SALES", "good"}, std::pair{"SALES_FAIL", "fail"}}) {
    AddSalesLoad(table, std::string(name) + "_*.dat",
                 std::string("ROUTINE=0008 FastLoad;") + (name == std::string("fail") ? "CHARSET=0004 UTF8;" : ""),
                 {{"lt_trig_name", std::string(name) + ".trg"},
                  {"lt_trig_path", Data().string()},
                  {"lt_trig_path_rename", (Data() / "done").string()},
                  {"lt_file_path_rename", (Data() / "done").string()}});
  }
  fixture_.WriteScenario("[fastload]\nmatch=UTF8\nexit=12\n");

  RunJob();

  EXPECT_EQ(Outcome("SALES"), (Rows{{"S", "C", "Load Completed Normally. 20 rows inserted.", "20"}}));
  EXPECT_EQ(Outcome("SALES_FAIL"), (Rows{{"E", "E", "Load Failed.  A fatal error occurred in fastload.", "<NULL>"}}));
  auto names = [](const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(folder)) found.push_back(item.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(names(Data()), (std::vector<std::string>{"done", "other.txt"}));
  EXPECT_EQ(names(Data() / "done"), (std::vector<std::string>{"good.trg", "good_1.dat"}));
  EXPECT_EQ(names(fixture_.Folder() / "errors"), (std::vector<std::string>{"fail.trg", "fail_1.dat"}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "SALES"),
              Contains("I File " + (Data() / "good.trg").string() + " renamed to " + (Data() / "done" / "good.trg").string()));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "SALES_FAIL"),
              Contains("I File " + (Data() / "fail.trg").string() + " renamed to " +
                       (fixture_.Folder() / "errors" / "fail.trg").string()));
}

// A column name that would close its quotes and add statements stays one name on its own line of
// the control script and loads its column; one with a line break is refused before any file is
// written.
TEST_F(LoadJobTest, HostileColumnNamesStayNamesInTheControlScriptOrAreRefused) {
  const std::string hostile = "b\" (VARCHAR(5)); DROP TABLE dw.victim; --";
  Warehouse("CREATE TABLE dw.victim (ID INTEGER)");
  Warehouse("CREATE TABLE dw.ODD (ID INTEGER, \"b\"\" (VARCHAR(5)); DROP TABLE dw.victim; --\" VARCHAR(10))");
  std::ofstream(Data() / "odd_1.dat") << "1|x\n2|y\n";
  for (const auto& [table, name] : {std::pair{"ODD", hostile}, std::pair{"BROKEN", std::string("b\nDROP TABLE dw.victim;")}}) {
    AddTask(table, Seed().AddLoadTable({.name = table,
                                        .loadType = "F",
                                        .connectionKey = fileHost_,
                                        .database = "dw",
                                        .loadOptions = "ROUTINE=0008 FastLoad;",
                                        .fileName = "odd_*.dat",
                                        .filePath = Data().string(),
                                        .fileDelimiter = "|",
                                        .waitAction = "E",
                                        .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                    {.name = name, .dataType = "VARCHAR(10)", .sourceColumn = "b"}}}));
  }

  RunJob();

  EXPECT_EQ(Outcome("ODD"), (Rows{{"S", "C", "Load Completed Normally. 2 rows inserted.", "2"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.ODD ORDER BY 1"), (Rows{{"1", "x"}, {"2", "y"}}));
  std::vector<std::string> statements;
  std::ifstream script(Work() / "kvl_ODD_1.ctl");
  for (std::string line; std::getline(script, line);) {
    if (line.find("DROP TABLE dw.victim") != std::string::npos) statements.push_back(line);
  }
  const std::string quoted = "\"b\"\" (VARCHAR(5)); DROP TABLE dw.victim; --\"";
  EXPECT_EQ(statements, (std::vector<std::string>{", " + quoted + " (VARCHAR(13))", ", " + quoted, ", :" + quoted}));
  EXPECT_EQ(Outcome("BROKEN"),
            (Rows{{"E", "E",
                   "The column name \"b\\nDROP TABLE dw.victim;\" holds a line break, which would stand on a line of "
                   "its own in the utility's script: nothing is written or run.",
                   "<NULL>"}}));
  EXPECT_FALSE(std::filesystem::exists(Work() / "kvl_BROKEN_2.ctl"));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.victim"), (Rows{{"0"}}));
  // fastload ran once, for ODD, and bteq never: the good load copies no output.
  std::vector<std::string> programs;
  for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) programs.push_back(entry.program);
  EXPECT_EQ(programs, std::vector<std::string>{"fastload"});
}

// TPT's insert names its columns and fields quoted inside the literal of the job script: a column
// whose name holds both kinds of quote is loaded by either form of the insert.
TEST_F(LoadJobTest, TptLoadsFillAColumnWhoseNameHoldsQuotes) {
  std::ofstream(Data() / "quotes_1.dat") << "1|x\n2|y\n";
  for (const auto& [table, options] : {std::pair{"QUOTES_LOAD", "ROUTINE=0008 Load TPT;"},
                                       std::pair{"QUOTES_UPDATE", "ROUTINE=0010 Update TPT;"}}) {
    Warehouse(std::string("CREATE TABLE dw.") + table + " (ID INTEGER, \"b\"\"x'y\" VARCHAR(10))");
    AddTwoColumnFileLoad(table, options, "b\"x'y", "quotes_*.dat", Data());
  }

  RunJob();

  for (const std::string table : {"QUOTES_LOAD", "QUOTES_UPDATE"}) {
    EXPECT_EQ(Outcome(table), (Rows{{"S", "C", "Load Completed Normally. 2 rows sent. 2 rows inserted.", "2"}}))
        << table;
    EXPECT_EQ(Warehouse("SELECT * FROM dw." + table + " ORDER BY 1"), (Rows{{"1", "x"}, {"2", "y"}})) << table;
  }
}

// Tables whose names hold both kinds of quote and a semicolon are loaded by every utility load,
// each name one name in its script: FastLoad's, MultiLoad's, TPT's from a file and from an ODBC
// source.
TEST_F(LoadJobTest, UtilityLoadsFillATableWhoseNameHoldsQuotesAndASemicolon) {
  std::ofstream(Data() / "odd_1.dat") << "1|x\n2|y\n";
  const std::vector<TdLite::DatabaseFile> crm = {{"crm", fixture_.Folder() / "crm.db"}};
  Engine(crm, "CREATE TABLE crm.notes (id INTEGER, note VARCHAR(10))");
  Engine(crm, "INSERT INTO crm.notes VALUES (1, 'x')");
  Engine(crm, "INSERT INTO crm.notes VALUES (2, 'y')");
  const int crmWork = Seed().AddConnection({.name = "CrmWork", .type = "O", .odbcSource = "crm",
                                            .workDir = Work().string(), .extractUser = "crmuser",
                                            .extractPassword = kSourcePassword});
  const std::string odd = "'1 \"x\"; DROP TABLE v";
  auto quoted = [](const std::string& letter) { return "dw.\"" + letter + "'1 \"\"x\"\"; DROP TABLE v\""; };
  for (const auto& [letter, options] : {std::pair{"F", "ROUTINE=0008 FastLoad;"}, std::pair{"M", "ROUTINE=0009 MultiLoad;"},
                                        std::pair{"T", "ROUTINE=0008 Load TPT;"}, std::pair{"O", ""}}) {
    const std::string table = letter + odd;
    Warehouse("CREATE TABLE " + quoted(letter) + " (ID INTEGER, NOTE VARCHAR(10))");
    const bool fromOdbc = std::string(letter) == "O";
    // Loads from an ODBC source name the table as its task does.
    AddTask(table, Seed().AddLoadTable(
                       {.name = table,
                        .loadType = fromOdbc ? "T" : "F",
                        .connectionKey = fromOdbc ? crmWork : fileHost_,
                        .database = "dw",
                        .loadOptions = options,
                        .fileName = "odd_*.dat",
                        .filePath = Data().string(),
                        .fileDelimiter = "|",
                        .waitAction = "E",
                        .columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = "notes", .sourceColumn = "id"},
                                    {.name = "NOTE", .dataType = "VARCHAR(10)", .sourceTable = "notes",
                                     .sourceColumn = "note"}},
                        .otherColumns = {{"lt_from_table", std::string("notes")}}}));
  }

  RunJob();

  for (const std::string letter : {"F", "M", "T", "O"}) {
    const bool tpt = letter == "T" || letter == "O";
    EXPECT_EQ(Outcome(letter + odd), (Rows{{"S", "C",
                                     tpt ? "Load Completed Normally. 2 rows sent. 2 rows inserted."
                                         : "Load Completed Normally. 2 rows inserted.",
                                     "2"}}))
        << letter;
    EXPECT_EQ(Warehouse("SELECT * FROM " + quoted(letter) + " ORDER BY 1"), (Rows{{"1", "x"}, {"2", "y"}})) << letter;
  }
}

// Each utility load fills a column whose name is longer than 30 characters from a file whose
// folder and name hold single quotes: the script names every field as its insert does, whole, and
// the file as the utility reads it.
TEST_F(LoadJobTest, UtilityLoadsFillALongColumnFromAFileWhoseFolderAndNameHoldQuotes) {
  const std::string column = "CUSTOMER_ACCOUNT_CLASSIFICATION_A";
  ASSERT_EQ(column.size(), 33u);
  for (const auto& [letter, options] : {std::pair{"F", "ROUTINE=0008 FastLoad;"}, std::pair{"M", "ROUTINE=0009 MultiLoad;"},
                                        std::pair{"T", "ROUTINE=0008 Load TPT;"}}) {
    const std::string table = std::string("LONG_") + letter;
    const std::filesystem::path folder = Data() / (std::string("o'brien ") + letter);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "it's_1.dat") << "1|gold\n2|silver\n";
    Warehouse("CREATE TABLE dw." + table + " (ID INTEGER, " + column + " VARCHAR(10))");
    AddTwoColumnFileLoad(table, options, column, "it's_*.dat", folder);
  }

  RunJob();

  for (const std::string letter : {"F", "M", "T"}) {
    EXPECT_EQ(Outcome("LONG_" + letter), (Rows{{"S", "C",
                                               letter == "T" ? "Load Completed Normally. 2 rows sent. 2 rows inserted."
                                                             : "Load Completed Normally. 2 rows inserted.",
                                               "2"}}))
        << letter;
    EXPECT_EQ(Warehouse("SELECT ID, " + column + " FROM dw.LONG_" + letter + " ORDER BY 1"),
              (Rows{{"1", "gold"}, {"2", "silver"}}))
        << letter;
  }
}

// The data file a load found stands in its loader's script as it is on disk: a "%NAME%" that the
// parameters file defines, or a lone "%", in the file's name is no token there. The parameters'
// tokens are still replaced in the folder setting the file is found by and in the script's own
// text (its options).
TEST_F(LoadJobTest, UtilityScriptsNameTheFoundFileAsItIsOnDisk) {
  std::ofstream(fixture_.Folder() / "job.sh") << "set INBOX=" << Data().string() << "\nset FILES=x'y\nset LIMIT=4\n";
  auto withOptions = [](const std::string& routine, const std::string& options) {
    const std::string length = std::to_string(options.size());
    return routine + "OPTIONS=" + std::string(4 - length.size(), '0') + length + " " + options + ";";
  };
  struct Loader {
    std::string letter;
    std::string options;
    std::string replaced;       // the options' token replaced, as the script holds them
    std::string before, after;  // the data file's neighbours in the script
  };
  const std::vector<Loader> loaders = {
      {"F", withOptions("ROUTINE=0008 FastLoad;", "ERRLIMIT %LIMIT%"), "\nERRLIMIT 4;\n", "\nfile=", ";\n"},
      {"M", withOptions("ROUTINE=0009 MultiLoad;", "SESSIONS %LIMIT%"), "\n  SESSIONS 4\n", "\n.Import Infile '",
       "'\n"},
      {"T", withOptions("ROUTINE=0008 Load TPT;", "VARCHAR PrivateLogName = 'reader%LIMIT%'"),
       "\nVARCHAR PrivateLogName = 'reader4',\n", "VARCHAR FileName = '", "'\n"},
  };
  struct DataFile {
    std::string table, pattern, name, records;
    Rows rows;
  };
  const std::vector<DataFile> files = {
      {"TOKEN_", "da*.dat", "da%FILES%.dat", "1|gold\n2|silver\n", {{"1", "gold"}, {"2", "silver"}}},
      {"PERCENT_", "100*.dat", "100%.dat", "3|tin\n", {{"3", "tin"}}}};
  for (const Loader& loader : loaders) {
    std::filesystem::create_directories(Data() / ("in " + loader.letter));
    for (const DataFile& file : files) {
      std::ofstream(Data() / ("in " + loader.letter) / file.name) << file.records;
      const std::string table = file.table + loader.letter;
      Warehouse("CREATE TABLE dw." + table + " (ID INTEGER, NOTE VARCHAR(10))");
      AddTwoColumnFileLoad(table, loader.options, "NOTE", file.pattern, "%INBOX%/in " + loader.letter);
    }
  }

  RunJob();

  // The control script of a table's load, named after the table and the load's sequence.
  auto controlScript = [&](const std::string& table) {
    for (const auto& item : std::filesystem::directory_iterator(Work())) {
      const std::string name = item.path().filename();
      if (name.starts_with("kvl_" + table + "_") && name.ends_with(".ctl")) return FileText(item.path());
    }
    return std::string();
  };
  for (const Loader& loader : loaders) {
    for (const DataFile& file : files) {
      const std::string table = file.table + loader.letter;
      const std::string count = std::to_string(file.rows.size());
      EXPECT_EQ(Outcome(table), (Rows{{"S", "C",
                                       "Load Completed Normally." +
                                           (loader.letter == "T" ? " " + count + " rows sent." : std::string()) + " " +
                                           count + " rows inserted.",
                                       count}}))
          << table;
      EXPECT_EQ(Warehouse("SELECT * FROM dw." + table + " ORDER BY 1"), file.rows) << table;
      const std::string script = controlScript(table);
      EXPECT_THAT(script, HasSubstr(loader.before + (Data() / ("in " + loader.letter) / file.name).string() +
                                    loader.after))
          << table;
      EXPECT_THAT(script, HasSubstr(loader.replaced)) << table;
    }
  }
}

TEST_F(LoadJobTest, AnOdbcTransferTaskCopiesTheRowsOfASecondDataSource) {
  const std::vector<TdLite::DatabaseFile> crm = {{"crm", fixture_.Folder() / "crm.db"}};
  Engine(crm, "CREATE TABLE crm.customers (id INTEGER, name VARCHAR(40), city VARCHAR(40))");
  Engine(crm, "INSERT INTO crm.customers VALUES (1, 'O''Neil', 'Cork')");
  Engine(crm, "INSERT INTO crm.customers VALUES (2, 'Smith', '')");
  Engine(crm, "INSERT INTO crm.customers VALUES (3, 'Kim', 'Seoul')");
  Warehouse("CREATE TABLE dw.CUSTOMERS (CUST_ID INTEGER, CUST_NAME VARCHAR(40), CITY VARCHAR(40), SEGMENT VARCHAR(9))");
  const int key = Seed().AddLoadTable({.name = "CUSTOMERS",
                                       .loadType = "O",
                                       .connectionKey = crm_,
                                       .database = "dw",
                                       .columns = {{.name = "CUST_ID", .sourceTable = "customers", .sourceColumn = "id"},
                                                   {.name = "CUST_NAME", .sourceTable = "customers", .sourceColumn = "name"},
                                                   {.name = "CITY", .sourceTable = "customers", .sourceColumn = "city"},
                                                   {.name = "SEGMENT", .sourceTable = "customers", .sourceColumn = "segment"}},
                                       .otherColumns = {{"lt_from_table", std::string("customers")},
                                                        {"lt_transform_ind", std::string("Y")},
                                                        {"lt_non_mandatory_ind", std::string("Y")},
                                                        {"lt_missing_col_act", std::string("W")}}});
  AddTask("CUSTOMERS", key);

  RunJob();

  EXPECT_EQ(Outcome("CUSTOMERS"), (Rows{{"S", "C", "Load Completed Normally. 3 rows inserted.", "3"}}));
  EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME, CITY, SEGMENT FROM dw.CUSTOMERS ORDER BY 1"),
            (Rows{{"1", "O'Neil", "Cork", "<NULL>"}, {"2", "Smith", "<NULL>", "<NULL>"}, {"3", "Kim", "Seoul", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "CUSTOMERS"),
              Contains(HasSubstr("Warning: \r\nThe following column(s) were missing from the source system: "
                                 "customers.segment")));
}

// A load that names no source schema looks for a column that need not be there in the schema its
// select reads, on both ODBC roads: the source's current database, which its driver tells, and never
// another schema whose table of the same name has the column (taken for the select's, it emptied the
// target before the load failed at the source). A driver that tells no database, with two schemas
// holding the table, fails the task naming them before the pre-load action, pointing the transfer to
// its From or lt_source_schema and the TPT load, which reads no lt_source_schema, to a From that names
// the table with its schema or to columns that are not looked up. The
// control, a source whose one schema holds the table, loads NULL and completes, as the told source
// does.
TEST_F(LoadJobTest, AnOdbcLoadThatNamesNoSourceSchemaReadsTheSourcesCurrentDatabase) {
  Engine(Staged("stage"), "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (1, 'N')");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (2, 'S')");
  Engine(Staged("sales"), "CREATE TABLE sales.load_orders (order_id INTEGER, regionx VARCHAR(10))");
  struct Source {
    std::string name;
    std::vector<std::string> databases;
    OdbcTestEnvironment::Attributes settings;
    bool loads;
  } sources[] = {{"TOLD", {"stage", "sales"}, {}, true},
                 {"UNTOLD", {"stage", "sales"}, {{"UntoldDatabase", "Yes"}}, false},
                 {"ALONE", {"stage"}, {{"UntoldDatabase", "Yes"}}, true}};
  for (const Source& source : sources) {
    const int connection = AddStagedSource(source.name, source.databases, source.settings);
    for (const char* road : {"O", "T"}) {
      const std::string task = std::string("ORDERS_") + road + "_" + source.name;
      Warehouse("CREATE TABLE dw." + task + " (ORDER_ID INTEGER, REGIONX VARCHAR(10))");
      Warehouse("INSERT INTO dw." + task + " VALUES (99, 'kept')");
      AddTask(task, Seed().AddLoadTable(OrdersLoadTable(task, road, connection, "")));
    }
  }

  RunJob();

  for (const Source& source : sources) {
    for (const char* road : {"O", "T"}) {
      const std::string task = std::string("ORDERS_") + road + "_" + source.name;
      const Rows outcome = Outcome(task);
      if (source.loads) {
        EXPECT_THAT(outcome, ElementsAre(ElementsAre(_, "C", _, _))) << task;
        EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + task + " ORDER BY 1"),
                  (Rows{{"1", ""}, {"2", ""}}))
            << task;
        EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", task),
                    Contains(HasSubstr("missing from the source system: load_orders.regionx")))
            << task;
      } else {
        EXPECT_THAT(outcome,
                    ElementsAre(ElementsAre(
                        _, "E",
                        "Attempt to look up the source's columns has failed!\nThe source of the load column "
                        "\"ORDER_ID\" could not be looked up: The load's select reads load_orders from a schema that "
                        "cannot be told, as its From (load_orders) names no schema, the source's driver tells no "
                        "current database and the table stands in more than one schema (sales, stage)" +
                            std::string(road == std::string("O")
                                            ? "; the From (schema.table) or lt_source_schema says which schema is read."
                                            : "; this load reads no lt_source_schema, so only a From that names "
                                              "the table with its schema (schema.table, in a list or join too) says "
                                              "which schema is read, or no column is looked up where none need be "
                                              "there (lt_non_mandatory_ind other than Y)."),
                        _)))
            << task;
        EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + task), (Rows{{"99", "kept"}})) << task;
      }
    }
  }
}

// A load column that need not be there is asked of the very table the load's select reads, the job
// run by the real program: the schema that qualifies the table in its From, a list too (LISTED,
// which two schemas hold and which once failed though lt_source_schema named stage), else the
// source's current database; where neither tells, the one lt_source_schema names (a driver that
// tells no database: UNTOLD). A lt_source_schema that names another than the From or the driver
// tells fails the task before its pre-load action, the target as it was: once stage's regions were
// lost to sales' table without the column (LOST, and LISTED_SALES, where the list once could not
// tell), and stage's table without the column selected for sales' failed after the target was
// emptied (SHIP). So does one that holds no such table where a From that cannot be read names the
// schema in its words (LISTED_NOSUCH: once the target was emptied and NULL rows loaded, the task
// complete). Each beside its
// control, whose From names the schema, on both ODBC roads where they apply (the TPT load names no
// lt_source_schema).
TEST_F(LoadJobTest, AnOdbcLoadAsksItsColumnsOfTheTableItsSelectReadsWhateverLtSourceSchemaNames) {
  Engine(Staged("stage"), "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (1, 'N')");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (2, 'S')");
  Engine(Staged("stage"), "CREATE TABLE stage.ship_orders (order_id INTEGER)");
  Engine(Staged("stage"), "INSERT INTO stage.ship_orders VALUES (3)");
  Engine(Staged("stage"), "CREATE TABLE stage.one_row (one INTEGER)");
  Engine(Staged("stage"), "INSERT INTO stage.one_row VALUES (1)");
  Engine(Staged("sales"), "CREATE TABLE sales.load_orders (order_id INTEGER)");
  Engine(Staged("sales"), "INSERT INTO sales.load_orders VALUES (7)");
  Engine(Staged("sales"), "CREATE TABLE sales.ship_orders (order_id INTEGER, region VARCHAR(10))");
  Engine(Staged("sales"), "INSERT INTO sales.ship_orders VALUES (8, 'W')");
  const int told = AddStagedSource("TOLD", {"stage", "sales"}, {});
  const int untold = AddStagedSource("UNTOLD", {"stage", "sales"}, {{"UntoldDatabase", "Yes"}});
  const std::string lookup = "Attempt to look up the source's columns has failed!\nThe source of the load column "
                             "\"ORDER_ID\" could not be looked up: ";
  const std::string wayOut = "; the From alone says which schema is read (schema.table).";
  struct Case {
    std::string name;
    std::string road;
    int connection;
    OrdersSource source;
    std::string schema;                       // lt_source_schema
    std::variant<std::string, Rows> outcome;  // the refusal, or what the target holds
  } cases[] = {
      {"LOST", "O", told, {"load_orders", "load_orders", "region"}, "sales",
       lookup + "lt_source_schema names sales, but the load's select reads load_orders from stage, the current "
                "database the source's driver tells, as its From (load_orders) names no schema" + wayOut},
      {"LOST_STAGE", "O", told, {"load_orders", "stage.load_orders", "region"}, "stage", Rows{{"1", "N"}, {"2", "S"}}},
      {"UNTOLD", "O", untold, {"load_orders", "load_orders", "region"}, "stage", Rows{{"1", "N"}, {"2", "S"}}},
      {"LISTED", "O", told, {"load_orders", "stage.load_orders, stage.one_row", "region"}, "stage",
       Rows{{"1", "N"}, {"2", "S"}}},
      {"LISTED_NOSUCH", "O", told, {"load_orders", "stage.load_orders /* listed */, stage.one_row", "region"},
       "nosuch",
       lookup + "lt_source_schema names nosuch, but the load's select reads load_orders from stage, as its From "
                "(stage.load_orders /* listed */, stage.one_row) names that schema" + wayOut},
      {"LISTED_SALES", "O", told, {"load_orders", "stage.load_orders, stage.one_row", "region"}, "sales",
       lookup + "lt_source_schema names sales, but the load's select reads load_orders from stage, as its From "
                "(stage.load_orders, stage.one_row) names that schema" + wayOut},
      {"UNTOLD_SALES", "O", untold, {"load_orders", "sales.load_orders", "region"}, "sales", Rows{{"7", ""}}},
      {"UNTOLD_SALES_TPT", "T", untold, {"load_orders", "sales.load_orders", "region"}, "", Rows{{"7", ""}}},
      {"SHIP", "O", told, {"ship_orders", "ship_orders", "region"}, "sales",
       lookup + "lt_source_schema names sales, but the load's select reads ship_orders from stage, the current "
                "database the source's driver tells, as its From (ship_orders) names no schema" + wayOut},
      {"SHIP_SALES", "O", told, {"ship_orders", "sales.ship_orders", "region"}, "sales", Rows{{"8", "W"}}},
      {"SHIP_SALES_TPT", "T", told, {"ship_orders", "sales.ship_orders", "region"}, "", Rows{{"8", "W"}}},
  };
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.name + " (ORDER_ID INTEGER, REGIONX VARCHAR(10))");
    Warehouse("INSERT INTO dw." + c.name + " VALUES (99, 'kept')");
    AddTask(c.name, Seed().AddLoadTable(OrdersLoadTable(c.name, c.road, c.connection, c.schema, c.source)));
  }

  RunJob();

  for (const Case& c : cases) {
    const Rows outcome = Outcome(c.name);
    if (const auto* refusal = std::get_if<std::string>(&c.outcome)) {
      EXPECT_THAT(outcome, ElementsAre(ElementsAre(_, "E", *refusal, _))) << c.name;
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name), (Rows{{"99", "kept"}})) << c.name;
      continue;
    }
    EXPECT_THAT(outcome, ElementsAre(ElementsAre(_, "C", _, _))) << c.name;
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + c.name + " ORDER BY 1"),
              std::get<Rows>(c.outcome))
        << c.name;
  }
}

// A load column whose table is an alias its From gives is asked as the table the alias names, the
// job run by the real program: alone or in a join, the load's columns that need not be there load as
// the load that checks nothing does (lt_non_mandatory_ind N, the control), where once such a load
// was refused as one of a table no schema holds. An alias of a subquery fails its task before its
// pre-load action, the target as it was, naming the ways out. A source whose driver stores names in
// lower case and matches its catalog by case is asked STAGE.LOAD_ORDERS as stage.load_orders, which
// it once did not find. On both ODBC roads.
TEST_F(LoadJobTest, AnOdbcLoadAsksAnAliasAsItsTableAndNamesAsTheSourceReadsThem) {
  Engine(Staged("stage"), "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (1, 'N')");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (2, 'S')");
  Engine(Staged("stage"), "CREATE TABLE stage.one_row (one INTEGER)");
  Engine(Staged("stage"), "INSERT INTO stage.one_row VALUES (1)");
  Engine(Staged("sales"), "CREATE TABLE sales.load_orders (order_id INTEGER, regionx VARCHAR(10))");
  const int told = AddStagedSource("TOLD", {"sales", "stage"}, {});
  const int lower = AddStagedSource("LOWER", {"stage"}, {{"IdentifierCase", "Lower"}});
  const std::string subquery = "(SELECT * FROM stage.load_orders) o";
  const Rows regions = {{"1", "N"}, {"2", "S"}};
  ExpectOrdersTasksOnBothRoads(std::vector<OrdersTaskCase>({
      {"ALIAS", told, {"o", "stage.load_orders o", "region"}, regions},
      {"ALIAS_JOIN", told, {"o", "stage.one_row r INNER JOIN stage.load_orders AS o ON o.order_id >= r.one", "region"},
       regions},
      {"SUBQUERY_CONTROL", told, {"o", subquery, "region", false}, regions},
      {"SUBQUERY", told, {"o", subquery, "region"},
       "Attempt to look up the source's columns has failed!\nThe source of the load column \"ORDER_ID\" could not be "
       "looked up: The load's select reads o, the alias its From (" + subquery + ") gives to a subquery or another "
       "item that is not a table's name; such a load's columns can be checked only through a table's name or a view, "
       "or not at all (lt_non_mandatory_ind other than Y)."},
      {"FOLDED", lower, {"LOAD_ORDERS", "STAGE.LOAD_ORDERS", "REGION"}, regions},
  }));
}

// The check of a load column that need not be there refuses, before the pre-load action, what it
// cannot tell from a missing column, the job run by the real program on both ODBC roads, each case
// beside a control that loads: a column that the source's driver says it compares by case and that
// the catalog holds only in another letter case (Debian's SQLite driver, and the test driver set to
// Sensitive: once loaded NULL with success); rows of one table's name from two databases that the
// catalog names as catalogs, no schema, where nothing names the one the select reads (once the other
// database's column was found, the target emptied and the select failed; the driver tells no current
// database), while the From's qualifier names the catalog whose rows answer; a table that the From gives only under an alias, where the
// From can be read or not, and in another letter case; an alias of a From that cannot be read, also
// where the source holds a real table of that name (once asked there: every value loaded blank); a
// column the catalog does not list but the source reads, which its prepare tells, through the server
// program.
TEST_F(LoadJobTest, AnOdbcLoadRefusesWhatItsColumnCheckCannotTellFromAMissingColumn) {
  for (const char* database : {"stage", "sales"}) {
    Engine(Staged(database), std::string("CREATE TABLE ") + database + ".load_orders (order_id INTEGER, region "
                                                                       "VARCHAR(10))");
    Engine(Staged(database), std::string("INSERT INTO ") + database + ".load_orders VALUES (1, 'N'), (2, 'S')");
  }
  sqlite3* shop = nullptr;
  ASSERT_EQ(sqlite3_open((fixture_.Folder() / "shop.db").c_str(), &shop), SQLITE_OK);
  sqlite3_exec(shop, "CREATE TABLE load_orders (order_id INTEGER, region TEXT); INSERT INTO load_orders VALUES (1, 'N'), "
                     "(2, 'S');", nullptr, nullptr, nullptr);
  sqlite3_close(shop);
  fixture_.AddSqliteDataSource("shop", fixture_.Folder() / "shop.db");
  const int sqlite = Seed().AddConnection({.name = "Shop", .type = "O", .odbcSource = "shop",
                                           .workDir = Work().string(), .extractUser = "shopper",
                                           .extractPassword = "Pa55shop"});
  Engine(Staged("stage"), "CREATE TABLE stage.one_row (k INTEGER)");
  Engine(Staged("stage"), "INSERT INTO stage.one_row VALUES (1)");
  const int sensitive = AddStagedSource("SENSITIVE", {"stage"}, {{"IdentifierCase", "Sensitive"}});
  const int pooled = AddStagedSource("POOLED", {"sales", "stage"}, {{"NoSchemas", "Yes"}, {"UntoldDatabase", "Yes"}});
  const int one = AddStagedSource("ONE", {"stage"}, {{"NoSchemas", "Yes"}});
  const int told = AddStagedSource("TOLD", {"stage"}, {});
  const int served = AddStagedSource("SERVED", {"stage"}, {}, "32");
  const std::string lookup = "Attempt to look up the source's columns has failed!\nThe source of the load column ";
  const std::string otherCase =
      lookup + "\"REGIONX\" could not be looked up: The source's catalog holds no column REGION in load_orders but "
               "holds region, which differs only in letter case and is another name, as the source's driver says it "
               "compares names by case; name the column as its catalog holds it (region) or load without the check "
               "(lt_non_mandatory_ind other than Y).";
  const Rows regions = {{"1", "N"}, {"2", "S"}};
  // The refusal of a load whose From, which cannot be read, gives `item` as an alias.
  const auto unreadAlias = [&](const std::string& item, const std::string& from) {
    return lookup + "\"ORDER_ID\" could not be looked up: The load's select reads " + item + ", which its From (" +
           from + ") gives as an alias; that From cannot be read as a list or join of tables' names, so the table the "
           "alias names cannot be told: such a load's columns can be checked only through a From that is a list or "
           "join of tables' names, each with or without its alias (no comment, no clause of its own), or not at all "
           "(lt_non_mandatory_ind other than Y).";
  };
  // The refusal of a load column's table load_orders that `from` calls only by its alias o.
  const auto aliased = [&](const std::string& from) {
    return lookup + "\"ORDER_ID\" could not be looked up: The load's select reads load_orders, a table its From (" +
           from + ") calls only by its alias o: the source reads load_orders there as one more table, not the From's; "
           "name the alias as the load column's table.";
  };
  const std::string oneRow = "stage.load_orders one_row WHERE one_row.order_id > 0";
  const std::string pooledRefusal =
      lookup + "\"ORDER_ID\" could not be looked up: The load's select reads load_orders from a schema that cannot be "
               "told, as its From (load_orders /* c */) names no schema, the source's driver tells no current database "
               "and the table stands in more than one schema (sales, stage)";
  const std::string namedWayOut = "; the From (schema.table) or lt_source_schema says which schema is read.";
  const std::string unnamedWayOut =
      "; this load reads no lt_source_schema, so only a From that names the table with its schema (schema.table, in "
      "a list or join too) says which schema is read, or no column is looked up where none need be there "
      "(lt_non_mandatory_ind other than Y).";
  ExpectOrdersTasksOnBothRoads(std::vector<OrdersTaskCase>({
      {"SHOP_CASE", sqlite, {"load_orders", "load_orders", "REGION"}, otherCase},
      {"SHOP_CONTROL", sqlite, {"load_orders", "load_orders", "region"}, regions},
      {"SENSITIVE_CASE", sensitive, {"load_orders", "stage.load_orders", "REGION"}, otherCase},
      {"SENSITIVE_CONTROL", sensitive, {"load_orders", "stage.load_orders", "region"}, regions},
      {"POOLED", pooled, {"load_orders", "load_orders /* c */", "regionx"}, pooledRefusal + namedWayOut,
       pooledRefusal + unnamedWayOut},
      {"POOLED_NAMED", pooled, {"load_orders", "stage.load_orders", "region"}, regions},
      {"POOLED_CONTROL", one, {"load_orders", "stage.load_orders", "region"}, regions},
      {"ALIASED", told, {"load_orders", "stage.load_orders o", "region"}, aliased("stage.load_orders o")},
      {"ALIASED_UNREAD", told, {"load_orders", "stage.load_orders o /* c */", "region"},
       aliased("stage.load_orders o /* c */")},
      {"ALIASED_CASE", sensitive, {"load_orders", "stage.LOAD_ORDERS o", "region"}, aliased("stage.LOAD_ORDERS o")},
      {"ALIASED_CONTROL", told, {"o", "stage.load_orders o", "region"}, regions},
      {"UNREAD_ALIAS", told, {"o", "stage.load_orders o -- staged", "region"},
       unreadAlias("o", "stage.load_orders o -- staged")},
      {"ONE_ROW", told, {"one_row", oneRow, "region"}, unreadAlias("one_row", oneRow)},
      {"ONE_ROW_CONTROL", told, {"one_row", oneRow, "region", false}, regions},
      // A column its catalog does not list, which the source reads, asked of it through the server
      // program: once loaded blank.
      {"ROWID", served, {"load_orders", "stage.load_orders", "rowid"},
       lookup + "\"REGIONX\" could not be looked up: The source's catalog holds no column rowid in stage.load_orders, "
                "but the source prepares the load's select reading it (load_orders.rowid) through its From. Either "
                "the source reads a column that its catalog does not list (such as a row id): load it without the "
                "check (lt_non_mandatory_ind other than Y); or the check read another table than the select reads: "
                "name the column's table as the From names it (with its schema, or by its alias in a list or join of "
                "tables' names)."},
      {"ROWID_MISSING", served, {"load_orders", "stage.load_orders", "regionx"}, Rows{{"1", ""}, {"2", ""}}},
  }));
}

// A column the catalog lacks is asked of the source by preparing the load's select before it is
// loaded blank; a prepare that fails because the source could not answer is no answer. Each of the
// check's three prepares (whether the source prepares the select, whether it tells a column it has
// not, the column itself) failed so, as the test driver fails the N-th prepare of the runner's process
// and every one after it (its link lost), fails the task before its pre-load action with the driver's
// reason, on the transfer, the TPT ODBC load and the link road, where once the column loaded blank
// with success; so does a general error that says nothing of its cause, where the select that
// prepared before fails now too. The control fails only a fourth prepare, which the check never
// makes: it loads blank.
TEST_F(LoadJobTest, AnOdbcLoadWhoseSourceCannotAnswerItsColumnCheckFailsBeforeItsPreLoadAction) {
  Engine(Staged("stage"), "CREATE TABLE stage.load_orders (order_id INTEGER, region VARCHAR(10))");
  Engine(Staged("stage"), "INSERT INTO stage.load_orders VALUES (1, 'N'), (2, 'S')");
  Warehouse("CREATE TABLE dw.LINK_ORDERS (ORDER_ID INTEGER, REGION VARCHAR(10))");
  Warehouse("INSERT INTO dw.LINK_ORDERS VALUES (1, 'N'), (2, 'S')");
  Query("CREATE TABLE all_tab_columns (owner TEXT, table_name TEXT, column_name TEXT)");
  Query("INSERT INTO all_tab_columns VALUES ('DW', 'LINK_ORDERS', 'ORDER_ID'), ('DW', 'LINK_ORDERS', 'REGION')");
  const int staged = AddStagedSource("PREPARED", {"stage"}, {});
  const int served = AddStagedSource("SERVED", {"stage"}, {}, "32");
  const int link = Seed().AddConnection({.name = "Link"});
  const std::string driver = "[tdlite][Teradata Database] ";
  const std::string lost =
      driver + "Communication link failure: the prepare did not reach the database (KV_TDLITE_FAIL_CALL).";
  const std::string general = "the select without the column no longer prepares either: " + driver +
                              "General error: the prepare failed (KV_TDLITE_FAIL_CALL).";
  const std::string ordersUnasked =
      "Attempt to look up the source's columns has failed!\nThe source of the load column \"REGIONX\" could not be "
      "looked up: The source's catalog holds no column regionx in stage.load_orders, and whether the source reads it "
      "(load_orders.regionx) through the load's select could not be asked: ";
  struct Road {
    std::string name;
    std::string type;  // the load's
    int connection;
    OrdersSource source;
    std::string unasked;  // the refusal, before the driver's reason
  };
  const Road roads[] = {
      {"O", "O", staged, {"load_orders", "stage.load_orders", "regionx"}, ordersUnasked},
      // Through the server program, where the driver fails the server's prepares.
      {"S", "O", served, {"load_orders", "stage.load_orders", "regionx"}, ordersUnasked},
      {"T", "T", staged, {"load_orders", "stage.load_orders", "regionx"}, ordersUnasked},
      {"D", "D", link, {"LINK_ORDERS", "dw.LINK_ORDERS", "regionx"},
       "Attempt to check source column has failed!\nThe source of the load column \"REGIONX\" could not be looked "
       "up: The source's catalog holds no column regionx in DW.LINK_ORDERS, and whether the source reads it "
       "(LINK_ORDERS.regionx) through the load's select could not be asked: "},
  };
  struct Run {
    const Road& road;
    std::string task;
    std::string failCalls;  // KV_TDLITE_FAIL_CALL
    std::optional<std::string> refusal;  // nothing: the control, which loads blank
  };
  std::vector<Run> runs;
  for (const Road& road : roads) {
    for (const int failed : {1, 2, 3}) {
      runs.push_back({road, "PREPARE_" + road.name + "_" + std::to_string(failed), "prepare@" + std::to_string(failed),
                      road.unasked + lost});
    }
  }
  // The general error and the control on the transfer: the check is the same on every road.
  for (const int failed : {2, 3}) {
    runs.push_back({roads[0], "GENERAL_" + std::to_string(failed), "prepare-general@" + std::to_string(failed),
                    roads[0].unasked + general});
  }
  runs.push_back({roads[0], "PREPARE_CONTROL", "prepare@4", std::nullopt});
  // Each run a job of its own, its runner's prepares counted alone; a few at once, as more would wait
  // for the repository's lock in turn.
  constexpr std::size_t kAtOnce = 4;
  std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
  for (const Run& run : runs) {
    if (runners.size() >= kAtOnce) {
      const std::size_t oldest = runners.size() - kAtOnce;
      ASSERT_EQ(runners[oldest]->Wait(180000), Platform::WaitResult::Exited) << runs[oldest].task;
    }
    const Road& road = run.road;
    Warehouse("CREATE TABLE dw." + run.task + " (ORDER_ID INTEGER, REGIONX VARCHAR(10))");
    Warehouse("INSERT INTO dw." + run.task + " VALUES (99, 'kept')");
    const int job = Seed().AddJob({.name = run.task});
    const int table = Seed().AddLoadTable(OrdersLoadTable(run.task, road.type, road.connection, "", road.source));
    Seed().AddTask(job, {.name = run.task,
                         .objectKey = table,
                         .objectType = ObjectType::LoadTable,
                         .actionType = ActionType::Load,
                         .order = 1});
    const auto words = WithOptionValue(fixture_.JobCommandLine(run.task, job, 1, 0), "--work-dir", Work().string());
    runners.push_back(fixture_.StartJobRunner(
        words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin", "KV_TDLITE_FAIL_CALL=" + run.failCalls},
        run.task));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(runners[i]->Wait(180000), Platform::WaitResult::Exited) << runs[i].task;
  }
  for (const Run& run : runs) {
    if (run.refusal) {
      EXPECT_THAT(Outcome(run.task), ElementsAre(ElementsAre(_, "E", *run.refusal, _))) << run.task;
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + run.task), (Rows{{"99", "kept"}})) << run.task;
      continue;
    }
    EXPECT_THAT(Outcome(run.task), ElementsAre(ElementsAre(_, "C", _, _))) << run.task;
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, COALESCE(REGIONX, '') FROM dw." + run.task + " ORDER BY 1"),
              (Rows{{"1", ""}, {"2", ""}}))
        << run.task;
  }
}

// The source's user and password reach its ODBC logon, in this process or through the server
// program, as texts that end at their first NUL: the right value with more after it logged on and
// loaded. Such a value, plain or scrambled, fails its task with the connection named and the
// password never shown, and nothing is loaded.
TEST_F(LoadJobTest, AnOdbcTransferWhoseSourceUserOrPasswordHoldsANulFailsAndLoadsNothing) {
  fixture_.AddEnvironment("KVL_SCRAMBLE_KEY=" + Platform::ToUtf8(kTestScrambleKey));
  const std::vector<TdLite::DatabaseFile> crm = {{"crm", fixture_.Folder() / "crm.db"}};
  Engine(crm, "CREATE TABLE crm.customers (id INTEGER)");
  Engine(crm, "INSERT INTO crm.customers VALUES (1)");
  const std::string nul(1, '\0');
  const auto scrambled = [](const std::string& value) { return Platform::ToUtf8(Scramble(Platform::FromUtf8(value))); };
  const std::string cut = " holds a NUL (U+0000), which would cut it short: nothing was connected.";
  struct Case {
    std::string name;
    std::string architecture;
    std::string user;
    std::string password;
    std::string authentication;
    std::string refusal;
  };
  const Case cases[] = {
      {"USER_64", "64", "crmuser" + nul + "x", kSourcePassword, "",
       "The user \"crmuser\\x00x\" of the source connection \"Crm_USER_64\" holds a NUL (U+0000) at character 8, "
       "which would cut it short: nothing was connected."},
      {"PASSWORD_32", "32", "crmuser", kSourcePassword + nul + "x", "",
       "The password of the source connection \"Crm_PASSWORD_32\"" + cut},
      {"SCRAMBLED_USER_32", "32", scrambled("crmuser" + nul + "x"), kSourcePassword, "ExtUserSecMode~=1;",
       "The user \"crmuser\\x00x\" of the source connection \"Crm_SCRAMBLED_USER_32\" holds a NUL (U+0000) at "
       "character 8, which would cut it short: nothing was connected."},
      {"SCRAMBLED_PASSWORD_64", "64", "crmuser", scrambled(kSourcePassword + nul + "x"), "ExtPwdSecMode~=1;",
       "The password of the source connection \"Crm_SCRAMBLED_PASSWORD_64\"" + cut},
  };
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.name + " (CUST_ID INTEGER)");
    const int connection = Seed().AddConnection({.name = "Crm_" + c.name,
                                                 .type = "O",
                                                 .odbcSource = "crm",
                                                 .extractUser = c.user,
                                                 .extractPassword = c.password,
                                                 .attributes = "OdbcDsnArch~=2;" + c.architecture,
                                                 .authentication = c.authentication});
    AddTask(c.name,
            Seed().AddLoadTable({.name = c.name,
                                 .loadType = "O",
                                 .connectionKey = connection,
                                 .database = "dw",
                                 .columns = {{.name = "CUST_ID", .sourceTable = "customers", .sourceColumn = "id"}},
                                 .otherColumns = {{"lt_from_table", std::string("customers")},
                                                  {"lt_transform_ind", std::string("Y")}}}));
  }

  RunJob();

  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.name), (Rows{{"E", "E", c.refusal, "<NULL>"}})) << c.name;
    EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw." + c.name), (Rows{{"0"}})) << c.name;
  }
  EXPECT_THAT(fixture_.LogText("job.log"), Not(HasSubstr("Crm'pw")));
}

// A column name that would close its own quotes, and a table name that holds statements, go into
// the transfer's insert as quoted names: the rows arrive, and no statement of a name runs.
TEST_F(LoadJobTest, AnOdbcTransferWritesEachNameQuoted) {
  const std::vector<TdLite::DatabaseFile> crm = {{"crm", fixture_.Folder() / "crm.db"}};
  Engine(crm, "CREATE TABLE crm.notes (id INTEGER, note VARCHAR(10))");
  Engine(crm, "INSERT INTO crm.notes VALUES (1, 'first')");
  Warehouse("CREATE TABLE dw.victim (ID INTEGER)");
  Warehouse("INSERT INTO dw.victim VALUES (1)");
  const std::string column = "NOTE\") SELECT 1, 'x' --";
  const std::string table = "NOTES (ID) SELECT 2; DELETE FROM dw.victim; --";
  Warehouse("CREATE TABLE dw.NOTES (ID INTEGER, \"NOTE\"\") SELECT 1, 'x' --\" VARCHAR(10))");
  Warehouse("CREATE TABLE dw.\"" + table + "\" (ID INTEGER, NOTE VARCHAR(10))");
  // The transfer names the table as its task does.
  for (const auto& [name, noteColumn] :
       {std::pair{std::string("NOTES"), column}, std::pair{table, std::string("NOTE")}}) {
    AddTask(name, Seed().AddLoadTable({.name = name,
                                       .loadType = "O",
                                       .connectionKey = crm_,
                                       .database = "dw",
                                       .columns = {{.name = "ID", .sourceTable = "notes", .sourceColumn = "id"},
                                                   {.name = noteColumn, .sourceTable = "notes",
                                                    .sourceColumn = "note"}},
                                       .otherColumns = {{"lt_from_table", std::string("notes")},
                                                        {"lt_transform_ind", std::string("Y")}}}));
  }

  RunJob();

  for (const std::string& task : {std::string("NOTES"), table}) {
    EXPECT_EQ(Outcome(task), (Rows{{"S", "C", "Load Completed Normally. 1 rows inserted.", "1"}})) << task;
  }
  EXPECT_EQ(Warehouse("SELECT * FROM dw.NOTES"), (Rows{{"1", "first"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.\"" + table + "\""), (Rows{{"1", "first"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.victim"), (Rows{{"1"}}));
}

TEST_F(LoadJobTest, ThePreActionTruncatesAndRunsThePreSqlUnlessTheTableIsBeingLoaded) {
  Engine({{"crm", fixture_.Folder() / "crm.db"}}, "CREATE TABLE crm.customers (id INTEGER)");
  Engine({{"crm", fixture_.Folder() / "crm.db"}}, "INSERT INTO crm.customers VALUES (1)");
  // A second way into the warehouse whose probe answers that a utility is loading the table.
  std::ofstream(fixture_.Folder() / "answers.txt")
      << "match contains SELECT TOP 1 1 FROM dw.BUSY\nerror HY000 -2652 Operation not allowed: table is being "
         "Loaded.\nend\n";
  fixture_.AddDataSource("loading", {{"Databases", "dw=" + (fixture_.Folder() / "dw.db").string()},
                                     {"Answers", (fixture_.Folder() / "answers.txt").string()}});
  const int loading = Seed().AddConnection({.name = "Loading", .odbcSource = "loading", .databaseId = "dw",
                                            .extractUser = "kvuser", .extractPassword = "Pa55'word"});
  const int busyTarget = Seed().AddTarget({.name = "busy_target", .connectionKey = loading, .database = "dw"});
  for (const char* table : {"IDLE", "BUSY"}) {
    Warehouse(std::string("CREATE TABLE dw.") + table + " (ID INTEGER)");
    Warehouse(std::string("INSERT INTO dw.") + table + " VALUES (9)");
    const bool busy = std::string(table) == "BUSY";
    const int key = Seed().AddLoadTable(
        {.name = table,
         .loadType = "O",
         .connectionKey = crm_,
         .targetKey = busy ? busyTarget : 0,
         .database = "dw",
         .columns = {{.name = "ID", .sourceTable = "customers", .sourceColumn = "id"}},
         .otherColumns = {{"lt_from_table", std::string("customers")},
                          {"lt_transform_ind", std::string("Y")},
                          {"lt_pre_action", std::string("B")},
                          {"lt_pre_sql", std::string("INSERT INTO dw.") + table + " VALUES (0)"}}});
    AddTask(table, key);
  }

  RunJob();

  // Truncated, then the pre-SQL's row, then the load's.
  EXPECT_EQ(Outcome("IDLE"), (Rows{{"S", "C", "Load Completed Normally. 1 rows inserted.", "1"}}));
  EXPECT_EQ(Warehouse("SELECT ID FROM dw.IDLE ORDER BY 1"), (Rows{{"0"}, {"1"}}));
  // Not truncated, the pre-SQL still ran.
  EXPECT_EQ(Warehouse("SELECT ID FROM dw.BUSY ORDER BY 1"), (Rows{{"0"}, {"1"}, {"9"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "IDLE"), Contains("I Truncated table dw.IDLE. \n"));
  const std::vector<std::string> messages = Messages("kv_wrk_audit_log", "wa", "BUSY");
  EXPECT_THAT(messages, Contains("W Truncate was not completed as table dw.BUSY is being loaded. Do restart.\n"))
      << ::testing::PrintToString(messages);
  EXPECT_THAT(messages, Contains("I Table dw.BUSY PreSQL Executed.\n"));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("Truncated table dw.BUSY"))));
}

// A pre-SQL on a table that is not there fails the load before it runs: the task says what failed
// and the database's reason, one audit row says it as an error and the next the result the load
// left as it was, after the rows of the failed statement; no row is empty.
TEST_F(LoadJobTest, AFailingPreActionFailsTheLoadWithTheDatabasesReason) {
  Engine({{"crm", fixture_.Folder() / "crm.db"}}, "CREATE TABLE crm.customers (id INTEGER)");
  Warehouse("CREATE TABLE dw.PRE_FAILS (ID INTEGER)");
  AddTask("PRE_FAILS", Seed().AddLoadTable({.name = "PRE_FAILS",
                                             .loadType = "O",
                                             .connectionKey = crm_,
                                             .database = "dw",
                                             .columns = {{.name = "ID", .sourceTable = "customers", .sourceColumn = "id"}},
                                             .otherColumns = {{"lt_from_table", std::string("customers")},
                                                              {"lt_pre_action", std::string("E")},
                                                              {"lt_pre_sql", std::string("DELETE FROM dw.GONE")}}}));

  RunJob();

  const Rows outcome = Outcome("PRE_FAILS");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_EQ(outcome[0][0] + outcome[0][1], "EE");
  const std::string failed = "Attempt to execute Pre-SQL for load table has failed!\n";
  EXPECT_THAT(outcome[0][2], ::testing::StartsWith(failed + "Attempt to execute SQL statement has failed!\n"));
  EXPECT_THAT(outcome[0][2], HasSubstr("GONE"));
  const std::vector<std::string> audit = Messages("kv_wrk_audit_log", "wa", "PRE_FAILS");
  ASSERT_GE(audit.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(audit.end() - 2, audit.end()),
              ElementsAre("E " + outcome[0][2], "E No return information provided"));
  // The pre-load action says it failed, and the load then says why.
  EXPECT_EQ(std::count_if(audit.begin(), audit.end(),
                          [&](const std::string& row) { return row.find(failed) != std::string::npos; }),
            2)
      << ::testing::PrintToString(audit);
  EXPECT_THAT(audit, Contains("E " + failed));
  EXPECT_THAT(audit, Not(Contains(::testing::AnyOf("I " + failed, "I ", "E "))));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.PRE_FAILS"), (Rows{{"0"}}));
}

// A load that cannot run, on every road, fails its task with the reason before its pre-load action
// runs: its target keeps its rows, no pre-load audit row is written, and no file is written and no
// program runs. Run before, the pre-load action emptied the target of a load that then failed. The
// data-warehouse database id would end the utilities' logons. A second job runs on a repository
// whose data-warehouse id cannot be read and whose data-warehouse connection names no data source.
TEST_F(LoadJobTest, ALoadThatCannotRunLeavesItsTargetAsItWas) {
  Query("UPDATE kv_dbc_connect SET dc_database_id = 'kvrepo;x' WHERE dc_name = 'DataWarehouse'");
  const std::string warehouse = Query("SELECT dc_obj_key FROM kv_dbc_connect WHERE dc_name = 'DataWarehouse'")[0][0];
  const std::string nul(1, '\0');
  const int unix = Seed().AddConnection({.name = "UnixHost", .type = "U", .hostId = "unix1"});
  const int unixScript = Seed().AddScript({.name = "unix_load", .type = "U", .lines = {"touch ran"}});
  const int windowsScript = Seed().AddScript(
      {.name = "windows_load", .type = "W", .connectionKey = fileHost_, .lines = {"touch \"$KVL_WORKDIR/ran\""}});
  // The repository's data source takes no logon of this user.
  const int unreached = Seed().AddConnection({.name = "Unreached", .type = "O", .odbcSource = "kvrepo",
                                              .extractUser = "nobody", .extractPassword = "wrong"});
  const auto crm = [&](const std::string& name, const std::string& password) {
    return Seed().AddConnection({.name = name, .type = "O", .odbcSource = "crm", .workDir = Work().string(),
                                 .extractUser = "crmuser", .extractPassword = password});
  };
  const int lakeWithService = Seed().AddConnection({.name = "LakeService", .type = "H", .databaseType = 8});
  Seed().AddTableAttributes(lakeWithService, "B", {{"ta_text_1", std::string("CP_VYN_Host[KVH]127.0.0.1[KVH]")}});
  // The script load's parameter that its script would get cut at its NUL.
  Seed().SetParameter("SCRIPT_PARAMETER_P1", "before" + nul + "after");
  // The pre-SQL's parameter: cut at its NUL, the statement would delete every row.
  Seed().SetParameter("PRE_CUT", "ID > 0" + nul + " AND ID = 2");
  // The file load's data file is there: only its loader is missing.
  std::ofstream(Data() / "rows.dat") << "1\n";
  const std::wstring cut = L" holds a control character (U+0000), which would cut the value short: nothing is "
                           L"written, run or connected.";
  const std::wstring carried = L" than the 32767 characters a logon carries: nothing was connected.";
  const std::wstring longer = L" is longer" + carried;
  const std::wstring logonId = L"The data-warehouse database id \"kvrepo;x\" holds a semicolon, which would end or "
                               L"split the name of the system the utility logs on to: nothing is written or run.";
  struct Case {
    std::string name;
    std::string loadType;
    int connection;
    int script = 0;
    std::string options = "";
    std::wstring reason = L"";  // the task's message begins with it
    std::string whereClause = "";
    std::string transformCode = "";
    bool unreadable = false;  // the load table's row holds a value its reader cannot take
    Repository::ColumnValues more = {};  // further kv_load_tab columns, in place of those set here
  };
  // A stored text that holds a NUL would be refused where it leaves for its statement or its
  // logon, after the pre-load action: it is judged before.
  const auto dataSource = [&](const std::string& name) {
    return Seed().AddConnection({.name = name, .type = "O", .odbcSource = "crm" + nul + "x", .workDir = Work().string(),
                                 .extractUser = "crmuser", .extractPassword = kSourcePassword});
  };
  // The source's select, as the transfer would send it, holds the NUL.
  const auto selectRefusal = [](int character) {
    return L"Attempt to read source tables has failed!\nThe statement holds a NUL (U+0000) at character " +
           std::to_wstring(character) + L", which would cut it short: it was not sent.";
  };
  // The driver's reason stands in the read's error row.
  const std::wstring unreadRow = L"Attempt to read load table has failed!\n";
  const Case cases[] = {
      {"SCRIPT_KIND", "S", fileHost_, unixScript, "", L"Unable to execute a Unix script over a Windows connection"},
      {"SCRIPT_VALUE", "S", Seed().AddConnection({.name = "Own", .type = "W", .adminUser = "admin",
                                                  .adminPassword = "Sekr1t" + nul + "x"}),
       windowsScript, "", L"The password of the script's connection \"Own\"" + cut},
      {"SCRIPT_UNREACHED", "S", unreached, windowsScript, "",
       L"The script's environment could not be made: the source connection \"Unreached\" (key " +
           std::to_wstring(unreached) + L"), which tells its server and database, could not be reached. "},
      {"SCRIPT_PARAMETER", "S", fileHost_, windowsScript, "", L"The value of the variable KVL_PARAM_P1" + cut},
      {"ODBC_VALUE", "O", crm("Crm_Odbc", kSourcePassword + nul + "x"), 0, "",
       L"The password of the source connection \"Crm_Odbc\" holds a NUL (U+0000), which would cut it short: nothing "
       L"was connected."},
      // A logon carries its texts with 16-bit lengths: a longer one would arrive cut, and is refused
      // by the connect's own check before the pre-load action, the connection named.
      {"ODBC_LONG_PASSWORD", "O", crm("Crm_Long_Password", std::string(70000, 'p')), 0, "",
       L"The password of the source connection \"Crm_Long_Password\"" + longer},
      {"ODBC_LONG_USER", "O",
       Seed().AddConnection({.name = "Crm_Long_User", .type = "O", .odbcSource = "crm",
                             .extractUser = std::string(40000, 'u'), .extractPassword = kSourcePassword}),
       0, "", L"The user of the source connection \"Crm_Long_User\" is 40000 characters long, more" + carried},
      {"ODBC_LONG_SOURCE_NAME", "O",
       Seed().AddConnection({.name = "Crm_Long_Name", .type = "O", .odbcSource = std::string(40003, 'd'),
                             .extractUser = "crmuser", .extractPassword = kSourcePassword}),
       0, "",
       L"The data source name of the source connection \"Crm_Long_Name\" is 40003 characters long, more" + carried},
      // A pre-load action that would fail before it changes anything: its truncate would have run.
      {"B_EMPTY_PRE_SQL", "O", crm_, 0, "", L"No Pre-SQL exists for load table!", "", "", false,
       {{"lt_pre_action", std::string("B")}, {"lt_pre_sql", std::string(" ")}}},
      {"B_NULL_PRE_SQL", "O", crm_, 0, "", L"No Pre-SQL exists for load table!", "", "", false,
       {{"lt_pre_action", std::string("B")}, {"lt_pre_sql", nullptr}}},
      {"TPT_ODBC_VALUE", "T", crm("Crm_Tpt", kSourcePassword + nul + "x"), 0, "",
       PasswordRefusal(L"a control character (U+0000)", L"source connection \"Crm_Tpt\"")},
      // tbuild's ODBC reader logs on to the source as the transfer does, with the same lengths.
      {"TPT_ODBC_LONG_PASSWORD", "T", crm("Crm_Tpt_Long_Password", std::string(70000, 'p')), 0, "",
       L"The password of the source connection \"Crm_Tpt_Long_Password\"" + longer},
      {"TPT_ODBC_LONG_USER", "T",
       Seed().AddConnection({.name = "Crm_Tpt_Long_User", .type = "O", .odbcSource = "crm", .workDir = Work().string(),
                             .extractUser = std::string(40000, 'u'), .extractPassword = kSourcePassword}),
       0, "", L"The user of the source connection \"Crm_Tpt_Long_User\" is 40000 characters long, more" + carried},
      {"TPT_ODBC_LONG_SOURCE_NAME", "T",
       Seed().AddConnection({.name = "Crm_Tpt_Long_Name", .type = "O", .odbcSource = std::string(40003, 'd'),
                             .workDir = Work().string(), .extractUser = "crmuser", .extractPassword = kSourcePassword}),
       0, "",
       L"The data source name of the source connection \"Crm_Tpt_Long_Name\" is 40003 characters long, more" + carried},
      {"FASTLOAD", "F", fileHost_, 0, "ROUTINE=0008 FastLoad;", logonId},
      {"MULTILOAD", "F", fileHost_, 0, "ROUTINE=0009 MultiLoad;", logonId},
      {"TPT_FILE", "F", fileHost_, 0, "ROUTINE=0008 Load TPT;", logonId},
      // A routine name is matched exactly.
      {"NO_LOADER", "F", fileHost_, 0, "ROUTINE=0008 fastload;",
       L"Please Choose a Loader (i.e. FastLoad/Multiload/TPT)"},
      {"FILE_KIND", "F", crm_, 0, "",
       L"A File load is specified but the connection is an ODBC connection\n\n Change the connection to a Unix or "
       L"Windows connection"},
      {"XML_KIND", "X", unix, 0, "",
       L"An XML load is specified but the connection is a Unix connection\n\n Change the connection to a Windows "
       L"connection"},
      {"NATIVE_KIND", "N", fileHost_, 0, "",
       L"The connection is neither an ODBC nor a HADOOP connection. Unable to proceed."},
      {"PACKAGE_FOLDER", "I", crm_, 0, "",
       L"The work directory for the source connection has not been set. Unable to proceed"},
      // A Hadoop connection whose properties name no adapter service, and one that names a service
      // on a repository that holds no shared secret to sign its requests with.
      {"ADAPTER", "A", Seed().AddConnection({.name = "Lake", .type = "H", .databaseType = 8}), 0, "",
       L"VYN not configured"},
      {"ADAPTER_SECRET", "A", lakeWithService, 0, "", L"No shared secret found"},
      {"ODBC_SOURCE_NAME", "O", dataSource("Crm_Name"), 0, "",
       L"The data source name \"crm\\x00x\" of the source connection \"Crm_Name\" holds a NUL (U+0000) at character 4, "
       L"which would cut it short: nothing was connected."},
      {"TPT_ODBC_SOURCE_NAME", "T", dataSource("Crm_Tpt_Name"), 0, "",
       L"The data source name \"crm\\x00x\" of the source connection \"Crm_Tpt_Name\"" + cut},
      {"LINK_ID", "D",
       Seed().AddConnection({.name = "Linked", .otherColumns = {{"dc_dblink_id", "prod" + nul + "_archive"}}}), 0,
       "",
       L"Attempt to load load table has failed!\nThe statement holds a NUL (U+0000) at character 48, which would cut "
       L"it short: it was not sent."},
      {"WHERE_CLAUSE", "O", crm_, 0, "", selectRefusal(24), "id > 0 OR" + nul + " 1 = 1"},
      {"WHERE_PARAMETER", "O", crm("Crm_Where", kSourcePassword), 0, "", selectRefusal(26), "id = $PPRE_CUT$"},
      // The truncate comes first, the pre-SQL after it: the pre-SQL is judged before either.
      {"PRE_SQL", "O", crm_, 0, "",
       L"Attempt to execute Pre-SQL for load table has failed!\nThe statement 1 of the SQL block holds a NUL "
       L"(U+0000) at character 36, which would cut it short: no statement of the block was sent."},
      {"TRANSFORM_CODE", "O", crm_, 0, "", selectRefusal(17), "", "id + 1 OR" + nul + "x"},
      // A row that cannot be read fails with the read's reason, on the roads that read it whole
      // themselves too.
      {"FILE_UNREAD", "F", fileHost_, 0, "ROUTINE=0008 FastLoad;", unreadRow, "", "", true},
      {"SCRIPT_UNREAD", "S", fileHost_, windowsScript, "", unreadRow, "", "", true},
  };
  const Case unreadWarehouseCases[] = {
      {"NATIVE_UNREAD_ID", "N", crm("Crm_Native", kSourcePassword), 0, "",
       L"The data-warehouse database id, which names the system a utility logs on to, could not be read: "},
      {"SCRIPT_NAMELESS_WAREHOUSE", "S", fileHost_, windowsScript, "",
       L"The script's environment could not be made: the data-warehouse connection \"DataWarehouse\" (key " +
           Platform::FromUtf8(warehouse) + L"), which tells its server and database, names no data source."},
  };
  const auto loadTableColumns = [](const Case& c) {
    // A transform code is put into the select of a load whose transforms are on.
    Repository::ColumnValues columns = {
        {"lt_transform_ind", std::string(c.transformCode.empty() ? "N" : "Y")},
        {"lt_pre_action", std::string(c.name == "PRE_SQL" ? "B" : "E")},
        {"lt_pre_sql", "DELETE FROM dw." + c.name + (c.name == "PRE_SQL" ? " WHERE $PPRE_CUT$" : "")}};
    for (const auto& [name, value] : c.more) {
      const auto set =
          std::find_if(columns.begin(), columns.end(), [&](const auto& column) { return column.first == name; });
      if (set != columns.end()) {
        set->second = value;
      } else {
        columns.emplace_back(name, value);
      }
    }
    return columns;
  };
  const auto addLoad = [&](const Case& c, int job) {
    Warehouse("CREATE TABLE dw." + c.name + " (ID INTEGER)");
    Warehouse("INSERT INTO dw." + c.name + " VALUES (1)");
    Seed().AddTask(job, {.name = c.name,
                         .objectKey = Seed().AddLoadTable(
                             {.name = c.name,
                              .loadType = c.loadType,
                              .connectionKey = c.connection,
                              .database = "dw",
                              .whereClause = c.whereClause,
                              .loadOptions = c.options,
                              .fileName = "rows.dat",
                              .filePath = Data().string(),
                              .scriptKey = c.script,
                              .columns = {{.name = "ID",
                                           .dataType = "INTEGER",
                                           .sourceColumn = "id",
                                           .transformType = c.transformCode.empty() ? "" : "D",
                                           .transformCode = c.transformCode}},
                              .otherColumns = loadTableColumns(c)}),
                         .objectType = ObjectType::LoadTable,
                         .actionType = ActionType::Load,
                         .order = ++order_});
  };
  for (const Case& c : cases) {
    addLoad(c, job_);
    if (c.unreadable) Query("UPDATE kv_load_tab SET lt_file_wait = 'abc' WHERE lt_table_name = '" + c.name + "'");
  }
  const int unreadWarehouseJob = Seed().AddJob({.name = "UnreadWarehouse"});
  for (const Case& c : unreadWarehouseCases) addLoad(c, unreadWarehouseJob);

  RunJob();
  Query("UPDATE kv_dbc_connect SET dc_odbc_source = NULL WHERE dc_name = 'DataWarehouse'");
  const std::filesystem::path answers = fixture_.Folder() / "unread_id.txt";
  std::ofstream(answers) << "match contains Select dc_obj_key, dc_name, dc_database_id, dc_attributes from\nerror "
                            "42000 3807 Object 'kv_dbc_connect' does not exist.\nend\n";
  fixture_.AddDataSource("unread_id", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string() +
                                                         ";dw=" + (fixture_.Folder() / "dw.db").string()},
                                       {"LogonUser", "kvuser"},
                                       {"LogonPassword", "Pa55'word"},
                                       {"Answers", answers.string()}});
  RunJob("UnreadWarehouse", unreadWarehouseJob, {}, "unread_id");

  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(unreadWarehouseCases), std::end(unreadWarehouseCases));
  for (const Case& c : all) {
    EXPECT_THAT(Outcome(c.name), ElementsAre(ElementsAre("E", "E", StartsWith(Platform::ToUtf8(c.reason)), "<NULL>")))
        << c.name;
    EXPECT_EQ(Warehouse("SELECT ID FROM dw." + c.name), (Rows{{"1"}})) << c.name << ": its pre-load action ran";
    EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", c.name), Not(Contains(HasSubstr("PreSQL")))) << c.name;
    if (c.unreadable) {
      EXPECT_THAT(Query("SELECT wd_db_msg_desc FROM kv_wrk_error_log WHERE wd_task = '" + c.name + "'"),
                  Contains(ElementsAre(HasSubstr("Invalid character value for conversion: 'abc'"))))
          << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
  EXPECT_THAT(fixture_.LogText("job.log"), Not(HasSubstr("Sekr1t")));
}

// A data file's name stored whole (no wildcard), as its parameters make it, is known before the
// load runs: one that would end the statement of the loader's script that names it, or stand on a
// line of its own, fails the load before its pre-load action, with the file named; nothing is
// written and no utility runs. Run before, the pre-load DELETE ran and the load refused after it.
// Beside them, loads of names that fit load their files.
TEST_F(LoadJobTest, AStoredDataFileNameTheScriptCannotCarryIsRefusedBeforeThePreLoadAction) {
  Seed().SetParameter("DEMO_DATE", "2024-01-31");
  Seed().SetParameter("FILE_NAME", "orders\nx.csv");
  const std::string folder = Data().string() + "/";
  const std::string lineBreak =
      "\" holds a line break, which would stand on a line of its own in the utility's script: nothing is written or "
      "run.";
  struct Case {
    std::string name;
    std::string options;
    std::string fileName;  // as stored
    std::string file;      // as the load names it
    std::string reason;    // empty: the load runs
  };
  const Case cases[] = {
      {"FASTLOAD_SEMICOLON", "ROUTINE=0008 FastLoad;", "orders_$PDEMO_DATE$.csv;x", "orders_2024-01-31.csv;x",
       "The load file " + folder + "orders_2024-01-31.csv;x cannot be loaded: its name holds a semicolon or a line "
       "break."},
      {"MULTILOAD_LINE_BREAK", "ROUTINE=0009 MultiLoad;", "orders.csv\nx", "orders.csv\nx",
       "The load file " + folder + "orders.csv\nx cannot be loaded: its name holds a semicolon or a line break."},
      {"TPT_LINE_BREAK", "ROUTINE=0008 Load TPT;", "orders.csv\nx", "orders.csv\nx",
       "The load file \"" + folder + "orders.csv\\nx" + lineBreak},
      {"TPT_PARAMETER", "ROUTINE=0008 Load TPT;", "$PFILE_NAME$", "orders\nx.csv",
       "The load file \"" + folder + "orders\\nx.csv" + lineBreak},
      {"FASTLOAD_NAMED", "ROUTINE=0008 FastLoad;", "orders_$PDEMO_DATE$.csv", "orders_2024-01-31.csv", ""},
      {"TPT_NAMED", "ROUTINE=0008 Load TPT;", "orders.csv", "orders.csv", ""},
  };
  for (const Case& c : cases) {
    Warehouse("CREATE TABLE dw." + c.name + " (ID INTEGER, REGION VARCHAR(10), AMOUNT DECIMAL(10,2))");
    Warehouse("INSERT INTO dw." + c.name + " VALUES (99, 'kept', 0)");
    WriteRecords(Data() / c.file, 1, 2);
    AddSalesLoad(c.name, c.fileName, c.options,
                 {{"lt_pre_action", std::string("E")}, {"lt_pre_sql", "DELETE FROM dw." + c.name}});
  }

  RunJob();

  for (const Case& c : cases) {
    const Rows outcome = Outcome(c.name);
    if (c.reason.empty()) {
      EXPECT_THAT(outcome, ElementsAre(ElementsAre("S", _, _, _))) << c.name;
      EXPECT_EQ(Warehouse("SELECT ID FROM dw." + c.name + " ORDER BY 1"), (Rows{{"1"}, {"2"}})) << c.name;
      continue;
    }
    EXPECT_THAT(outcome, ElementsAre(ElementsAre("E", "E", c.reason, "<NULL>"))) << c.name;
    EXPECT_EQ(Warehouse("SELECT ID FROM dw." + c.name), (Rows{{"99"}})) << c.name << ": its pre-load action ran";
    EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", c.name), Not(Contains(HasSubstr("PreSQL")))) << c.name;
  }
  // Only the loads that ran started a utility.
  std::vector<std::string> started;
  for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) started.push_back(entry.program);
  EXPECT_THAT(started, ::testing::UnorderedElementsAre("fastload", "tbuild", "tlogview"));
}

// A load whose utility is not on the PATH says which program is missing, and nothing runs.
TEST_F(LoadJobTest, AUtilityMissingFromThePathIsNamedInTheTasksMessage) {
  WriteRecords(Data() / "sales_1.dat", 1, 3);
  AddSalesLoad("SALES", "sales_*.dat", "ROUTINE=0008 FastLoad;");
  AddSalesLoad("SALES_WARN", "sales_*.dat", "ROUTINE=0009 MultiLoad;");
  AddSalesLoad("SALES_FAIL", "sales_*.dat", "ROUTINE=0008 Load TPT;");
  const int bteqHost = Seed().AddConnection({.name = "BteqHost", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                                             .workDir = Work().string()});
  const int procedure =
      Seed().AddProcedure({.name = "BTEQ_TOTALS", .type = "T", .templateKey = bteqHost, .lines = {"SELECT 1;"}});
  Seed().AddTask(job_, {.name = "BTEQ_TOTALS", .objectKey = procedure, .objectType = ObjectType::Procedure,
                        .actionType = ActionType::Execute, .order = ++order_});
  // Only tbuild of the utilities is there: the TPT load misses its log viewer.
  const auto bin = fixture_.Folder() / "bin";
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(std::filesystem::path(KV_STANDIN_BIN) / "tbuild", bin / "tbuild");

  RunJob("Loads", 0, bin.string() + ":/usr/bin:/bin");

  const auto missing = [](const std::string& who, const std::string& program) {
    return Rows{{"E", "E", who + " the program " + program + ", which is not on the PATH of the job runner.", "<NULL>"}};
  };
  EXPECT_EQ(Outcome("SALES"), missing("This load needs", "fastload"));
  EXPECT_EQ(Outcome("SALES_WARN"), missing("This load needs", "mload"));
  EXPECT_EQ(Outcome("SALES_FAIL"), missing("This load needs", "tlogview"));
  EXPECT_EQ(Outcome("BTEQ_TOTALS"), missing("This procedure needs", "bteq"));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

TEST_F(LoadJobTest, TptAndMultiLoadTasksLoadTheirFilesAndCheckThatEveryRowArrived) {
  for (const char* table : {"SALES_M", "SALES_STRICT"}) {
    Warehouse(std::string("CREATE TABLE dw.") + table + " (ID INTEGER, REGION VARCHAR(10), AMOUNT DECIMAL(10,2))");
  }
  WriteRecords(Data() / "mload_1.dat", 1, 20);
  WriteRecords(Data() / "tpt_1.dat", 1, 5);
  std::ofstream(Data() / "tpt_1.dat", std::ios::app) << "6|only two fields\n";
  AddSalesLoad("SALES_M", "mload_*.dat", "ROUTINE=0009 MultiLoad;OPTIONS=0011 SESSIONS 2;");
  AddSalesLoad("SALES", "tpt_*.dat", "ROUTINE=0008 Load TPT;");
  AddSalesLoad("SALES_STRICT", "tpt_*.dat", "ROUTINE=0008 Load TPT;FAIL_INCOMPLETE_LOAD;");

  RunJob();

  EXPECT_EQ(Outcome("SALES_M"), (Rows{{"S", "C", "Load Completed Normally. 20 rows inserted.", "20"}}));
  EXPECT_EQ(Warehouse("SELECT COUNT(*), SUM(ID) FROM dw.SALES_M"), (Rows{{"20", "210"}}));
  EXPECT_EQ(Outcome("SALES"),
            (Rows{{"W", "C", "Load Completed Normally.Not all rows loaded. 6 rows sent. 5 rows inserted.", "5"}}));
  EXPECT_EQ(Outcome("SALES_STRICT"),
            (Rows{{"E", "E", "Load Completed Normally.Not all rows loaded. 6 rows sent. 5 rows inserted.", "5"}}));
  EXPECT_EQ(Warehouse("SELECT REGION, AMOUNT FROM dw.SALES WHERE ID = 5"), (Rows{{"R5", "5.25"}}));
  // A failed completeness check puts the job's report into the error log.
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "SALES_STRICT"), Contains("I LOAD_OPERATOR: Rows sent: 6"));

  const std::string script = FileText(Work() / "kvl_SALES_1.ctl");
  EXPECT_THAT(script, HasSubstr("VARCHAR UserPassword = @KVL_PWD,"));
  EXPECT_THAT(script, HasSubstr("'INSERT INTO \"dw\".\"SALES\"\n      (\n          :\"ID\"\n        , :\"REGION\"\n"));
  // The job variables reached tbuild through a file in memory, by a descriptor of that run alone.
  EXPECT_THAT(FileText(Work() / "kvl_SALES_1.sh"), ::testing::ContainsRegex(" -v '/dev/fd/[0-9]+' -j 'SALES' "));
  for (const auto& item : std::filesystem::directory_iterator(Work())) EXPECT_NE(item.path().extension(), ".vars");
  ExpectNoPasswordOutsideEnvironments();
}

// Killed with SIGKILL while tbuild runs: tbuild ends with the runner and writes nothing more, and
// no file holding the password is left in the work folder.
TEST_F(LoadJobTest, AKilledRunnerTakesTbuildWithItAndLeavesNoPasswordBehind) {
  WriteRecords(Data() / "tpt_1.dat", 1, 5);
  AddSalesLoad("SALES", "tpt_*.dat", "ROUTINE=0008 Load TPT;");
  // tbuild loads, then runs on, its run not yet journalled, until its runner is killed.
  fixture_.WriteScenario("[tbuild]\nwork=yes\nsleep-ms=600000\n");
  const std::string mark = "KV_E2E_RUN=" + fixture_.Folder().string();
  auto words = WithOptionValue(fixture_.JobCommandLine("Loads", job_, 1, 0), "--work-dir", Work().string());
  auto runner = fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin", mark});
  auto tbuildRuns = [&] {
    for (pid_t pid : ProcessesWithEnvironmentEntry(mark)) {
      if (FileText("/proc/" + std::to_string(pid) + "/comm") == "tbuild\n") return true;
    }
    return false;
  };
  // tbuild has read its job variables once it has loaded the rows.
  ASSERT_TRUE(WaitFor([&] { return Warehouse("SELECT COUNT(*) FROM dw.SALES") == Rows{{"5"}}; }));
  ASSERT_TRUE(tbuildRuns());

  ::kill(runner->Id(), SIGKILL);
  ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
  ASSERT_TRUE(NoProcessLeftWith(mark, 60000));
  EXPECT_THAT(StandIns::ReadJournal(fixture_.JournalFolder()), IsEmpty());
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", fixture_.Folder()), IsEmpty());
  EXPECT_EQ(Query("SELECT wtr_run_status FROM kv_wrk_task_run WHERE wtr_name = 'SALES'"), (Rows{{"R"}}));
}

// The command interpreter that runs fastload, or the supervising process above it, is killed
// while fastload waits to load: the task fails, and fastload is ended before the task's outcome
// is written, so that it never loads behind a failure report. A second task keeps the runner busy
// meanwhile, so that only the end of the load's run can have ended fastload.
TEST_F(LoadJobTest, AUtilityWhoseShellIsKilledEndsBeforeItsTasksOutcomeIsWritten) {
  RunWithFastLoadKilledAbove(KilledAboveUtility::Shell);
}

TEST_F(LoadJobTest, AUtilityWhoseSupervisingProcessIsKilledEndsBeforeItsTasksOutcomeIsWritten) {
  RunWithFastLoadKilledAbove(KilledAboveUtility::Supervisor);
}

TEST_F(LoadJobTest, BteqProcedureTasksRunTheirSqlAndTakeTheirOutcomeFromTheExitCode) {
  const int bteqConnection = Seed().AddConnection({.name = "BteqHost", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                                                   .workDir = Work().string(), .extractUser = "kvuser",
                                                   .extractPassword = "Pa55'word"});
  struct Case {
    int exitCode;
    Rows outcome;
  };
  const std::vector<Case> cases = {
      {0, {{"S", "C", "Update Completed Normally", "<NULL>"}}},
      {2, {{"W", "C", "Update Completed Normally, with warnings from bteq", "<NULL>"}}},
      {4, {{"W", "C", "Update Completed Normally, with warnings from bteq", "<NULL>"}}},
      {12, {{"E", "E", "Update Failed.  A fatal error occurred in bteq", "<NULL>"}}},
  };
  for (const Case& c : cases) {
    const std::string name = "bteq_" + std::to_string(c.exitCode);
    const int procedure = Seed().AddProcedure(
        {.name = name, .type = "T", .lines = {"INSERT INTO dw.SALES VALUES (" + std::to_string(c.exitCode) +
                                              ", 'O''Hara', 1.5);\n"}});
    Query("UPDATE kv_pro_header SET ph_template_key = " + std::to_string(bteqConnection) +
          " WHERE ph_obj_key = " + std::to_string(procedure));
    const int job = Seed().AddJob({.name = "Job_" + name});
    Seed().AddTask(job, {.name = name, .objectKey = procedure, .objectType = ObjectType::Procedure,
                         .actionType = ActionType::Execute, .order = 1});
    fixture_.WriteScenario(c.exitCode == 0 ? "" : "[bteq]\nwork=yes\nexit=" + std::to_string(c.exitCode) + "\n");
    RunJob("Job_" + name, job);
    EXPECT_EQ(Outcome(name), c.outcome) << c.exitCode;
  }
  EXPECT_EQ(Warehouse("SELECT ID, REGION FROM dw.SALES ORDER BY ID"),
            (Rows{{"0", "O'Hara"}, {"2", "O'Hara"}, {"4", "O'Hara"}, {"12", "O'Hara"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "bteq_0"), Contains("I *** Insert completed. 1 rows added.\n"));
  ExpectNoPasswordOutsideEnvironments();
}

TEST_F(LoadJobTest, ScriptLoadsOverUnixConnectionsTakeTheirResultFromTheRemoteProgramsLog) {
  const int unixHost = Seed().AddConnection({.name = "UnixHost", .type = "U", .hostId = "localhost"});
  struct Case {
    std::string name;
    std::string line;
    Rows outcome;
  };
  const std::vector<Case> cases = {
      {"SCRIPTED", "echo 'loaded 3 rows'", {{"S", "C", "Script load of SCRIPTED completed", "<NULL>"}}},
      // A failed load says why in the text the remote program's log gave.
      {"BROKEN", "echo 'no such file' && exit 3", {{"E", "E", "Script load of BROKEN failed", "<NULL>"}}},
  };
  for (const Case& c : cases) {
    const int script = Seed().AddScript({.name = c.name + "_script", .type = "U", .lines = {c.line}});
    const int key = Seed().AddLoadTable({.name = c.name, .loadType = "S", .connectionKey = unixHost,
                                         .database = "dw", .scriptKey = script});
    AddTask(c.name, key);
  }

  RunJob();

  for (const Case& c : cases) EXPECT_EQ(Outcome(c.name), c.outcome) << c.name;
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "SCRIPTED"), Contains("I loaded 3 rows"));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "BROKEN"), Contains("E Load Failed"));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "BROKEN"), Contains("E no such file"));
  EXPECT_THAT(FileText(Work() / "SCRIPTED_1.log"), HasSubstr("1\nScript load of SCRIPTED completed\n"));
  ExpectNoPasswordOutsideEnvironments();
}

TEST_F(LoadJobTest, TptLoadsCopyTheRowsOfASqliteSourceAndKeepTheWorkFilesOfAFailedJob) {
  sqlite3* source = nullptr;
  ASSERT_EQ(sqlite3_open((fixture_.Folder() / "shop.db").c_str(), &source), SQLITE_OK);
  sqlite3_exec(source,
               "CREATE TABLE orders (id INTEGER, region TEXT, amount REAL);"
               "INSERT INTO orders VALUES (1, 'O''Hara', 2.5), (2, 'North', 3.25), (3, NULL, 4);",
               nullptr, nullptr, nullptr);
  sqlite3_close(source);
  fixture_.AddSqliteDataSource("shop", fixture_.Folder() / "shop.db");
  const int shop = Seed().AddConnection({.name = "Shop", .type = "O", .odbcSource = "shop",
                                         .workDir = Work().string(), .extractUser = "shopper",
                                         .extractPassword = "Pa55shop"});
  for (const char* name : {"ORDERS", "ORDERS_FAIL"}) {
    Warehouse(std::string("CREATE TABLE dw.") + name + " (ID INTEGER, REGION VARCHAR(10), AMOUNT DECIMAL(10,2))");
    const int key = Seed().AddLoadTable(
        {.name = name, .loadType = "T", .connectionKey = shop, .database = "dw",
         .loadOptions = "FAIL_INCOMPLETE_LOAD;",
         .columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = "orders", .sourceColumn = "id"},
                     {.name = "REGION", .dataType = "VARCHAR(10)", .sourceTable = "orders", .sourceColumn = "region"},
                     {.name = "AMOUNT", .dataType = "DECIMAL(10,2)", .sourceTable = "orders", .sourceColumn = "amount"}},
         .otherColumns = {{"lt_from_table", std::string("orders")}}});
    AddTask(name, key);
  }
  // Warehouses of 20 and 21 AMPs: the same databases under data sources of their own.
  for (const int amps : {20, 21}) {
    const std::string name = "ORDERS_" + std::to_string(amps);
    const std::string source = "dw" + std::to_string(amps);
    fixture_.AddDataSource(source, {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string() + ";dw=" +
                                                      (fixture_.Folder() / "dw.db").string()},
                                    {"LogonUser", "kvuser"},
                                    {"LogonPassword", "Pa55'word"},
                                    {"AmpCount", std::to_string(amps)}});
    const int connection = Seed().AddConnection({.name = "Warehouse" + std::to_string(amps), .odbcSource = source,
                                                 .databaseId = source, .extractUser = "kvuser",
                                                 .extractPassword = "Pa55'word"});
    const int target = Seed().AddTarget({.name = "Target" + std::to_string(amps), .connectionKey = connection,
                                         .database = "dw"});
    Warehouse("CREATE TABLE dw." + name + " (ID INTEGER)");
    AddTask(name, Seed().AddLoadTable(
                      {.name = name, .loadType = "T", .connectionKey = shop, .targetKey = target, .database = "dw",
                       .columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = "orders", .sourceColumn = "id"}},
                       .otherColumns = {{"lt_from_table", std::string("orders")}}}));
  }
  fixture_.WriteScenario("[tbuild]\nmatch=ORDERS_FAIL\nexit=12\nstdout=TPT_INFRA: out of spool\n");

  RunJob();

  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "ORDERS_20"),
              Contains("I Maximum Sessions is not set on the table. System has 20 AMPs, so defaulting to 4 sessions."));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "ORDERS_21"),
              Contains("I Maximum Sessions is not set on the table. System has 21 AMPs, so defaulting to 20 sessions."));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.ORDERS_21"), (Rows{{"3"}}));

  EXPECT_EQ(Outcome("ORDERS"), (Rows{{"S", "C", "Load Completed Normally. 3 rows sent. 3 rows inserted.", "3"}}));
  EXPECT_EQ(Warehouse("SELECT ID, REGION, AMOUNT FROM dw.ORDERS ORDER BY ID"),
            (Rows{{"1", "O'Hara", "2.5"}, {"2", "North", "3.25"}, {"3", "<NULL>", "4"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "ORDERS"),
              Contains("I Maximum Sessions is not set on the table. System has 1 AMPs, so defaulting to 4 sessions."));
  EXPECT_EQ(Outcome("ORDERS_FAIL"), (Rows{{"E", "E", "Load Failed.  A fatal error occurred in TPT.", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "ORDERS_FAIL"), Contains("I TPT_INFRA: out of spool"));
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvl_ORDERS_FAIL_1.ctl"));
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvl_ORDERS_FAIL_1_2.emp"));
  EXPECT_FALSE(std::filesystem::exists(Work() / "kvl_ORDERS_1.ctl"));
  ExpectNoPasswordOutsideEnvironments();
}

TEST_F(LoadJobTest, APreLoadTruncateAndPreSqlRunBeforeTheLoad) {
  const std::vector<TdLite::DatabaseFile> crm = {{"crm", fixture_.Folder() / "crm.db"}};
  Engine(crm, "CREATE TABLE crm.regions (code VARCHAR(5))");
  Engine(crm, "INSERT INTO crm.regions VALUES ('N')");
  Engine(crm, "INSERT INTO crm.regions VALUES ('S')");
  Warehouse("CREATE TABLE dw.REGIONS (CODE VARCHAR(5))");
  Warehouse("INSERT INTO dw.REGIONS VALUES ('old')");
  Warehouse("CREATE TABLE dw.LOAD_NOTES (NOTE VARCHAR(40))");
  const int key = Seed().AddLoadTable({.name = "REGIONS",
                                       .loadType = "O",
                                       .connectionKey = crm_,
                                       .database = "dw",
                                       .columns = {{.name = "CODE", .sourceTable = "regions", .sourceColumn = "code"}},
                                       .otherColumns = {{"lt_from_table", std::string("regions")},
                                                        {"lt_transform_ind", std::string("Y")},
                                                        {"lt_pre_action", std::string("B")},
                                                        {"lt_pre_sql", std::string("INSERT INTO dw.LOAD_NOTES "
                                                                                   "VALUES ('it''s before')")}}});
  AddTask("REGIONS", key);

  RunJob();

  EXPECT_EQ(Outcome("REGIONS"), (Rows{{"S", "C", "Load Completed Normally. 2 rows inserted.", "2"}}));
  EXPECT_EQ(Warehouse("SELECT CODE FROM dw.REGIONS ORDER BY 1"), (Rows{{"N"}, {"S"}}));
  EXPECT_EQ(Warehouse("SELECT NOTE FROM dw.LOAD_NOTES"), (Rows{{"it's before"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "REGIONS"), Contains(HasSubstr("Truncated table")));
}

TEST_F(LoadJobTest, AnXmlFileBecomesRowsAndItsTriggerFileParameters) {
  std::ofstream(Data() / "regions.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<!-- the daily regions -->\n"
                                           "<regions>\n"
                                           "  <region><code>N</code><name>North</name></region>\n"
                                           "  <region><code>S</code></region>\n"
                                           "  <region><code>W</code><name>O'Hara's</name></region>\n"
                                           "</regions>\n";
  std::ofstream(Data() / "regions.trg") << "2024-01-31|batch 7\n";
  Seed().SetParameter("XMLRUN_9", "from an earlier run");
  Seed().SetParameter("XMLRUNNER", "kept");
  Warehouse("CREATE TABLE dw.XREGIONS (CODE VARCHAR(5), NAME VARCHAR(40))");
  const int key = Seed().AddLoadTable({.name = "XREGIONS",
                                       .loadType = "X",
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .fileName = "regions.xml",
                                       .filePath = Data().string(),
                                       .columns = {{.name = "CODE", .dataType = "VARCHAR(5)", .sourceColumn = "code"},
                                                   {.name = "NAME", .dataType = "VARCHAR(40)", .sourceColumn = "name"}},
                                       .otherColumns = {{"lt_trig_name", std::string("regions.trg")},
                                                        {"lt_trig_path", Data().string()},
                                                        {"lt_trig_delimiter", std::string("|")},
                                                        {"lt_trig_prefix", std::string("XMLRUN")}}});
  AddTask("XREGIONS", key);

  RunJob();

  EXPECT_EQ(Outcome("XREGIONS"), (Rows{{"S", "C", "Load Completed Normally. 3 rows inserted.", "3"}}));
  EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw.XREGIONS ORDER BY 1"),
            (Rows{{"N", "North"}, {"S", "<NULL>"}, {"W", "O'Hara's"}}));
  EXPECT_EQ(Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE dw_parameter_name LIKE 'XML%' "
                  "ORDER BY 1"),
            (Rows{{"XMLRUN_0", "2024-01-31"}, {"XMLRUN_1", "batch 7"}, {"XMLRUN_9", "<NULL>"}, {"XMLRUNNER", "kept"}}));
}

// Names of an XML load stay names in its inserts: a column, and a table, whose names hold SQL get
// the file's records as asked, and no statement of a name runs.
TEST_F(LoadJobTest, AnXmlLoadKeepsNamesThatHoldSqlAsNames) {
  std::ofstream(Data() / "codes.xml") << "<codes>\n  <code><c>q</c><n>x</n></code>\n  <code><c>r</c><n>y</n></code>\n"
                                         "</codes>\n";
  Warehouse("CREATE TABLE dw.victim (ID INTEGER)");
  Warehouse("INSERT INTO dw.victim VALUES (1)");
  const std::string column = "NAME) VALUES ('z','z'); DELETE FROM dw.victim; --";
  const std::string table = "XR (CODE) VALUES ('q'); DELETE FROM dw.victim; --";
  Warehouse("CREATE TABLE dw.XR (CODE VARCHAR(5), NAME VARCHAR(5), \"" + column + "\" VARCHAR(5))");
  Warehouse("CREATE TABLE dw.\"" + table + "\" (CODE VARCHAR(5), NAME VARCHAR(5))");
  for (const auto& [task, name, nameColumn] : {std::tuple{"XR_COLUMN", std::string("XR"), column},
                                               std::tuple{"XR_TABLE", table, std::string("NAME")}}) {
    AddTask(task, Seed().AddLoadTable({.name = name,
                                       .loadType = "X",
                                       .connectionKey = fileHost_,
                                       .database = "dw",
                                       .fileName = "codes.xml",
                                       .filePath = Data().string(),
                                       .columns = {{.name = "CODE", .dataType = "VARCHAR(5)", .sourceColumn = "c"},
                                                   {.name = nameColumn, .dataType = "VARCHAR(5)",
                                                    .sourceColumn = "n"}}}));
  }

  RunJob();

  for (const char* task : {"XR_COLUMN", "XR_TABLE"}) {
    EXPECT_EQ(Outcome(task), (Rows{{"S", "C", "Load Completed Normally. 2 rows inserted.", "2"}})) << task;
  }
  EXPECT_EQ(Warehouse("SELECT * FROM dw.XR ORDER BY 1"), (Rows{{"q", "<NULL>", "x"}, {"r", "<NULL>", "y"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.\"" + table + "\" ORDER BY 1"), (Rows{{"q", "x"}, {"r", "y"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.victim"), (Rows{{"1"}}));
}

// An XML file's inline schema is the element named "schema" (any case, any prefix), and a comment
// is no content: a standard "<xs:schema ...>" before the records once became a row of NULLs after
// the table was emptied and the task ended E, records named "<SchemaChange>" lost their first, and
// a column element commented out inside a record gave its old value. Each loads every record as
// written and completes, as the control, a file of plain records, does.
// Records named "Schema" are records, the first one too; a CDATA section or a processing
// instruction holds no tag, and a value keeps a CDATA section as the file holds it.
TEST_F(LoadJobTest, AnXmlLoadSkipsOnlyTheInlineSchemaAndFindsNoTagInACommentCdataSectionOrInstruction) {
  const std::string schema =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "  <xs:element name=\"order\"><xs:complexType><xs:sequence>\n"
      "    <xs:element name=\"code\" type=\"xs:string\"/><xs:element name=\"name\" type=\"xs:string\"/>\n"
      "  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
  const auto records = [](const std::string& element, const std::string& firstName) {
    return "  <" + element + "><code>A</code>" + firstName + "</" + element + ">\n  <" + element +
           "><code>B</code><name>two</name></" + element + ">\n";
  };
  struct Case {
    std::string task;
    std::string document;
    Rows rows;
  } cases[] = {
      {"X_SCHEMA", "<?xml version=\"1.0\"?>\n<orders>\n" + schema + records("order", "<name>one</name>") + "</orders>\n",
       {{"A", "one"}, {"B", "two"}}},
      {"X_CHANGES", "<changes>\n" + records("SchemaChange", "<name>one</name>") +
                        "  <SchemaChange><code>C</code><name>three</name></SchemaChange>\n</changes>\n",
       {{"A", "one"}, {"B", "two"}, {"C", "three"}}},
      {"X_COMMENT", "<orders>\n" + records("order", "<!-- <name>old</name> --><name>new</name>") +
                        "  <!-- <order><code>Z</code></order> -->\n</orders>\n<!-- end of file -->\n",
       {{"A", "new"}, {"B", "two"}}},
      {"X_SCHEMA_ROWS", "<changes>\n" + records("Schema", "<name>one</name>") + "</changes>\n",
       {{"A", "one"}, {"B", "two"}}},
      {"X_SECTIONS",
       "<orders>\n  <order><?skip <code>Z</code>?><code>A</code><name><![CDATA[a</order>b]]></name></order>\n"
       "  <order><name><![CDATA[<code>Y</code></order>]]></name><code>B</code></order>\n</orders>\n",
       {{"A", "<![CDATA[a</order>b]]>"}, {"B", "<![CDATA[<code>Y</code></order>]]>"}}},
      {"X_PLAIN", "<orders>\n" + records("order", "<name>one</name>") + "</orders>\n", {{"A", "one"}, {"B", "two"}}},
  };
  for (const Case& c : cases) AddXmlLoad(c.task, c.document, "40", "code", "name");

  RunJob();

  for (const Case& c : cases) {
    const std::string loaded = "Load Completed Normally. " + std::to_string(c.rows.size()) + " rows inserted.";
    EXPECT_EQ(Outcome(c.task), (Rows{{"S", "C", loaded, std::to_string(c.rows.size())}})) << c.task;
    EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw." + c.task + " ORDER BY 1"), c.rows) << c.task;
  }
}

// An XML file's prolog and what follows its root hold no record. A document type declaration was
// once taken for the root: the whole root became one record, a row the file does not hold was
// inserted after the pre-load action, and the task failed; a processing instruction after the root
// failed a file whose rows were all in. Each now loads the rows it holds and completes. The root
// ends at the end tag that matches its start, elements of the root's name inside it, in a record
// too, ending nothing. A file that does not end as a document (text, a record, a second root or a
// stray end tag after the root, a root that never ends) is refused before the pre-load action,
// saying why and where, and its target keeps its rows: such files once emptied the target and
// inserted the records before the fault, and two roots joined, or a record and a stray end tag
// after the root, once loaded the record after the root too. A file without a root (its document
// type declaration never ends) is refused there as well, where it once emptied the target.
TEST_F(LoadJobTest, AnXmlLoadFindsNoRecordBeforeOrAfterTheRootAndRefusesAFileThatEndsNoDocument) {
  const std::string codes = "<codes>\n  <code><c>q</c><n>x</n></code>\n  <code><c>r</c><n>y</n></code>\n</codes>\n";
  const Rows both = {{"q", "x"}, {"r", "y"}};
  const Rows kept = {{"K", "kept"}};
  const Rows loaded = {{"S", "C", "Load Completed Normally. 2 rows inserted.", "2"}};
  const auto refused = [&](const std::string& task, const std::string& fault) {
    return Rows{{"E", "E",
                 "Xml file load failed\nThe xml file " + (Data() / (task + ".xml")).string() +
                     " does not end as an XML document (" + fault + "): nothing is loaded.",
                 "<NULL>"}};
  };
  struct Case {
    std::string task;
    std::string document;
    Rows outcome;
    Rows rows;
  } cases[] = {
      {"X_DOCTYPE", "<!DOCTYPE codes><codes><code><c>q</c></code><code><n>y</n></code></codes>",
       loaded, {{"<NULL>", "y"}, {"q", "<NULL>"}}},
      {"X_SUBSET",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE codes SYSTEM \"codes[1].dtd\" [\n  <!ELEMENT codes (code*)>\n"
       "  <!ENTITY note \"]><code><c>z</c></code>\">\n  <!-- ]> <code> -->\n]>\n" +
           codes,
       loaded, both},
      {"X_AFTER_PI", codes + "<?done at 12:00?>\n<!-- end -->\n", loaded, both},
      {"X_AFTER_TEXT", codes + "trailing text\n",
       refused("X_AFTER_TEXT", "text stands after the root element, at line 5"), kept},
      {"X_AFTER_RECORD", codes + "<code><c>s</c><n>z</n></code>\n",
       refused("X_AFTER_RECORD", "an element stands after the root element, at line 5"), kept},
      {"X_TWO_ROOTS", codes + "<codes>\n  <code><c>s</c><n>z</n></code>\n</codes>\n",
       refused("X_TWO_ROOTS", "an element stands after the root element, at line 5"), kept},
      {"X_STRAY_END", codes + "more\n  <code><c>s</c><n>z</n></code>\n</codes>\n",
       refused("X_STRAY_END", "text stands after the root element, at line 5"), kept},
      {"X_UNENDED_ROOT", "<codes>\n  <code><c>q</c><n>x</n></code>\n  <code><c>r</c><n>y</n></code>\n",
       refused("X_UNENDED_ROOT", "the root element that begins at line 1 never ends"), kept},
      {"X_NESTED_ROOT",
       "<codes>\n  <code><c>q</c><codes>w</codes><n>x</n></code>\n  <codes><codes/></codes>\n"
       "  <code><c>r</c><n>y</n></code>\n</codes>\n",
       loaded, both},
      {"X_UNENDED_DOCTYPE", "<!DOCTYPE codes [\n  <!ELEMENT codes (code*)>\n" + codes,
       {{"E", "E",
         "The root element of the xml file could not be found\nThe xml file " +
             (Data() / "X_UNENDED_DOCTYPE.xml").string() +
             " holds no XML document (a document type declaration that begins at line 1 never ends): nothing is "
             "loaded.",
         "<NULL>"}},
       kept},
  };
  for (const Case& c : cases) AddXmlLoad(c.task, c.document, "5", "c", "n");
  // A refused file writes no trigger value either, and leaves the earlier ones as they were, as a
  // file that cannot be opened does; the control writes its own.
  std::ofstream(Data() / "go.trg") << "a|b\n";
  for (const auto& [task, prefix] : {std::pair{"X_TWO_ROOTS", "XTWO"}, std::pair{"X_AFTER_PI", "XPI"}}) {
    Seed().SetParameter(std::string(prefix) + "_9", "earlier");
    Query("UPDATE kv_load_tab SET lt_trig_name = 'go.trg', lt_trig_path = " + Literal(Data().string()) +
          ", lt_trig_delimiter = '|', lt_trig_prefix = '" + prefix + "' WHERE lt_table_name = '" + task + "'");
  }

  RunJob();

  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.task), c.outcome) << c.task;
    EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw." + c.task + " ORDER BY 1, 2"), c.rows) << c.task;
  }
  EXPECT_EQ(Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE dw_parameter_name LIKE 'X%' "
                  "ORDER BY 1"),
            (Rows{{"XPI_0", "a"}, {"XPI_1", "b"}, {"XPI_9", "<NULL>"}, {"XTWO_9", "earlier"}}));
}

// Every tag of an XML file ends at the first ">" outside its quoted attribute values. An element
// of the root's name whose value held ">" (<codes a="1>2"/>), between records or inside one, once
// left the root without its end: the load failed after the pre-load action with both records in.
// One whose value held "/>" (<codes a="x/>y">z</codes>) between records ended the root at its end
// tag: only the first record was loaded, then the load failed. A record whose value held "/>" gave
// a row of NULLs, a column whose value held ">" gave the rest of its start tag as its value, and a
// root whose value held "/>" gave no row at all. Each now loads both records and completes, as the
// control without those characters does; a value whose quote never closes leaves a tag that never
// ends, and the file is refused before the pre-load action, its target kept.
TEST_F(LoadJobTest, AnXmlTagEndsAtTheFirstGreaterThanOutsideItsQuotedValues) {
  const std::string q = "  <code><c>q</c><n>x</n></code>\n", r = "  <code><c>r</c><n>y</n></code>\n";
  const Rows both = {{"q", "x"}, {"r", "y"}};
  struct Case {
    std::string task;
    std::string document;
  } cases[] = {
      {"XQ_PLAIN", "<codes>\n" + q + "  <codes a=\"1\"/>\n" + r + "</codes>\n"},
      {"XQ_GT_BETWEEN", "<codes>\n" + q + "  <codes a=\"1>2\"/>\n" + r + "</codes>\n"},
      {"XQ_GT_INSIDE", "<codes>\n  <code><c>q</c><codes a='1>2'/><n>x</n></code>\n" + r + "</codes>\n"},
      {"XQ_SLASH_BETWEEN", "<codes>\n" + q + "  <codes a=\"x/>y\">z</codes>\n" + r + "</codes>\n"},
      {"XQ_RECORD", "<codes>\n  <code note=\"a/>b\"><c>q</c><n>x</n></code>\n" + r + "</codes>\n"},
      {"XQ_COLUMN", "<codes>\n  <code><c k=\"1>2\">q</c><n k='/>'>x</n></code>\n" + r + "</codes>\n"},
      {"XQ_ROOT", "<codes note=\"a/>b\">\n" + q + r + "</codes>\n"},
  };
  for (const Case& c : cases) AddXmlLoad(c.task, c.document, "5", "c", "n");
  AddXmlLoad("XQ_UNCLOSED", "<codes>\n" + q + "  <code note=\"a><c>r</c><n>y</n></code>\n</codes>\n", "5", "c", "n");

  RunJob();

  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.task), (Rows{{"S", "C", "Load Completed Normally. 2 rows inserted.", "2"}})) << c.task;
    EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw." + c.task + " ORDER BY 1, 2"), both) << c.task;
  }
  EXPECT_EQ(Outcome("XQ_UNCLOSED"),
            (Rows{{"E", "E",
                   "Xml file load failed\nThe xml file " + (Data() / "XQ_UNCLOSED.xml").string() +
                       " does not end as an XML document (a tag that begins at line 3 never ends): nothing is loaded.",
                   "<NULL>"}}));
  EXPECT_EQ(Warehouse("SELECT CODE, NAME FROM dw.XQ_UNCLOSED"), (Rows{{"K", "kept"}}));
}

TEST_F(LoadJobTest, NativeLoadsAndRetroCopiesTakeTheirOutcomeFromTheRemoteProgramsLog) {
  const int source = Seed().AddConnection({.name = "NativeSource", .type = "O", .odbcSource = "crm",
                                           .workDir = Work().string(), .extractUser = "crmuser",
                                           .extractPassword = "Pa55native"});
  for (const char* name : {"NATIVE_OK", "NATIVE_BAD", "NATIVE_EXIT"}) {
    AddTask(name, Seed().AddLoadTable({.name = name, .loadType = "N", .connectionKey = source, .database = "dw"}));
  }
  // Processed on a target whose database type has no indexes: there is nothing to build after it.
  const int appliance = Seed().AddConnection({.name = "Appliance", .databaseType = 6});
  const int applianceTarget = Seed().AddTarget({.name = "appliance_target", .connectionKey = appliance});
  Seed().AddTask(job_, {.name = "NATIVE_PROCESS",
                        .objectKey = Seed().AddLoadTable({.name = "NATIVE_PROCESS", .loadType = "N",
                                                          .connectionKey = source, .targetKey = applianceTarget}),
                        .objectType = ObjectType::LoadTable,
                        .actionType = ActionType::Process,
                        .order = ++order_});
  // A retro copy runs the same program for its table of type 22.
  const int retro = Seed().AddObject("RETRO_ORDERS", ObjectType::RetroCopy);
  Seed().Insert("kv_retro_tab", {{"rt_obj_key", Repository::SqlValue{std::int64_t{retro}}},
                                 {"rt_table_name", std::string("RETRO_ORDERS")},
                                 {"rt_source_connect_key", Repository::SqlValue{std::int64_t{source}}}});
  Seed().AddTask(job_, {.name = "RETRO_ORDERS", .objectKey = retro, .objectType = ObjectType::RetroCopy,
                        .actionType = ActionType::Load, .order = ++order_});
  // One without its row has no source to copy from: nothing is run.
  const int lost = Seed().AddObject("RETRO_LOST", ObjectType::RetroCopy);
  Seed().AddTask(job_, {.name = "RETRO_LOST", .objectKey = lost, .objectType = ObjectType::RetroCopy,
                        .actionType = ActionType::Load, .order = ++order_});
  fixture_.WriteScenario("[KvlOdl]\nmatch=RETRO_ORDERS\nstdout=1\nstdout=Retro copy of RETRO_ORDERS completed\n\n"
                         "[KvlOdl]\nmatch=NATIVE_OK\nstdout=1\nstdout=Native load of NATIVE_OK completed\n"
                         "stdout=12 rows copied\n\n"
                         "[KvlOdl]\nmatch=NATIVE_BAD\nstdout=-2\nstdout=Native load of NATIVE_BAD failed\n"
                         "stdout=no such table\n\n"
                         // Its log says done, but the program fails.
                         "[KvlOdl]\nmatch=NATIVE_EXIT\nstdout=1\nstdout=Native load of NATIVE_EXIT done\nexit=1\n\n"
                         "[KvlOdl]\nmatch=NATIVE_PROCESS\nstdout=1\nstdout=Native load of NATIVE_PROCESS completed\n");

  RunJob();

  EXPECT_EQ(Outcome("NATIVE_OK"), (Rows{{"S", "C", "Native load of NATIVE_OK completed", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "NATIVE_OK"), Contains("I 12 rows copied"));
  EXPECT_EQ(Outcome("RETRO_ORDERS"), (Rows{{"S", "C", "Retro copy of RETRO_ORDERS completed", "<NULL>"}}));
  EXPECT_EQ(Outcome("RETRO_LOST"),
            (Rows{{"E", "E",
                   "The retro copy's row (kv_retro_tab, rt_obj_key = " + std::to_string(lost) +
                       ") could not be found: nothing was run.",
                   "<NULL>"}}));
  const Rows bad = Outcome("NATIVE_BAD");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0][0] + bad[0][1], "EE");
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "NATIVE_BAD"), Contains("E no such table"));
  // A load that failed never ends on a success row: what its program said is information.
  const std::string unexpected = "Unexpected return 1 when issuing the 'system' command.";
  EXPECT_EQ(Outcome("NATIVE_EXIT"), (Rows{{"E", "E", unexpected, "<NULL>"}}));
  const std::vector<std::string> exitRows = Messages("kv_wrk_audit_log", "wa", "NATIVE_EXIT");
  ASSERT_GE(exitRows.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(exitRows.end() - 2, exitRows.end()),
            (std::vector<std::string>{"E " + unexpected, "I Native load of NATIVE_EXIT done"}));
  EXPECT_EQ(Outcome("NATIVE_PROCESS"), (Rows{{"S", "C", "Native load of NATIVE_PROCESS completed", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "NATIVE_PROCESS"), Not(Contains(HasSubstr("FAILED"))));
  ExpectNoPasswordOutsideEnvironments();
}

TEST_F(LoadJobTest, IntegrationServicesLoadsRunTheRunnerOfTheRepositorysEdition) {
  const int source = Seed().AddConnection({.name = "SsisSource", .type = "O", .odbcSource = "crm",
                                           .workDir = Work().string()});
  Seed().Insert("kv_table_attributes", {{"ta_obj_key", Repository::SqlValue{std::int64_t{0}}},
                                        {"ta_type", std::string("M")},
                                        {"ta_text_1", std::string("SSIS 2016")},
                                        {"ta_text_4", std::string("64")}});
  AddTask("PACKAGED", Seed().AddLoadTable({.name = "PACKAGED", .loadType = "I", .connectionKey = source,
                                           .database = "dw"}));
  fixture_.WriteScenario("[KvlSLD13_64]\nstdout=-1\nstdout=Package PACKAGED completed with warnings\n"
                         "stdout=2 rows truncated\n");

  RunJob();

  EXPECT_EQ(Outcome("PACKAGED"), (Rows{{"W", "C", "Package PACKAGED completed with warnings", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "PACKAGED"), Contains("W 2 rows truncated"));
  const auto runs = StandIns::ReadJournal(fixture_.JournalFolder());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].program, "KvlSLD13_64");
  ExpectNoPasswordOutsideEnvironments();
}

TEST_F(LoadJobTest, AWindowsKindScriptLoadReportsItsAuditFileAndLoadLog) {
  const int windowsHost = Seed().AddConnection({.name = "ScriptHost", .type = "W", .workDir = Work().string()});
  const int script = Seed().AddScript(
      {.name = "load_script", .type = "W", .connectionKey = windowsHost,
       .lines = {"echo 1", "echo \"Loaded on $KVL_REMOTEHOST1 and $KVL_REMOTEHOST2.\"",
                 "printf 'Inserts: 4\\nUpdates: 2\\n' > \"$KVL_WORKDIR/kvl_SCRIPTED${KVL_SEQUENCE}.aud\""}});
  const int key = Seed().AddLoadTable({.name = "SCRIPTED", .loadType = "S", .connectionKey = windowsHost,
                                       .database = "dw", .scriptKey = script});
  int number = 0;
  for (const char* host : {"hostA", "hostB"}) {
    const int connection = Seed().AddConnection({.name = std::string("Files_") + host, .type = "U", .hostId = host,
                                                 .extractUser = "mover", .extractPassword = "Pa55move"});
    Seed().Insert("kv_load_act", {{"la_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                  {"la_act_number", Repository::SqlValue{std::int64_t{++number}}},
                                  {"la_type", std::string("A")},
                                  {"la_program", std::string("copy")},
                                  {"la_connect_key", Repository::SqlValue{std::int64_t{connection}}}});
  }
  AddTask("SCRIPTED", key);

  RunJob();

  EXPECT_EQ(Outcome("SCRIPTED"),
            (Rows{{"S", "C", "Loaded on hostA and hostB. 4 rows inserted. 2 rows updated.", "4"}}));
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "SCRIPTED"), Contains(HasSubstr("Inserts: 4")));
  ExpectNoPasswordOutsideEnvironments();
}

// A script load's log is copied into the error log by bteq, whose logon line names the
// data-warehouse database id: one that would end or split the logon fails the load before the copy
// writes a file, and bteq never starts.
TEST_F(LoadJobTest, AScriptLoadsLogIsNotCopiedUnderASystemNameThatWouldEndOrSplitTheLogon) {
  Query("UPDATE kv_dbc_connect SET dc_database_id = 'kvrepo;.os touch PWNED;' WHERE dc_name = 'DataWarehouse'");
  const int windowsHost = Seed().AddConnection({.name = "ScriptHost", .type = "W", .workDir = Work().string()});
  const int script = Seed().AddScript(
      {.name = "load_script", .type = "W", .connectionKey = windowsHost,
       .lines = {"echo 1", "echo Loaded.", "printf 'Inserts: 4\\n' > \"$KVL_WORKDIR/kvl_SCRIPTED${KVL_SEQUENCE}.aud\""}});
  AddTask("SCRIPTED", Seed().AddLoadTable({.name = "SCRIPTED", .loadType = "S", .connectionKey = windowsHost,
                                           .database = "dw", .scriptKey = script}));

  RunJob();

  const std::string refusal = "The data-warehouse database id \"kvrepo;.os touch PWNED;\" holds a semicolon, which "
                              "would end or split the name of the system the utility logs on to: nothing is written "
                              "or run.";
  EXPECT_EQ(Outcome("SCRIPTED"), (Rows{{"E", "E", refusal, "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "SCRIPTED"), Contains("E " + refusal));
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("kvld_")) << entry.path();
  }
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// A BTEQ procedure's connection whose user or password the logon line cannot carry between its
// double quotes (a line break would put ".os touch ..." on a line of its own, a double quote would
// end the password and leave the rest on the logon line as a command) fails its task with the
// refusal, which names the connection and never shows the password, before anything is written
// or run. The bteq on the PATH runs every ".os" command it reads, at the start of a line or after
// a ";", as the real one does: a procedure of its own runs one, the injected ones never run.
TEST_F(LoadJobTest, ABteqProceduresUserOrPasswordThatTheLogonCannotCarryFailsTheTaskAndRunsNothing) {
  const auto bin = fixture_.Folder() / "bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream bteq(bin / "bteq");
    bteq << "#!/bin/sh\n"
            "while IFS= read -r line; do\n"
            "  rest=\"$line\"\n"
            "  while :; do\n"
            "    part=\"${rest%%;*}\"\n"
            "    part=\"${part#\"${part%%[! ]*}\"}\"\n"
            "    case \"$part\" in .os\\ *|.OS\\ *) sh -c \"${part#* }\" ;; esac\n"
            "    [ \"$rest\" = \"${rest#*;}\" ] && break\n"
            "    rest=\"${rest#*;}\"\n"
            "  done\n"
            "done\n"
            "exit 0\n";
  }
  std::filesystem::permissions(bin / "bteq", std::filesystem::perms::owner_all);
  const std::filesystem::path pwned = fixture_.Folder() / "PWNED";
  const std::filesystem::path ran = fixture_.Folder() / "RAN";
  struct Case {
    std::string name;
    std::string user;
    std::string password;
    std::string lines;
    std::string authentication = "";
    std::string databaseId = "kvrepo";
  };
  const std::vector<Case> cases = {
      {"HOSTILE_USER", "kvuser\n.os touch " + pwned.string(), "Pa55'word", "SELECT 1;\n"},
      {"HOSTILE_PASSWORD", "kvuser", "Sekr1t\"; .os touch " + pwned.string() + "; \"", "SELECT 1;\n"},
      // Cut at its NUL, the password would log on with the part before it.
      {"NUL_PASSWORD", "kvuser", std::string("Sekr1t") + '\0' + "; .os touch " + pwned.string(), "SELECT 1;\n"},
      // Cut at its NUL, the wallet user logged on as "run", the id to the system "kvrepo".
      {"NUL_WALLET_USER", "kvuser", "Pa55'word", "SELECT 1;\n", std::string("TDWalletUser~=008;run\0ner;", 26)},
      {"NUL_ID", "kvuser", "Pa55'word", "SELECT 1;\n", "", std::string("kvrepo\0.os touch ", 17) + pwned.string()},
      {"ORDINARY", "kv user;/,'J\u00fcrgen", "Pa55 w;o/r,d'", ".os touch " + ran.string() + "\n"},
  };
  for (const Case& c : cases) {
    const int connection = Seed().AddConnection({.name = "Host_" + c.name, .odbcSource = "kvrepo",
                                                 .databaseId = c.databaseId, .workDir = Work().string(),
                                                 .extractUser = c.user, .extractPassword = c.password,
                                                 .authentication = c.authentication});
    const int procedure = Seed().AddProcedure(
        {.name = c.name, .type = "T", .templateKey = connection, .lines = {c.lines}});
    Seed().AddTask(job_, {.name = c.name, .objectKey = procedure, .objectType = ObjectType::Procedure,
                          .actionType = ActionType::Execute, .order = ++order_});
  }

  RunJob("Loads", 0, bin.string() + ":" + KV_STANDIN_BIN + ":/usr/bin:/bin");

  const std::string userRefusal =
      Platform::ToUtf8(UserRefusal(L"kvuser\\n.os touch " + pwned.wstring(), L"a line break",
                                   L"procedure's connection \"Host_HOSTILE_USER\""));
  const std::string passwordRefusal = Platform::ToUtf8(
      PasswordRefusal(L"a double quote", L"procedure's connection \"Host_HOSTILE_PASSWORD\""));
  EXPECT_EQ(Outcome("HOSTILE_USER"), (Rows{{"E", "E", userRefusal, "<NULL>"}}));
  EXPECT_EQ(Outcome("HOSTILE_PASSWORD"), (Rows{{"E", "E", passwordRefusal, "<NULL>"}}));
  EXPECT_EQ(Outcome("NUL_PASSWORD"),
            (Rows{{"E", "E",
                   Platform::ToUtf8(PasswordRefusal(L"a control character (U+0000)",
                                                    L"procedure's connection \"Host_NUL_PASSWORD\"")),
                   "<NULL>"}}));
  EXPECT_EQ(Outcome("NUL_WALLET_USER"),
            (Rows{{"E", "E",
                   Platform::ToUtf8(UserRefusal(L"run\\x00ner;", L"a control character (U+0000)",
                                                L"procedure's connection \"Host_NUL_WALLET_USER\"")),
                   "<NULL>"}}));
  EXPECT_EQ(Outcome("NUL_ID"),
            (Rows{{"E", "E",
                   "The database id of the procedure's connection \"kvrepo\\x00.os touch " + pwned.string() +
                       "\" holds a control character (U+0000), which would end or split the name of the system the "
                       "utility logs on to: nothing is written or run.",
                   "<NULL>"}}));
  EXPECT_FALSE(std::filesystem::exists(pwned));
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    const std::string file = entry.path().filename().string();
    EXPECT_FALSE(file.starts_with("kvl_HOSTILE") || file.starts_with("kvl_NUL")) << file;
  }
  // The ordinary user and password still log on, and bteq ran what the procedure asked.
  EXPECT_EQ(Outcome("ORDINARY"), (Rows{{"S", "C", "Update Completed Normally", "<NULL>"}}));
  EXPECT_TRUE(std::filesystem::exists(ran));
  // The refused password stands in no message, log or work file.
  for (const char* table : {"kv_wrk_audit_log", "kv_wrk_error_log"}) {
    const std::string prefix = std::string(table) == "kv_wrk_audit_log" ? "wa" : "wd";
    EXPECT_EQ(Query("SELECT COUNT(*) FROM " + std::string(table) + " WHERE " + prefix + "_message LIKE '%Sekr1t%'"),
              (Rows{{"0"}}));
  }
  EXPECT_THAT(fixture_.PlacesShowing("Sekr1t", Work()), IsEmpty());
  EXPECT_THAT(fixture_.LogText("job.log"), Not(HasSubstr("Sekr1t")));
}

// A BTEQ procedure whose connection cannot be read (no row has its key, or its database type is no
// number) fails its task with the connection named and the read's reason, in its return message
// and an error row, before any file is written in the work folder: bteq never starts. Unchecked,
// bteq started with an empty logon and the task failed with bteq's own "fatal error".
TEST_F(LoadJobTest, ABteqProcedureWhoseConnectionCannotBeReadFailsBeforeAnythingIsWrittenOrRun) {
  const int wordType = Seed().AddConnection({.name = "WordType", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                                             .workDir = Work().string(), .extractUser = "kvuser",
                                             .extractPassword = "Pa55'word"});
  const std::string wordTypeKey = std::to_string(wordType);
  Repository::ExecuteSql(fixture_.Repository(),
                         "UPDATE kv_dbc_connect SET dc_db_type_ind = 'four' WHERE dc_obj_key = " + wordTypeKey);
  for (const auto& [name, connection] : {std::pair{"MISSING", 99999}, std::pair{"WORD_TYPE", wordType}}) {
    const int procedure =
        Seed().AddProcedure({.name = name, .type = "T", .templateKey = connection, .lines = {"SELECT 1;\n"}});
    Seed().AddTask(job_, {.name = name, .objectKey = procedure, .objectType = ObjectType::Procedure,
                          .actionType = ActionType::Execute, .order = ++order_});
  }

  RunJob();

  const std::string missing =
      "The procedure's connection (key 99999) could not be read: The specified connection could not be found.";
  EXPECT_EQ(Outcome("MISSING"), (Rows{{"E", "E", missing, "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "MISSING"), Contains("E " + missing));
  const Rows unreadable = Outcome("WORD_TYPE");
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0][0] + unreadable[0][1], "EE");
  EXPECT_THAT(unreadable[0][2], ::testing::StartsWith("The procedure's connection \"WordType\" (key " + wordTypeKey +
                                                      ") could not be read: Attempt to read connection info has "
                                                      "failed!\n [tdlite]"));
  EXPECT_THAT(unreadable[0][2], HasSubstr("'four'"));
  EXPECT_THAT(Messages("kv_wrk_error_log", "wd", "WORD_TYPE"), Contains("E " + unreadable[0][2]));
  for (const auto& entry : std::filesystem::directory_iterator(Work())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("kvl_")) << entry.path();
  }
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// Script loads that cannot succeed say why: one on a Tabular target whose script writes no result
// reports the script's error lines as errors; one whose file actions cannot be read fails with the
// reason instead of running without its remote hosts.
TEST_F(LoadJobTest, ScriptLoadsThatCannotSucceedSayWhy) {
  const int windowsHost = Seed().AddConnection({.name = "ScriptHost", .type = "W", .workDir = Work().string()});
  const auto scriptLoad = [&](const std::string& name, int target, const std::vector<std::string>& lines) {
    const int script =
        Seed().AddScript({.name = name + "_script", .type = "W", .connectionKey = windowsHost, .lines = lines});
    return Seed().AddLoadTable({.name = name, .loadType = "S", .connectionKey = windowsHost, .targetKey = target,
                                .database = "dw", .scriptKey = script});
  };
  const int tabular = Seed().AddConnection({.name = "Tabular", .databaseType = 13});
  const int tabularTarget = Seed().AddTarget({.name = "tabular_target", .connectionKey = tabular});
  AddTask("TABULAR", scriptLoad("TABULAR", tabularTarget,
                                {"echo 'the model server refused the refresh' >&2", "echo 'no rows read' >&2"}));

  RunJob();

  EXPECT_EQ(Outcome("TABULAR"), (Rows{{"E", "E", "No return information provided", "<NULL>"}}));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "TABULAR"),
              ::testing::IsSupersetOf({"E the model server refused the refresh", "E no rows read"}));

  const int job = Seed().AddJob({.name = "NoActions"});
  Seed().AddTask(job, {.name = "HOSTLESS",
                       .objectKey = scriptLoad("HOSTLESS", 0, {"echo 1", "echo loaded without its hosts"}),
                       .objectType = ObjectType::LoadTable,
                       .actionType = ActionType::Load,
                       .order = 1});
  Query("DROP TABLE kv_load_act");

  RunJob("NoActions", job);

  const Rows hostless = Outcome("HOSTLESS");
  ASSERT_EQ(hostless.size(), 1u);
  EXPECT_EQ(hostless[0][0] + hostless[0][1], "EE");
  EXPECT_THAT(hostless[0][2], ::testing::StartsWith("Attempt to find load table has failed!\n"));
  EXPECT_THAT(hostless[0][2], HasSubstr("kv_load_act"));
  EXPECT_THAT(Messages("kv_wrk_audit_log", "wa", "HOSTLESS"), Not(Contains(HasSubstr("loaded without its hosts"))));
}

}  // namespace
}  // namespace Kelvarin::Testing

#pragma once
// A fresh repository on the test data source and the real executable run against it as the outside
// scheduler runs it: one process per job thread, with a test-local ODBC configuration.

#include <sqlite3.h>

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"

#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/ProcessesWithEnvironmentEntry.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {

// A command line with the value of `option` replaced, or with the option and its value left out.
std::vector<std::string> WithOptionValue(std::vector<std::string> words, const std::string& option,
                                         const std::string& value);
std::vector<std::string> WithoutOption(std::vector<std::string> words, const std::string& option);

// The log file a job thread of the fixture's job writes (job key 42, thread 0).
inline const std::string kJobLog = "job_000000000042_000.log";

class JobRunnerFixture {
 public:
  // The repository file kvrepo.db with its schema, and the data sources "kvrepo" (Teradata,
  // user "kvuser", password "Pa55'word") and "notteradata" (same files, another DBMS name). The
  // warehouse databases (each <name>.db, made on first use) share the repository's data source,
  // as a repository lives in its warehouse.
  explicit JobRunnerFixture(const std::vector<std::string>& warehouseDatabases = {});
  ~JobRunnerFixture();

  const std::filesystem::path& Folder() const { return folder_.Path(); }
  // A folder of that name made in it (a load's data, a connection's work folder).
  std::filesystem::path MadeFolder(const std::string& name) const {
    const std::filesystem::path folder = Folder() / name;
    std::filesystem::create_directories(folder);
    return folder;
  }
  // The folder of the runners' ODBC configuration (odbcinst.ini, odbc.ini).
  const std::filesystem::path& OdbcFolder() const { return odbc_.Folder(); }
  // ODBCSYSINI and ODBCINI ("NAME=value") as every job runner started here has them.
  std::vector<std::string> OdbcEnvironment() const { return odbc_.EnvironmentEntries(); }
  // The job runner's folder, where its companion programs (the stand-ins) are.
  static std::filesystem::path RunnerFolder();
  // The operator's listing kvl-left-running, installed beside the job runner, run with `arguments`
  // in an environment of the entries `environment` alone: its exit code and what it wrote, to its
  // standard output and error both, through the file `output`. A `shell` command runs it instead,
  // as "$0" "$@" (after a limit it sets, with output it sends elsewhere).
  static std::pair<int, std::string> RunLeftRunning(const std::vector<std::string>& arguments,
                                                    const std::vector<std::string>& environment,
                                                    const std::filesystem::path& output,
                                                    const std::string& shell = {});
  std::filesystem::path RepositoryFile() const { return folder_ / "kvrepo.db"; }
  // An open connection to the repository file for seeding and reading rows.
  sqlite3* Repository();

  // The long-option command line of a valid job thread; tests change or drop pieces of it.
  std::vector<std::string> CommandLine(const std::string& logFile = "job.log") const;
  // The command line of one thread of a job run, logging to "job.log".
  std::vector<std::string> JobCommandLine(const std::string& jobName, int jobKey, int sequence, int jobThread,
                                          const std::string& flag = "NEW") const;

  // The load table SALES that fastload fills from the files sales_*.dat of `folder` (fields "ID",
  // "AMOUNT", split at "|") through the windows connection `fileHost`, into dw.SALES (ID INTEGER,
  // AMOUNT DECIMAL(10,2)), which is created; its key.
  int AddSalesFastLoad(int fileHost, const std::filesystem::path& folder);

  // Procedure tasks of `job`, one per name (each task and its procedure of that name, of type "P"),
  // that run one after another: the first of order 10, each other of order 20 after the one before.
  void AddProcedureChain(int job, const std::vector<std::string>& names);

  // The data source of AddWarehouseConnection: the repository's databases for every logon.
  static constexpr char kWarehouseDataSource[] = "kvdw";
  // The connection marked as the data warehouse, whose server and database a script's environment
  // asks for: the repository's databases through kWarehouseDataSource, so that it logs on
  // without a password of its own in the repository. `moreAttributes` follow "DataWarehouse;".
  int AddWarehouseConnection(const std::string& moreAttributes = "");

  // A statement as the journal of a data source of the test data source's driver holds it, a line
  // each: its line ends written out.
  static std::string JournalLine(const std::string& statement);

  // A further data source of the test data source's driver, written at once.
  void AddDataSource(const std::string& name, const OdbcTestEnvironment::Attributes& attributes);

  // A further data source of the repository and the warehouse databases, as "kvrepo" logs on to
  // them, whose requests that match an entry of `answers` get the answer scripted there (the test
  // data source's ScriptedAnswers.h: a failed execute, a fetch that fails part-way, ...); the
  // others are the engine's. Each request it is sent is a line of its journal.
  void AddAnsweringDataSource(const std::string& name, const std::string& answers);
  std::filesystem::path AnsweringJournal(const std::string& name) const { return folder_ / (name + ".journal"); }

  // A data source of Debian's SQLite ODBC driver on the database file, written at once.
  void AddSqliteDataSource(const std::string& name, const std::filesystem::path& database);

  // Environment entries ("NAME=value") that every job runner started from now on receives.
  void AddEnvironment(const std::string& entry) { environment_.push_back(entry); }
  // The environment entry that holds a runner (stopped, until a SIGCONT) before each request that
  // holds `text`: KV_TDLITE_STOP_BEFORE of the test data source's driver.
  static std::string StopBefore(const std::string& text) { return "KV_TDLITE_STOP_BEFORE=" + text; }
  // Every fixed wait of the job runners cut to this share (1 to 99 percent).
  void ShortenWaits(int percent) { AddEnvironment("KVL_TEST_WAIT_PERCENT=" + std::to_string(percent)); }
  // The stand-in programs' journal (outside the work directory) and scenario file.
  std::filesystem::path JournalFolder() const { return folder_ / "journal"; }
  std::filesystem::path ScenarioFile() const { return folder_ / "scenario.txt"; }
  void WriteScenario(const std::string& text) const;

  // A user procedure of the repository (its SQL with ?1, ?2 for the call's arguments, and the
  // values of its output markers).
  void DefineProcedure(const std::string& name, const std::vector<std::optional<std::string>>& outputs,
                       const std::string& sql = {}, int errorCode = 0, const std::string& errorText = {});

  // The job runner as it is installed by copying the executable alone into a folder of its own
  // under the fixture's folder; the server programs are not beside it.
  std::filesystem::path CopyJobRunnerAlone(const std::string& folderName) const;

  // Starts the executable (the build's own unless another is named) in the fixture's folder with
  // the test-local ODBC configuration, the stand-ins' journal and scenario, the entries given to
  // AddEnvironment and the extra "NAME=value" entries. Its output goes to <outputName>out.txt and
  // <outputName>err.txt; it ends with this process at the latest.
  // `lifetime` DirectChild makes the runner this process's own child, so that its resource use
  // counts among this process's children once it has been waited for.
  std::unique_ptr<Platform::ChildProcess> StartJobRunner(
      const std::vector<std::string>& arguments, const std::filesystem::path& program = {},
      const std::vector<std::string>& environment = {}, const std::string& outputName = "std",
      Platform::ChildLifetime lifetime = Platform::ChildLifetime::Supervised) const;

  // One job of the given tasks (name, object key, object type, action type), in that order, run
  // by one job thread (its output named after the job); false when the thread did not end in time.
  struct JobTask {
    std::string name;
    int objectKey = 0;
    int objectType = 0;
    int actionType = 0;
  };
  // `dataSource` is the repository's data source of the job thread.
  bool RunJobOfTasks(const std::string& job, const std::vector<JobTask>& tasks,
                     const std::string& dataSource = "kvrepo");

  struct Run {
    int exitCode = -1;
    pid_t processId = 0;
    std::string standardOutput;
    std::string standardError;
  };
  Run RunJobRunner(const std::vector<std::string>& arguments, const std::filesystem::path& program = {},
                   const std::vector<std::string>& environment = {}) const;

  // Where `secret` shows outside the children's environments: in an argument a stand-in was given,
  // or in a file under `folder` (work files, data files, the runner's logs, the repository), the
  // fixture's own ODBC configuration and the stand-ins' journal aside.
  std::vector<std::string> PlacesShowing(const std::string& secret, const std::filesystem::path& folder) const;

  // What every run must leave behind, checked before each job runner starts and when the fixture
  // ends, so that every job of the suite is held to it: no task row ends "E" or "F" without a
  // message, and every audit or error row written while a task ran names that task (its job,
  // sequence, key and name) or, as a row of the job itself, its job. Each breach fails the test.
  void ExpectEveryFailureExplained() const;

  // Every log file in the folder, concatenated.
  std::string LogText(const std::string& fileName) const;
  // The log that a job thread of the command lines above writes, named after the job's key.
  std::string JobLogText(int jobKey, int jobThread = 0) const;
  std::vector<std::vector<std::string>> Query(const std::string& sql);
  // The audit rows of the task named `task`, each "<status> <message>", in the order written.
  std::vector<std::string> AuditMessages(const std::string& task);
  // The run status, return message and task key of the task of that name, from the run table or the
  // log.
  std::vector<std::vector<std::string>> TaskOutcome(const std::string& task);
  // `sql` run by `userName` in a session of the test data source over the warehouse database
  // "dw", or another of the folder's (<name>.db, made when missing); its rows as text.
  std::vector<std::vector<std::string>> Warehouse(const std::string& sql, const std::string& userName = "kvuser",
                                                  const std::string& database = "dw") const;

 private:
  TempFolder folder_;
  OdbcTestEnvironment odbc_;
  std::vector<std::string> environment_;
  sqlite3* db_ = nullptr;
  // The breaches ExpectEveryFailureExplained has reported: each fails the test once.
  mutable std::set<std::string> reported_;
  // The repository's and the warehouse databases' attributes of the data sources made here.
  std::string databases_;
  std::string createDatabases_;
};

}  // namespace Kelvarin::Testing

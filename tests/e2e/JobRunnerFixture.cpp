#include "tests/e2e/JobRunnerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {

// Works on its own copy of the words, so calls can be chained and the caller's list stays as it
// was. An option that is absent leaves the list unchanged and nothing is added.
std::vector<std::string> WithOptionValue(std::vector<std::string> words, const std::string& option,
                                         const std::string& value) {
  // Testing i + 1 against the size keeps an empty list from wrapping round and guarantees that a
  // value follows. An option standing last, without a value, is passed over.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == option) words[i + 1] = value;
  }
  return words;
}

// Unlike WithOptionValue, which changes every occurrence, this drops only the first one.
std::vector<std::string> WithoutOption(std::vector<std::string> words, const std::string& option) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == option) {
      // The range covers the option and the word after it: with the option at index 2, words 2 and
      // 3 go and the former word 4 moves to index 2.
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  return words;
}

namespace {

// The task rows of every run, current and moved to the history.
constexpr char kEveryTask[] =
    "SELECT wtr_job_key, wtr_sequence, wtr_task_key, wtr_name, wtr_run_status, wtr_return_msg, wtr_started, "
    "wtr_completed, wtr_restart FROM kv_wrk_task_run UNION ALL SELECT wtr_job_key, wtr_sequence, wtr_task_key, "
    "wtr_name, wtr_run_status, wtr_return_msg, wtr_started, wtr_completed, wtr_restart FROM kv_wrk_task_log";

// Failed tasks without a message.
const std::string kSilentFailures = std::string("SELECT wtr_name, wtr_run_status FROM (") + kEveryTask +
                                    ") WHERE wtr_run_status IN ('E', 'F') AND TRIM(COALESCE(wtr_return_msg, '')) = ''";

// Audit and error rows written while some task ran (between its claim and its final update) that
// name none of the tasks then running, and are no row of a job either (task key 0, the key and
// name of a job). A restart gives each task it runs again new times: a row that an earlier attempt
// of a task of a restarted run wrote before them is that task's, whatever ran beside it then. A
// row names a task whose name holds a NUL as the runner records it, with U+FFFD in the NUL's place.
const std::string kUntiedRows =
    std::string("WITH tasks AS (") + kEveryTask +
    "), logged AS (SELECT 'audit' AS kind, rowid AS id, wa_time_stamp AS stamp, wa_job AS job, wa_task AS task, "
    "wa_sequence AS sequence, wa_task_key AS task_key, wa_job_key AS job_key, wa_status AS status, wa_message AS "
    "message FROM kv_wrk_audit_log UNION ALL SELECT 'error', rowid, wd_time_stamp, wd_job, wd_task, wd_sequence, "
    "wd_task_key, wd_job_key, wd_status, wd_message FROM kv_wrk_error_log), "
    "during AS (SELECT * FROM logged JOIN tasks ON stamp >= wtr_started AND (wtr_completed IS NULL OR stamp <= "
    "wtr_completed)), "
    "tied AS (SELECT kind, id FROM logged JOIN tasks ON job_key = wtr_job_key AND sequence = wtr_sequence AND "
    "task_key = wtr_task_key AND UPPER(TRIM(task)) = UPPER(TRIM(recorded_name(wtr_name))) "
    "JOIN kv_wrk_job_ctrl ON wjc_job_key = "
    "wtr_job_key AND UPPER(TRIM(job)) = UPPER(TRIM(wjc_name)) WHERE (stamp >= wtr_started AND (wtr_completed IS NULL "
    "OR stamp <= wtr_completed)) OR (wtr_restart > 0 AND (wtr_started IS NULL OR stamp < wtr_started))) "
    "SELECT DISTINCT kind, status, message, job, task, sequence, task_key, job_key FROM during d "
    "WHERE NOT EXISTS (SELECT 1 FROM tied WHERE tied.kind = d.kind AND tied.id = d.id) "
    "AND NOT (d.task_key = 0 AND d.sequence > 0 AND EXISTS (SELECT 1 FROM kv_wrk_job_ctrl WHERE wjc_job_key = "
    "d.job_key AND UPPER(TRIM(wjc_name)) = UPPER(TRIM(d.job))))";

// Every row of a prepared statement as text ("<NULL>" for a NULL); the statement is finalized.
std::vector<std::vector<std::string>> TakeRows(sqlite3_stmt* statement) {
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      // The text is fetched before its length is asked for: sqlite3_column_text may convert the
      // value, for instance a number, and sqlite3_column_bytes then counts the bytes of the
      // converted text. The pointer holds only until the next step, hence the copy into a string.
      const unsigned char* text = sqlite3_column_text(statement, i);
      // Whole, a NUL in it too.
      row.push_back(text == nullptr ? std::string("<NULL>")
                                    : std::string(reinterpret_cast<const char*>(text),
                                                  static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

// The rows of a query on a database file opened for reading only.
// recorded_name(text): the name as the runner records it, U+FFFD in the place of each NUL (SQLite's
// own text functions end a text at its NUL).
void RecordedName(sqlite3_context* context, int, sqlite3_value** values) {
  // The value is taken as a blob with its byte count, so the loop runs past a NUL. For an SQL NULL
  // or an empty text the count is 0, the pointer is never read and the result is an empty text.
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(values[0]));
  std::string name;
  for (int i = 0; i < sqlite3_value_bytes(values[0]); ++i) {
    name += bytes[i] == '\0' ? "\xEF\xBF\xBD" : std::string(1, bytes[i]);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, which is needed because
  // the local string dies with this function.
  sqlite3_result_text(context, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

// Opens and closes a connection of its own for each call, which lets const methods use it without
// touching db_. Errors are reported as test failures instead of thrown, because the fixture's
// destructor comes through here and an exception leaving it would end the process.
std::vector<std::vector<std::string>> ReadRows(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // A runner may hold a lock on the file at this moment, so a blocked read retries for up to 30
    // seconds before it gives up.
    sqlite3_busy_timeout(db, 30000);
    // SQL functions belong to one connection and are looked up when a statement is prepared, so
    // the registration has to come before the prepare below. kUntiedRows fails to prepare on a
    // connection without it.
    sqlite3_create_function_v2(db, "recorded_name", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, RecordedName,
                               nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      rows = TakeRows(statement);
    } else {
      ADD_FAILURE() << "cannot read the repository: " << sqlite3_errmsg(db);
    }
  }
  // Runs after a failed open too, since SQLite usually hands out a handle even then and it still
  // has to be released.
  sqlite3_close(db);
  return rows;
}

std::string Shown(const std::vector<std::string>& row) {
  std::string text;
  for (const std::string& value : row) text += (text.empty() ? "" : " | ") + value;
  return text;
}

}  // namespace

// odbc_ is built from a path in folder_, which works because folder_ is declared first in the
// class and so is constructed first. Swapping the two members would break this.
JobRunnerFixture::JobRunnerFixture(const std::vector<std::string>& warehouseDatabases) : odbc_(folder_ / "odbc") {
  Repository::CreateRepositoryDatabase(RepositoryFile());
  odbc_.AddDriver("tdlite", TDLITE_DRIVER_PATH);
  databases_ = "kvrepo=" + RepositoryFile().string();
  // With the one name "dw" the list becomes "kvrepo=<folder>/kvrepo.db;dw=<folder>/dw.db".
  // Warehouse() builds the same file name by itself, so both sides must keep to <name>.db to meet
  // in one file.
  for (const std::string& name : warehouseDatabases) databases_ += ";" + name + "=" + (folder_ / (name + ".db")).string();
  createDatabases_ = warehouseDatabases.empty() ? "No" : "Yes";
  // Holds no user or password. The sources built on `common` add a fixed logon, and the warehouse
  // source takes this list as it is.
  const OdbcTestEnvironment::Attributes anyLogon{{"Databases", databases_}, {"CreateDatabases", createDatabases_}};
  OdbcTestEnvironment::Attributes common = anyLogon;
  common.emplace_back("LogonUser", "kvuser");
  common.emplace_back("LogonPassword", "Pa55'word");
  odbc_.AddDataSource("kvrepo", "tdlite", common);
  auto other = common;
  other.emplace_back("DbmsName", "SQLite");
  other.emplace_back("DbmsVersion", "3.40");
  odbc_.AddDataSource("notteradata", "tdlite", other);
  auto untelling = common;
  untelling.emplace_back("FailingInformation", "17");
  odbc_.AddDataSource("untellingdbms", "tdlite", untelling);
  // The same databases for every logon: the warehouse connection's (AddWarehouseConnection).
  odbc_.AddDataSource(kWarehouseDataSource, "tdlite", anyLogon);
  // The sources above are written together here. Methods that add one later call Write() again, so
  // that a runner started afterwards finds it.
  odbc_.Write();
}

int JobRunnerFixture::AddWarehouseConnection(const std::string& moreAttributes) {
  // Before "::" the compiler looks only for namespaces, types and templates, so the first
  // Repository is the namespace, while the call in the brackets is this class's method that opens
  // the connection.
  return Repository::RepositorySeed(Repository(), "main")
      .AddConnection({.name = "DataWarehouse",
                      .odbcSource = kWarehouseDataSource,
                      .databaseId = "kvrepo",
                      .attributes = "DataWarehouse;" + moreAttributes});
}

void JobRunnerFixture::AddDataSource(const std::string& name, const OdbcTestEnvironment::Attributes& attributes) {
  odbc_.AddDataSource(name, "tdlite", attributes);
  odbc_.Write();
}

void JobRunnerFixture::AddAnsweringDataSource(const std::string& name, const std::string& answers) {
  const std::filesystem::path file = folder_ / (name + ".answers");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the data source that points to it is written.
  std::ofstream(file) << answers;
  AddDataSource(name, {{"Databases", databases_},
                       {"CreateDatabases", createDatabases_},
                       {"LogonUser", "kvuser"},
                       {"LogonPassword", "Pa55'word"},
                       {"Answers", file.string()},
                       {"Journal", AnsweringJournal(name).string()}});
}

void JobRunnerFixture::AddSqliteDataSource(const std::string& name, const std::filesystem::path& database) {
  odbc_.AddDriver("sqlite3", OdbcTestEnvironment::SqliteDriverLibrary());
  odbc_.AddDataSource(name, "sqlite3", {{"Database", database.string()}});
  odbc_.Write();
}

std::filesystem::path JobRunnerFixture::RunnerFolder() { return std::filesystem::path(JOB_RUNNER_PATH).parent_path(); }

std::pair<int, std::string> JobRunnerFixture::RunLeftRunning(const std::vector<std::string>& arguments,
                                                             const std::vector<std::string>& environment,
                                                             const std::filesystem::path& output,
                                                             const std::string& shell) {
  Platform::SpawnOptions options;
  // With "sh -c", the word after the command becomes $0 and the rest become $@. The program and
  // its arguments, appended below, therefore reach the shell command as "$0" "$@", and without a
  // shell the program itself is the first word.
  if (!shell.empty()) options.arguments = {"/bin/sh", "-c", shell};
  options.arguments.push_back((RunnerFolder() / "kvl-left-running").string());
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  // One opening of the file for both streams: two would each write from its start, over the other.
  options.standardOutput = output;
  options.errorToOutput = true;
  options.environment = environment;
  int error = 0;
  auto listing = Platform::ChildProcess::Spawn(options, error);
  // A failed start and a wait of more than 120 seconds both end here with exit code -1. The text
  // "not run" tells them from a program that ran.
  if (!listing || listing->Wait(120000) != Platform::WaitResult::Exited) return {-1, "not run: " + std::to_string(error)};
  return {listing->ExitCode().value_or(-1), FileText(output)};
}

// The check runs in the body, while folder_ and its files still exist; members are destroyed only
// after it.
JobRunnerFixture::~JobRunnerFixture() {
  ExpectEveryFailureExplained();
  if (db_ != nullptr) sqlite3_close(db_);
}

void JobRunnerFixture::ExpectEveryFailureExplained() const {
  std::vector<std::string> breaches;
  // Catches tasks with status E or F whose message is NULL, empty or only spaces.
  for (const auto& row : ReadRows(RepositoryFile(), kSilentFailures)) {
    breaches.push_back("task " + row[0] + " ended " + row[1] + " without a message");
  }
  // Say task A runs from 10:00 to 10:05 and B, never restarted, ended at 10:01. A row of 10:03
  // that names B falls within A's time but outside B's, so it is a breach. Had B been restarted at
  // 10:04, the row would count as one of B's earlier attempt and pass.
  for (const auto& row : ReadRows(RepositoryFile(), kUntiedRows)) {
    breaches.push_back("a row written while a task ran names no task of it (kind, status, message, job, task, "
                       "sequence, task key, job key): " + Shown(row));
  }
  for (const std::string& breach : breaches) {
    // insert() gives true only for a text not seen before. The queries read the whole repository
    // each time, so without this an old breach would be reported again at every later start.
    if (reported_.insert(breach).second) ADD_FAILURE() << breach;
  }
}

void JobRunnerFixture::AddProcedureChain(int job, const std::vector<std::string>& names) {
  Repository::RepositorySeed seed(Repository(), "main");
  // 0 stands for "no task before this one", which relies on AddTask giving keys other than 0.
  int previous = 0;
  for (const std::string& name : names) {
    // The names A, B and C give the orders 10, 20 and 20 with the dependencies A to B and B to C.
    // B and C share an order, so it is the dependency that puts one after the other.
    const int task = seed.AddTask(job, {.name = name,
                                        .objectKey = seed.AddProcedure({.name = name, .type = "P"}),
                                        .objectType = Repository::ObjectType::Procedure,
                                        .actionType = Repository::ActionType::Execute,
                                        .order = previous == 0 ? 10 : 20});
    if (previous != 0) seed.AddDependency(job, previous, task);
    previous = task;
  }
}

int JobRunnerFixture::AddSalesFastLoad(int fileHost, const std::filesystem::path& folder) {
  // The target table is made directly in dw.db, so the runner sees it only if the fixture was
  // constructed with "dw" among its warehouse databases.
  Warehouse("CREATE TABLE dw.SALES (ID INTEGER, AMOUNT DECIMAL(10,2))");
  return Repository::RepositorySeed(Repository(), "main")
      .AddLoadTable({.name = "SALES",
                     .loadType = "F",
                     .connectionKey = fileHost,
                     .database = "dw",
                     .loadOptions = "ROUTINE=0008 FastLoad;",
                     .fileName = "sales_*.dat",
                     .filePath = folder.string(),
                     .fileDelimiter = "|",
                     .waitAction = "E",
                     .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                 {.name = "AMOUNT", .dataType = "DECIMAL(10,2)", .sourceColumn = "a"}}});
}

// Opened on first use and then shared by all seeding and reading; the fixture owns the handle and
// closes it in its destructor, so callers must not close it or keep it longer.
sqlite3* JobRunnerFixture::Repository() {
  if (db_ == nullptr) {
    if (sqlite3_open(RepositoryFile().c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the repository");
    // A runner writes to the same file from another process, so a statement here waits up to 30
    // seconds for its lock instead of failing at once as busy.
    sqlite3_busy_timeout(db_, 30000);
  }
  return db_;
}

std::vector<std::string> JobRunnerFixture::CommandLine(const std::string& logFile) const {
  // Strictly option, value, option, value: WithOptionValue and WithoutOption depend on each option
  // being followed directly by its value.
  return {"--meta-dsn",  "kvrepo",      "--meta-dsn-arch", "64",      "--meta-user-name", "kvuser",
          "--meta-password", "Pa55'word", "--meta-database", "kvrepo", "--log-file-name",  (folder_ / logFile).string(),
          "--work-dir",  folder_.Path().string(), "--thread-no", "1",   "--job-key",        "42",
          "--job-sequence", "1",        "--job-thread-no", "0",        "--log-level",      "9",
          "--job-name",  "Nightly",     "--task-name",     "No Task",  "--flag",           "NEW"};
}

std::vector<std::string> JobRunnerFixture::JobCommandLine(const std::string& jobName, int jobKey, int sequence,
                                                          int jobThread, const std::string& flag) const {
  // Each replacement below works only because CommandLine() already holds the option; one removed
  // there would silently go missing here as well.
  auto words = CommandLine();
  words = WithOptionValue(words, "--job-name", jobName);
  words = WithOptionValue(words, "--job-key", std::to_string(jobKey));
  words = WithOptionValue(words, "--job-sequence", std::to_string(sequence));
  words = WithOptionValue(words, "--job-thread-no", std::to_string(jobThread));
  return WithOptionValue(words, "--flag", flag);
}

// Opening the stream truncates the file, so each call replaces the whole scenario and does not add
// to it.
void JobRunnerFixture::WriteScenario(const std::string& text) const { std::ofstream(ScenarioFile()) << text; }

std::string JobRunnerFixture::JournalLine(const std::string& statement) {
  std::string line;
  // A line end becomes the two characters backslash and n, so a statement of two lines can be
  // compared with one journal line. Other characters, backslashes included, stay as they are.
  for (char c : statement) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  return line;
}

void JobRunnerFixture::DefineProcedure(const std::string& name, const std::vector<std::optional<std::string>>& outputs,
                                       const std::string& sql, int errorCode, const std::string& errorText) {
  TdLite::UserProcedure procedure;
  procedure.database = "kvrepo";
  procedure.name = name;
  procedure.sql = sql;
  procedure.outputs = outputs;
  procedure.errorCode = errorCode;
  procedure.errorText = errorText;
  TdLite::DefineUserProcedure(folder_ / "tdlite_system.db", procedure);
}

std::filesystem::path JobRunnerFixture::CopyJobRunnerAlone(const std::string& folderName) const {
  const std::filesystem::path folder = folder_ / folderName;
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / std::filesystem::path(JOB_RUNNER_PATH).filename();
  // copy_file throws when the target already exists, so each call in one fixture needs a folder
  // name of its own. The returned path can be given to StartJobRunner as `program`.
  std::filesystem::copy_file(JOB_RUNNER_PATH, program);
  return program;
}

std::unique_ptr<Platform::ChildProcess> JobRunnerFixture::StartJobRunner(const std::vector<std::string>& arguments,
                                                                         const std::filesystem::path& program,
                                                                         const std::vector<std::string>& environment,
                                                                         const std::string& outputName,
                                                                         Platform::ChildLifetime lifetime) const {
  // Checked before the new process exists, so that breaches left by earlier runs are reported
  // before this one adds rows of its own.
  ExpectEveryFailureExplained();
  Platform::SpawnOptions options;
  options.arguments = {program.empty() ? std::string(JOB_RUNNER_PATH) : program.string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.standardInput = "/dev/null";
  // The name is put straight before "out.txt": the default "std" gives stdout.txt and a job "Load"
  // gives Loadout.txt. Runners that overlap need different names, or they would write to the same
  // files.
  options.standardOutput = folder_ / (outputName + "out.txt");
  options.standardError = folder_ / (outputName + "err.txt");
  options.workingDirectory = folder_.Path();
  options.extraEnvironment = odbc_.EnvironmentEntries();
  options.extraEnvironment.push_back(std::string(StandIns::kJournalVariable) + "=" + JournalFolder().string());
  options.extraEnvironment.push_back(std::string(StandIns::kScenarioVariable) + "=" + ScenarioFile().string());
  // The entries for all runners of this fixture come after the fixed ones, and those for this
  // start alone come last.
  options.extraEnvironment.insert(options.extraEnvironment.end(), environment_.begin(), environment_.end());
  options.extraEnvironment.insert(options.extraEnvironment.end(), environment.begin(), environment.end());
  options.lifetime = lifetime;
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  if (!child) throw std::runtime_error("cannot start the job runner: " + std::to_string(error));
  return child;
}

JobRunnerFixture::Run JobRunnerFixture::RunJobRunner(const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& program,
                                                     const std::vector<std::string>& environment) const {
  auto child = StartJobRunner(arguments, program, environment);
  // No time limit applies here, so a runner that hangs holds the test. StartJobRunner with a
  // limited Wait, as in RunJobOfTasks, suits cases where that can happen.
  child->Wait(Platform::kInfinite);
  Run run;
  run.exitCode = child->ExitCode().value_or(-1);
  run.processId = child->Id();
  // These names follow from the default output name "std" in StartJobRunner and must change with
  // it. They are read after the wait, when the process has finished writing.
  run.standardOutput = LogText("stdout.txt");
  run.standardError = LogText("stderr.txt");
  return run;
}

// An argument or file is listed once however often the secret occurs in it. An empty secret would
// match every one of them.
std::vector<std::string> JobRunnerFixture::PlacesShowing(const std::string& secret,
                                                         const std::filesystem::path& folder) const {
  std::vector<std::string> places;
  for (const auto& entry : StandIns::ReadJournal(JournalFolder())) {
    for (const auto& argument : entry.arguments) {
      if (argument.find(secret) != std::string::npos) places.push_back(entry.program + " argument " + argument);
    }
  }
  for (auto item = std::filesystem::recursive_directory_iterator(folder); item != decltype(item)(); ++item) {
    // Paths are compared as written, not resolved, so `folder` should be Folder() or a path built
    // from it; another spelling of the same place would not match and these two folders would be
    // searched too.
    if (item->path() == JournalFolder() || item->path() == folder_ / "odbc") {
      // Keeps the iterator from descending into the folder it stands on; the walk goes on with the
      // next entry beside it.
      item.disable_recursion_pending();
    } else if (item->is_regular_file() && FileText(item->path()).find(secret) != std::string::npos) {
      places.push_back(item->path().string());
    }
  }
  return places;
}

// A file that is missing or cannot be opened gives an empty text, the same as an empty file.
std::string JobRunnerFixture::LogText(const std::string& fileName) const {
  std::ifstream in(folder_ / fileName);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string JobRunnerFixture::JobLogText(int jobKey, int jobThread) const {
  char name[48];
  // Key 42 and thread 0 give job_000000000042_000.log, the value of kJobLog. The numbers are
  // padded to at least 12 and 3 digits, and even the longest int values fit the 48 characters.
  std::snprintf(name, sizeof name, "job_%012d_%03d.log", jobKey, jobThread);
  return LogText(name);
}

std::vector<std::vector<std::string>> JobRunnerFixture::Query(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  // Only the first statement in `sql` is prepared, and text after it is not run. Here an error
  // throws, since this is called from test code and not from the destructor.
  if (sqlite3_prepare_v2(Repository(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(Repository()));
  }
  return TakeRows(statement);
}

std::vector<std::string> JobRunnerFixture::AuditMessages(const std::string& task) {
  std::vector<std::string> messages;
  // In SQL, joining with NULL gives NULL, so a row with no status or no message shows up as
  // "<NULL>" as a whole.
  for (const auto& row : Query("SELECT wa_status || ' ' || wa_message FROM kv_wrk_audit_log WHERE wa_task = '" +
                               task + "' ORDER BY rowid")) {
    messages.push_back(row[0]);
  }
  return messages;
}

std::vector<std::vector<std::string>> JobRunnerFixture::TaskOutcome(const std::string& task) {
  std::vector<std::vector<std::string>> rows;
  // Rows from the log come first, then those from the run table. A name found in both, or several
  // times in one, gives a row for each, and an unknown name gives an empty list. Table names
  // cannot be bound, so they are put into the text from this fixed list.
  for (const char* table : {"kv_wrk_task_log", "kv_wrk_task_run"}) {
    // The name is bound: it may hold a NUL.
    Repository::SqliteStatement select(
        Repository(), std::string("SELECT wtr_run_status, wtr_return_msg, wtr_task_key FROM ") + table +
                          " WHERE wtr_name = ?1");
    select.Bind(1, Repository::SqlValue{task});
    while (select.Step()) rows.push_back({select.Text(0), select.Text(1), select.Text(2)});
  }
  return rows;
}

bool JobRunnerFixture::RunJobOfTasks(const std::string& job, const std::vector<JobTask>& tasks,
                                     const std::string& dataSource) {
  Repository::RepositorySeed seed(Repository(), "main");
  const int key = seed.AddJob({.name = job});
  int order = 0;
  for (const JobTask& task : tasks) {
    // The step is added before use, so three tasks get the orders 10, 20 and 30. No dependencies
    // are added between them.
    seed.AddTask(key, {.name = task.name, .objectKey = task.objectKey, .objectType = task.objectType,
                       .actionType = task.actionType, .order = order += 10});
  }
  auto runner = StartJobRunner(WithOptionValue(JobCommandLine(job, key, 1, 0), "--meta-dsn", dataSource), {}, {}, job);
  // True says only that the thread ended within 120 seconds, whatever its exit code; the tasks'
  // results have to be read with TaskOutcome or Query.
  return runner->Wait(120000) == Platform::WaitResult::Exited;
}

std::vector<std::vector<std::string>> JobRunnerFixture::Warehouse(const std::string& sql, const std::string& userName,
                                                                const std::string& database) const {
  TdLite::SessionOptions options;
  // The session knows just this one database, so `sql` can name tables of `database` but not those
  // of the repository.
  options.databases = {{database, Folder() / (database + ".db")}};
  options.createMissingDatabases = true;
  options.userName = userName;
  // Each call opens a session of its own inside the test process, without ODBC, and closes it on
  // return. Nothing tied to a session, such as a temporary table, carries over to the next call.
  TdLite::Session session(options);
  return TdLite::TextRows(session.Execute(sql));
}

}  // namespace Kelvarin::Testing

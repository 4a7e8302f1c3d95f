#include "tests/e2e/JobRunnerFixture.h"

#include <fstream>
#include <stdexcept>

#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {

std::vector<std::string> WithOptionValue(std::vector<std::string> words, const std::string& option,
                                         const std::string& value) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == option) words[i + 1] = value;
  }
  return words;
}

std::vector<std::string> WithoutOption(std::vector<std::string> words, const std::string& option) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == option) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  }
  return words;
}

JobRunnerFixture::JobRunnerFixture(const std::vector<std::string>& warehouseDatabases) : odbc_(folder_ / "odbc") {
  Repository::CreateRepositoryDatabase(RepositoryFile());
  odbc_.AddDriver("tdlite", TDLITE_DRIVER_PATH);
  std::string databases = "kvrepo=" + RepositoryFile().string();
  for (const std::string& name : warehouseDatabases) databases += ";" + name + "=" + (folder_ / (name + ".db")).string();
  OdbcTestEnvironment::Attributes common{{"Databases", databases},
                                         {"CreateDatabases", warehouseDatabases.empty() ? "No" : "Yes"},
                                         {"LogonUser", "kvuser"},
                                         {"LogonPassword", "Pa55'word"}};
  odbc_.AddDataSource("kvrepo", "tdlite", common);
  auto other = common;
  other.emplace_back("DbmsName", "SQLite");
  other.emplace_back("DbmsVersion", "3.40");
  odbc_.AddDataSource("notteradata", "tdlite", other);
  odbc_.Write();
}

void JobRunnerFixture::AddDataSource(const std::string& name, const OdbcTestEnvironment::Attributes& attributes) {
  odbc_.AddDataSource(name, "tdlite", attributes);
  odbc_.Write();
}

void JobRunnerFixture::AddSqliteDataSource(const std::string& name, const std::filesystem::path& database) {
  odbc_.AddDriver("sqlite3", OdbcTestEnvironment::SqliteDriverLibrary());
  odbc_.AddDataSource(name, "sqlite3", {{"Database", database.string()}});
  odbc_.Write();
}

std::filesystem::path JobRunnerFixture::RunnerFolder() { return std::filesystem::path(JOB_RUNNER_PATH).parent_path(); }

JobRunnerFixture::~JobRunnerFixture() {
  if (db_ != nullptr) sqlite3_close(db_);
}

sqlite3* JobRunnerFixture::Repository() {
  if (db_ == nullptr) {
    if (sqlite3_open(RepositoryFile().c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the repository");
    sqlite3_busy_timeout(db_, 30000);
  }
  return db_;
}

std::vector<std::string> JobRunnerFixture::CommandLine(const std::string& logFile) const {
  return {"--meta-dsn",  "kvrepo",      "--meta-dsn-arch", "64",      "--meta-user-name", "kvuser",
          "--meta-password", "Pa55'word", "--meta-database", "kvrepo", "--log-file-name",  (folder_ / logFile).string(),
          "--work-dir",  folder_.Path().string(), "--thread-no", "1",   "--job-key",        "42",
          "--job-sequence", "1",        "--job-thread-no", "0",        "--log-level",      "9",
          "--job-name",  "Nightly",     "--task-name",     "No Task",  "--flag",           "NEW"};
}

std::vector<std::string> JobRunnerFixture::JobCommandLine(const std::string& jobName, int jobKey, int sequence,
                                                          int jobThread, const std::string& flag) const {
  auto words = CommandLine();
  words = WithOptionValue(words, "--job-name", jobName);
  words = WithOptionValue(words, "--job-key", std::to_string(jobKey));
  words = WithOptionValue(words, "--job-sequence", std::to_string(sequence));
  words = WithOptionValue(words, "--job-thread-no", std::to_string(jobThread));
  return WithOptionValue(words, "--flag", flag);
}

void JobRunnerFixture::WriteScenario(const std::string& text) const { std::ofstream(ScenarioFile()) << text; }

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
  std::filesystem::copy_file(JOB_RUNNER_PATH, program);
  return program;
}

std::unique_ptr<Platform::ChildProcess> JobRunnerFixture::StartJobRunner(const std::vector<std::string>& arguments,
                                                                         const std::filesystem::path& program,
                                                                         const std::vector<std::string>& environment,
                                                                         const std::string& outputName,
                                                                         Platform::ChildLifetime lifetime) const {
  Platform::SpawnOptions options;
  options.arguments = {program.empty() ? std::string(JOB_RUNNER_PATH) : program.string()};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.standardInput = "/dev/null";
  options.standardOutput = folder_ / (outputName + "out.txt");
  options.standardError = folder_ / (outputName + "err.txt");
  options.workingDirectory = folder_.Path();
  options.extraEnvironment = odbc_.EnvironmentEntries();
  options.extraEnvironment.push_back(std::string(StandIns::kJournalVariable) + "=" + JournalFolder().string());
  options.extraEnvironment.push_back(std::string(StandIns::kScenarioVariable) + "=" + ScenarioFile().string());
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
  child->Wait(Platform::kInfinite);
  Run run;
  run.exitCode = child->ExitCode().value_or(-1);
  run.processId = child->Id();
  run.standardOutput = LogText("stdout.txt");
  run.standardError = LogText("stderr.txt");
  return run;
}

std::vector<std::string> JobRunnerFixture::PlacesShowing(const std::string& secret,
                                                         const std::filesystem::path& folder) const {
  std::vector<std::string> places;
  for (const auto& entry : StandIns::ReadJournal(JournalFolder())) {
    for (const auto& argument : entry.arguments) {
      if (argument.find(secret) != std::string::npos) places.push_back(entry.program + " argument " + argument);
    }
  }
  for (auto item = std::filesystem::recursive_directory_iterator(folder); item != decltype(item)(); ++item) {
    if (item->path() == JournalFolder() || item->path() == folder_ / "odbc") {
      item.disable_recursion_pending();
    } else if (item->is_regular_file() && FileText(item->path()).find(secret) != std::string::npos) {
      places.push_back(item->path().string());
    }
  }
  return places;
}

std::string JobRunnerFixture::LogText(const std::string& fileName) const {
  std::ifstream in(folder_ / fileName);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::vector<std::string>> JobRunnerFixture::Query(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(Repository(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(Repository()));
  }
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char* text = sqlite3_column_text(statement, i);
      row.emplace_back(text == nullptr ? "<NULL>" : reinterpret_cast<const char*>(text));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  return rows;
}

bool JobRunnerFixture::RunJobOfTasks(const std::string& job, const std::vector<JobTask>& tasks) {
  Repository::RepositorySeed seed(Repository(), "main");
  const int key = seed.AddJob({.name = job});
  int order = 0;
  for (const JobTask& task : tasks) {
    seed.AddTask(key, {.name = task.name, .objectKey = task.objectKey, .objectType = task.objectType,
                       .actionType = task.actionType, .order = order += 10});
  }
  auto runner = StartJobRunner(JobCommandLine(job, key, 1, 0), {}, {}, job);
  return runner->Wait(120000) == Platform::WaitResult::Exited;
}

std::vector<std::vector<std::string>> JobRunnerFixture::Warehouse(const std::string& sql,
                                                                const std::string& userName) const {
  TdLite::SessionOptions options;
  options.databases = {{"dw", Folder() / "dw.db"}};
  options.createMissingDatabases = true;
  options.userName = userName;
  TdLite::Session session(options);
  return TdLite::TextRows(session.Execute(sql));
}

}  // namespace Kelvarin::Testing

#include "tests/e2e/JobRunnerFixture.h"

#include <fstream>
#include <stdexcept>

#include "platform/Process.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/UserProcedures.h"

namespace Kelvarin::Testing {

JobRunnerFixture::JobRunnerFixture() : odbc_(folder_ / "odbc") {
  Repository::CreateRepositoryDatabase(RepositoryFile());
  odbc_.AddDriver("tdlite", TDLITE_DRIVER_PATH);
  OdbcTestEnvironment::Attributes common{{"Databases", "kvrepo=" + RepositoryFile().string()},
                                         {"LogonUser", "kvuser"},
                                         {"LogonPassword", "Pa55'word"}};
  odbc_.AddDataSource("kvrepo", "tdlite", common);
  auto other = common;
  other.emplace_back("DbmsName", "SQLite");
  other.emplace_back("DbmsVersion", "3.40");
  odbc_.AddDataSource("notteradata", "tdlite", other);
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
  auto set = [&](const std::string& option, const std::string& value) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == option) words[i + 1] = value;
    }
  };
  set("--job-name", jobName);
  set("--job-key", std::to_string(jobKey));
  set("--job-sequence", std::to_string(sequence));
  set("--job-thread-no", std::to_string(jobThread));
  set("--flag", flag);
  return words;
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

std::vector<std::string> JobRunnerFixture::RunnerEnvironment() const {
  std::vector<std::string> entries = odbc_.EnvironmentEntries();
  entries.push_back(std::string(StandIns::kJournalVariable) + "=" + JournalFolder().string());
  entries.push_back(std::string(StandIns::kScenarioVariable) + "=" + ScenarioFile().string());
  entries.insert(entries.end(), environment_.begin(), environment_.end());
  return entries;
}

std::unique_ptr<Platform::ChildProcess> JobRunnerFixture::StartJobRunner(const std::vector<std::string>& arguments,
                                                                         const std::string& outputName) const {
  Platform::SpawnOptions options;
  options.arguments = {JOB_RUNNER_PATH};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.standardInput = "/dev/null";
  options.standardOutput = folder_ / (outputName + ".out");
  options.standardError = folder_ / (outputName + ".err");
  options.workingDirectory = folder_.Path();
  options.extraEnvironment = RunnerEnvironment();
  options.endWithParent = true;
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  if (!child) throw std::runtime_error("cannot start the job runner: " + std::to_string(error));
  return child;
}

JobRunnerFixture::Run JobRunnerFixture::RunJobRunner(const std::vector<std::string>& arguments) const {
  auto child = StartJobRunner(arguments, "std");
  child->Wait(Platform::kInfinite);
  Run run;
  run.exitCode = child->ExitCode().value_or(-1);
  run.standardOutput = LogText("std.out");
  run.standardError = LogText("std.err");
  return run;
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

}  // namespace Kelvarin::Testing

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

TEST(StartUp, ValidCommandLineLogsOnAndNamesTheLogAfterTheJob) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(fixture.CommandLine());
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("Job Number: 42 ODBC logon to DataWarehouse complete\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Job: Nightly, Job Number: 42, Thread 0 starting....\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Task = NO TASK\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Varnholt closing down\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Odbc Password = ********\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Pa55"), std::string::npos) << "the password reached the log";
  // Every line starts with the local time: day/month/year hour:minute:second and one blank.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("(^|\n)\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d Job Number: 42 ODBC logon to DataWarehouse complete\n")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("Varnholt Version [0-9.]+ \\(build \\w+\\) Starting...\n"))) << log;
  EXPECT_FALSE(std::filesystem::exists(fixture.Folder() / "job.log"));
}

TEST(StartUp, ArchitectureThirtyTwoLogsOnThroughTheServerProgram) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn-arch", "32"));
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("DSN Architecture = 32\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Job Number: 42 ODBC logon to DataWarehouse complete\n"), std::string::npos) << log;
}

TEST(StartUp, LogLevelLimitsTheLines) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--log-level", "3"));
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("Thread 0 starting...."), std::string::npos) << log;
  EXPECT_EQ(log.find("ODBC logon to DataWarehouse complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("Odbc User ="), std::string::npos) << log;
}

TEST(StartUp, RepositoryThatIsNotTeradataIsRefused) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn", "notteradata"));
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("Not a Teradata database  ( SQLite 3.40 )\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Job Number: 42 failed ODBC logon to DataWarehouse\n"), std::string::npos) << log;
}

// A repository whose driver cannot tell its DBMS's name is no other DBMS: the start fails with the
// driver's reason, never as "Not a Teradata database" (the test above is the control of the text).
TEST(StartUp, ARepositoryWhoseDriverCannotTellItsDbmsFailsTheStartWithTheDriversReason) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn", "untellingdbms"));
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("Attempt to read the repository database's name and version has failed!\\nThe driver's "
                     "information of type 17 could not be read: [tdlite][Teradata Database] Information type 17 could not be read "
                     "(FailingInformation).\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Not a Teradata database"), std::string::npos) << log;
  EXPECT_NE(log.find("Job Number: 42 failed ODBC logon to DataWarehouse\n"), std::string::npos) << log;
}

TEST(StartUp, WrongPasswordLogsTheConnectionFailure) {
  JobRunnerFixture fixture;
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-password", "wrong"));
  EXPECT_EQ(run.exitCode, 0);
  std::string log = fixture.LogText(kJobLog);
  EXPECT_TRUE(std::regex_search(log, std::regex("ODBC Connection  to kvuser failed\\.\\\\n28000 .+\n"))) << log;
  EXPECT_NE(log.find("failed ODBC logon to DataWarehouse"), std::string::npos) << log;
  EXPECT_EQ(log.find("wrong"), std::string::npos) << "the password reached the log";
}

// The session number is read right after the logon, and every row the job thread writes of itself
// names its session: a read that fails, its statement refused or a fetch after it, ends the start
// with its reason, on standard error and in the log with its statement, before the job is looked
// at. A session number read whole is the control: the job's start goes on.
TEST(StartUp, AFailedSessionNumberReadEndsTheStartWithItsReason) {
  const std::string request = "match contains select CAST(session as integer)\n";
  struct Case {
    std::string name;
    std::string answer;
    std::string failure;  // empty: the read succeeds
    std::string reason;
  } cases[] = {
      {"refused", request + "error 42000 3706 Scripted failure\nend\n", "Attempt to read session info has failed!\\n",
       "Scripted failure"},
      // Success without rows: the fetch fails.
      {"no row", request + "end\n", "Attempt to scan session info has failed!\\n", ""},
      {"fetch fails", request + "engine\nfetchfails 0 08S01 -1 Connection lost while reading\nend\n",
       "Attempt to scan session info has failed!\\n", "Connection lost while reading"},
      {"read whole", request + "engine\nend\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobRunnerFixture fixture;
    std::ofstream(fixture.Folder() / "answers.txt") << c.answer;
    fixture.AddDataSource("scripted", {{"Databases", "kvrepo=" + fixture.RepositoryFile().string()},
                                       {"LogonUser", "kvuser"},
                                       {"LogonPassword", "Pa55'word"},
                                       {"Answers", (fixture.Folder() / "answers.txt").string()}});
    auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn", "scripted"));
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = fixture.LogText(kJobLog);
    const std::size_t logon = log.find("Job Number: 42 ODBC logon to DataWarehouse complete\n");
    EXPECT_NE(logon, std::string::npos) << log;
    if (logon == std::string::npos) continue;
    const std::string ended = "Job Number: 42 could not start: its repository session could not be read";
    if (c.failure.empty()) {
      EXPECT_EQ(log.find(ended), std::string::npos) << log;
      EXPECT_NE(log.find("New job: Nightly\n", logon), std::string::npos) << log;
      continue;
    }
    const std::size_t failure = log.find(c.failure);
    EXPECT_NE(failure, std::string::npos) << log;
    if (failure == std::string::npos) continue;
    EXPECT_LT(logon, failure) << log;
    EXPECT_NE(log.find(c.reason, failure), std::string::npos) << log;
    EXPECT_NE(log.find("select CAST(session as integer)\n", failure), std::string::npos) << log;
    EXPECT_NE(log.find(ended + "\n", failure), std::string::npos) << log;
    EXPECT_EQ(log.find("New job: Nightly"), std::string::npos) << log;
    EXPECT_NE(run.standardError.find(ended), std::string::npos) << run.standardError;
  }
}

// Messages for a log file that cannot be created go to the system log, each with the reason, down
// to the closing line, whether the program folder's log takes them too or cannot (a folder in its
// place).
TEST(StartUp, MessagesOfALogFileThatCannotBeCreatedGoToTheSystemLog) {
  for (const bool programFolderLog : {true, false}) {
    SCOPED_TRACE(programFolderLog ? "the program folder's log written" : "the program folder's log not written");
    JobRunnerFixture fixture;
    const std::filesystem::path runner = fixture.CopyJobRunnerAlone("bin");
    if (!programFolderLog) std::filesystem::create_directory(fixture.Folder() / "bin" / "Varnholt.log");
    const std::filesystem::path systemLog = fixture.Folder() / "syslog.txt";
    const std::filesystem::path missing = fixture.Folder() / "no_such_folder";
    auto run = fixture.RunJobRunner(
        WithOptionValue(fixture.CommandLine(), "--log-file-name", (missing / "job.log").string()), runner,
        {std::string("LD_PRELOAD=") + KV_SYSLOG_STANDIN, "KV_STANDIN_SYSLOG=" + systemLog.string()});
    EXPECT_EQ(run.exitCode, 0);
    std::ifstream in(systemLog);
    std::vector<std::string> entries;
    for (std::string line; std::getline(in, line);) entries.push_back(line);
    // An error entry under the program's name: the file, the system's error number, the message.
    const std::string entry = "Varnholt|3|An attempt by Varnholt to create the file " +
                              (missing / "job_000000000042_000.log").string() + "  Has Failed.!!! Error Number  2.";
    EXPECT_NE(std::find(entries.begin(), entries.end(), entry + "Job: Nightly, Job Number: 42, Thread 0 starting...."),
              entries.end())
        << (entries.empty() ? std::string("no entries") : entries.front());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), entry + "Varnholt closing down");
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

// Each refusal names the option concerned, in the log and on standard error (whatever the log
// level: the exit code stays 0).
TEST(StartUp, EachMissingParameterIsRefusedByName) {
  JobRunnerFixture fixture;
  auto base = WithOptionValue(fixture.CommandLine(), "--log-level", "0");
  struct Case {
    std::vector<std::string> words;
    std::string problem;
  } cases[] = {
      {WithOptionValue(base, "--meta-user-name", ""), "--meta-user-name is empty"},
      {WithoutOption(base, "--meta-user-name"), "--meta-user-name is empty"},
      {WithoutOption(base, "--meta-password"), "--meta-password is empty"},
      {WithoutOption(base, "--meta-database"), "--meta-database is empty"},
      {WithOptionValue(base, "--meta-dsn", ""), "--meta-dsn is empty"},
      {WithOptionValue(base, "--work-dir", ""), "--work-dir is empty"},
      {WithOptionValue(base, "--job-name", "  "), "--job-name is empty"},
      {WithOptionValue(base, "--task-name", ""), "--task-name is empty"},
      {WithOptionValue(WithOptionValue(base, "--flag", ""), "--job-key", "0"), "--flag is empty, --job-key is not above 0"},
  };
  for (const Case& c : cases) {
    const std::string message = "Invalid Parameters passed (" + c.problem + "). Aborting....\n";
    auto run = fixture.RunJobRunner(c.words);
    EXPECT_EQ(run.exitCode, 0) << c.problem;
    EXPECT_EQ(run.standardError, message);
    EXPECT_EQ(fixture.LogText("job.log") + fixture.LogText(kJobLog), "") << "written at level 0";
    run = fixture.RunJobRunner(WithOptionValue(c.words, "--log-level", "3"));
    const std::string log = fixture.LogText("job.log") + fixture.LogText(kJobLog) + fixture.LogText("job_000000000000_000.log");
    EXPECT_NE(log.find(" " + message), std::string::npos) << c.problem << "\n" << log;
    EXPECT_EQ(log.find("logon to DataWarehouse"), std::string::npos) << c.problem;
    std::filesystem::remove(fixture.Folder() / "job.log");
    std::filesystem::remove(fixture.Folder() / kJobLog);
  }
}

// Whatever ends a start goes to standard error too, one line each, the exit code staying 0.
TEST(StartUp, FailuresThatEndTheStartReachStandardError) {
  JobRunnerFixture fixture;
  fixture.AddEnvironment("KV_REPO_PWD=wrong");
  const auto base = WithOptionValue(fixture.CommandLine(), "--log-level", "3");
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::string> lines;  // regular expressions, one a line
  } cases[] = {
      {"logon refused", WithOptionValue(base, "--meta-password", "KVENV~KV_REPO_PWD~"),
       {"ODBC Connection  to kvuser failed\\.\\\\n28000 .+", "Job Number: 42 failed ODBC logon to DataWarehouse"}},
      {"unknown data source", WithOptionValue(base, "--meta-dsn", "nosuchdsn"),
       {"ODBC Connection  to kvuser failed\\.\\\\nIM002 .+", "Job Number: 42 failed ODBC logon to DataWarehouse"}},
      {"variable not set", WithOptionValue(base, "--meta-password", "KVENV~KV_NOT_SET~"),
       {"The environment variable KV_NOT_SET named on the command line by KVENV~KV_NOT_SET~ is not set",
        "ODBC Connection  to kvuser failed\\.\\\\n28000 .+", "Job Number: 42 failed ODBC logon to DataWarehouse"}},
      {"undefined flag", WithOptionValue(base, "--flag", "new"), {"Undefined flag new for job Nightly"}},
      {"no such job", base,
       {"Job Nightly passed invalid job name\\. No such job found", "Job initialization failed for job Nightly"}},
      // The first statement that names the repository database says that it does not exist.
      {"unknown repository database", WithOptionValue(base, "--meta-database", "nosuchdb"),
       {"Attempt to read job has failed!\\\\n\\[tdlite\\]\\[Teradata Database\\] Object 'nosuchdb\\.kv_wrk_job_ctrl' "
        "does not exist\\.",
        "Job initialization failed for job Nightly"}},
      {"unknown repository database, restart",
       WithOptionValue(WithOptionValue(base, "--meta-database", "nosuchdb"), "--flag", "RESTART"),
       {"Attempt to read failed job has failed!\\\\n.+ Object 'nosuchdb\\.kv_wrk_job_run' does not exist\\.",
        "Job restart failed for job Nightly"}},
  };
  for (const Case& c : cases) {
    const auto run = fixture.RunJobRunner(c.words);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_TRUE(std::regex_match(run.standardError, std::regex(expected))) << c.name << ":\n" << run.standardError;
    // The log has each of them at the default level as well.
    const std::string log = fixture.LogText(kJobLog);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(std::regex_search(log, std::regex(" " + line + "\n"))) << c.name << ": " << line << "\n" << log;
    }
    std::filesystem::remove(fixture.Folder() / kJobLog);
  }
}

// A repository database that does not exist fails every statement and every error row: each
// failure is logged once with its reason and the reason its error row was not written.
TEST(StartUp, AnUnknownRepositoryDatabaseIsNamedByEachFailureInTheLog) {
  JobRunnerFixture fixture;
  const auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-database", "nosuchdb"));
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = fixture.LogText(kJobLog);
  const std::string rowFailure =
      "\\\\nIts error row could not be written: Attempt to insert error log has failed!\\\\n[^\n]*nosuchdb[^\n]*\n";
  for (const std::string read :
       {"Attempt to find kv_obj_types has failed!\\\\n[^\n]* Object 'nosuchdb\\.kv_obj_type' does not exist\\.",
        "Attempt to fetch default names has failed! [^\n]* Object 'nosuchdb\\.kv_meta_names' does not exist\\."}) {
    EXPECT_TRUE(std::regex_search(log, std::regex(" " + read + rowFailure))) << read << "\n" << log;
  }
  const std::string jobRead = "Attempt to read job has failed!";
  EXPECT_NE(log.find(jobRead), std::string::npos) << log;
  EXPECT_EQ(log.find(jobRead), log.rfind(jobRead)) << log;
  EXPECT_EQ(log.find("Recursion error"), std::string::npos) << log;
}

TEST(StartUp, TheRepositorysNamesAreLoadedAndTheirFailuresReported) {
  JobRunnerFixture fixture;
  fixture.Query("INSERT INTO kv_obj_type (ot_type_key, ot_description) VALUES (8, 'Staging Load')");
  fixture.Query("INSERT INTO kv_meta_names (mn_object, mn_name) VALUES ('dw_load_date', 'etl_loaded')");
  auto run = fixture.RunJobRunner(fixture.CommandLine());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(fixture.LogText(kJobLog).find(" Varnholt closing down\n"), std::string::npos);
  EXPECT_TRUE(fixture.Query("SELECT wd_message FROM kv_wrk_error_log").empty());

  // Without the tables both reads fail, each with its own error row, and the start goes on.
  fixture.Query("DROP TABLE kv_obj_type");
  fixture.Query("DROP TABLE kv_meta_names");
  run = fixture.RunJobRunner(fixture.CommandLine());
  EXPECT_EQ(run.exitCode, 0);
  const auto rows = fixture.Query("SELECT wd_message, wd_job_key FROM kv_wrk_error_log ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Attempt to find kv_obj_types has failed!\n");
  EXPECT_EQ(rows[1][0], "Attempt to fetch default names has failed!");
  EXPECT_NE(fixture.LogText(kJobLog).rfind(" Varnholt closing down\n"), std::string::npos);
}

TEST(StartUp, BadCommandLinesEndWithAMessageAndExitZero) {
  JobRunnerFixture fixture;
  // Before the command line is read the log is the program folder's: a folder of this test's own.
  const std::filesystem::path runner = fixture.CopyJobRunnerAlone("bin");
  auto run = fixture.RunJobRunner({"--job-key", "x"}, runner);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.standardError.find("Invalid command line: "), std::string::npos) << run.standardError;
  EXPECT_NE(fixture.LogText("bin/Varnholt.log").find(" Invalid command line: "), std::string::npos);
  run = fixture.RunJobRunner({"--help"}, runner);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.standardOutput.find("General Arguments"), std::string::npos) << run.standardOutput;
}

}  // namespace
}  // namespace Kelvarin::Testing

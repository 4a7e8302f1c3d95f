// The start-up as a new user and as an attacker would try it: a runner installed alone, a
// mistyped password option, a crafted repository database, a job name that forges log lines,
// the process list while the runner waits, and runners ended before their server attached.

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/ChannelObjects.h"
#include "tests/support/ProcessesWithEnvironmentEntry.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

// Every row of every table of the repository, to show that a run changed nothing.
std::string Snapshot(JobRunnerFixture& fixture) {
  std::string all;
  for (const auto& table : fixture.Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    for (const auto& row : fixture.Query("SELECT * FROM \"" + table[0] + "\"")) {
      all += table[0];
      for (const std::string& value : row) all += "|" + value;
      all += "\n";
    }
  }
  return all;
}

// A repository with its data-warehouse connection, the row a crafted statement would delete.
void SeedWarehouseConnection(JobRunnerFixture& fixture) {
  Repository::RepositorySeed seed(fixture.Repository(), "main");
  seed.AddConnection({.name = "DataWarehouse", .databaseId = "dwh", .attributes = "DataWarehouse;"});
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HostileStartUp, ARunnerInstalledWithoutItsServerProgramSaysWhichIsMissingAndLeavesNoChannel) {
  JobRunnerFixture fixture;
  const std::filesystem::path runner = fixture.CopyJobRunnerAlone("bin");
  // The architecture is left to its default, "32": through the server program.
  auto run = fixture.RunJobRunner(WithoutOption(fixture.CommandLine(), "--meta-dsn-arch"), runner);
  const std::string missing =
      "CreateProcess failed: 2 (No such file or directory) starting " + (fixture.Folder() / "bin/KvOdbcShmServer32").string();
  const std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("An internal error has occurred and this application will exit.\\n\\n" + missing), std::string::npos)
      << log;
  EXPECT_NE(run.standardError.find(missing), std::string::npos) << run.standardError;
  EXPECT_EQ(ChannelObjectsOf(run.processId), std::vector<std::string>{});
}

TEST(HostileStartUp, AMissingDriverManagerEndsWithAClearMessageInTheLog) {
  JobRunnerFixture fixture;
  // A driver manager that cannot be loaded comes first on the search path.
  std::filesystem::create_directory(fixture.Folder() / "lib");
  std::ofstream(fixture.Folder() / "lib/libodbc.so.2") << "not a library";
  auto run = fixture.RunJobRunner(fixture.CommandLine(), {}, {"LD_LIBRARY_PATH=" + (fixture.Folder() / "lib").string()});
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = fixture.LogText(kJobLog);
  EXPECT_TRUE(std::regex_search(log, std::regex("The ODBC access layer could not be started: Error loading libodbc\\.so\\.2: "
                                                "[^\n]*libodbc\\.so\\.2[^\n]*\n")))
      << log;
  EXPECT_NE(log.find("Job Number: 42 failed ODBC logon to DataWarehouse\n"), std::string::npos) << log;
}

TEST(HostileStartUp, AMistypedPasswordOptionIsRefusedWithoutShowingThePassword) {
  JobRunnerFixture fixture;
  SeedWarehouseConnection(fixture);
  const std::string before = Snapshot(fixture);
  const std::filesystem::path runner = fixture.CopyJobRunnerAlone("bin");
  for (const std::string mistyped : {"--meta-passwd=Pa55'word", "--meta-pass=Pa55'word"}) {
    auto words = WithoutOption(fixture.CommandLine(), "--meta-password");
    words.push_back(mistyped);
    auto run = fixture.RunJobRunner(words, runner);
    EXPECT_EQ(run.exitCode, 0);
    const std::string shown = mistyped.substr(0, mistyped.find('=')) + "=...";
    EXPECT_NE(run.standardError.find("Invalid command line: unrecognised option '" + shown + "'"), std::string::npos)
        << run.standardError;
    const std::string log = fixture.LogText("bin/Varnholt.log");
    EXPECT_NE(log.find("unrecognised option '" + shown + "'"), std::string::npos) << log;
    EXPECT_EQ((run.standardError + log).find("Pa55"), std::string::npos) << "the password was shown";
  }
  EXPECT_EQ(Snapshot(fixture), before);
}

TEST(HostileStartUp, ACraftedRepositoryDatabaseIsRefusedBeforeAnyStatement) {
  JobRunnerFixture fixture;
  SeedWarehouseConnection(fixture);
  const std::string before = Snapshot(fixture);
  const std::string crafted = "kvrepo.kv_dbc_connect; DELETE FROM kvrepo";
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> environment;
  } cases[] = {
      {WithOptionValue(fixture.CommandLine(), "--meta-database", crafted), {}},
      {WithOptionValue(fixture.CommandLine(), "--meta-database", "KVENV~KV_REPOSITORY_DB~"), {"KV_REPOSITORY_DB=" + crafted}},
      {WithOptionValue(fixture.CommandLine(), "--meta-database", std::string(129, 'k')), {}},
  };
  for (const Case& c : cases) {
    auto run = fixture.RunJobRunner(c.words, {}, c.environment);
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = fixture.LogText(kJobLog);
    EXPECT_NE(log.find("Invalid metadata database name ["), std::string::npos) << log;
    EXPECT_NE(log.find("]: only letters, digits, _, $ and # are allowed, at most 128 characters. Aborting....\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("logon to DataWarehouse"), std::string::npos) << log;
    std::filesystem::remove(fixture.Folder() / kJobLog);
  }
  EXPECT_EQ(Snapshot(fixture), before);
}

TEST(HostileStartUp, AJobNameWithALineBreakCannotForgeLogLines) {
  JobRunnerFixture fixture;
  const std::string before = Snapshot(fixture);
  const std::string forged = "01/01/24 00:00:00 Job Number: 42 ODBC logon to DataWarehouse complete";
  auto words = WithOptionValue(fixture.CommandLine(), "--job-name", "Nightly\n" + forged);
  auto run = fixture.RunJobRunner(WithOptionValue(words, "--meta-password", "wrong"));
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = fixture.LogText(kJobLog);
  EXPECT_NE(log.find("Job Number: 42 failed ODBC logon to DataWarehouse\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
  EXPECT_NE(log.find("Job: Nightly\\n" + forged + ", Job Number: 42, Thread 0 starting....\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Job = Nightly\\n" + forged + "\n"), std::string::npos) << log;
  EXPECT_EQ(Snapshot(fixture), before);
}

TEST(HostileStartUp, AnUnknownJobNameWithALineBreakCannotForgeLogLines) {
  JobRunnerFixture fixture;
  const std::string forged = "01/01/24 00:00:00 Job Nightly Completed okay";
  auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--job-name", "Nightly'\n" + forged));
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = fixture.LogText(kJobLog);
  EXPECT_EQ(log.find("\n" + forged), std::string::npos) << log;
  EXPECT_NE(log.find("Job Nightly'\\n" + forged + " passed invalid job name. No such job found\n"), std::string::npos)
      << log;
  // The audit row keeps the name as it was given.
  EXPECT_EQ(fixture.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'F'"),
            (std::vector<std::vector<std::string>>{{"Job Nightly'\n" + forged + " passed invalid job name. No such job found"}}));
}

// The run's mark names the job, and every program the runner starts carries it in one environment
// entry, which the system limits (128 KiB on Linux): a name that would make it longer fails the
// start with a message and changes nothing, where the first program's start ended the runner by
// abort; a name just within the limit reaches the repository through the server program.
TEST(HostileStartUp, AJobNameTooLongForTheRunsMarkFailsTheStartWithAMessage) {
  JobRunnerFixture fixture;
  const std::string before = Snapshot(fixture);
  // Each quote stands in the mark as "%27".
  const auto words = WithOptionValue(fixture.CommandLine(), "--meta-dsn-arch", "32");
  auto run = fixture.RunJobRunner(WithOptionValue(words, "--job-name", std::string(44000, '\'')));
  EXPECT_EQ(run.exitCode, 0);
  const std::string log = fixture.LogText(kJobLog);
  const std::regex refusal("The run's mark KVL_RUN_MARK would be 13[0-9]{4} bytes long, longer than the 131071 bytes a "
                           "program's environment entry may hold: the job's name, the repository's database and data "
                           "source and the ODBC configuration's paths are too long together. Aborting....");
  EXPECT_TRUE(std::regex_search(log, refusal)) << log.substr(0, 2000);
  EXPECT_TRUE(std::regex_search(run.standardError, refusal)) << run.standardError.substr(0, 2000);
  EXPECT_EQ(log.find("logon to DataWarehouse"), std::string::npos);
  EXPECT_EQ(Snapshot(fixture), before);

  std::filesystem::remove(fixture.Folder() / kJobLog);
  run = fixture.RunJobRunner(WithOptionValue(words, "--job-name", std::string(43000, '\'')));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(fixture.LogText(kJobLog).find(" passed invalid job name. No such job found"), std::string::npos)
      << run.standardError.substr(0, 2000);
}

TEST(HostileStartUp, ThePasswordIsNotInTheProcessListWhileTheRunnerWaitsOnALockedRepository) {
  JobRunnerFixture fixture;
  // Holding the write lock of the data source's system file stops every logon in its tracks.
  sqlite3* lock = nullptr;
  ASSERT_EQ(sqlite3_open((fixture.Folder() / "tdlite_system.db").c_str(), &lock), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(lock, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; CREATE TABLE held (x)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  auto runner = fixture.StartJobRunner(fixture.CommandLine());
  EXPECT_TRUE(WaitFor([&] { return fixture.LogText(kJobLog).find("Thread 0 starting....") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(runner->HasExited()) << "the runner did not wait";
  const std::string arguments = ReadFile("/proc/" + std::to_string(runner->Id()) + "/cmdline");
  sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(lock);
  EXPECT_NE(arguments.find(std::string("--meta-password\0*********\0", 26)), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("Pa55"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find(std::string("--meta-user-name\0kvuser\0", 24)), std::string::npos) << arguments;
  runner->Wait(Platform::kInfinite);
  EXPECT_NE(fixture.LogText(kJobLog).find("Job Number: 42 ODBC logon to DataWarehouse complete\n"), std::string::npos)
      << fixture.LogText(kJobLog);
}

// A server program that starts but never attaches: the runner waits for it with its channel made.
std::filesystem::path RunnerWithSilentServer(JobRunnerFixture& fixture) {
  const std::filesystem::path runner = fixture.CopyJobRunnerAlone("bin");
  const std::filesystem::path server = runner.parent_path() / "KvOdbcShmServer32";
  std::ofstream(server) << "#!/bin/sh\nexec sleep 600\n";
  std::filesystem::permissions(server, std::filesystem::perms::owner_all);
  return runner;
}

// A runner started with `mark` in its environment has made its channel, whole, once it has
// started its server program, which inherits the mark: a signal while the channel is still being
// made leaves what was made to a later start's sweep (below).
bool ServerProgramStarted(const std::string& mark) {
  return WaitFor([&] { return ProcessesWithEnvironmentEntry(mark).size() == 2u; });
}

TEST(HostileStartUp, ARunnerEndedBeforeItsServerAttachedLeavesNoChannelBehind) {
  JobRunnerFixture fixture;
  const std::filesystem::path runner = RunnerWithSilentServer(fixture);
  const auto words = WithoutOption(fixture.CommandLine(), "--meta-dsn-arch");
  for (int signal : {SIGTERM, SIGINT}) {
    const std::string mark = "KV_E2E_RUN=" + fixture.Folder().string() + "/" + std::to_string(signal);
    auto child = fixture.StartJobRunner(words, runner, {mark});
    ASSERT_TRUE(ServerProgramStarted(mark));
    ASSERT_FALSE(ChannelObjectsOf(child->Id()).empty());
    ::kill(child->Id(), signal);
    child->Wait(Platform::kInfinite);
    EXPECT_EQ(child->TerminatingSignal(), signal);
    EXPECT_EQ(ChannelObjectsOf(child->Id()), std::vector<std::string>{}) << ::strsignal(signal);
    EXPECT_TRUE(NoProcessLeftWith(mark, 30000)) << ::strsignal(signal);
  }
  // A kill leaves no chance to tidy up: the next runner's start removes what is left. The server
  // program does not outlive the runner.
  const std::string mark = "KV_E2E_RUN=" + fixture.Folder().string();
  auto killed = fixture.StartJobRunner(words, runner, {mark});
  const pid_t killedId = killed->Id();
  ASSERT_TRUE(ServerProgramStarted(mark));
  ASSERT_FALSE(ChannelObjectsOf(killedId).empty());
  ::kill(killedId, SIGKILL);
  killed->Wait(Platform::kInfinite);
  EXPECT_TRUE(NoProcessLeftWith(mark, 30000));
  killed.reset();  // reaped, as the outside scheduler reaps the runners it started
  auto next = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn-arch", "32"));
  EXPECT_NE(fixture.LogText(kJobLog).find("ODBC logon to DataWarehouse complete"), std::string::npos);
  EXPECT_EQ(ChannelObjectsOf(killedId), std::vector<std::string>{});
  EXPECT_EQ(ChannelObjectsOf(next.processId), std::vector<std::string>{});
}

}  // namespace
}  // namespace Kelvarin::Testing

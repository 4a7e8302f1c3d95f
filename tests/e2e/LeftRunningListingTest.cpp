// The operator's listing kvl-left-running on what it is given: a command line it cannot take, the
// ODBC configuration it really runs in, and marks whose words no terminal should see as they are.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/RunMark.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/GoneRunner.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::HasSubstr;

const std::vector<std::string> kListedJob = {"--job-name", "Nightly", "--meta-database", "kvrepo", "--meta-dsn", "kvrepo"};

// "runner=PID.START pidns=NS" of a runner of this PID namespace that is gone.
std::string GoneRunnerOfThisNamespace() {
  struct stat space {};
  ::stat("/proc/self/ns/pid", &space);
  return GoneRunner() + " pidns=" + std::to_string(space.st_ino);
}

// A process left by a gone runner whose mark's run reads `run`, named `name`; it ends with the
// test.
class Leftover {
 public:
  explicit Leftover(const std::string& run, const std::string& name = "sleep")
      : pid_(ProcessWithEntry(std::string(Platform::kRunMarkVariable) + "=" + GoneRunnerOfThisNamespace() + " " + run,
                              name)) {}
  ~Leftover() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The ODBC configuration of a listing's own in `folder` (an empty odbc.ini there, ODBCINI and
// ODBCSYSINI naming it), and the words its job's marks end with: the listed job, named in it.
struct ListedConfiguration {
  explicit ListedConfiguration(const std::filesystem::path& folder) {
    std::ofstream(folder / "odbc.ini").close();
    const std::string odbcIni = std::filesystem::canonical(folder / "odbc.ini").string();
    environment = {"ODBCINI=" + odbcIni, "ODBCSYSINI=" + folder.string()};
    jobWords = "job=NIGHTLY repository=KVREPO@KVREPO odbcini=" + Platform::MarkValue(odbcIni) +
               " odbcsysini=" + Platform::MarkValue(std::filesystem::canonical(folder).string());
  }
  std::vector<std::string> environment;
  std::string jobWords;
};

// A command line the listing cannot take is refused with what is wrong with it (and nothing that
// it was given reaches the terminal as it is), and exit code 2.
TEST(LeftRunningListing, ACommandLineItCannotTakeIsRefusedWithWhatIsWrong) {
  TempFolder folder;
  struct Case {
    std::vector<std::string> more;
    std::string says;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus", "x"}, "unknown option '--bogus'"},
      {{"--end=yes"}, "the option '--end' takes no value"},
      {{"--job-name"}, "the option '--job-name' needs a value"},
      {{"--job-name", " "}, "the option '--job-name' is missing or empty"},
      {{"--meta-database", " "}, "the option '--meta-database' is missing or empty"},
      {{"--meta-dsn="}, "the option '--meta-dsn' is missing or empty"},
      {{"--meta-dsn", "KVENV~KV_NOT_SET~"},
       "The environment variable KV_NOT_SET named on the command line by KVENV~KV_NOT_SET~ is not set"},
      {{"--bo\x1B]0;gus"}, "unknown option '--bo\\x1B]0;gus'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = kListedJob;
    words.insert(words.end(), c.more.begin(), c.more.end());
    const auto [exitCode, output] = JobRunnerFixture::RunLeftRunning(words, {}, folder / "output");
    EXPECT_EQ(exitCode, 2) << c.says;
    EXPECT_THAT(output, HasSubstr("kvl-left-running: " + c.says + "\n")) << c.says;
    EXPECT_EQ(output.find('\x1B'), std::string::npos) << c.says;
  }
}

// The ODBC configuration is the one the listing really runs in. A mark of the last build names no
// ODBCSYSINI where it was not set: it is of the driver manager's own folder, whether the listing
// has the variable unset or set to that folder, and not of another folder the listing is given,
// nor of the root folder that an empty ODBCSYSINI names to the driver manager.
TEST(LeftRunningListing, AMarkIsJudgedInTheConfigurationTheListingReallyRunsIn) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "odbc");
  std::ofstream(folder / "odbc" / "odbc.ini").close();
  const std::string odbcIni = std::filesystem::canonical(folder / "odbc" / "odbc.ini").string();
  const std::string odbcFolder = std::filesystem::canonical(folder / "odbc").string();
  const std::string job = "sequence=1 thread=0 job=NIGHTLY repository=KVREPO@KVREPO odbcini=" + Platform::MarkValue(odbcIni);
  const Leftover lastBuilds(job);
  const Leftover ofTheFolder(job + " odbcsysini=" + Platform::MarkValue(odbcFolder));
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::vector<pid_t> listed;
  };
  const Case cases[] = {
      {"ODBCSYSINI unset", {}, {lastBuilds.Pid()}},
      {"ODBCSYSINI set to the driver manager's own folder", {"ODBCSYSINI=/etc"}, {lastBuilds.Pid()}},
      {"ODBCSYSINI set to another folder", {"ODBCSYSINI=" + odbcFolder}, {ofTheFolder.Pid()}},
      {"ODBCSYSINI set empty", {"ODBCSYSINI="}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = c.environment;
    environment.push_back("ODBCINI=" + odbcIni);
    const auto [exitCode, listing] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, folder / "listing");
    EXPECT_EQ(exitCode, 0) << c.what << "\n" << listing;
    std::string expected;
    for (const pid_t pid : c.listed) expected += std::to_string(pid) + " ";
    std::string found;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) found += line.substr(0, line.find(' ') + 1);
    EXPECT_EQ(found, expected) << c.what << "\n" << listing;
  }
}

// Any program may set a mark and name itself: the sequence and thread its mark names and its
// command line are written out as the log writes text, in the listing and in what --end says.
TEST(LeftRunningListing, TheWordsOfAMarkReachTheTerminalWrittenOut) {
  TempFolder folder;
  const ListedConfiguration configuration(folder.Path());
  const std::vector<std::string>& environment = configuration.environment;
  const Leftover leftover("sequence=\x1B[2J thread=1\x07 " + configuration.jobWords, "sleep\x1B[31mRED\x07");
  const std::string run = "sequence=\\x1B[2J thread=1\\x07", command = "sleep\\x1B[31mRED\\x07 300";
  const auto [listed, listing] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, folder / "listing");
  EXPECT_EQ(listed, 0) << listing;
  EXPECT_THAT(listing, HasSubstr(std::to_string(leftover.Pid()) + " "));
  EXPECT_THAT(listing, HasSubstr(" " + run + " " + command + "\n"));
  std::vector<std::string> end = kListedJob;
  end.push_back("--end");
  const auto [ended, report] = JobRunnerFixture::RunLeftRunning(end, environment, folder / "report");
  EXPECT_EQ(ended, 0) << report;
  EXPECT_THAT(report, HasSubstr(", " + run + ") was ended: " + command + "\n"));
  for (const std::string* output : {&listing, &report}) {
    EXPECT_EQ(output->find_first_of("\x1B\x07"), std::string::npos) << *output;
  }
}

// A listing that could not look at every process (here: it may open too few files, ulimit -n, to
// read the state of the leftover's runner in /proc) is not the whole list, and takes no runner it
// could not judge for gone: it says what it could not look at and why, and exits with 4, listing
// and ending alike, the leftover left alone. Beside it the control, which lists the leftover and
// exits 0.
TEST(LeftRunningListing, AListingThatCouldNotLookAtEveryProcessSaysSo) {
  TempFolder folder;
  const ListedConfiguration configuration(folder.Path());
  const std::vector<std::string>& environment = configuration.environment;
  const Leftover leftover("sequence=1 thread=0 " + configuration.jobWords);
  std::vector<std::string> ending = kListedJob;
  ending.push_back("--end");
  // One free number below the limit, the lowest one the listing starts without, whatever else it
  // inherits above it: enough to load the program and open /proc, not more.
  const std::string fewFiles =
      "n=0; while [ -e /proc/$$/fd/$n ]; do n=$((n + 1)); done; ulimit -n $((n + 1)) && exec \"$0\" \"$@\"";
  for (const std::vector<std::string>& words : {kListedJob, ending}) {
    const auto [exitCode, said] = JobRunnerFixture::RunLeftRunning(words, environment, folder / "said", fewFiles);
    EXPECT_EQ(exitCode, 4) << said;
    EXPECT_THAT(said, ::testing::MatchesRegex(
                          "kvl-left-running: Processes left running by a runner of this job that is gone may have been "
                          "missed: not every process could be looked at \\(/proc/[0-9]+/stat: Too many open "
                          "files\\)\n"));
    EXPECT_FALSE(ProcessEnded(leftover.Pid()));
  }
  const auto [exitCode, listing] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, folder / "listing");
  EXPECT_EQ(exitCode, 0) << listing;
  EXPECT_THAT(listing, ::testing::StartsWith(std::to_string(leftover.Pid()) + " "));
}

// Output it cannot write, to a full disk or past the file-size limit it runs under (ulimit -f), is
// told on standard error with the system's reason and exit code 3: a listing cut short never passes
// for the whole one, and the limit's signal does not end the listing.
TEST(LeftRunningListing, OutputItCannotWriteIsToldWithWhy) {
  TempFolder folder;
  const ListedConfiguration configuration(folder.Path());
  const std::vector<std::string>& environment = configuration.environment;
  const Leftover leftover("sequence=1 thread=0 " + configuration.jobWords);
  // A listing that has reached the limit of one block.
  const std::filesystem::path listing = folder / "listing";
  std::ofstream(listing) << std::string(512, 'x');
  struct Case {
    std::string shell;
    std::string reason;
  };
  const Case cases[] = {{"exec \"$0\" \"$@\" >/dev/full", "No space left on device"},
                        {"ulimit -f 1 && exec \"$0\" \"$@\" >>'" + listing.string() + "'", "File too large"}};
  for (const Case& c : cases) {
    const auto [exitCode, said] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, folder / "said", c.shell);
    EXPECT_EQ(exitCode, 3) << c.reason;
    EXPECT_EQ(said, "kvl-left-running: cannot write to standard output: " + c.reason + "\n");
  }
  EXPECT_EQ(std::filesystem::file_size(listing), 512u);
}

// A listing run where it cannot look at the processes of its PID namespace (a namespace of its own
// whose /proc is still the one outside it) says so on standard error with why, exit code 4, for
// the listing and for --end alike, instead of an empty listing that would pass for "nothing left";
// beside it, the same in its own namespace lists its leftover, exit code 0.
TEST(LeftRunningListing, AListingThatCannotLookAtTheProcessesSaysSoWithWhy) {
  TempFolder folder;
  const std::string ownNamespace = "exec unshare --user --map-root-user --pid --fork \"$0\" \"$@\"";
  if (const auto [code, said] = JobRunnerFixture::RunLeftRunning({"--help"}, {}, folder / "probe", ownNamespace);
      code != 0) {
    GTEST_SKIP() << "this host lets no user make a PID namespace: " << said;
  }
  const ListedConfiguration configuration(folder.Path());
  const std::vector<std::string>& environment = configuration.environment;
  const Leftover leftover("sequence=1 thread=0 " + configuration.jobWords);
  const auto [listed, listing] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, folder / "listing");
  EXPECT_EQ(listed, 0) << listing;
  EXPECT_THAT(listing, HasSubstr(std::to_string(leftover.Pid()) + " "));

  std::vector<std::string> end = kListedJob;
  end.push_back("--end");
  for (const std::vector<std::string>& words : {kListedJob, end}) {
    const auto [code, said] = JobRunnerFixture::RunLeftRunning(words, environment, folder / "said", ownNamespace);
    EXPECT_EQ(code, 4) << said;
    EXPECT_EQ(said, "kvl-left-running: Processes left running by a runner of this job that is gone may have been "
                    "missed: not every process could be looked at (/proc: it shows another PID namespace's "
                    "processes)\n");
  }
  EXPECT_FALSE(ProcessEnded(leftover.Pid()));
}

// A start of a job that cannot look at the processes of its PID namespace (run in a namespace of
// its own whose /proc is still the one outside it) cannot end what gone runners of the job left:
// it says so, in its log and an audit row "W", and runs its task all the same. Beside it, the next
// sequence in the runner's own namespace says nothing of the kind.
TEST(LeftRunningListing, AStartThatCannotLookAtTheProcessesSaysSoAndRunsItsJob) {
  JobRunnerFixture fixture;
  const std::filesystem::path inOwnNamespace = fixture.Folder() / "in-own-namespace";
  std::ofstream(inOwnNamespace) << "#!/bin/sh\nexec unshare --user --map-root-user --pid --fork '"
                                << (JobRunnerFixture::RunnerFolder() / Platform::kRunnerProgram).string()
                                << "' \"$@\"\n";
  std::filesystem::permissions(inOwnNamespace, std::filesystem::perms::owner_all);
  if (const auto [code, said] = JobRunnerFixture::RunLeftRunning({"--help"}, {}, fixture.Folder() / "probe",
                                                                 "exec unshare --user --map-root-user --pid --fork "
                                                                 "\"$0\" \"$@\"");
      code != 0) {
    GTEST_SKIP() << "this host lets no user make a PID namespace: " << said;
  }
  Repository::RepositorySeed seed(fixture.Repository(), "main");
  const int job = seed.AddJob({.name = "Looked"});
  fixture.DefineProcedure("ONLY", {"done", "1"});
  fixture.AddProcedureChain(job, {"ONLY"});
  const std::string unlisted = "Processes left running by a runner of this job that is gone may have been missed: not "
                               "every process could be looked at (/proc: it shows another PID namespace's processes)";
  for (const int sequence : {1, 2}) {
    auto runner = fixture.StartJobRunner(fixture.JobCommandLine("Looked", job, sequence, 0),
                                         sequence == 1 ? inOwnNamespace : std::filesystem::path(), {},
                                         "run" + std::to_string(sequence));
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
    EXPECT_EQ(fixture.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_sequence = " +
                            std::to_string(sequence) + " AND wa_message LIKE 'Processes left running by a runner of this job that is gone may%'"),
              (sequence == 1 ? std::vector<std::vector<std::string>>{{"W", unlisted}}
                             : std::vector<std::vector<std::string>>{}))
        << fixture.JobLogText(job);
    EXPECT_EQ(fixture.Query("SELECT wtr_run_status FROM kv_wrk_task_log WHERE wtr_sequence = " +
                            std::to_string(sequence)),
              (std::vector<std::vector<std::string>>{{"C"}}))
        << fixture.JobLogText(job);
  }
}

// A configuration the mark cannot name, ODBCINI or ODBCSYSINI a path that cannot be resolved (a link
// that names itself), fails the start before its logon and the listing (exit code 4), each with the
// reason: taken as it is written, the path would name no configuration for certain, and a start
// would judge other processes by it. Beside them, the start and the listing in the configuration
// they can name run.
TEST(LeftRunningListing, AConfigurationTheMarkCannotNameFailsTheStartAndTheListing) {
  JobRunnerFixture fixture;
  Repository::RepositorySeed seed(fixture.Repository(), "main");
  const int job = seed.AddJob({.name = "Nightly"});
  fixture.DefineProcedure("ONLY", {"done", "1"});
  fixture.AddProcedureChain(job, {"ONLY"});
  const std::filesystem::path loop = fixture.Folder() / "loop";
  std::filesystem::create_symlink(loop, loop);
  const std::string reason = "\"" + loop.string() + "\" could not be resolved: Too many levels of symbolic links";
  int sequence = 0;
  for (const char* variable : {"ODBCINI", "ODBCSYSINI"}) {
    const std::string unresolved = std::string(variable) + "=" + loop.string();
    const std::string name = "unnamed" + std::to_string(++sequence);
    auto runner = fixture.StartJobRunner(fixture.JobCommandLine("Nightly", job, sequence, 0), {}, {unresolved}, name);
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
    EXPECT_EQ(fixture.LogText(name + "err.txt"),
              "The run's mark cannot name the ODBC configuration: " + reason + ". Aborting....\n")
        << variable;
    EXPECT_EQ(fixture.Query("SELECT (SELECT count(*) FROM kv_wrk_job_run) + (SELECT count(*) FROM kv_wrk_job_log)"),
              (std::vector<std::vector<std::string>>{{"0"}}))
        << variable;

    std::vector<std::string> environment{unresolved};
    for (const std::string& entry : fixture.OdbcEnvironment()) {
      if (!entry.starts_with(std::string(variable) + "=")) environment.push_back(entry);
    }
    const auto [exitCode, said] = JobRunnerFixture::RunLeftRunning(kListedJob, environment, fixture.Folder() / "said");
    EXPECT_EQ(exitCode, 4) << variable;
    EXPECT_EQ(said, "kvl-left-running: the job's mark cannot name the ODBC configuration, so no process can be judged "
                    "by it: " + reason + "\n")
        << variable;
  }
  auto runner = fixture.StartJobRunner(fixture.JobCommandLine("Nightly", job, ++sequence, 0), {}, {}, "named");
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(fixture.Query("SELECT wtr_run_status FROM kv_wrk_task_log"), (std::vector<std::vector<std::string>>{{"C"}}))
      << fixture.JobLogText(job);
  const auto [exitCode, listing] =
      JobRunnerFixture::RunLeftRunning(kListedJob, fixture.OdbcEnvironment(), fixture.Folder() / "listing");
  EXPECT_EQ(exitCode, 0) << listing;
}

}  // namespace
}  // namespace Kelvarin::Testing

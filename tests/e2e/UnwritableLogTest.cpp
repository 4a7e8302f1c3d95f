// A log file that cannot be written, from the start or once the job runs: the runner says so once
// on standard error, the lines the log would carry go to Varnholt.log in the runner's own folder
// after the name of the file they were meant for, and the job runs as it would. A line is in the
// log whole or not at all, and the lines go back to the log once it can be written again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/FileDescriptor.h"
#include "platform/ScopeExit.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/PrivateSharedMemoryFolder.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A request the runner sends once, near the end of a run: the copy of the completed run to the
// log tables; the line after it in the log, the removal of the run.
constexpr char kRunMove[] = "Insert into kvrepo.kv_wrk_job_log";
constexpr char kRunRemoval[] = "Delete from kvrepo.kv_wrk_job_run";

class UnwritableLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Alone in a folder of this test's own: its Varnholt.log is this test's.
    runner_ = fixture_.CopyJobRunnerAlone("bin");
    std::filesystem::create_directories(Logs());
    job_ = Repository::RepositorySeed(fixture_.Repository(), "main").AddJob({.name = "Nightly"});
    for (const char* name : {"EXTRACT", "REPORT"}) fixture_.DefineProcedure(name, {"done", "1"});
    fixture_.AddProcedureChain(job_, {"EXTRACT", "REPORT"});
  }

  std::filesystem::path Logs() const { return fixture_.Folder() / "logs"; }
  // The log file of the job's thread 0, as the runner names it.
  std::string JobLog() const {
    char name[32];
    std::snprintf(name, sizeof name, "job_%012d_000.log", job_);
    return (Logs() / name).string();
  }
  std::string Elsewhere() const { return (fixture_.Folder() / "bin" / "Varnholt.log").string(); }
  std::vector<std::string> Words() const {
    return WithOptionValue(fixture_.JobCommandLine("Nightly", job_, 1, 0), "--log-file-name",
                           (Logs() / "job.log").string());
  }
  std::unique_ptr<Platform::ChildProcess> Start(const std::vector<std::string>& environment = {}) {
    return fixture_.StartJobRunner(Words(), runner_, environment);
  }
  // Ends once the runner has, going on from each time it holds itself.
  static bool RunsToItsEnd(Platform::ChildProcess& runner) {
    return WaitFor([&] {
      if (ProcessStopped(runner.Id())) ::kill(runner.Id(), SIGCONT);
      return runner.HasExited();
    }, std::chrono::minutes(2));
  }
  void ExpectTheJobCompleted(const Rows& tasks = {{"EXTRACT", "C"}, {"REPORT", "C"}}) {
    EXPECT_EQ(fixture_.Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}}));
    EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"), tasks);
  }
  // The notice of a log file that cannot be written, for `reason`.
  std::string Notice(const std::string& reason) const {
    return "Varnholt cannot write its log file " + JobLog() + ": " + reason + ". Its lines go to " + Elsewhere() + ".";
  }
  // The texts of the lines of `file` (under the fixture's folder), each whole: after its time, and
  // ended by a line end.
  std::vector<std::string> LineTexts(const std::string& file) const {
    const std::string text = fixture_.LogText(file);
    EXPECT_TRUE(text.empty() || text.ends_with("\n")) << file << " ends in the middle of a line";
    std::istringstream lines(text);
    std::vector<std::string> texts;
    // Only the time is matched: a line may be longer than a pattern can take whole.
    const std::regex time("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    constexpr std::size_t kTimeLength = 18;
    for (std::string text; std::getline(lines, text);) {
      EXPECT_TRUE(std::regex_match(text.substr(0, kTimeLength), time)) << file << ": " << text.substr(0, 200);
      texts.push_back(text.substr(std::min(text.size(), kTimeLength)));
    }
    return texts;
  }
  // The texts of the job log's lines.
  std::vector<std::string> LogLines() const { return LineTexts("logs/" + std::filesystem::path(JobLog()).filename().string()); }
  // The texts of the lines of the program folder's log, each meant for the job log.
  std::vector<std::string> LinesElsewhere() const {
    std::vector<std::string> meant;
    for (const std::string& text : LineTexts("bin/Varnholt.log")) {
      EXPECT_EQ(text.rfind(JobLog() + ": ", 0), 0u) << text;
      meant.push_back(text.substr(std::min(text.size(), JobLog().size() + 2)));
    }
    return meant;
  }
  // Standard error holds the notice once, and only it; so does the program folder's log, first,
  // with the log's lines from `firstLine` on after it, each after the name of the file it was
  // meant for, the closing line last.
  void ExpectToldOnceAndLinesElsewhere(const std::string& reason, const std::string& firstLine) {
    EXPECT_EQ(fixture_.LogText("stderr.txt"), Notice(reason) + "\n");
    const std::vector<std::string> meant = LinesElsewhere();
    ASSERT_GE(meant.size(), 3u);
    EXPECT_EQ(meant.front(), Notice(reason));
    EXPECT_EQ(meant[1].rfind(firstLine, 0), 0u) << meant[1];
    EXPECT_EQ(meant.back(), "Varnholt closing down");
  }
  JobRunnerFixture fixture_;
  std::filesystem::path runner_;
  int job_ = 0;
};

// The log's folder is missing, or its disk full (the log file a link to /dev/full): every line
// the log would carry is in the program folder's log instead.
TEST_F(UnwritableLogTest, ALogThatCannotBeWrittenIsToldOnceAndItsLinesGoToTheProgramFolder) {
  struct Case {
    const char* what;
    const char* reason;
  } cases[] = {{"missing folder", "No such file or directory"}, {"full disk", "No space left on device"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Logs());
    std::filesystem::remove(Elsewhere());
    fixture_.Query("DELETE FROM kv_wrk_job_log");
    fixture_.Query("DELETE FROM kv_wrk_task_log");
    if (std::string(c.what) == "full disk") {
      std::filesystem::create_directories(Logs());
      std::filesystem::create_symlink("/dev/full", JobLog());
    }
    auto runner = Start();
    const Platform::WaitResult ended = runner->Wait(120000);
    EXPECT_EQ(ended, Platform::WaitResult::Exited);
    if (ended != Platform::WaitResult::Exited) continue;
    EXPECT_EQ(runner->ExitCode(), 0);
    ExpectTheJobCompleted();
    ExpectToldOnceAndLinesElsewhere(c.reason, "Scheduler log variable set as follows: ");
    EXPECT_NE(fixture_.LogText("bin/Varnholt.log").find(": Processing task "), std::string::npos);
  }
}

// Removed while the job runs: with its folder, the rest of the lines go to the program folder's
// log and standard error says so once; alone, the file is made again and takes the rest.
TEST_F(UnwritableLogTest, ALogRemovedWhileTheJobRunsIsToldOrMadeAgain) {
  for (const bool withItsFolder : {true, false}) {
    SCOPED_TRACE(withItsFolder ? "the folder removed" : "the file removed");
    std::filesystem::create_directories(Logs());
    std::filesystem::remove(Elsewhere());
    fixture_.Query("DELETE FROM kv_wrk_job_log");
    fixture_.Query("DELETE FROM kv_wrk_task_log");
    auto runner = Start({JobRunnerFixture::StopBefore(kRunMove)});
    ASSERT_TRUE(WaitFor([&] { return ProcessStopped(runner->Id()); }, std::chrono::minutes(2)));
    ASSERT_NE(fixture_.LogText("logs/" + std::filesystem::path(JobLog()).filename().string()).find(kRunMove),
              std::string::npos);
    if (withItsFolder) {
      std::filesystem::remove_all(Logs());
    } else {
      std::filesystem::remove(JobLog());
    }
    ASSERT_TRUE(RunsToItsEnd(*runner));
    EXPECT_EQ(runner->ExitCode(), 0);
    ExpectTheJobCompleted();
    if (withItsFolder) {
      ExpectToldOnceAndLinesElsewhere("No such file or directory", kRunRemoval);
      continue;
    }
    EXPECT_EQ(fixture_.LogText("stderr.txt"), "");
    EXPECT_FALSE(std::filesystem::exists(Elsewhere()));
    const std::string remade = fixture_.LogText("logs/" + std::filesystem::path(JobLog()).filename().string());
    EXPECT_EQ(remade.find("Starting..."), std::string::npos) << remade;
    EXPECT_NE(remade.find(std::string(" ") + kRunRemoval), std::string::npos) << remade;
    EXPECT_TRUE(remade.ends_with(" Varnholt closing down\n")) << remade;
  }
}

// The log file a link to /dev/full, removed while the job runs: the lines go back to the log file
// from the next one on, which makes it anew.
TEST_F(UnwritableLogTest, ALogThatCanBeWrittenAgainTakesTheLinesFromThenOn) {
  std::filesystem::create_symlink("/dev/full", JobLog());
  auto runner = Start({JobRunnerFixture::StopBefore(kRunMove)});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(runner->Id()); }, std::chrono::minutes(2)));
  std::filesystem::remove(JobLog());
  ASSERT_TRUE(RunsToItsEnd(*runner));
  EXPECT_EQ(runner->ExitCode(), 0);
  ExpectTheJobCompleted();
  const std::string notice = Notice("No space left on device");
  EXPECT_EQ(fixture_.LogText("stderr.txt"), notice + "\n");
  const std::vector<std::string> elsewhere = LinesElsewhere();
  ASSERT_GE(elsewhere.size(), 2u);
  EXPECT_EQ(elsewhere.front(), notice);
  EXPECT_TRUE(elsewhere.back().starts_with(kRunMove)) << elsewhere.back();
  const std::vector<std::string> log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.front().starts_with(kRunRemoval)) << log.front();
  EXPECT_EQ(log.back(), "Varnholt closing down");
}

// The log's disk (a small one of the test's own) fills in the middle of a line, with the log's lock
// free or held all along by another process that never lets go: the line is not in the log, not
// even the part the disk took, but whole in the program folder's log, and the lines after it that
// fit in the room left go to the log as before, each a line of its own.
TEST_F(UnwritableLogTest, ALineTheDiskTakesOnlyInPartIsNotInTheLog) {
  if (!MountPrivateFolder(Logs().string(), "1m")) GTEST_SKIP() << "needs root, to make a mount namespace";
  const auto unmount = Platform::MakeScopeExitThatSwallowsExceptions([&] { ::umount2(Logs().c_str(), MNT_DETACH); });
  // The answer makes the line the log writes after the call longer than two pages.
  const std::string answer(10000, 'x');
  fixture_.DefineProcedure("REPORT", {answer, "1"});
  constexpr char kReportCall[] = "call kvrepo.REPORT(";
  const std::filesystem::path filler = Logs() / "filler";
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "the lock held by another" : "the lock free");
    for (const std::string& file : {JobLog(), filler.string(), Elsewhere()}) std::filesystem::remove(file);
    fixture_.Query("DELETE FROM kv_wrk_job_log");
    fixture_.Query("DELETE FROM kv_wrk_task_log");
    const Platform::FileDescriptor holder(::open(JobLog().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(holder.IsOpen());
    if (held) {
      ASSERT_EQ(::flock(holder.Get(), LOCK_EX), 0);
    }
    auto runner = Start({JobRunnerFixture::StopBefore(kReportCall)});
    ASSERT_TRUE(WaitFor([&] { return ProcessStopped(runner->Id()); }, std::chrono::minutes(2)));
    // Room for one page more than the log's last page holds: less than the line, and some of it.
    ASSERT_TRUE(FillFileSystem(filler));
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - ::sysconf(_SC_PAGESIZE));
    ASSERT_TRUE(RunsToItsEnd(*runner));
    EXPECT_EQ(runner->ExitCode(), 0);
    ExpectTheJobCompleted();
    const std::string notice = Notice("No space left on device");
    EXPECT_EQ(fixture_.LogText("stderr.txt"), notice + "\n");
    // The line of the answer, whole, and no line that fitted.
    const std::vector<std::string> elsewhere = LinesElsewhere();
    ASSERT_GE(elsewhere.size(), 2u);
    EXPECT_EQ(elsewhere[0], notice);
    EXPECT_TRUE(elsewhere[1].starts_with(kReportCall)) << elsewhere[1].substr(0, 200);
    EXPECT_TRUE(elsewhere[1].ends_with("Return Data : " + answer)) << elsewhere[1].substr(0, 200);
    for (const std::string& line : elsewhere) {
      EXPECT_TRUE(line == notice || line.find(answer) != std::string::npos) << line.substr(0, 200);
    }
    const std::vector<std::string> log = LogLines();
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log) EXPECT_FALSE(line.starts_with(kReportCall)) << line.substr(0, 200);
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with(kRunRemoval); }),
              log.end());
    EXPECT_EQ(log.back(), "Varnholt closing down");
  }
}

// Under a file-size limit (ulimit -f) that the job log and the journal of the repository's data
// source have reached, a write past it fails ("File too large") as on a full disk, and ends no
// process: the runner and the server program it reaches the repository through go on, and the log's
// lines go to the program folder's log. The limit is below the 16 MiB buffer of the channel to the
// server program, whose file is only as long as its messages need. A program the runner starts has
// the limit's signal at its default, as any program expects it.
TEST_F(UnwritableLogTest, AFileSizeLimitFailsTheWritesPastItAndEndsNoProcess) {
  // 8 MiB: far above what the repository's files take; the files at the limit are sparse.
  constexpr std::uintmax_t kLimitBlocks = 1 << 14, kLimit = kLimitBlocks * 512;
  const std::filesystem::path journal = fixture_.Folder() / "repository.journal";
  fixture_.AddDataSource("kvjournal", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string()},
                                       {"LogonUser", "kvuser"},
                                       {"LogonPassword", "Pa55'word"},
                                       {"Journal", journal.string()}});
  for (const char* server : {"KvOdbcShmServer32", "KvOdbcShmServer64"}) {
    std::filesystem::create_symlink(JobRunnerFixture::RunnerFolder() / server, runner_.parent_path() / server);
  }
  // A script's environment names the warehouse.
  fixture_.AddWarehouseConnection();
  Repository::RepositorySeed seed(fixture_.Repository(), "main");
  const int host = seed.AddConnection({.name = "ScriptHost", .type = "W"});
  // The signals ignored by a program the script starts, as it inherits them: hexadecimal digits.
  const std::vector<std::string> lines = {"echo 1", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"};
  seed.AddTask(job_, {.name = "SIGNALS",
                      .objectKey =
                          seed.AddScript({.name = "SIGNALS", .type = "W", .connectionKey = host, .lines = lines}),
                      .objectType = Repository::ObjectType::HostScript,
                      .actionType = Repository::ActionType::Execute,
                      .order = 30});
  std::ofstream(JobLog()).close();
  std::filesystem::resize_file(JobLog(), kLimit - 1);
  std::ofstream(journal).close();
  std::filesystem::resize_file(journal, kLimit - 1);

  std::vector<std::string> words = {"-c", "ulimit -f " + std::to_string(kLimitBlocks) + " && exec \"$0\" \"$@\"",
                                    runner_.string()};
  // The repository through the server program.
  const auto job = WithOptionValue(WithOptionValue(Words(), "--meta-dsn", "kvjournal"), "--meta-dsn-arch", "32");
  words.insert(words.end(), job.begin(), job.end());
  auto runner = fixture_.StartJobRunner(words, "/bin/sh");
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(runner->ExitCode(), 0);
  ExpectTheJobCompleted({{"EXTRACT", "C"}, {"REPORT", "C"}, {"SIGNALS", "C"}});
  ExpectToldOnceAndLinesElsewhere("File too large", "Scheduler log variable set as follows: ");
  // The server program met the limit; no part of a line that did not fit is in the log.
  EXPECT_EQ(std::filesystem::file_size(journal), kLimit);
  EXPECT_EQ(std::filesystem::file_size(JobLog()), kLimit - 1);
  const Rows signals = fixture_.TaskOutcome("SIGNALS");
  ASSERT_EQ(signals.size(), 1u);
  const std::string ignored = signals[0][1];
  ASSERT_EQ(ignored.find_first_not_of("0123456789abcdef"), std::string::npos) << ignored;
  ASSERT_FALSE(ignored.empty());
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ULL << (SIGXFSZ - 1)), 0u) << ignored;
}

}  // namespace
}  // namespace Kelvarin::Testing

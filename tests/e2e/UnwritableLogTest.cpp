// A log file that cannot be written, from the start or once the job runs: the runner says so once
// on standard error, the lines the log would carry go to Varnholt.log in the runner's own folder
// after the name of the file they were meant for, and the job runs as it would.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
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
  std::unique_ptr<Platform::ChildProcess> Start(const std::vector<std::string>& environment = {}) {
    const auto words = WithOptionValue(fixture_.JobCommandLine("Nightly", job_, 1, 0), "--log-file-name",
                                       (Logs() / "job.log").string());
    return fixture_.StartJobRunner(words, runner_, environment);
  }
  // Ends once the runner has, going on from each time it holds itself.
  static bool RunsToItsEnd(Platform::ChildProcess& runner) {
    return WaitFor([&] {
      if (ProcessStopped(runner.Id())) ::kill(runner.Id(), SIGCONT);
      return runner.HasExited();
    }, std::chrono::minutes(2));
  }
  void ExpectTheJobCompleted() {
    EXPECT_EQ(fixture_.Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}}));
    EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"),
              (Rows{{"EXTRACT", "C"}, {"REPORT", "C"}}));
  }
  // Standard error holds the notice once, and only it; so does the program folder's log, first,
  // with the log's lines from `firstLine` on after it, each after the name of the file it was
  // meant for, the closing line last.
  void ExpectToldOnceAndLinesElsewhere(const std::string& reason, const std::string& firstLine) {
    const std::string notice = "Varnholt cannot write its log file " + JobLog() + ": " + reason +
                               ". Its lines go to " + Elsewhere() + ".";
    EXPECT_EQ(fixture_.LogText("stderr.txt"), notice + "\n");
    std::istringstream lines(fixture_.LogText("bin/Varnholt.log"));
    std::vector<std::string> meant;
    const std::regex line("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)");
    for (std::string text; std::getline(lines, text);) {
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(text, parts, line)) << text;
      ASSERT_EQ(parts[1].str().rfind(JobLog() + ": ", 0), 0u) << text;
      meant.push_back(parts[1].str().substr(JobLog().size() + 2));
    }
    ASSERT_GE(meant.size(), 3u);
    EXPECT_EQ(meant.front(), notice);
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
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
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

}  // namespace
}  // namespace Kelvarin::Testing

// The demo as `./run demo` runs it: demo/run-demo against this build (in a folder of the test's
// own, the fixed waits shortened), twice over the same folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

constexpr int kDemoWaitPercent = 5;

struct DemoRun {
  int exitCode = -1;
  std::string output;
};

DemoRun RunDemo(const TempFolder& folder) {
  Platform::SpawnOptions options;
  options.arguments = {"/bin/bash", KV_DEMO_SCRIPT, KV_BUILD_FOLDER};
  options.standardInput = "/dev/null";
  options.standardOutput = folder / "demo.txt";
  options.errorToOutput = true;
  options.extraEnvironment = {"KV_DEMO_WORK=" + (folder / "work").string(),
                              "KVL_TEST_WAIT_PERCENT=" + std::to_string(kDemoWaitPercent)};
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  if (!child) return {};
  if (child->Wait(180000) != Platform::WaitResult::Exited) return {};
  return {child->ExitCode().value_or(-1), FileText(folder / "demo.txt")};
}

// The task lines of the printed table: name and status.
std::vector<std::pair<std::string, std::string>> TaskStatuses(const std::string& output) {
  std::vector<std::pair<std::string, std::string>> tasks;
  std::istringstream lines(output);
  std::string line;
  bool table = false;
  while (std::getline(lines, line)) {
    if (line.rfind("  Task ", 0) == 0) {
      table = true;
      continue;
    }
    if (!table) continue;
    if (line.rfind("  ", 0) != 0) break;
    std::istringstream words(line);
    std::string name, status;
    words >> name >> status;
    tasks.emplace_back(name, status);
  }
  return tasks;
}

TEST(DemoTest, TheDemoJobCompletesEveryTaskAndRunsAgainFromScratch) {
  TempFolder folder;
  const auto work = folder / "work";
  for (int run = 1; run <= 2; ++run) {
    const DemoRun demo = RunDemo(folder);
    ASSERT_EQ(demo.exitCode, 0) << "run " << run << ":\n" << demo.output;
    EXPECT_NE(demo.output.find("Job DemoNightly, sequence 1: completed"), std::string::npos) << demo.output;
    const auto tasks = TaskStatuses(demo.output);
    EXPECT_EQ(tasks.size(), 16u) << demo.output;
    for (const auto& [name, status] : tasks) EXPECT_EQ(status, "complete") << name << "\n" << demo.output;
    // The file the first script wrote, loaded by fastload, copied on into the warehouse and checked.
    const std::string loaded = "Load Completed Normally. 12 rows inserted.";
    const auto first = demo.output.find(loaded);
    EXPECT_NE(first, std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find(loaded, first + 1), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("The 12 orders of the file are in the warehouse: 3 days, amount 3126"),
              std::string::npos)
        << demo.output;
    // The report the third script wrote, loaded by tbuild, agrees with the region totals bteq made.
    EXPECT_NE(demo.output.find("Load Completed Normally. 4 rows sent. 4 rows inserted."), std::string::npos)
        << demo.output;
    EXPECT_NE(demo.output.find("Update Completed Normally"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("The 4 region totals of the report agree with the warehouse: amount 3126"),
              std::string::npos)
        << demo.output;
    for (const char* log : {"demo_000000000001_000.log", "demo_000000000001_001.log"}) {
      const auto path = work / "logs" / log;
      EXPECT_NE(demo.output.find(path.string()), std::string::npos) << demo.output;
      EXPECT_TRUE(std::filesystem::exists(path));
    }
    // Each job-thread process's standard output and error, listed when it holds anything.
    for (const char* out : {"thread0.out", "thread1.out"}) {
      const auto path = work / "logs" / out;
      EXPECT_TRUE(std::filesystem::is_regular_file(path)) << out;
      if (!FileText(path).empty()) {
        EXPECT_NE(demo.output.find(path.string()), std::string::npos) << demo.output;
      }
    }
    EXPECT_TRUE(demo.output.ends_with("\nWork files: " + (work / "files").string() + "\n")) << demo.output;
    // The files the scripts made and moved.
    EXPECT_EQ(FileText(work / "files" / "outbox" / "regions_2024-01-31.csv"),
              "east,837\nnorth,615\nsouth,726\nwest,948\n");
    EXPECT_TRUE(std::filesystem::exists(work / "files" / "archive" / "2024-01-31" / "orders_2024-01-31.csv"));
    EXPECT_FALSE(std::filesystem::exists(work / "files" / "inbox" / "orders_2024-01-31.csv"));
  }
}

TEST(DemoTest, AFolderTheDemoDidNotMakeIsLeftAlone) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "work");
  std::ofstream(folder / "work" / "precious.txt") << "keep me";
  const DemoRun demo = RunDemo(folder);
  EXPECT_EQ(demo.exitCode, 1);
  EXPECT_NE(demo.output.find("holds files that are not the demo's"), std::string::npos) << demo.output;
  EXPECT_EQ(FileText(folder / "work" / "precious.txt"), "keep me");
}

}  // namespace
}  // namespace Kelvarin::Testing

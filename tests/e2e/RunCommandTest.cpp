// The project command `./run` as CI calls it, its phases stood in for: the script sourced (which
// only defines its functions), its build, fuzz build and test run replaced by shell functions, and
// its command run. A phase that fails ends the command with its status, after saying how long it
// took, so that CI never passes a failed test run; a phase stops at its first failing step.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

struct CommandRun {
  int exitCode = -1;
  std::string output;
};

// `./run` with `arguments`, each phase's function replaced by the shell text given for it.
CommandRun RunCommand(const TempFolder& folder, const std::vector<std::string>& arguments, const std::string& build,
                      const std::string& fuzzBuild, const std::string& tests) {
  const std::string script = ". \"$1\"\n"
                             "shift\n"
                             "configure_and_build() {\n" + build + "\n}\n"
                             "build_fuzzers() {\n" + fuzzBuild + "\n}\n"
                             "run_tests() {\n" + tests + "\n}\n"
                             "main \"$@\"\n";
  Platform::SpawnOptions options;
  options.arguments = {"/bin/bash", "-c", script, "run-phases", KV_RUN_SCRIPT};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.standardInput = "/dev/null";
  options.standardOutput = folder / "output.txt";
  options.errorToOutput = true;
  // A quiet build writes its log into the build folder: the test's own, never the tree's.
  options.extraEnvironment = {"BUILD_DIR=" + (folder / "build").string()};
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  if (!child) return {};
  if (child->Wait(60000) != Platform::WaitResult::Exited) return {};
  return {child->ExitCode().value_or(-1), FileText(folder / "output.txt")};
}

TEST(RunCommandTest, ACommandEndsWithTheStatusOfThePhaseThatFailedAfterItsTime) {
  const std::string passes = "echo phase ran";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string build, fuzzBuild, tests;
    int exitCode;
    std::vector<std::string> said;     // patterns of lines of the output
    std::vector<std::string> unsaid;  // texts the output does not hold
  } cases[] = {
      {"every phase passes", {"test"}, passes, passes, passes, 0,
       {"== build took [0-9]+ s", "== fuzz build took [0-9]+ s", "== tests took [0-9]+ s"}, {}},
      {"the test run fails", {"test"}, passes, passes, "return 8", 8, {"== tests took [0-9]+ s"}, {}},
      // Its first step failed: the steps after it do not run, and the phase has the step's status.
      {"a step of the test run fails", {"test"}, passes, passes, "false\necho went on", 1, {"== tests took [0-9]+ s"},
       {"went on"}},
      {"the build fails", {"test"}, "return 3", passes, passes, 3, {"== build took [0-9]+ s"},
       {"fuzz build took", "tests took"}},
      {"the fuzz build fails", {"build"}, passes, "return 5", passes, 5, {"== build took [0-9]+ s", "== fuzz build took [0-9]+ s"},
       {}},
      // The test run's arguments reach it.
      {"arguments of the test run", {"test", "-R", "Some_Test"}, passes, passes, "echo \"ctest $*\"", 0,
       {"ctest -R Some_Test"}, {}},
      // A quiet build shows the build's lines only when it fails, and the demo does not run.
      {"the demo's build fails", {"demo"}, "echo the compiler says no\nreturn 4", passes, passes, 4,
       {"the compiler says no", "== build took [0-9]+ s"}, {"Running job"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const CommandRun run = RunCommand(folder, c.arguments, c.build, c.fuzzBuild, c.tests);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ":\n" << run.output;
    for (const std::string& line : c.said) {
      EXPECT_THAT(run.output, ContainsRegex("(^|\n)" + line + "\n")) << c.name;
    }
    for (const std::string& text : c.unsaid) EXPECT_THAT(run.output, Not(HasSubstr(text))) << c.name;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing

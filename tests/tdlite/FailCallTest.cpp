// KV_TDLITE_FAIL_CALL as the tests that set it rely on it, in a process of its own for each setting
// (the driver reads the variable once a process): a name fails every such call, "NAME@N" the N-th
// and every one after it (a job thread's first switch back to auto-commit succeeds, each later one
// fails); each name counts its own calls, and a call it does not name is never failed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"
#include "tests/tdlite/OdbcClient.h"

namespace Kelvarin::Testing::TdLite {
namespace {

std::filesystem::path FailCallWorker() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tdlite_fail_call_worker";
}

TEST(FailCallTest, ANameFailsEveryCallAndANameAtNFailsTheNthAndEveryOneAfter) {
  struct Case {
    std::string failCalls;  // KV_TDLITE_FAIL_CALL
    std::vector<std::string> prepares, rollbacks, autocommits;  // the outcome of each round's call
  } cases[] = {
      {"", {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}},
      {"autocommit-on", {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}, {"HY000", "HY000", "HY000", "HY000"}},
      {"autocommit-on@2", {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}, {"ok", "HY000", "HY000", "HY000"}},
      {"rollback@3,autocommit-on@4", {"ok", "ok", "ok", "ok"}, {"ok", "ok", "08S01", "08S01"},
       {"ok", "ok", "ok", "HY000"}},
      {"prepare", {"08S01", "08S01", "08S01", "08S01"}, {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}},
      {"prepare@2", {"ok", "08S01", "08S01", "08S01"}, {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}},
      {"prepare-general@3", {"ok", "ok", "HY000", "HY000"}, {"ok", "ok", "ok", "ok"}, {"ok", "ok", "ok", "ok"}},
  };
  TempFolder folder;
  OdbcTestEnvironment environment = WriteDataSource(folder.Path());
  for (const Case& c : cases) {
    Platform::SpawnOptions options;
    options.arguments = {FailCallWorker().string(), "tdlite", std::to_string(c.rollbacks.size())};
    options.extraEnvironment = environment.EnvironmentEntries();
    options.extraEnvironment.push_back("KV_TDLITE_FAIL_CALL=" + c.failCalls);
    options.standardInput = "/dev/null";
    options.standardOutput = folder / "calls.txt";
    options.standardError = folder / "worker.err";
    int error = 0;
    auto worker = Platform::ChildProcess::Spawn(options, error);
    ASSERT_TRUE(worker) << "cannot start " << FailCallWorker() << ": " << error;
    ASSERT_EQ(worker->Wait(Platform::kInfinite), Platform::WaitResult::Exited);
    ASSERT_EQ(worker->ExitCode(), 0) << FileText(folder / "worker.err");
    std::string expected;
    for (std::size_t round = 0; round < c.rollbacks.size(); ++round) {
      expected += "prepare " + c.prepares[round] + "\nrollback " + c.rollbacks[round] + "\nautocommit-on " +
                  c.autocommits[round] + "\n";
    }
    EXPECT_EQ(FileText(folder / "calls.txt"), expected) << "KV_TDLITE_FAIL_CALL=" << c.failCalls;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

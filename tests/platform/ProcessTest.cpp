#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Environment.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Platform {
namespace {

std::unique_ptr<ChildProcess> Shell(const std::string& script, SpawnOptions options = {}) {
  options.arguments = {"/bin/sh", "-c", script};
  int error = 0;
  auto child = ChildProcess::Spawn(options, error);
  EXPECT_NE(child, nullptr) << "spawn failed: " << error;
  return child;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gone, or a zombie waiting for its new parent to reap it.
bool IsEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool EventuallyEnded(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (IsEnded(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t WaitForPidFile(const std::filesystem::path& path) {
  for (int i = 0; i < 500; ++i) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stoi(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST(ChildProcess, ExitCodesAndSignals) {
  struct Case {
    std::string script;
    int exitCode;
    std::optional<int> signal;
  } cases[] = {
      {"exit 0", 0, std::nullopt},
      {"exit 1", 1, std::nullopt},
      {"exit 2", 2, std::nullopt},
      {"kill -SEGV $$", 128 + SIGSEGV, SIGSEGV},
  };
  for (const auto& c : cases) {
    auto child = Shell(c.script);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(kInfinite), WaitResult::Exited) << c.script;
    EXPECT_TRUE(child->HasExited());
    EXPECT_EQ(child->ExitCode(), c.exitCode) << c.script;
    EXPECT_EQ(child->TerminatingSignal(), c.signal) << c.script;
  }
}

TEST(ChildProcess, TimedWaitExpiresAndTerminateReportsItsCode) {
  auto child = Shell("sleep 30");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(50), WaitResult::Timeout);
  EXPECT_FALSE(child->HasExited());
  EXPECT_EQ(child->ExitCode(), std::nullopt);
  EXPECT_TRUE(child->Terminate(7));
  EXPECT_EQ(child->Wait(kInfinite), WaitResult::Exited);
  EXPECT_EQ(child->ExitCode(), 7);
  EXPECT_TRUE(child->Terminate(9));  // already ended
  EXPECT_EQ(child->ExitCode(), 7);
}

TEST(ChildProcess, CancelWinsOnlyWhileTheChildRuns) {
  CancelEvent cancel;
  auto running = Shell("sleep 30");
  ASSERT_TRUE(running);
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel.Signal();
  });
  EXPECT_EQ(running->WaitWithCancel(kInfinite, cancel), WaitResult::Cancelled);
  signaller.join();
  running->Terminate(1);

  // Both ready at once: the child's exit comes first.
  auto finished = Shell("exit 0");
  ASSERT_TRUE(finished);
  ASSERT_EQ(finished->Wait(kInfinite), WaitResult::Exited);
  EXPECT_TRUE(cancel.IsSignalled());
  EXPECT_EQ(finished->WaitWithCancel(kInfinite, cancel), WaitResult::Exited);
  cancel.Reset();
  EXPECT_FALSE(cancel.IsSignalled());
}

TEST(ChildProcess, TerminateEndsTheWholeGroup) {
  Testing::TempFolder folder;
  auto child = Shell("sleep 60 & echo $! > '" + (folder / "pid").string() + "'; wait");
  ASSERT_TRUE(child);
  pid_t grandchild = WaitForPidFile(folder / "pid");
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(IsEnded(grandchild));
  EXPECT_TRUE(child->Terminate(1));
  EXPECT_EQ(child->Wait(5000), WaitResult::Exited);
  EXPECT_TRUE(EventuallyEnded(grandchild));
}

TEST(ChildProcess, ChildrenMarkedToEndWithTheirParentDoSo) {
  Testing::TempFolder folder;
  pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    SpawnOptions options;
    options.endWithParent = true;
    options.arguments = {"/bin/sh", "-c", "echo $$ > '" + (folder / "pid").string() + "'; exec sleep 60"};
    int error = 0;
    auto child = ChildProcess::Spawn(options, error);
    if (!child) ::_exit(1);
    // Only once the child has written its pid (the file exists a moment before that).
    if (WaitForPidFile(folder / "pid") <= 0) ::_exit(2);
    ::_exit(0);  // no clean-up: only the kernel can end the child now
  }
  int status = 0;
  ASSERT_EQ(::waitpid(parent, &status, 0), parent);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  pid_t child = WaitForPidFile(folder / "pid");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(EventuallyEnded(child));
}

TEST(ChildProcess, OverlayVariablesReachTheChildOnly) {
  Testing::TempFolder folder;
  SetChildEnvironmentVariable(L"KV_PROCESS_TEST", L"from overlay");
  SpawnOptions options;
  options.standardOutput = folder / "out";
  auto child = Shell("printf '%s' \"$KV_PROCESS_TEST\"", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "from overlay");
  EXPECT_EQ(std::getenv("KV_PROCESS_TEST"), nullptr);
  ResetChildEnvironmentVariable(L"KV_PROCESS_TEST");
}

TEST(ChildProcess, StreamsRedirectToFilesAndWorkingDirectoryApplies) {
  Testing::TempFolder folder;
  std::ofstream(folder / "in") << "line one\n";
  SpawnOptions options;
  options.standardInput = folder / "in";
  options.standardOutput = folder / "out";
  options.standardError = folder / "err";
  options.workingDirectory = folder.Path();
  auto child = Shell("cat; pwd; echo oops >&2", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "line one\n" + folder.Path().string() + "\n");
  EXPECT_EQ(ReadFile(folder / "err"), "oops\n");

  options.appendOutput = true;
  options.errorToOutput = true;
  child = Shell("echo again; echo err >&2", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "line one\n" + folder.Path().string() + "\nagain\nerr\n");
}

TEST(ChildProcess, SpawnFailuresReportErrno) {
  int error = 0;
  SpawnOptions options;
  options.arguments = {"kv-no-such-program"};
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, ENOENT);

  options.arguments = {"/bin/sh", "-c", "true"};
  options.workingDirectory = "/no/such/folder";
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, ENOENT);

  options.arguments = {};
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, EINVAL);
}

}  // namespace
}  // namespace Kelvarin::Platform

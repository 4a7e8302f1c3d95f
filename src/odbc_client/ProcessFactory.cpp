#include "odbc_client/ProcessFactory.h"

#include <sys/wait.h>

#include <future>
#include <stdexcept>
#include <system_error>

#include "odbc_bridge/OdbcCallError.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace Kelvarin {

std::filesystem::path GetServerExecutablePath(const std::filesystem::path& folder, DsnArchitecture architecture) {
  return folder / (architecture == DsnArchitecture::Bits64 ? "KvOdbcShmServer64" : "KvOdbcShmServer32");
}

ProcessFactory::ProcessFactory() : folder_(Platform::ProgramFolder()) {}

ProcessFactory::ProcessFactory(std::filesystem::path folder)
    : folder_(Platform::Lookup<std::filesystem::path>::Found(std::move(folder))) {}

Platform::Lookup<Platform::Present> ProcessFactory::Exists(DsnArchitecture architecture) const {
  using Answer = Platform::Lookup<Platform::Present>;
  if (folder_.IsFailed()) return Answer::FailedAs(folder_);
  const auto server = Platform::StatusOfPath(GetServerExecutablePath(folder_.Value(), architecture));
  if (!server.IsFound()) return server.IsAbsent() ? Answer::Absent() : Answer::FailedAs(server);
  if (!server.Value().IsRegularFile()) return Answer::Failed(Platform::NotRegularFileText(server.Value().kind));
  return Answer::Found({});
}

std::unique_ptr<IShmServer> ProcessFactory::Start(DsnArchitecture architecture,
                                                  const std::string& managementChannelName) {
  // The server is the one beside this program: never one of that name in the current folder.
  if (folder_.IsFailed()) throw std::runtime_error(Platform::ToUtf8(folder_.Failure()));
  return std::make_unique<Process>(GetServerExecutablePath(folder_.Value(), architecture), managementChannelName);
}

namespace {

// Whoever reads this must be able to tell which program did not start and why. What the system
// cannot give for a start (a thread, a process, descriptors, memory, room for the arguments) fails
// the request that needed the server; a program that is missing or may not run is a fault of the
// installation.
[[noreturn]] void FailToStart(int error, const std::filesystem::path& executable) {
  const std::string text = "CreateProcess failed: " + SystemErrorText(error) + " starting " + executable.string();
  if (IsResourceShortage(error)) throw OdbcCallError(StateOfSystemError(error), text, error);
  throw std::runtime_error(text);
}

}  // namespace

// The child is told to die with the thread that forks it, so a thread of our own forks it and
// stays until the server is to end: no caller's thread can take the server down by ending.
Process::Process(const std::filesystem::path& executable, const std::string& managementChannelName) {
  std::promise<int> started;
  std::future<int> outcome = started.get_future();
  try {
    keeper_ = std::thread([this, executable, managementChannelName, started = std::move(started)]() mutable {
      Platform::SpawnOptions options;
      options.arguments = {executable.string(), managementChannelName};
      options.lifetime = Platform::ChildLifetime::DirectChild;
      int error = 0;
      std::unique_ptr<Platform::ChildProcess> child = Platform::ChildProcess::Spawn(options, error);
      if (child == nullptr) {
        started.set_value(error);
        return;
      }
      processId_ = child->Id();
      started.set_value(0);
      {
        std::unique_lock lock(mutex_);
        stopRequested_.wait(lock, [this] { return stopping_; });
      }
      child->Terminate(1);
      child->Wait(Platform::kInfinite);
    });
  } catch (const std::system_error& error) {
    FailToStart(error.code().value(), executable);
  }
  if (int error = outcome.get(); error != 0) {
    keeper_.join();
    FailToStart(error, executable);
  }
}

Process::~Process() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopRequested_.notify_one();
  keeper_.join();
}

bool Process::IsRunning() const {
  // Looks without reaping: the keeper reaps the child when the server object goes.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(processId_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

}  // namespace Kelvarin

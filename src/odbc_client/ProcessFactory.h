#pragma once
// The server program as a child process: KvOdbcShmServer32 (or KvOdbcShmServer64 for the 64-bit
// architecture), found in the program's own folder and given the management channel's name as
// its only argument. The child ends with this process: it dies with the thread that started it
// (a keeper thread that lives exactly as long as the server object) and is killed when the
// server object goes.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "odbc_client/IShmServer.h"
#include "platform/Lookup.h"

namespace Kelvarin {

// The server executable of an architecture in a folder: "KvOdbcShmServer64" for the 64-bit
// architecture, "KvOdbcShmServer32" for any other value.
std::filesystem::path GetServerExecutablePath(const std::filesystem::path& folder, DsnArchitecture architecture);

class ProcessFactory final : public IShmServerFactory {
 public:
  // Servers from the running program's folder; none can be started, and the start says why, when
  // that folder cannot be read.
  ProcessFactory();
  // Servers from another folder.
  explicit ProcessFactory(std::filesystem::path folder);

  Platform::Lookup<Platform::Present> Exists(DsnArchitecture architecture) const override;
  std::unique_ptr<IShmServer> Start(DsnArchitecture architecture, const std::string& managementChannelName) override;

 private:
  Platform::Lookup<std::filesystem::path> folder_;
};

class Process final : public IShmServer {
 public:
  // Starts the executable; a failure to start is an error "CreateProcess failed: ", the system's
  // error number and text, and the executable's path: an OdbcCallError when the system was short
  // of a resource (a thread, a process, descriptors, memory), else a runtime error.
  Process(const std::filesystem::path& executable, const std::string& managementChannelName);
  // Kills the server and waits for it.
  ~Process() override;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t ProcessId() const override { return processId_; }
  bool IsRunning() const override;

 private:
  std::mutex mutex_;
  std::condition_variable stopRequested_;
  bool stopping_ = false;
  pid_t processId_ = 0;
  std::thread keeper_;
};

}  // namespace Kelvarin

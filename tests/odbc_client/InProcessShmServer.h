#pragma once
// A shared-memory server that runs in threads of the test process, behind the back end's server
// factory: the real channels and management side, with the thread-channel requests answered by
// a function of the test and every request recorded. For what the server program cannot be
// made to do: answer with chosen bytes, claim another process, count its requests.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "odbc_bridge/ShmRequestCode.h"
#include "odbc_client/IShmServer.h"
#include "odbc_server/KvOdbcShmServer.h"

namespace Kelvarin::Testing {

struct ServerScript {
  struct Request {
    std::uint32_t code = 0;
    std::vector<std::uint8_t> fields;
  };

  // Answers a thread-channel request (see WriteResult).
  ShmRequestFunction respond;
  // The process the server claims to be; 0 for the test process itself.
  pid_t claimedProcessId = 0;

  std::atomic<int> starts = 0;
  std::mutex mutex;
  std::vector<Request> requests;

  std::size_t Count(ShmRequest code);
  std::size_t Total();
  Request Last(ShmRequest code);
};

class InProcessShmServerFactory final : public IShmServerFactory {
 public:
  explicit InProcessShmServerFactory(std::shared_ptr<ServerScript> script) : script_(std::move(script)) {}
  Platform::Lookup<Platform::Present> Exists(DsnArchitecture) const override {
    return Platform::Lookup<Platform::Present>::Found({});
  }
  std::unique_ptr<IShmServer> Start(DsnArchitecture architecture, const std::string& managementChannelName) override;

 private:
  std::shared_ptr<ServerScript> script_;
};

// Writes a result reply whose payload `payload` writes.
void WriteResult(const MessageBuffer& out, const std::function<void(BufferView&)>& payload);

}  // namespace Kelvarin::Testing

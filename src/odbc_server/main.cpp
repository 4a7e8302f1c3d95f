// The shared-memory ODBC server program, started by the access layer of the job runner with the
// name of its management channel as the only argument. It serves only the process that started
// it, and ends when that process ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_client/KvOdbcDirectBackEnd.h"
#include "odbc_server/KvOdbcShmServer.h"
#include "odbc_server/ShmRequestHandler.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  using namespace Kelvarin;
  // A driver's write past the file-size limit it inherited fails that call, not every connection.
  Platform::IgnoreFileSizeLimitSignal();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <management channel name>\n", argc > 0 ? argv[0] : "KvOdbcShmServer");
    return 2;
  }
  const std::optional<ManagementChannelOwner> client = ParseManagementChannelName(argv[1]);
  if (!client.has_value()) {
    std::fprintf(stderr, "Not a management channel name: %s\n", argv[1]);
    return 2;
  }
  // Started by anyone but the channel's owner, the server would outlive its client unwatched.
  // The owner named the channel with its own id, and starts the server as its direct child, in
  // its own PID namespace: that id, its threads' and the parent's id here are of one namespace.
  const auto clientProcess = static_cast<pid_t>(client->processId);
  if (::getppid() != clientProcess) {
    std::fprintf(stderr, "The ODBC server serves only the process that started it (%d), not %d\n",
                 static_cast<int>(::getppid()), static_cast<int>(clientProcess));
    return 3;
  }
  try {
    // Never destroyed: serving threads may still use them when the process ends.
    auto* driverManager = new KvOdbcDirectBackEnd();
    auto* handler = new ShmRequestHandler(*driverManager);
    auto* server = new KvOdbcShmServer(*client, [handler](std::uint32_t code, BufferView& fields,
                                                          const MessageBuffer& out) {
      handler->Handle(code, fields, out);
    });
    server->Serve(argv[1], [clientProcess] { return ::getppid() == clientProcess; });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "The ODBC server failed: %s\n", error.what());
    std::_Exit(4);
  }
  // Serving threads may be inside the driver manager: end without running destructors.
  std::_Exit(0);
}

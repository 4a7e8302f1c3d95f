#pragma once
// The shared-memory ODBC server as the buffer client sees it: a factory that starts one for a
// management channel, and the started server, which the client watches while it waits for
// replies. Tests put servers of their own behind the same interfaces.

#include <sys/types.h>

#include <memory>
#include <string>

#include "odbc_client/DsnArchitecture.h"
#include "platform/Lookup.h"

namespace Kelvarin {

class IShmServer {
 public:
  // Ends the server.
  virtual ~IShmServer() = default;
  // The process whose threads serve the channels; only its threads are trusted with replies.
  virtual pid_t ProcessId() const = 0;
  // False once the server can no longer answer.
  virtual bool IsRunning() const = 0;
};

class IShmServerFactory {
 public:
  virtual ~IShmServerFactory() = default;
  // Whether the server program of that architecture is present: found when it is a regular file;
  // failed with the reason when it cannot be looked at or is not a regular file.
  virtual Platform::Lookup<Platform::Present> Exists(DsnArchitecture architecture) const = 0;
  // Starts a server that serves the named management channel.
  virtual std::unique_ptr<IShmServer> Start(DsnArchitecture architecture, const std::string& managementChannelName) = 0;
};

}  // namespace Kelvarin

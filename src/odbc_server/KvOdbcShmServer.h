#pragma once
// The server side of the shared-memory bridge: it answers the management channel of one client
// by starting a serving thread for each client thread's channel, and each serving thread runs
// the requests of its channel until the client thread (or the client) is gone. Requests that
// cannot be read or carried out are answered with a server error, never with silence.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "odbc_bridge/ShmChannel.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_bridge/BufferView.h"

namespace Kelvarin {

// Reads one request's fields and writes its reply over the channel's buffer.
using ShmRequestFunction = std::function<void(std::uint32_t code, BufferView& fields, const MessageBuffer& out)>;

// Reads the request that lies in a channel's buffer and lets `handle` write the reply over it; a
// request that cannot be read or carried out is answered with a server error, which carries the
// SQLSTATE of a failure that belongs to the request's call (an OdbcCallError: no room for the
// reply, say).
void AnswerRequest(const MessageBuffer& buffer, const ShmRequestFunction& handle);

// Serves one channel: waits for each request while `peerAlive` says the peer is there, answers
// it (AnswerRequest) and signals the reply.
void ServeChannel(ShmChannel& channel, const ShmChannel::PeerCheck& peerAlive, const ShmRequestFunction& handle);

class KvOdbcShmServer {
 public:
  // Serves the client named by the management channel; `handleRequest` answers the requests of
  // its thread channels (the program's is a ShmRequestHandler over the driver manager).
  KvOdbcShmServer(ManagementChannelOwner client, ShmRequestFunction handleRequest);
  // Stops and joins the serving threads.
  ~KvOdbcShmServer();
  KvOdbcShmServer(const KvOdbcShmServer&) = delete;
  KvOdbcShmServer& operator=(const KvOdbcShmServer&) = delete;

  // Opens the management channel and serves it until `clientAlive` says no or Stop is called.
  void Serve(const std::string& managementChannelName, const ShmChannel::PeerCheck& clientAlive);
  void Stop() { stopping_ = true; }

 private:
  // The reply to the create-server-thread request.
  TwoWayChoice StartServingThread(pid_t clientThread, const std::string& channelName);

  const ManagementChannelOwner client_;
  const ShmRequestFunction handleRequest_;
  std::atomic<bool> stopping_ = false;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace Kelvarin

/*
 * Serves one client over shared memory: its management channel takes requests to start threads,
 * and each thread so started answers the requests of one channel. Serve runs the management loop
 * in its caller's thread; StartServingThread has the new thread open the channel and waits for the
 * outcome, so that the reply tells the client how that went. Both loops run through ServeChannel
 * and AnswerRequest, which turns a std::exception into an error reply. stopping_ is shared by the
 * peer checks of these loops, and the destructor sets it before it joins.
 */
#include "odbc_server/KvOdbcShmServer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <stdexcept>
#include <system_error>

#include "odbc_bridge/ShmRequestCode.h"

namespace Kelvarin {

void AnswerRequest(const MessageBuffer& buffer, const ShmRequestFunction& handle) {
  try {
    // The client wrote the request into bytes it reserved: nothing past them is read.
    BufferView whole(buffer.bytes, buffer.Reserved());
    const auto length = whole.Read<std::uint32_t>();
    BufferView request = whole.ReadSubView(length);
    const auto code = request.Read<std::uint32_t>();
    handle(code, request, buffer);
  } catch (const OdbcCallError& error) {
    // Stands before the std::exception handler so that the SQLSTATE and system error go along; the
    // client's ReadReply rebuilds an OdbcCallError from them.
    WriteServerErrorReply(buffer, error.what(), error.State(), error.SystemError());
  } catch (const std::exception& error) {
    WriteServerErrorReply(buffer, error.what());
  }
}

void ServeChannel(ShmChannel& channel, const ShmChannel::PeerCheck& peerAlive, const ShmRequestFunction& handle) {
  while (channel.WaitForRequest(peerAlive)) {
    AnswerRequest(channel.Message(), handle);
    channel.SignalResponse();
  }
}

KvOdbcShmServer::KvOdbcShmServer(ManagementChannelOwner client, ShmRequestFunction handleRequest)
    : client_(client), handleRequest_(std::move(handleRequest)) {}

KvOdbcShmServer::~KvOdbcShmServer() {
  // Without the flag set first, a join could wait for as long as the client thread lives.
  Stop();
  std::lock_guard lock(threadsMutex_);
  for (std::thread& thread : threads_) thread.join();
}

void KvOdbcShmServer::Serve(const std::string& managementChannelName, const ShmChannel::PeerCheck& clientAlive) {
  std::unique_ptr<ShmChannel> management = ShmChannel::Open(managementChannelName, kManagementChannelCapacity);
  management->SetServerProcessId(::getpid());
  ServeChannel(*management, [&] { return !stopping_ && clientAlive(); },
               [this](std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
                 if (code != kCreateServerThreadRequest) {
                   throw std::runtime_error("Unknown management request " + std::to_string(code));
                 }
                 const auto clientThread = static_cast<pid_t>(fields.Read<std::uint32_t>());
                 const std::u16string name = fields.ReadWideText();
                 const TwoWayChoice answer = StartServingThread(clientThread, std::string(name.begin(), name.end()));
                 BufferView reply = BufferView::StartMessage(out);
                 reply.Write(ReplyType::Result);
                 reply.WriteChoice(answer);
                 reply.FinishMessage();
               });
}

TwoWayChoice KvOdbcShmServer::StartServingThread(pid_t clientThread, const std::string& channelName) {
  // Only the channels of our own client, for a thread of that client.
  if (!IsThreadChannelOf(channelName, client_) ||
      ::tgkill(static_cast<pid_t>(client_.processId), clientThread, 0) != 0) {
    // Choice 1 carries an errno value, choice 0 the id of the serving thread.
    return {1, EACCES};
  }
  std::promise<TwoWayChoice> started;
  std::future<TwoWayChoice> answer = started.get_future();
  std::thread serving;
  try {
    // The promise moves into the thread, which settles it before it serves or returns; the lambda
    // is mutable because set_value changes its captured promise.
    serving = std::thread([this, clientThread, channelName, started = std::move(started)]() mutable {
      std::unique_ptr<ShmChannel> channel;
      try {
        channel = ShmChannel::Open(channelName, kThreadChannelCapacity);
      } catch (const ShmChannelError& error) {
        started.set_value({1, static_cast<std::uint32_t>(error.Code())});
        return;
      } catch (const std::exception&) {
        started.set_value({1, EIO});
        return;
      }
      started.set_value({0, static_cast<std::uint32_t>(::gettid())});
      const auto clientProcess = static_cast<pid_t>(client_.processId);
      // Signal 0 delivers nothing: tgkill merely reports whether the client thread still exists.
      ServeChannel(
          *channel, [&] { return !stopping_ && ::tgkill(clientProcess, clientThread, 0) == 0; },
          handleRequest_);
    });
  } catch (const std::system_error& error) {
    // No thread to be had (the process or its user is at a limit): the client's call fails with it.
    return {1, static_cast<std::uint32_t>(error.code().value())};
  }
  {
    // Stored before the wait below, so that the destructor finds the thread to join; destroying a
    // joinable std::thread would end the process.
    std::lock_guard lock(threadsMutex_);
    threads_.push_back(std::move(serving));
  }
  return answer.get();
}

}  // namespace Kelvarin

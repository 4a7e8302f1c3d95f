#include "odbc_client/SharedMemoryBufferClient.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "odbc_client/ProcessFactory.h"

namespace Kelvarin {

struct SharedMemoryBufferClient::ThreadChannel {
  std::unique_ptr<ShmChannel> channel;
  ServingThread server;
};

namespace {

// The client's part of its channel names. Random rather than anything of this process (an address
// would tell every local user, through the server's argument list, where the client lives).
std::uint64_t NewClientId() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

// The server program is this process's own child: its ids are of this PID namespace.
bool ThreadIsAlive(pid_t process, pid_t thread) { return ::tgkill(process, thread, 0) == 0; }

using SendCanceledException = SharedMemoryBufferClient::SendCanceledException;

// Writes the request into the channel, signals it and waits for the reply while the peer lives;
// when the peer has gone, throws what `canceled` makes.
std::vector<std::uint8_t> RoundTrip(ShmChannel& channel, std::uint32_t code,
                                    const SharedMemoryBufferClient::FieldWriter& writeFields,
                                    const ShmChannel::PeerCheck& peerAlive,
                                    const std::function<SendCanceledException()>& canceled) {
  // A request that cannot be given room fails before anything is sent.
  BufferView message = BufferView::StartMessage(channel.Message());
  message.Write(code);
  writeFields(message);
  message.FinishMessage();
  channel.SignalRequest();
  if (!channel.WaitForResponse(peerAlive)) throw canceled();
  // The server wrote its reply into bytes it reserved.
  return SharedMemoryBufferClient::ReadReply(channel.Buffer(), channel.Reserved());
}

}  // namespace

SharedMemoryBufferClient::SendCanceledException::SendCanceledException(std::uint64_t handle,
                                                                       const std::string& whatEnded)
    : std::runtime_error(whatEnded + " ended before it answered. Send canceled by handle " + std::to_string(handle)),
      handle_(handle) {}

SharedMemoryBufferClient::SharedMemoryBufferClient(DsnArchitecture architecture,
                                                   std::unique_ptr<IShmServerFactory> serverFactory)
    : architecture_(architecture),
      serverFactory_(std::move(serverFactory)),
      clientId_(NewClientId()),
      managementChannelName_(ManagementChannelName(static_cast<std::uint32_t>(::getpid()), clientId_)) {
  // What runners killed before their server attached left behind.
  ShmChannel::RemoveChannelsOfEndedCreators();
  if (int error = ::pthread_key_create(&threadExitKey_, &SharedMemoryBufferClient::ForgetExitingThread); error != 0) {
    throw std::runtime_error("Error calling FlsAlloc: " + std::to_string(error));
  }
}

SharedMemoryBufferClient::~SharedMemoryBufferClient() {
  // Threads that end from now on leave the client alone.
  ::pthread_key_delete(threadExitKey_);
  statements_.clear();
  server_.reset();
  managementChannel_.reset();
  threadChannels_.clear();
}

void SharedMemoryBufferClient::ForgetExitingThread(void* client) {
  auto* self = static_cast<SharedMemoryBufferClient*>(client);
  std::shared_ptr<ThreadChannel> released;  // closed after the lock is let go
  std::lock_guard lock(self->channelsMutex_);
  if (auto found = self->threadChannels_.find(::gettid()); found != self->threadChannels_.end()) {
    released = std::move(found->second);
    self->threadChannels_.erase(found);
  }
}

std::vector<std::uint8_t> SharedMemoryBufferClient::SendRequest(ShmRequest code, const FieldWriter& writeFields) {
  try {
    std::shared_ptr<ThreadChannel> thread = GetThreadChannel();
    const ServingThread server = thread->server;
    return RoundTrip(*thread->channel, static_cast<std::uint32_t>(code), writeFields,
                     [server] { return ThreadIsAlive(server.process, server.thread); },
                     [this, server] {
                       const std::string program = ServerProgramText(server.process);
                       return SendCanceledException(
                           static_cast<std::uint64_t>(server.thread),
                           ServerHasEnded(server.process)
                               ? "The " + program
                               : "The thread " + std::to_string(server.thread) + " of the " + program);
                     });
  } catch (const SendCanceledException&) {
    ReleaseThreadChannel();
    throw;
  }
}

std::shared_ptr<SharedMemoryBufferClient::ThreadChannel> SharedMemoryBufferClient::GetThreadChannel() {
  const pid_t self = ::gettid();
  {
    std::lock_guard lock(channelsMutex_);
    if (auto found = threadChannels_.find(self); found != threadChannels_.end()) return found->second;
  }
  auto thread = std::make_shared<ThreadChannel>();
  const std::string name = ThreadChannelName(static_cast<std::uint32_t>(::getpid()), clientId_,
                                             static_cast<std::uint32_t>(self));
  thread->channel = ShmChannel::Create(name, kThreadChannelCapacity);
  thread->server = CreateServerThread(self, name);
  thread->channel->Unlink();  // the serving thread holds the objects now
  {
    std::lock_guard lock(channelsMutex_);
    threadChannels_[self] = thread;
  }
  ::pthread_setspecific(threadExitKey_, this);
  return thread;
}

void SharedMemoryBufferClient::ReleaseThreadChannel() {
  std::shared_ptr<ThreadChannel> released;
  std::lock_guard lock(channelsMutex_);
  if (auto found = threadChannels_.find(::gettid()); found != threadChannels_.end()) {
    released = std::move(found->second);
    threadChannels_.erase(found);
  }
}

std::string SharedMemoryBufferClient::ServerProgramText(pid_t process) const {
  return "ODBC server program " + GetServerExecutablePath({}, architecture_).string() + " (process " +
         std::to_string(process) + ")";
}

bool SharedMemoryBufferClient::ServerHasEnded(pid_t process) {
  auto ended = [&] {
    std::lock_guard lock(serverMutex_);
    if (server_ != nullptr && server_->ProcessId() == process) return !server_->IsRunning();
    // A server that was replaced has been ended and reaped.
    return ::kill(process, 0) != 0;
  };
  // A killed process loses its threads a moment before it is seen to have ended.
  for (int look = 0; look < 40; ++look) {
    if (ended()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ended();
}

// The management channel comes with the server, so that a client that never sends a request
// takes nothing of the shared-memory folder; a server that cannot be started leaves neither.
void SharedMemoryBufferClient::StartServer() {
  managementChannel_ = ShmChannel::Create(managementChannelName_, kManagementChannelCapacity);
  try {
    server_ = serverFactory_->Start(architecture_, managementChannelName_);
  } catch (...) {
    managementChannel_.reset();
    throw;
  }
}

// The old server is gone: every thread's channel goes with it, and a new server gets a fresh
// management channel under the same name.
void SharedMemoryBufferClient::RestartServer() {
  {
    std::lock_guard lock(channelsMutex_);
    threadChannels_.clear();
  }
  server_.reset();
  managementChannel_.reset();
  StartServer();
}

SharedMemoryBufferClient::ServingThread SharedMemoryBufferClient::CreateServerThread(pid_t clientThread,
                                                                                     const std::string& channelName) {
  std::lock_guard lock(serverMutex_);
  if (server_ == nullptr) StartServer();
  const pid_t serverProcess = server_->ProcessId();
  std::vector<std::uint8_t> payload;
  try {
    const std::u16string name(channelName.begin(), channelName.end());
    payload = RoundTrip(
        *managementChannel_, kCreateServerThreadRequest,
        [&](BufferView& fields) {
          fields.Write(static_cast<std::uint32_t>(clientThread));
          fields.WriteWideText(name);
        },
        [this] { return server_->IsRunning(); },
        [&] {
          return SendCanceledException(static_cast<std::uint64_t>(serverProcess),
                                       "The " + ServerProgramText(serverProcess));
        });
  } catch (const SendCanceledException&) {
    try {
      RestartServer();
    } catch (const OdbcCallError&) {
      // No room or resources for a new server now: the next request tries again. The request
      // still fails for the server that ended.
    }
    throw;
  }
  // Only the process we started may answer.
  if (const pid_t answering = managementChannel_->ServerProcessId(); answering != serverProcess) {
    throw std::runtime_error("The ODBC server channel is served by process " + std::to_string(answering) +
                             ", not by the server program started as process " + std::to_string(serverProcess));
  }
  managementChannel_->Unlink();  // the server holds the objects now
  BufferView reply(payload.data(), payload.size());
  const TwoWayChoice answer = reply.ReadChoice();
  if (answer.choice == 1) {
    const auto code = static_cast<int>(answer.value);
    // The server could not open the channel or start a thread for want of a resource: this
    // request's failure.
    if (IsResourceShortage(code)) {
      throw OdbcCallError(StateOfSystemError(code), "Server failed to create thread: " + SystemErrorText(code), code);
    }
    throw std::runtime_error("Server failed to create thread: " + std::to_string(answer.value));
  }
  const auto thread = static_cast<pid_t>(answer.value);
  if (thread <= 0 || !ThreadIsAlive(serverProcess, thread)) {
    throw std::runtime_error("Error opening server thread: " + std::to_string(thread <= 0 ? ESRCH : errno));
  }
  return {serverProcess, thread};
}

std::unique_lock<std::mutex> SharedMemoryBufferClient::LockStatements() { return std::unique_lock(statementMutex_); }

SharedMemoryBufferClient::StatementState& SharedMemoryBufferClient::FindStatement(std::int32_t statement) {
  auto found = statements_.find(statement);
  if (found == statements_.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
  return found->second;
}

SharedMemoryBufferClient::StatementState* SharedMemoryBufferClient::FindStatementIfAny(std::int32_t statement) {
  auto found = statements_.find(statement);
  return found == statements_.end() ? nullptr : &found->second;
}

void SharedMemoryBufferClient::AddStatement(std::int32_t statement, std::int32_t connection) {
  auto [entry, added] = statements_.try_emplace(statement);
  if (added) entry->second.connection = connection;
}

void SharedMemoryBufferClient::EraseStatement(std::int32_t statement) { statements_.erase(statement); }

void SharedMemoryBufferClient::EraseStatementsOfConnection(std::int32_t connection) {
  std::erase_if(statements_, [connection](const auto& entry) { return entry.second.connection == connection; });
}

}  // namespace Kelvarin

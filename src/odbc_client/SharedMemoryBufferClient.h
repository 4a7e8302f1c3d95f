#pragma once
// The client end of the shared-memory bridge. It owns the management channel, through which it
// asks the server program for one serving thread per calling thread; gives every calling thread
// a request channel of its own, made on the thread's first request and released when the thread
// ends; starts the server with the first channel (once, whichever threads race) and starts a new
// one when the management channel finds the old one gone; runs every request as a blocking
// round trip; and keeps, per server statement, what the wire does not carry: the application's
// bindings and the unread rest of the last fetch reply.
//
// Replies are trusted only from our own server: the management channel must be served by the
// server process we started, and a serving thread must be a thread of that process. A peer that
// ends while a request waits makes the request fail with SendCanceledException.
//
// What the system cannot give a request (room in the shared-memory folder for a channel or a
// message, descriptors, memory, a process or thread for the server) fails that request with an
// OdbcCallError, on either side of the channel; the client stays usable, and tries again at the
// next request. The management channel is made with the server, at the first request.

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "odbc_bridge/BufferView.h"
#include "odbc_bridge/KvOdbcTypes.h"
#include "odbc_bridge/ShmChannel.h"
#include "odbc_bridge/ShmRequestCode.h"
#include "odbc_client/IShmServer.h"

namespace Kelvarin {

class SharedMemoryBufferClient {
 public:
  // The peer ended before it replied. The value is the serving thread's id for a request, the
  // server's process id for a management exchange; the text says which part of the server ended.
  class SendCanceledException : public std::runtime_error {
   public:
    SendCanceledException(std::uint64_t handle, const std::string& whatEnded);
    std::uint64_t Handle() const { return handle_; }

   private:
    std::uint64_t handle_;
  };

  // A reply of type 1: the server could not carry the request out.
  class ServerException : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The client-side state of one server statement.
  struct StatementState {
    StatementState() = default;
    StatementState(const StatementState&) = delete;
    StatementState& operator=(const StatementState&) = delete;

    std::int32_t connection = 0;
    std::vector<BoundColumn> columns;        // by column number
    std::vector<BoundParameter> parameters;  // by parameter number
    std::vector<std::uint8_t> fetchCache;    // the rows of the last fetch reply
    BufferView fetchCursor;                  // what of them is unread
    // The last call cut a value to its buffer and made a success one with information: its
    // diagnostic (01004) is this client's, the server has none.
    bool valueCut = false;

    // What the server's statement is known to hold. A free that would change nothing there (a
    // close with no result open, an unbind with nothing bound) is answered here; Unknown sends
    // every call.
    enum class ServerSide {
      Unknown,
      Idle,       // nothing open, no diagnostic: just made, or closed
      Executed,   // ran a statement without a result and left no diagnostic
      CloseOwed,  // Executed, and closed here since: a call that would tell the two apart sends the close first
    };
    ServerSide server = ServerSide::Unknown;

    bool HasCachedRows() const { return fetchCursor.Remaining() > 0; }
    // Whether SQLFreeStmt with `option` can be answered with success here; notes a close.
    bool FreesHere(SQLUSMALLINT option);
    // A call the server answered: what was known stays only when it kept the statement's result
    // as it was and ended in plain success (no diagnostic).
    void NoteServerCall(bool keptResult, SQLRETURN result);
    void ReplaceFetchCache(std::vector<std::uint8_t> rows);
    void DiscardFetchCache();
    // Stores the next cached row into the column bindings and returns its return code. A row
    // that ends the result (no data, error) must be the last of its reply.
    SQLRETURN ServeCachedRow();
  };

  using FieldWriter = std::function<void(BufferView&)>;

  SharedMemoryBufferClient(DsnArchitecture architecture, std::unique_ptr<IShmServerFactory> serverFactory);
  ~SharedMemoryBufferClient();
  SharedMemoryBufferClient(const SharedMemoryBufferClient&) = delete;
  SharedMemoryBufferClient& operator=(const SharedMemoryBufferClient&) = delete;

  DsnArchitecture Architecture() const { return architecture_; }

  // One round trip on the calling thread's channel: the code, the fields `writeFields` writes,
  // and back the payload of the reply.
  std::vector<std::uint8_t> SendRequest(ShmRequest code, const FieldWriter& writeFields);

  // The statement table. Every access holds the lock that LockStatements gives.
  std::unique_lock<std::mutex> LockStatements();
  // A missing statement is an out-of-range error.
  StatementState& FindStatement(std::int32_t statement);
  StatementState* FindStatementIfAny(std::int32_t statement);
  void AddStatement(std::int32_t statement, std::int32_t connection);
  void EraseStatement(std::int32_t statement);
  void EraseStatementsOfConnection(std::int32_t connection);

  // The payload of the reply that lies in the first `reserved` bytes of a channel buffer, or the
  // failure it reports: ServerException, or an OdbcCallError when it carries an SQLSTATE.
  static std::vector<std::uint8_t> ReadReply(const std::uint8_t* buffer, std::uint64_t reserved);

 private:
  struct ThreadChannel;
  struct ServingThread {
    pid_t process = 0;
    pid_t thread = 0;
  };

  std::shared_ptr<ThreadChannel> GetThreadChannel();
  void ReleaseThreadChannel();
  ServingThread CreateServerThread(pid_t clientThread, const std::string& channelName);
  // Makes the management channel and starts the server for it; a failure leaves neither.
  void StartServer();
  void RestartServer();
  // "ODBC server program <name> (process <id>)".
  std::string ServerProgramText(pid_t process) const;
  // Whether the server program of that process has ended (not only one of its threads).
  bool ServerHasEnded(pid_t process);
  static void ForgetExitingThread(void* client);

  const DsnArchitecture architecture_;
  std::unique_ptr<IShmServerFactory> serverFactory_;
  const std::uint64_t clientId_;
  const std::string managementChannelName_;

  std::mutex serverMutex_;  // server start and restart, and every use of the management channel
  std::unique_ptr<ShmChannel> managementChannel_;
  std::unique_ptr<IShmServer> server_;

  std::mutex channelsMutex_;
  std::unordered_map<pid_t, std::shared_ptr<ThreadChannel>> threadChannels_;
  pthread_key_t threadExitKey_;  // its destructor releases an ending thread's channel

  std::mutex statementMutex_;
  std::unordered_map<std::int32_t, StatementState> statements_;
};

}  // namespace Kelvarin

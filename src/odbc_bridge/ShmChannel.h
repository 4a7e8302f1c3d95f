#pragma once
// One request/reply slot shared between a client thread and the server thread that serves it
// (or between the client and the server's management side): a shared buffer and two
// semaphores, the request signal and the response signal. The client creates the three named
// objects, owner-only and never reusing existing ones; the server opens them by name. Once the
// server holds them the client removes the names, so that no one else can open them. Names not
// yet removed are also removed when the process is ended by SIGTERM, SIGINT, SIGHUP or SIGABRT
// (abort), unless the program handles or ignores that signal itself.
//
// While its names exist, the creator holds a lock on the channel's lock file (<name>_Owner),
// which the kernel drops however the creator ends. Runners in other PID namespaces may share the
// shared-memory folder, and a process id read in one names another process, or none, in the
// other: whether a channel's creator lives is told by that lock alone.
//
// A wait first watches the signal for some microseconds, as long as that has been paying off,
// and then sleeps in short slices; between slices the waiter asks whether its peer is still
// there, and gives up when it is not, so that a peer that dies never leaves the other side
// waiting.
//
// The shared buffer is backed by pages of the shared-memory folder only as far as it is reserved
// (posix_fallocate), and its file is no longer than that: a page first touched without room there
// would fault the process, and a file sized to the whole buffer would pass a limit on the size of
// files (ulimit -f) that no message comes near. Its creator reserves the control block, which lies
// ahead of the buffer, and the buffer's first page; after that, whichever side
// writes a message reserves as far as the message goes, at least doubling what was reserved,
// so that a channel holds little more than the largest message it carried and reserves in few
// steps. A channel that cannot be made or given room is an OdbcCallError of the call that needed
// it (ShmChannelError), and what its failed creation made is removed, nothing else.

#include <semaphore.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "odbc_bridge/BufferView.h"
#include "odbc_bridge/OdbcCallError.h"
#include "platform/FileDescriptor.h"

namespace Kelvarin {

// A channel object that could not be made, opened or given room: the failure, the system's
// error number and text, and what was asked for ("making /dev/shm/...", "reserving N bytes of
// /dev/shm/...").
class ShmChannelError : public OdbcCallError {
 public:
  ShmChannelError(const char* text, int code, const std::string& asked);
  int Code() const { return SystemError(); }
};

class ShmChannel final : public IMessageRoom {
 public:
  using PeerCheck = std::function<bool()>;
  // The steady clock is the same in every process: a signal's time, noted by one process, is
  // read by the other.
  using Clock = std::chrono::steady_clock;
  using ClockReading = std::function<Clock::time_point()>;

  // Creates the objects and reserves their first pages. A channel of the same name whose creator
  // has ended is removed first; one whose creator lives is left alone, and the creation fails
  // (EEXIST). A creation that fails removes what it made, and nothing else.
  static std::unique_ptr<ShmChannel> Create(const std::string& name, std::uint32_t capacity);
  // Opens the objects that a client created; they must belong to this user.
  static std::unique_ptr<ShmChannel> Open(const std::string& name, std::uint32_t capacity);

  ~ShmChannel();
  ShmChannel(const ShmChannel&) = delete;
  ShmChannel& operator=(const ShmChannel&) = delete;

  const std::string& Name() const { return name_; }
  std::uint8_t* Buffer() const { return buffer_; }
  std::uint32_t Capacity() const { return capacity_; }
  // The buffer as messages are written into it and read from it.
  MessageBuffer Message() { return {buffer_, capacity_, this}; }

  // How many bytes from the buffer's start are reserved: the only ones a message may lie in.
  std::uint64_t Reserved() const override;
  // Reserves the buffer's first `end` bytes, at least doubling what was reserved when there is
  // room for that; a ShmChannelError (HY001 when the folder is full) when even `end` is not there.
  std::uint64_t Reserve(std::uint64_t end) override;

  // Removes the names this channel made (the creator's objects stay usable by those who hold
  // them).
  void Unlink();

  // Removes this user's channels whose creator has ended, in whatever PID namespace (a process
  // killed before its server opened them leaves them behind): those whose lock is free.
  static void RemoveChannelsOfEndedCreators();

  void SignalRequest();
  void SignalResponse();
  // True when the signal came; false when `peerAlive` said no before it did.
  bool WaitForRequest(const PeerCheck& peerAlive);
  bool WaitForResponse(const PeerCheck& peerAlive);

  // The clock that dates this end's signals and the start of its waits, and ends its watches:
  // the steady clock unless a test gives another.
  void SetClock(ClockReading clock) { clock_ = std::move(clock); }
  // How long this end's next wait for a response watches before it sleeps (0: it sleeps at once).
  std::chrono::nanoseconds ResponseWatch() const { return responseWatch_; }

  // The process that serves the channel writes its id here when it opens it.
  void SetServerProcessId(pid_t processId);
  pid_t ServerProcessId() const;

 private:
  struct Control;
  ShmChannel(std::string name, std::uint32_t capacity);
  // `given`: when the peer gave the signal; `watch`: how long this waiter watches before it
  // sleeps, adjusted after each wait.
  bool WaitFor(sem_t* signal, const std::atomic<std::int64_t>& given, std::chrono::nanoseconds& watch,
               const PeerCheck& peerAlive, const char* failureText);
  bool SleepFor(sem_t* signal, const PeerCheck& peerAlive, const char* failureText);

  // Maps the shared memory the descriptor names, whole.
  void Map(Platform::FileDescriptor mapping);
  // "/dev/shm/<name><suffix>".
  std::string PathOf(std::string_view suffix) const;

  std::string name_;
  std::uint32_t capacity_;
  unsigned made_ = 0;  // the objects the creator made and still has to remove, by ChannelObject bits
  Platform::FileDescriptor ownerLock_;  // the creator's, held while the names exist
  int linkedSlot_ = -1;  // where the names are listed for a signal handler
  Platform::FileDescriptor mapping_;  // kept to reserve room in it
  std::uint8_t* buffer_ = nullptr;
  std::size_t mappingSize_ = 0;
  Control* control_ = nullptr;
  sem_t* request_ = SEM_FAILED;
  sem_t* response_ = SEM_FAILED;
  // One thread waits for each signal: the server for requests, the client for responses.
  std::chrono::nanoseconds requestWatch_{0};
  std::chrono::nanoseconds responseWatch_{0};
  ClockReading clock_ = &Clock::now;
};

}  // namespace Kelvarin

#include "odbc_bridge/ShmChannel.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>

#include "odbc_bridge/ShmChannelNames.h"

namespace Kelvarin {
namespace {

// Where the system keeps named shared memory and semaphores ("sem." before a semaphore's name).
constexpr const char* kSharedMemoryFolder = "/dev/shm";
constexpr long kWaitSliceNanoseconds = 50'000'000;

std::string ObjectName(const std::string& channel, const char* suffix) { return "/" + channel + suffix; }

// Removes the three objects of a channel. Also called from a signal handler: it builds the
// names on the stack and calls nothing that allocates.
void UnlinkChannelObjects(const char* channel) {
  struct Object {
    const char* suffix;
    int (*unlink)(const char*);
  };
  static constexpr Object kObjects[] = {{"_Mapping", ::shm_unlink},
                                        {"_ResponseEvent", ::sem_unlink},
                                        {"_RequestEvent", ::sem_unlink}};
  constexpr std::size_t kRoom = 192;
  const std::size_t length = std::strlen(channel);
  for (const Object& object : kObjects) {
    char name[kRoom];
    const std::size_t suffixLength = std::strlen(object.suffix);
    if (length + suffixLength + 2 > kRoom) return;
    name[0] = '/';
    std::memcpy(name + 1, channel, length);
    std::memcpy(name + 1 + length, object.suffix, suffixLength + 1);
    object.unlink(name);
  }
}

// The channels this process created and whose names still exist, in a table a signal handler
// can read: a runner ended by a signal, or by abort after a fatal failure, removes them on its
// way out. A slot is claimed and released with atomics; names too long for a slot, or more
// channels than slots, are left to the sweep of a later start.
struct LinkedName {
  std::atomic<int> state{0};  // kFree, kWriting or kInUse
  pid_t owner = 0;
  char name[128] = {};
};
constexpr int kFree = 0;
constexpr int kWriting = 1;
constexpr int kInUse = 2;
LinkedName linkedNames[64];

// Ends that the process takes by default and a handler can still tidy up after.
constexpr int kTidiedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGABRT};

void RemoveLinkedNamesAndEnd(int signal) {
  const pid_t self = ::getpid();
  for (LinkedName& slot : linkedNames) {
    // A forked child inherits the table but not the channels.
    if (slot.state.load(std::memory_order_acquire) == kInUse && slot.owner == self) UnlinkChannelObjects(slot.name);
  }
  // The handler was reset on entry: raised again, the signal ends the process as it would have.
  ::raise(signal);
}

void InstallSignalTidying() {
  for (int signal : kTidiedSignals) {
    struct sigaction current {};
    // A program's own handler, or an ignored signal, stays as it is.
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction tidy {};
    tidy.sa_handler = RemoveLinkedNamesAndEnd;
    tidy.sa_flags = SA_RESETHAND;
    sigemptyset(&tidy.sa_mask);
    ::sigaction(signal, &tidy, nullptr);
  }
}

int RegisterLinkedName(const std::string& channel) {
  static std::once_flag installed;
  std::call_once(installed, InstallSignalTidying);
  if (channel.size() >= sizeof LinkedName::name) return -1;
  for (int i = 0; i < static_cast<int>(std::size(linkedNames)); ++i) {
    int expected = kFree;
    if (!linkedNames[i].state.compare_exchange_strong(expected, kWriting)) continue;
    linkedNames[i].owner = ::getpid();
    std::memcpy(linkedNames[i].name, channel.c_str(), channel.size() + 1);
    linkedNames[i].state.store(kInUse, std::memory_order_release);
    return i;
  }
  return -1;
}

void ReleaseLinkedName(int slot) {
  if (slot >= 0) linkedNames[slot].state.store(kFree, std::memory_order_release);
}

[[noreturn]] void Fail(const char* text, int error) { throw ShmChannelError(text, error); }

// A waiter first watches the signal for a short while, then sleeps on it. Waking a sleeping
// thread takes tens of microseconds, more than the server takes for most requests and the
// client for its next request in a busy loop; a peer on another CPU that answers within the
// watch is seen at once. Watching gives the CPU away between looks, so that a peer waiting for
// this very CPU goes first. A waiter whose peer took longer than the watch the last time halves
// its next watch (a peer that takes long costs little CPU), and watches in full again once its
// peer answers within the watch. How long the peer took is told by the peer (when it gave the
// signal), not by the time the waiter's wait took: that includes the waiter's own waking, which
// on a busy machine alone outlasts the watch, so that a waiter that had stopped watching would
// never start again.
constexpr auto kLongestWatch = std::chrono::microseconds(50);
constexpr int kLooksBetweenYields = 32;

using Clock = ShmChannel::Clock;

// The control block keeps when each signal was given as ticks of the steady clock since its
// epoch, which every process shares.
std::int64_t TicksOf(Clock::time_point when) { return when.time_since_epoch().count(); }
Clock::time_point TimeOfTicks(std::int64_t ticks) { return Clock::time_point(Clock::duration(ticks)); }

// How long after the wait began the peer gave the signal it took (negative: before it began).
Clock::duration PeerSignalledAfter(Clock::time_point waitBegan, const std::atomic<std::int64_t>& given) {
  return TimeOfTicks(given.load(std::memory_order_relaxed)) - waitBegan;
}

// The watch of the next wait after one that slept: in full when the peer answered within the
// longest watch (watching would have seen it), else half the last one.
std::chrono::nanoseconds WatchAfterSleeping(std::chrono::nanoseconds watch, Clock::duration peerSignalledAfter) {
  return peerSignalledAfter <= kLongestWatch ? std::chrono::nanoseconds(kLongestWatch) : watch / 2;
}

void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// With one CPU to run on, the peer cannot answer while the waiter watches.
bool WatchingCanHelp() {
  static const bool severalCpus = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
  }();
  return severalCpus;
}

// Takes the signal if it comes before `until`, without a system call on the poster's side: a
// post reaches the kernel only for a waiter that sleeps.
bool WatchBeforeSleeping(sem_t* signal, const ShmChannel::ClockReading& clock, Clock::time_point until) {
  do {
    for (int look = 0; look < kLooksBetweenYields; ++look) {
      if (::sem_trywait(signal) == 0) return true;
      PauseBriefly();
    }
    ::sched_yield();
  } while (clock() < until);
  return false;
}

// Notes when the signal is given, for the waiter to judge its watch by, then gives it.
void GiveSignal(sem_t* signal, std::atomic<std::int64_t>& given, Clock::time_point now) {
  given.store(TicksOf(now), std::memory_order_relaxed);
  ::sem_post(signal);
}

constexpr const char* kRequestFailure = "Unable to create/open thread management request event: ";
constexpr const char* kResponseFailure = "Unable to create/open thread management response event: ";
constexpr const char* kMappingFailure = "Unable to create/open file mapping object for thread: ";
constexpr const char* kViewFailure = "Unable to map view of file mapping object for thread: ";

// Creates a named semaphore that did not exist; a leftover of the same name is replaced.
sem_t* CreateSemaphore(const std::string& name, const char* failureText) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    sem_t* semaphore = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (semaphore != SEM_FAILED) return semaphore;
    if (errno != EEXIST || attempt > 0) break;
    ::sem_unlink(name.c_str());
  }
  Fail(failureText, errno);
}

int CreateSharedMemory(const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt > 0) break;
    ::shm_unlink(name.c_str());
  }
  Fail(kMappingFailure, errno);
}

}  // namespace

// After the buffer, outside the bytes of the wire format.
struct ShmChannel::Control {
  std::atomic<std::int32_t> serverProcessId;
  // When each signal was last given, in nanoseconds of the steady clock (shared by all processes).
  std::atomic<std::int64_t> requestGiven;
  std::atomic<std::int64_t> responseGiven;
};

ShmChannel::ShmChannel(std::string name, std::uint32_t capacity) : name_(std::move(name)), capacity_(capacity) {
  // The control block starts on an 8-byte boundary after the buffer.
  mappingSize_ = (std::size_t{capacity} + 7) / 8 * 8 + sizeof(Control);
}

std::unique_ptr<ShmChannel> ShmChannel::Create(const std::string& name, std::uint32_t capacity) {
  std::unique_ptr<ShmChannel> channel(new ShmChannel(name, capacity));
  channel->linked_ = true;
  channel->linkedSlot_ = RegisterLinkedName(name);
  channel->request_ = CreateSemaphore(ObjectName(name, "_RequestEvent"), kRequestFailure);
  channel->response_ = CreateSemaphore(ObjectName(name, "_ResponseEvent"), kResponseFailure);
  int fd = CreateSharedMemory(ObjectName(name, "_Mapping"));
  if (::ftruncate(fd, static_cast<off_t>(channel->mappingSize_)) != 0) {
    int error = errno;
    ::close(fd);
    Fail(kMappingFailure, error);
  }
  void* mapping = ::mmap(nullptr, channel->mappingSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int error = errno;
  ::close(fd);
  if (mapping == MAP_FAILED) Fail(kViewFailure, error);
  channel->buffer_ = static_cast<std::uint8_t*>(mapping);
  channel->control_ = new (channel->buffer_ + channel->mappingSize_ - sizeof(Control)) Control{};
  return channel;
}

std::unique_ptr<ShmChannel> ShmChannel::Open(const std::string& name, std::uint32_t capacity) {
  std::unique_ptr<ShmChannel> channel(new ShmChannel(name, capacity));
  channel->request_ = ::sem_open(ObjectName(name, "_RequestEvent").c_str(), 0);
  if (channel->request_ == SEM_FAILED) Fail(kRequestFailure, errno);
  channel->response_ = ::sem_open(ObjectName(name, "_ResponseEvent").c_str(), 0);
  if (channel->response_ == SEM_FAILED) Fail(kResponseFailure, errno);
  int fd = ::shm_open(ObjectName(name, "_Mapping").c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) Fail(kMappingFailure, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0 ||
      static_cast<std::size_t>(status.st_size) < channel->mappingSize_) {
    ::close(fd);
    Fail(kMappingFailure, EACCES);
  }
  void* mapping = ::mmap(nullptr, channel->mappingSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int error = errno;
  ::close(fd);
  if (mapping == MAP_FAILED) Fail(kViewFailure, error);
  channel->buffer_ = static_cast<std::uint8_t*>(mapping);
  channel->control_ = reinterpret_cast<Control*>(channel->buffer_ + channel->mappingSize_ - sizeof(Control));
  return channel;
}

ShmChannel::~ShmChannel() {
  if (buffer_ != nullptr) ::munmap(buffer_, mappingSize_);
  if (response_ != SEM_FAILED) ::sem_close(response_);
  if (request_ != SEM_FAILED) ::sem_close(request_);
  Unlink();
}

void ShmChannel::Unlink() {
  if (!linked_) return;
  linked_ = false;
  UnlinkChannelObjects(name_.c_str());
  // Only now: a signal in between finds the names still listed, and removing them twice is harmless.
  ReleaseLinkedName(linkedSlot_);
  linkedSlot_ = -1;
}

void ShmChannel::RemoveObjectsOfEndedProcesses() {
  std::error_code error;
  std::filesystem::directory_iterator entry(kSharedMemoryFolder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    const bool semaphore = file.starts_with("sem.");
    const std::string name = semaphore ? file.substr(4) : file;
    const std::optional<std::uint32_t> owner = ChannelObjectOwner(name);
    if (!owner.has_value()) continue;
    struct stat status {};
    if (::lstat(entry->path().c_str(), &status) != 0 || status.st_uid != ::geteuid()) continue;
    // Only a process that is certainly gone; a live one of another user answers EPERM.
    if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
    if (semaphore) {
      ::sem_unlink(("/" + name).c_str());
    } else {
      ::shm_unlink(("/" + name).c_str());
    }
  }
}

void ShmChannel::SignalRequest() { GiveSignal(request_, control_->requestGiven, clock_()); }
void ShmChannel::SignalResponse() { GiveSignal(response_, control_->responseGiven, clock_()); }

bool ShmChannel::WaitForRequest(const PeerCheck& peerAlive) {
  return WaitFor(request_, control_->requestGiven, requestWatch_, peerAlive, "Error waiting for request: ");
}

bool ShmChannel::WaitForResponse(const PeerCheck& peerAlive) {
  return WaitFor(response_, control_->responseGiven, responseWatch_, peerAlive, "Error waiting for response: ");
}

bool ShmChannel::WaitFor(sem_t* signal, const std::atomic<std::int64_t>& given, std::chrono::nanoseconds& watch,
                         const PeerCheck& peerAlive, const char* failureText) {
  const Clock::time_point waitBegan = clock_();
  if (watch.count() > 0 && WatchingCanHelp() && WatchBeforeSleeping(signal, clock_, waitBegan + watch)) {
    watch = kLongestWatch;
    return true;
  }
  const bool signalled = SleepFor(signal, peerAlive, failureText);
  watch = WatchAfterSleeping(watch, PeerSignalledAfter(waitBegan, given));
  return signalled;
}

bool ShmChannel::SleepFor(sem_t* signal, const PeerCheck& peerAlive, const char* failureText) {
  while (true) {
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += kWaitSliceNanoseconds;
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000;
    }
    if (::sem_clockwait(signal, CLOCK_MONOTONIC, &deadline) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != ETIMEDOUT) Fail(failureText, errno);
    // A signal given just before the peer went still counts.
    if (!peerAlive()) return ::sem_trywait(signal) == 0;
  }
}

void ShmChannel::SetServerProcessId(pid_t processId) { control_->serverProcessId.store(processId); }

pid_t ShmChannel::ServerProcessId() const { return control_->serverProcessId.load(); }

}  // namespace Kelvarin

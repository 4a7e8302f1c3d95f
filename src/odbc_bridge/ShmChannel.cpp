#include "odbc_bridge/ShmChannel.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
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
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "odbc_bridge/ShmChannelNames.h"
#include "platform/Precondition.h"

namespace Kelvarin {
namespace {

// Where the system keeps named shared memory and semaphores ("sem." before a semaphore's name),
// and where the channels' lock files lie beside them, seen by every runner that shares them.
constexpr std::string_view kSharedMemoryFolder = "/dev/shm";
constexpr long kWaitSliceNanoseconds = 50'000'000;

std::string ObjectName(const std::string& channel, std::string_view suffix) {
  return "/" + channel + std::string(suffix);
}

std::string OwnerLockPath(const std::string& channel) {
  return std::string(kSharedMemoryFolder) + ObjectName(channel, kOwnerLockSuffix);
}

// The objects of a channel, as bits of a set.
enum ChannelObject : unsigned {
  kMappingObject = 1,
  kResponseEventObject = 2,
  kRequestEventObject = 4,
  kOwnerLockObject = 8,
  kAllObjects = 15,
};

// Removes the objects of a channel that `objects` names, the lock file last: whoever finds one
// of its names finds the lock that tells whether it may go. Also called from a signal handler:
// it builds the names on the stack and calls nothing that allocates.
void UnlinkChannelObjects(const char* channel, unsigned objects) {
  struct Object {
    ChannelObject bit;
    std::string_view suffix;
    int (*unlink)(const char*);
    bool byPath;  // a file, removed by its path; else an object, by its name
  };
  static constexpr Object kObjects[] = {{kMappingObject, kMappingSuffix, ::shm_unlink, false},
                                        {kResponseEventObject, kResponseEventSuffix, ::sem_unlink, false},
                                        {kRequestEventObject, kRequestEventSuffix, ::sem_unlink, false},
                                        {kOwnerLockObject, kOwnerLockSuffix, ::unlink, true}};
  constexpr std::size_t kRoom = 192;
  const std::size_t length = std::strlen(channel);
  for (const Object& object : kObjects) {
    if ((objects & object.bit) == 0) continue;
    // "/dev/shm/<channel><suffix>"; the object's name is what follows the folder.
    char path[kRoom];
    if (kSharedMemoryFolder.size() + length + object.suffix.size() + 2 > kRoom) return;
    std::memcpy(path, kSharedMemoryFolder.data(), kSharedMemoryFolder.size());
    char* name = path + kSharedMemoryFolder.size();
    name[0] = '/';
    std::memcpy(name + 1, channel, length);
    std::memcpy(name + 1 + length, object.suffix.data(), object.suffix.size());
    name[1 + length + object.suffix.size()] = '\0';
    object.unlink(object.byPath ? path : name);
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
    if (slot.state.load(std::memory_order_acquire) == kInUse && slot.owner == self) {
      UnlinkChannelObjects(slot.name, kAllObjects);
    }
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

[[noreturn]] void Fail(const char* text, int error, const std::string& asked) {
  throw ShmChannelError(text, error, asked);
}

std::uint64_t PageSize() {
  static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// The control block's room at the mapping's start, ahead of the buffer: the file then needs to be
// no longer than the control block and what is reserved of the buffer, never the whole buffer, so
// that a limit on the size of files (ulimit -f) bounds only the messages that need more than it.
constexpr std::uint64_t kControlRoom = 64;

std::uint64_t RoundUpToPage(std::uint64_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

// Reserves pages of a shared-memory file (posix_fallocate returns its error, never sets errno).
int ReserveRange(int fd, std::uint64_t offset, std::uint64_t length) {
  int error = 0;
  do {
    error = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
  } while (error == EINTR);
  return error;
}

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
constexpr const char* kRoomFailure = "Unable to reserve shared memory for a message: ";

std::string Making(const std::string& path) { return "making " + path; }
std::string Opening(const std::string& path) { return "opening " + path; }
std::string Reserving(std::uint64_t bytes, const std::string& path) {
  return "reserving " + std::to_string(bytes) + " bytes of " + path;
}

// Removes a channel whose creator has ended: one whose lock can be taken at once. Names without a
// lock file are left alone: an older build made its names without one, and whether that runner
// lives cannot be told here (it may run in another PID namespace); such names are what a runner
// killed before its server opened them left, and go at the next boot.
bool RemoveChannelOfEndedCreator(const std::string& channel) {
  const std::string path = OwnerLockPath(channel);
  // Not blocking: anyone may put a file of that name (a FIFO, say) into the shared folder.
  const Platform::FileDescriptor lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat held {};
  if (!lock.IsOpen() || ::fstat(lock.Get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid() ||
      ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  // Another sweeper may have removed the channel, and a creator made a new one of that name,
  // since the file was opened.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
  UnlinkChannelObjects(channel.c_str(), kAllObjects);
  return true;
}

// Claims a channel's names for this process. An unnamed file beside the objects is locked and
// only then linked under the lock file's name: no one sees the name unlocked while its creator
// lives, and a creator killed before the link leaves nothing behind. The link fails when the name
// is taken; a taken name whose creator has ended is removed and claimed once more. (One lock per
// channel rather than per client: the lock comes and goes with the names it guards, and is
// removed with them wherever they are removed, by a signal's tidying too.) The descriptor closes
// at exec; a process forked from this one holds the lock until it closes its copy (a supervising
// process does so at once), which at most leaves a dead creator's channel to a later sweep.
Platform::FileDescriptor ClaimChannelName(const std::string& channel) {
  const std::string named = OwnerLockPath(channel);
  Platform::FileDescriptor lock(::open(std::string(kSharedMemoryFolder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) Fail(kRequestFailure, errno, Making(named));
  // Linking the descriptor itself (AT_EMPTY_PATH) would take a privilege; its /proc link does not.
  const std::string unnamed = "/proc/self/fd/" + std::to_string(lock.Get());
  int error = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) return lock;
    error = errno;
    if (error != EEXIST || attempt > 0 || !RemoveChannelOfEndedCreator(channel)) break;
  }
  Fail(kRequestFailure, error, Making(named));
}

// "/dev/shm/sem.<name>", where the system keeps a named semaphore.
std::string SemaphorePath(const std::string& objectName) {
  return std::string(kSharedMemoryFolder) + "/sem." + objectName.substr(1);
}

// The objects of a claimed name never exist yet unless an older build, which took no lock, made
// them; they are left to it. A semaphore takes a page of the folder.
sem_t* CreateSemaphore(const std::string& name, const char* failureText) {
  sem_t* semaphore = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (semaphore == SEM_FAILED) {
    Fail(failureText, errno, Making(SemaphorePath(name)) + " (" + std::to_string(PageSize()) + " bytes)");
  }
  return semaphore;
}

sem_t* OpenSemaphore(const std::string& name, const char* failureText) {
  sem_t* semaphore = ::sem_open(name.c_str(), 0);
  if (semaphore == SEM_FAILED) Fail(failureText, errno, Opening(SemaphorePath(name)));
  return semaphore;
}

}  // namespace

ShmChannelError::ShmChannelError(const char* text, int code, const std::string& asked)
    : OdbcCallError(StateOfSystemError(code), text + SystemErrorText(code) + " " + asked, code) {}

// Ahead of the buffer, outside the bytes of the wire format.
struct ShmChannel::Control {
  std::atomic<std::int32_t> serverProcessId;
  // How many bytes from the buffer's start are reserved; only the side that writes a message
  // grows it, and one message is written at a time.
  std::atomic<std::uint64_t> reserved;
  // When each signal was last given, in nanoseconds of the steady clock (shared by all processes).
  std::atomic<std::int64_t> requestGiven;
  std::atomic<std::int64_t> responseGiven;
};

ShmChannel::ShmChannel(std::string name, std::uint32_t capacity) : name_(std::move(name)), capacity_(capacity) {
  static_assert(sizeof(Control) <= kControlRoom);
  mappingSize_ = kControlRoom + std::size_t{capacity};
}

std::string ShmChannel::PathOf(std::string_view suffix) const {
  return std::string(kSharedMemoryFolder) + ObjectName(name_, suffix);
}

void ShmChannel::Map(Platform::FileDescriptor mapping) {
  void* view = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_SHARED, mapping.Get(), 0);
  if (view == MAP_FAILED) {
    Fail(kViewFailure, errno, "mapping " + std::to_string(mappingSize_) + " bytes of " + PathOf(kMappingSuffix));
  }
  buffer_ = static_cast<std::uint8_t*>(view) + kControlRoom;
  mapping_ = std::move(mapping);
}

std::unique_ptr<ShmChannel> ShmChannel::Create(const std::string& name, std::uint32_t capacity) {
  std::unique_ptr<ShmChannel> channel(new ShmChannel(name, capacity));
  // The lock before any name: a sweeper that finds a name finds the lock that keeps it. Each
  // object counts as made once it exists, so that a failure removes only what this creation
  // made (an older build's object of the same name stays).
  channel->ownerLock_ = ClaimChannelName(name);
  channel->made_ = kOwnerLockObject;
  channel->request_ = CreateSemaphore(ObjectName(name, kRequestEventSuffix), kRequestFailure);
  channel->made_ |= kRequestEventObject;
  channel->response_ = CreateSemaphore(ObjectName(name, kResponseEventSuffix), kResponseFailure);
  channel->made_ |= kResponseEventObject;
  const std::string path = channel->PathOf(kMappingSuffix);
  Platform::FileDescriptor mapping(
      ::shm_open(ObjectName(name, kMappingSuffix).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600));
  if (!mapping.IsOpen()) Fail(kMappingFailure, errno, Making(path));
  channel->made_ |= kMappingObject;
  // The control block and the buffer's first page, for the first messages; the file grows as they
  // are reserved, and later as messages need more.
  const std::uint64_t firstPage = std::min<std::uint64_t>(PageSize(), capacity);
  if (int error = ReserveRange(mapping.Get(), 0, kControlRoom + firstPage); error != 0) {
    Fail(kMappingFailure, error, Reserving(RoundUpToPage(kControlRoom + firstPage), path));
  }
  channel->Map(std::move(mapping));
  channel->control_ = new (channel->buffer_ - kControlRoom) Control{};
  channel->control_->reserved.store(firstPage, std::memory_order_release);
  // Listed for a signal's tidying only once whole: a signal before then leaves what was made to a
  // later sweep, as its lock goes with this process.
  channel->linkedSlot_ = RegisterLinkedName(name);
  return channel;
}

std::unique_ptr<ShmChannel> ShmChannel::Open(const std::string& name, std::uint32_t capacity) {
  std::unique_ptr<ShmChannel> channel(new ShmChannel(name, capacity));
  channel->request_ = OpenSemaphore(ObjectName(name, kRequestEventSuffix), kRequestFailure);
  channel->response_ = OpenSemaphore(ObjectName(name, kResponseEventSuffix), kResponseFailure);
  const std::string path = channel->PathOf(kMappingSuffix);
  Platform::FileDescriptor mapping(::shm_open(ObjectName(name, kMappingSuffix).c_str(), O_RDWR | O_CLOEXEC, 0));
  if (!mapping.IsOpen()) Fail(kMappingFailure, errno, Opening(path));
  struct stat status {};
  // Its creator reserved the control block and the buffer's first page.
  if (::fstat(mapping.Get(), &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0 ||
      static_cast<std::uint64_t>(status.st_size) < kControlRoom + std::min<std::uint64_t>(PageSize(), capacity)) {
    Fail(kMappingFailure, EACCES, Opening(path));
  }
  channel->Map(std::move(mapping));
  channel->control_ = reinterpret_cast<Control*>(channel->buffer_ - kControlRoom);
  return channel;
}

ShmChannel::~ShmChannel() {
  if (buffer_ != nullptr) ::munmap(buffer_ - kControlRoom, mappingSize_);
  if (response_ != SEM_FAILED) ::sem_close(response_);
  if (request_ != SEM_FAILED) ::sem_close(request_);
  Unlink();
}

std::uint64_t ShmChannel::Reserved() const {
  return std::min<std::uint64_t>(control_->reserved.load(std::memory_order_acquire), capacity_);
}

std::uint64_t ShmChannel::Reserve(std::uint64_t end) {
  const std::uint64_t reserved = Reserved();
  if (end <= reserved) return reserved;
  KV_PRECONDITION(end <= capacity_);
  // At least double: a channel that carries ever larger messages reserves in few steps. When
  // that much is not there, only what the message needs.
  const std::uint64_t needed = std::min<std::uint64_t>(RoundUpToPage(end), capacity_);
  std::uint64_t target = std::max(needed, std::min<std::uint64_t>(2 * reserved, capacity_));
  int error = ReserveRange(mapping_.Get(), kControlRoom + reserved, target - reserved);
  if ((error == ENOSPC || error == EFBIG) && target > needed) {
    target = needed;
    error = ReserveRange(mapping_.Get(), kControlRoom + reserved, target - reserved);
  }
  if (error != 0) {
    Fail(kRoomFailure, error,
         Reserving(target, PathOf(kMappingSuffix)) + " (" + std::to_string(reserved) + " reserved)");
  }
  control_->reserved.store(target, std::memory_order_release);
  return target;
}

void ShmChannel::Unlink() {
  if (made_ == 0) return;
  UnlinkChannelObjects(name_.c_str(), std::exchange(made_, 0));
  // Only now: a signal in between finds the names still listed, and removing them twice is harmless.
  ReleaseLinkedName(linkedSlot_);
  linkedSlot_ = -1;
  // Once the lock file's name is gone: a sweeper that opened the file before then gets the lock
  // and finds the name gone.
  ownerLock_.Close();
}

void ShmChannel::RemoveChannelsOfEndedCreators() {
  std::set<std::string> channels;
  std::error_code error;
  std::filesystem::directory_iterator entry(kSharedMemoryFolder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::filesystem::path file = entry->path().filename();
    std::string_view name = file.native();
    if (name.starts_with("sem.")) name.remove_prefix(4);
    if (const std::optional<std::string_view> channel = ChannelOfObject(name)) channels.emplace(*channel);
  }
  for (const std::string& channel : channels) RemoveChannelOfEndedCreator(channel);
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
    // A semaphore that cannot be waited for is broken, not short of anything.
    if (errno != ETIMEDOUT) throw std::runtime_error(failureText + SystemErrorText(errno));
    // A signal given just before the peer went still counts.
    if (!peerAlive()) return ::sem_trywait(signal) == 0;
  }
}

void ShmChannel::SetServerProcessId(pid_t processId) { control_->serverProcessId.store(processId); }

pid_t ShmChannel::ServerProcessId() const { return control_->serverProcessId.load(); }

}  // namespace Kelvarin

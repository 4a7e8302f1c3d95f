// Channel names and the channel objects: owner-only, never reused, kept while their creator
// lives (in whatever PID namespace) and removed once it has ended, signals that a waiter stops
// waiting for when its peer is gone, and what a waiter's watch is judged by.

#include "odbc_bridge/ShmChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "odbc_bridge/BufferView.h"
#include "odbc_bridge/ShmChannelNames.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/PrivateSharedMemoryFolder.h"

namespace Kelvarin {
namespace {

// A name of this test alone.
std::string UniqueName(const char* what) {
  static std::atomic<int> counter = 0;
  return std::string("KvOdbcShmTest_") + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

TEST(ShmChannelNamesTest, NamesCarryTheProcessTheClientAndTheThread) {
  EXPECT_EQ(ManagementChannelName(4711, 140000000000), "ThreadManagementChannel_4711_140000000000");
  EXPECT_EQ(ThreadChannelName(4711, 14, 4712), "KvOdbcShmThreadEvent_4711_14_4712");
  std::optional<ManagementChannelOwner> owner = ParseManagementChannelName("ThreadManagementChannel_4711_14");
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(owner->processId, 4711u);
  EXPECT_EQ(owner->clientId, 14u);
  for (const char* name : {"ThreadManagementChannel_4711", "ThreadManagementChannel_04711_14",
                           "ThreadManagementChannel_4711_14_", "ThreadManagementChannel_-1_14", "Other_4711_14"}) {
    EXPECT_FALSE(ParseManagementChannelName(name).has_value()) << name;
  }
  EXPECT_TRUE(IsThreadChannelOf("KvOdbcShmThreadEvent_4711_14_4712", *owner));
  EXPECT_FALSE(IsThreadChannelOf("KvOdbcShmThreadEvent_4711_15_4712", *owner));
  EXPECT_FALSE(IsThreadChannelOf("KvOdbcShmThreadEvent_4711_14_", *owner));
  EXPECT_FALSE(IsThreadChannelOf("KvOdbcShmThreadEvent_4711_14_47/../x", *owner));

  EXPECT_EQ(ChannelOfObject("ThreadManagementChannel_4711_14_Mapping"), "ThreadManagementChannel_4711_14");
  EXPECT_EQ(ChannelOfObject("KvOdbcShmThreadEvent_4712_14_4713_RequestEvent"), "KvOdbcShmThreadEvent_4712_14_4713");
  EXPECT_EQ(ChannelOfObject("ThreadManagementChannel_4711_14_ResponseEvent"), "ThreadManagementChannel_4711_14");
  EXPECT_EQ(ChannelOfObject("KvOdbcShmThreadEvent_4712_14_4713_Owner"), "KvOdbcShmThreadEvent_4712_14_4713");
  for (const char* name : {"ThreadManagementChannel_4711_14", "KvOdbcShmTest_4711_14_Mapping",
                           "ThreadManagementChannel__14_Mapping", "ThreadManagementChannel_x_14_Mapping",
                           "KvOdbcShmThreadEvent_4712_14_Owner", "ThreadManagementChannel_4711_14_Lock"}) {
    EXPECT_FALSE(ChannelOfObject(name).has_value()) << name;
  }
}

// This process's descriptor of that file (whatever name it had when it was opened).
std::optional<int> DescriptorOf(const std::filesystem::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return std::nullopt;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat opened {};
    if (::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == wanted.st_dev && opened.st_ino == wanted.st_ino) {
      return std::stoi(entry.path().filename());
    }
  }
  return std::nullopt;
}

TEST(ShmChannelTest, ObjectsBelongToTheirOwnerAloneAndTheirNamesGoOnceUnlinked) {
  const std::string name = UniqueName("owner");
  auto created = ShmChannel::Create(name, 1024);
  const std::filesystem::path mapping = "/dev/shm/" + name + "_Mapping";
  struct stat status {};
  ASSERT_EQ(::stat(mapping.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/sem." + name + "_RequestEvent"));
  const std::filesystem::path lock = "/dev/shm/" + name + "_Owner";
  ASSERT_EQ(::stat(lock.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A program this process starts must not keep the lock after this process has ended.
  const std::optional<int> holder = DescriptorOf(lock);
  ASSERT_TRUE(holder.has_value());
  EXPECT_NE(::fcntl(*holder, F_GETFD) & FD_CLOEXEC, 0);

  auto opened = ShmChannel::Open(name, 1024);
  created->Unlink();
  EXPECT_FALSE(std::filesystem::exists(mapping));
  EXPECT_FALSE(std::filesystem::exists(lock));
  EXPECT_THROW(ShmChannel::Open(name, 1024), ShmChannelError);
  // Who holds the objects still shares them.
  opened->Buffer()[0] = 42;
  EXPECT_EQ(created->Buffer()[0], 42);
  opened->SetServerProcessId(4711);
  EXPECT_EQ(created->ServerProcessId(), 4711);
}

// A channel made by another process, as a runner makes it; the process waits to be killed.
Testing::OtherProcess CreatorOf(const std::string& name) {
  return Testing::OtherProcess(
      [name] {
        // Held until the process is killed.
        ShmChannel::Create(name, 1024).release()->Buffer()[0] = 7;
        return name;
      },
      {.stays = true});
}

// What a creator killed before its server opened the channel leaves behind.
TEST(ShmChannelTest, ALeftoverOfTheSameNameIsReplacedNotReused) {
  const std::string name = UniqueName("leftover");
  Testing::OtherProcess creator = CreatorOf(name);
  ASSERT_EQ(creator.Report(), name);
  creator.End();
  auto fresh = ShmChannel::Create(name, 1024);
  EXPECT_EQ(fresh->Buffer()[0], 0);
  auto opened = ShmChannel::Open(name, 1024);
  fresh->Buffer()[0] = 9;
  EXPECT_EQ(opened->Buffer()[0], 9);
}

// Two runners in two PID namespaces may have the same process id, and so make the same name.
TEST(ShmChannelTest, ALiveChannelOfTheSameNameIsLeftToItsCreator) {
  const std::string name = UniqueName("live");
  Testing::OtherProcess creator = CreatorOf(name);
  ASSERT_EQ(creator.Report(), name);
  try {
    ShmChannel::Create(name, 1024);
    FAIL() << "no exception";
  } catch (const ShmChannelError& error) {
    EXPECT_EQ(error.Code(), EEXIST);
  }
  EXPECT_EQ(ShmChannel::Open(name, 1024)->Buffer()[0], 7);
  // Once its creator is gone, the name is free (and what is made under it goes with the test).
  creator.End();
  EXPECT_NO_THROW(ShmChannel::Create(name, 1024));
}

TEST(ShmChannelTest, AWaitEndsWithTheSignalOrWhenThePeerIsGone) {
  const std::string name = UniqueName("wait");
  auto client = ShmChannel::Create(name, 1024);
  auto server = ShmChannel::Open(name, 1024);
  std::thread answering([&] {
    ASSERT_TRUE(server->WaitForRequest([] { return true; }));
    server->SignalResponse();
  });
  client->SignalRequest();
  EXPECT_TRUE(client->WaitForResponse([] { return true; }));
  answering.join();

  std::atomic<int> checks = 0;
  EXPECT_FALSE(client->WaitForResponse([&] { return ++checks < 3; }));
  EXPECT_EQ(checks, 3);
  // A signal given before the peer went still counts.
  server->SignalResponse();
  EXPECT_TRUE(client->WaitForResponse([] { return false; }));
}

// A clock that gives the readings it is handed, in turn, and then the last one again.
ShmChannel::ClockReading ScriptedClock(std::vector<std::chrono::microseconds> readings) {
  auto next = std::make_shared<std::size_t>(0);
  return [readings, next] {
    const std::size_t reading = std::min((*next)++, readings.size() - 1);
    return ShmChannel::Clock::time_point(readings[reading]);
  };
}

// A waiter that slept (as a new one does) watches before its next wait once its peer answers
// within the watch, as told by when the peer gave the signal: the waiter's own waking, which on
// a busy machine alone outlasts the watch, does not count, or it would never watch again.
TEST(ShmChannelTest, AWaiterThatSleptJudgesItsNextWatchByWhenItsPeerSignalled) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    std::chrono::microseconds signalled;  // by the peer's clock; the wait begins at 1000 us
    bool watches;                         // whether the next wait watches before it sleeps
  } cases[] = {
      {"the peer answered within the watch", 1010us, true},
      {"the signal was given before the wait began", 900us, true},
      {"the peer took longer than a watch", 1200us, false},
  };
  for (const Case& c : cases) {
    const std::string name = UniqueName("watch");
    auto client = ShmChannel::Create(name, 1024);
    auto server = ShmChannel::Open(name, 1024);
    ASSERT_EQ(client->ResponseWatch(), 0ns) << "a new waiter sleeps at once";
    server->SetClock(ScriptedClock({c.signalled}));
    // The waiter wakes 1 ms after its wait began by its own clock; by the real clock too, it
    // waits at least that long for the peer.
    client->SetClock(ScriptedClock({1000us, 2000us}));
    std::thread peer([&] {
      std::this_thread::sleep_for(1ms);
      server->SignalResponse();
    });
    EXPECT_TRUE(client->WaitForResponse([] { return true; }));
    peer.join();
    EXPECT_EQ(client->ResponseWatch() > 0ns, c.watches) << c.what;
  }
}

TEST(ShmChannelTest, MissingObjectsCannotBeOpened) {
  const std::string name = UniqueName("missing");
  try {
    ShmChannel::Open(name, 1024);
    FAIL() << "no exception";
  } catch (const ShmChannelError& error) {
    EXPECT_EQ(error.Code(), ENOENT);
    EXPECT_EQ(std::string(error.what()), "Unable to create/open thread management request event: 2 (No such file or "
                                         "directory) opening /dev/shm/sem." + name + "_RequestEvent");
  }
}

// A process id that is certainly unused now: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// An id that names no process here, near the top of the range, which is handed out last.
pid_t UnusedProcessId() {
  pid_t highest = 32768;
  std::ifstream("/proc/sys/kernel/pid_max") >> highest;
  for (pid_t id = highest - 1; id > 300; --id) {
    if (::kill(id, 0) != 0 && errno == ESRCH) return id;
  }
  return 0;
}

// A client id no other test process uses.
std::uint64_t NewClientId() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

// The objects of a channel; its lock file last.
constexpr const char* kChannelObjects[] = {"_Mapping", "_RequestEvent", "_ResponseEvent", "_Owner"};

// Where a channel's object lies: a semaphore as "sem." and its name.
std::filesystem::path ObjectPath(const std::string& channel, std::string_view object) {
  const bool semaphore = object.ends_with("Event");
  return "/dev/shm/" + std::string(semaphore ? "sem." : "") + channel + std::string(object);
}

// Objects as an older build left them: without a lock file.
void CreateWithoutLock(const std::string& channel,
                       const std::vector<std::string_view>& objects = {"_Mapping", "_RequestEvent"}) {
  for (const std::string_view object : objects) {
    const std::string name = "/" + channel + std::string(object);
    if (object == "_Mapping") {
      const int fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
      ASSERT_GE(fd, 0) << name;
      ::close(fd);
    } else {
      sem_t* semaphore = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
      ASSERT_NE(semaphore, SEM_FAILED) << name;
      ::sem_close(semaphore);
    }
  }
}

// Whether any object of the channel, its lock file among them, exists.
bool Exists(const std::string& channel) {
  return std::any_of(std::begin(kChannelObjects), std::end(kChannelObjects),
                     [&](const char* object) { return std::filesystem::exists(ObjectPath(channel, object)); });
}

// Whether all four objects of the channel exist.
bool ExistsWhole(const std::string& channel) {
  return std::all_of(std::begin(kChannelObjects), std::end(kChannelObjects),
                     [&](const char* object) { return std::filesystem::exists(ObjectPath(channel, object)); });
}

// The id in a name means something only in its creator's PID namespace: here it may name no
// process while the creator lives, or a live process while the creator has ended. Only the
// creator's lock tells.
TEST(ShmChannelTest, ASweepRemovesTheChannelsOfEndedCreatorsWhateverIdTheirNamesCarry) {
  // Where it can, the test keeps what it makes from other builds' sweeps.
  Testing::EnterPrivateSharedMemoryFolder();
  enum class Creator { Lives, Killed, KilledAfterRemovingItsNames, OlderBuildWithoutLock, FifoForItsLock };
  const auto ended = static_cast<std::uint32_t>(EndedProcess());
  const auto self = static_cast<std::uint32_t>(::getpid());
  const std::uint64_t client = NewClientId();
  struct Case {
    const char* what;
    Creator creator;
    std::string name;
    bool kept;
  } cases[] = {
      {"a live creator whose name's id names no process here", Creator::Lives, ManagementChannelName(ended, client),
       true},
      {"a live creator of a thread channel", Creator::Lives, ThreadChannelName(ended, client, 8), true},
      {"a killed creator whose name's id names a live process here", Creator::Killed,
       ManagementChannelName(self, client), false},
      {"a killed creator of a thread channel", Creator::Killed, ThreadChannelName(ended, client, 9), false},
      {"a creator killed after removing its names, before its lock file", Creator::KilledAfterRemovingItsNames,
       ThreadChannelName(self, client, 10), false},
      {"an older build's names, without a lock", Creator::OlderBuildWithoutLock, ThreadChannelName(ended, client, 11),
       true},
      {"names whose lock file someone replaced by a FIFO, which the sweep must not wait on", Creator::FifoForItsLock,
       ThreadChannelName(ended, client, 12), true},
  };
  std::vector<std::unique_ptr<ShmChannel>> live;
  for (const Case& c : cases) {
    switch (c.creator) {
      case Creator::Lives: live.push_back(ShmChannel::Create(c.name, 1024)); break;
      case Creator::Killed: {
        Testing::OtherProcess creator = CreatorOf(c.name);
        ASSERT_EQ(creator.Report(), c.name) << c.what;
        break;
      }
      case Creator::KilledAfterRemovingItsNames: {
        Testing::OtherProcess creator(
            [name = c.name] {
              ShmChannel::Create(name, 1024).release();
              for (const char* object : {"_RequestEvent", "_ResponseEvent"}) ::sem_unlink(("/" + name + object).c_str());
              ::shm_unlink(("/" + name + "_Mapping").c_str());
              return name;
            },
            {.stays = true});
        ASSERT_EQ(creator.Report(), c.name) << c.what;
        break;
      }
      case Creator::OlderBuildWithoutLock: CreateWithoutLock(c.name); break;
      case Creator::FifoForItsLock:
        CreateWithoutLock(c.name);
        ASSERT_EQ(::mkfifo(("/dev/shm/" + c.name + "_Owner").c_str(), 0600), 0);
        break;
    }
    ASSERT_TRUE(Exists(c.name)) << c.what;
  }
  ShmChannel::RemoveChannelsOfEndedCreators();
  for (const Case& c : cases) {
    EXPECT_EQ(Exists(c.name), c.kept) << c.what;
    if (c.creator == Creator::Lives) {
      EXPECT_TRUE(ExistsWhole(c.name)) << c.what;
    }
  }
  for (const Case& c : cases) {
    if (c.creator != Creator::OlderBuildWithoutLock && c.creator != Creator::FifoForItsLock) continue;
    ::shm_unlink(("/" + c.name + "_Mapping").c_str());
    ::sem_unlink(("/" + c.name + "_RequestEvent").c_str());
    ::unlink(("/dev/shm/" + c.name + "_Owner").c_str());
  }
}

// A runner in a PID namespace of its own (a container of the same pod) shares the objects; its
// channel's name carries an id that names no process here.
TEST(ShmChannelTest, AChannelMadeInAnotherPidNamespaceLivesAsLongAsItsCreator) {
  if (!Testing::EnterPrivateSharedMemoryFolder()) GTEST_SKIP() << "no mount namespace can be made here";
  const pid_t idThere = UnusedProcessId();
  ASSERT_GT(idThere, 0);
  const std::uint64_t client = NewClientId();
  Testing::OtherProcess creator(
      [client] {
        const std::string name = ManagementChannelName(static_cast<std::uint32_t>(::getpid()), client);
        ShmChannel::Create(name, 1024).release();
        return name;
      },
      {.newPidNamespace = true, .idThere = idThere, .stays = true});
  if (creator.NamespaceRefused()) GTEST_SKIP() << "no PID namespace can be made here";
  const std::string name = ManagementChannelName(static_cast<std::uint32_t>(idThere), client);
  ASSERT_EQ(creator.Report(), name);
  ASSERT_NE(::kill(idThere, 0), 0) << "the id of the creator there names a process here";

  ShmChannel::RemoveChannelsOfEndedCreators();
  EXPECT_TRUE(ExistsWhole(name));
  creator.End();
  ShmChannel::RemoveChannelsOfEndedCreators();
  EXPECT_FALSE(Exists(name));
}

TEST(ShmChannelTest, AChannelMadeHereLivesThroughASweepFromAnotherPidNamespace) {
  const std::string name = ManagementChannelName(static_cast<std::uint32_t>(::getpid()), NewClientId());
  auto channel = ShmChannel::Create(name, 1024);
  Testing::OtherProcess sweeper(
      [] {
        ShmChannel::RemoveChannelsOfEndedCreators();
        return "swept";
      },
      {.newPidNamespace = true});
  if (sweeper.NamespaceRefused()) GTEST_SKIP() << "no PID namespace can be made here";
  ASSERT_EQ(sweeper.Report(), "swept");
  EXPECT_EQ(sweeper.End(), 0);
  EXPECT_TRUE(ExistsWhole(name));
}

// A name an older build's runner holds (objects without a lock) is left to it: the creation that
// fails on it, at whichever of its objects, removes only what it made itself.
TEST(ShmChannelTest, ACreationThatFailsRemovesOnlyWhatItMade) {
  const std::vector<std::string_view> olderBuilds[] = {{"_Mapping", "_RequestEvent"}, {"_Mapping"}, {"_ResponseEvent"}};
  for (const std::vector<std::string_view>& older : olderBuilds) {
    const std::string name = UniqueName("older");
    CreateWithoutLock(name, older);
    try {
      ShmChannel::Create(name, 1024);
      ADD_FAILURE() << older.back() << ": no exception";
    } catch (const ShmChannelError& error) {
      EXPECT_EQ(error.Code(), EEXIST) << older.back();
    }
    for (const std::string_view object : kChannelObjects) {
      const bool olderBuildsOwn = std::find(older.begin(), older.end(), object) != older.end();
      EXPECT_EQ(std::filesystem::exists(ObjectPath(name, object)), olderBuildsOwn)
          << "an older build's " << older.back() << ": " << object;
    }
    ::shm_unlink(("/" + name + "_Mapping").c_str());
    for (const char* event : {"_RequestEvent", "_ResponseEvent"}) ::sem_unlink(("/" + name + event).c_str());
  }
}

std::uint64_t PageSize() { return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)); }

// What of the shared-memory folder a channel's mapping holds, while its name exists.
std::uint64_t HeldBytesOf(const std::string& channel) {
  struct stat status {};
  if (::stat(("/dev/shm/" + channel + "_Mapping").c_str(), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

// Writes a message of `bytes` bytes, its length field included, over the channel's buffer.
void WriteMessage(ShmChannel& channel, std::uint64_t bytes) {
  BufferView message = BufferView::StartMessage(channel.Message());
  const std::vector<std::uint8_t> fields(bytes - sizeof(std::uint32_t), 0x5A);
  message.WriteBytes(fields.data(), fields.size());
  message.FinishMessage();
}

// A page first touched where the folder has no room would fault the process: a channel holds its
// first page and its control block's page from the start, and then as much as its messages need,
// at least doubling, whichever end writes them.
TEST(ShmChannelTest, AChannelHoldsItsFirstPagesAndThenAsFarAsItsMessagesGoAtLeastDoubling) {
  const std::string name = UniqueName("room");
  auto client = ShmChannel::Create(name, kThreadChannelCapacity);
  auto server = ShmChannel::Open(name, kThreadChannelCapacity);
  const std::uint64_t page = PageSize();
  EXPECT_EQ(client->Reserved(), page);
  EXPECT_EQ(HeldBytesOf(name), 2 * page);
  struct Case {
    const char* what;
    std::uint64_t message;
    std::uint64_t reserved;
  } cases[] = {
      {"a message that fits", page, page},
      {"one byte more: double", page + 1, 2 * page},
      {"more than double: what it needs", 10 * page + 1, 11 * page},
      {"a little more: double", 11 * page + 1, 22 * page},
      {"a smaller one: nothing more", 3 * page, 22 * page},
      {"a whole channel: never past it", kThreadChannelCapacity, kThreadChannelCapacity},
  };
  bool fromServer = false;
  for (const Case& c : cases) {
    WriteMessage(fromServer ? *server : *client, c.message);
    fromServer = !fromServer;
    EXPECT_EQ(client->Reserved(), c.reserved) << c.what;
    EXPECT_EQ(server->Reserved(), c.reserved) << c.what;
    EXPECT_EQ(HeldBytesOf(name), c.reserved + page) << c.what;
  }
}

// A folder as small as a container's: a channel that cannot be made fails with HY001, naming
// /dev/shm, what it asked for and the system's error, and leaves nothing of what it made.
TEST(ShmChannelTest, AChannelWithoutRoomToBeMadeFailsNamingTheFolderAndLeavesNothing) {
  const std::uint64_t page = PageSize();
  struct Case {
    std::uint64_t pages;
    std::string failure;  // after the channel's name
  } cases[] = {
      {1, "Unable to create/open thread management response event: 28 (No space left on device) making "
          "/dev/shm/sem.<name>_ResponseEvent (" + std::to_string(page) + " bytes)"},
      {2, "Unable to create/open file mapping object for thread: 28 (No space left on device) reserving " +
              std::to_string(2 * page) + " bytes of /dev/shm/<name>_Mapping"},
      {3, "Unable to create/open file mapping object for thread: 28 (No space left on device) reserving " +
              std::to_string(2 * page) + " bytes of /dev/shm/<name>_Mapping"},
  };
  for (const Case& c : cases) {
    if (!Testing::EnterPrivateSharedMemoryFolder(std::to_string(c.pages * page))) {
      GTEST_SKIP() << "no mount namespace can be made here";
    }
    const std::string name = UniqueName("full");
    try {
      ShmChannel::Create(name, kThreadChannelCapacity);
      ADD_FAILURE() << c.pages << " pages: no exception";
    } catch (const ShmChannelError& error) {
      EXPECT_EQ(error.Code(), ENOSPC) << c.pages;
      EXPECT_EQ(error.State(), "HY001") << c.pages;
      std::string expected = c.failure;
      expected.replace(expected.find("<name>"), 6, name);
      EXPECT_EQ(std::string(error.what()), expected);
    }
    EXPECT_TRUE(std::filesystem::is_empty("/dev/shm")) << c.pages << " pages";
  }
}

// A message that cannot be given room fails before anything of it lies past the reserved bytes;
// when twice the room is not there, what the message needs is enough.
TEST(ShmChannelTest, AMessageWithoutRoomFailsBeforeItIsWrittenAndTheChannelGoesOn) {
  const std::uint64_t page = PageSize();
  // The channel takes four pages (two semaphores, its first page, its control block's page).
  if (!Testing::EnterPrivateSharedMemoryFolder(std::to_string(6 * page))) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  const std::string name = UniqueName("grow");
  auto client = ShmChannel::Create(name, kThreadChannelCapacity);
  auto server = ShmChannel::Open(name, kThreadChannelCapacity);
  WriteMessage(*client, page + 1);
  EXPECT_EQ(client->Reserved(), 2 * page);
  // Double would take two more pages; one is left, and enough.
  WriteMessage(*server, 2 * page + 1);
  EXPECT_EQ(client->Reserved(), 3 * page);
  try {
    WriteMessage(*client, 3 * page + 1);
    FAIL() << "no exception";
  } catch (const ShmChannelError& error) {
    EXPECT_EQ(error.State(), "HY001");
    EXPECT_EQ(std::string(error.what()), "Unable to reserve shared memory for a message: 28 (No space left on "
                                         "device) reserving " + std::to_string(4 * page) + " bytes of /dev/shm/" +
                                         name + "_Mapping (" + std::to_string(3 * page) + " reserved)");
  }
  EXPECT_EQ(server->Reserved(), 3 * page);
  WriteMessage(*client, 3 * page);
  EXPECT_EQ(BufferView(server->Buffer(), server->Reserved()).Read<std::uint32_t>(), 3 * page - 4);
}

TEST(ShmChannelDeathTest, AProcessEndedBySignalOrAbortRemovesTheNamesItStillHeld) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGABRT}) {
    const std::string name = UniqueName("signal");
    EXPECT_EXIT(
        {
          auto channel = ShmChannel::Create(name, 1024);
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_FALSE(Exists(name)) << ::strsignal(signal);
  }
}

TEST(ShmChannelDeathTest, AForkedChildThatAbortsLeavesItsParentsNamesAlone) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string name = UniqueName("parent");
  auto channel = ShmChannel::Create(name, 1024);
  EXPECT_DEATH(std::abort(), "");
  EXPECT_TRUE(Exists(name));
}

}  // namespace
}  // namespace Kelvarin

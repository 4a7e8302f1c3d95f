// Channel names and the channel objects: owner-only, never reused, signals that a waiter stops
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
#include <memory>
#include <thread>
#include <vector>

#include "odbc_bridge/ShmChannelNames.h"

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

  EXPECT_EQ(ChannelObjectOwner("ThreadManagementChannel_4711_14_Mapping"), 4711u);
  EXPECT_EQ(ChannelObjectOwner("KvOdbcShmThreadEvent_4712_14_4713_RequestEvent"), 4712u);
  EXPECT_EQ(ChannelObjectOwner("ThreadManagementChannel_4711_14_ResponseEvent"), 4711u);
  for (const char* name : {"ThreadManagementChannel_4711_14", "KvOdbcShmTest_4711_14_Mapping",
                           "ThreadManagementChannel__14_Mapping", "ThreadManagementChannel_x_14_Mapping"}) {
    EXPECT_FALSE(ChannelObjectOwner(name).has_value()) << name;
  }
}

TEST(ShmChannelTest, ObjectsBelongToTheirOwnerAloneAndTheirNamesGoOnceUnlinked) {
  const std::string name = UniqueName("owner");
  auto created = ShmChannel::Create(name, 1024);
  const std::filesystem::path mapping = "/dev/shm/" + name + "_Mapping";
  struct stat status {};
  ASSERT_EQ(::stat(mapping.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::exists("/dev/shm/sem." + name + "_RequestEvent"));

  auto opened = ShmChannel::Open(name, 1024);
  created->Unlink();
  EXPECT_FALSE(std::filesystem::exists(mapping));
  EXPECT_THROW(ShmChannel::Open(name, 1024), ShmChannelError);
  // Who holds the objects still shares them.
  opened->Buffer()[0] = 42;
  EXPECT_EQ(created->Buffer()[0], 42);
  opened->SetServerProcessId(4711);
  EXPECT_EQ(created->ServerProcessId(), 4711);
}

TEST(ShmChannelTest, ALeftoverOfTheSameNameIsReplacedNotReused) {
  const std::string name = UniqueName("leftover");
  auto leftover = ShmChannel::Create(name, 1024);
  leftover->Buffer()[0] = 7;
  auto fresh = ShmChannel::Create(name, 1024);
  EXPECT_EQ(fresh->Buffer()[0], 0);
  auto opened = ShmChannel::Open(name, 1024);
  fresh->Buffer()[0] = 9;
  EXPECT_EQ(opened->Buffer()[0], 9);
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
  try {
    ShmChannel::Open(UniqueName("missing"), 1024);
    FAIL() << "no exception";
  } catch (const ShmChannelError& error) {
    EXPECT_EQ(error.Code(), ENOENT);
    EXPECT_EQ(std::string(error.what()), "Unable to create/open thread management request event: 2");
  }
}

// A process id that is certainly unused now: a child that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Objects as a process killed before its server attached leaves them.
void CreateLeftover(const std::string& channel) {
  const int fd = ::shm_open(("/" + channel + "_Mapping").c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  ASSERT_GE(fd, 0) << channel;
  ::close(fd);
  sem_t* semaphore = ::sem_open(("/" + channel + "_RequestEvent").c_str(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(semaphore, SEM_FAILED) << channel;
  ::sem_close(semaphore);
}

bool Exists(const std::string& channel) {
  return std::filesystem::exists("/dev/shm/" + channel + "_Mapping") ||
         std::filesystem::exists("/dev/shm/sem." + channel + "_RequestEvent");
}

TEST(ShmChannelTest, TheObjectsOfEndedProcessesAreRemovedThoseOfLiveOnesKept) {
  const auto ended = static_cast<std::uint32_t>(EndedProcess());
  const auto self = static_cast<std::uint32_t>(::getpid());
  const std::vector<std::string> gone{ManagementChannelName(ended, 7), ThreadChannelName(ended, 7, 8)};
  const std::vector<std::string> kept{ManagementChannelName(self, 7), ThreadChannelName(self, 7, 8),
                                      "KvOdbcShmTest_" + std::to_string(ended) + "_7"};
  for (const auto& names : {gone, kept}) {
    for (const std::string& name : names) CreateLeftover(name);
  }
  ShmChannel::RemoveObjectsOfEndedProcesses();
  for (const std::string& name : gone) EXPECT_FALSE(Exists(name)) << name;
  for (const std::string& name : kept) {
    EXPECT_TRUE(Exists(name)) << name;
    ::shm_unlink(("/" + name + "_Mapping").c_str());
    ::sem_unlink(("/" + name + "_RequestEvent").c_str());
  }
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

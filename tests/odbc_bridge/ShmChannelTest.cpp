// Channel names and the channel objects: owner-only, never reused, signals that a waiter stops
// waiting for when its peer is gone.

#include "odbc_bridge/ShmChannel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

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

TEST(ShmChannelTest, MissingObjectsCannotBeOpened) {
  try {
    ShmChannel::Open(UniqueName("missing"), 1024);
    FAIL() << "no exception";
  } catch (const ShmChannelError& error) {
    EXPECT_EQ(error.Code(), ENOENT);
    EXPECT_EQ(std::string(error.what()), "Unable to create/open thread management request event: 2");
  }
}

}  // namespace
}  // namespace Kelvarin

// What a client writes into a channel is outside input to the server program. Whatever the
// bytes, each request must end in a reply the client can read (a result or a server error),
// never in a crash or a write past the channel. The input is a run of requests as they lie in a
// channel, each read through the program's own framing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client/SharedMemoryBufferClient.h"
#include "odbc_server/KvOdbcShmServer.h"
#include "odbc_server/ShmRequestHandler.h"
#include "tests/odbc_client/RecordingBackEnd.h"

namespace {

constexpr std::uint32_t kCapacity = 65536;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kelvarin;
  // Every call the handler makes succeeds, so that each request is read to its end.
  Testing::RecordingBackEnd driverManager(std::make_shared<std::vector<std::string>>());
  driverManager.bindResult = SQL_SUCCESS;
  driverManager.executeResult = SQL_SUCCESS;
  driverManager.fetchResult = SQL_SUCCESS;
  ShmRequestHandler handler(driverManager);
  const ShmRequestFunction handle = [&](std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
    handler.Handle(code, fields, out);
  };
  std::vector<std::uint8_t> channel(kCapacity);
  std::size_t offset = 0;
  while (offset < size) {
    std::uint32_t length = 0;
    std::memcpy(&length, data + offset, std::min<std::size_t>(sizeof length, size - offset));
    const std::size_t take = std::min<std::size_t>(size - offset, sizeof length + std::min(length, kCapacity - 4));
    std::fill(channel.begin(), channel.end(), 0);
    std::memcpy(channel.data(), data + offset, take);
    offset += take;
    AnswerRequest({channel.data(), kCapacity, nullptr}, handle);
    try {
      SharedMemoryBufferClient::ReadReply(channel.data(), kCapacity);
    } catch (const SharedMemoryBufferClient::ServerException&) {
    }
  }
  return 0;
}

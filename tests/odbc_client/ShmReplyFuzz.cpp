// What the server writes into a channel is outside input. Whatever the bytes, the reply decoder
// and the decoders of rows and values must end in the failures they name (broken invariants,
// range errors, server errors, failures of the request's call), never crash or write past a
// caller's buffer.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/KvOdbcShmOutputs.h"
#include "odbc_client/SharedMemoryBufferClient.h"

namespace {

using Kelvarin::BoundColumn;
using Kelvarin::BufferView;
using Kelvarin::SharedMemoryBufferClient;

// Application buffers of every kind the system binds, each exactly as long as it says.
struct ApplicationBuffers {
  char16_t wide[4];
  char narrow[4];
  std::int32_t number;
  std::uint8_t binary[3];
  SQL_TIMESTAMP_STRUCT stamp;
  SQLLEN indicators[6];
};

void ServeRows(const std::vector<std::uint8_t>& payload) {
  auto buffers = std::make_unique<ApplicationBuffers>();
  SharedMemoryBufferClient::StatementState state;
  state.columns = {{},
                   {SQL_C_WCHAR, buffers->wide, sizeof buffers->wide, &buffers->indicators[1]},
                   {SQL_C_CHAR, buffers->narrow, sizeof buffers->narrow, &buffers->indicators[2]},
                   {SQL_C_SLONG, &buffers->number, 0, &buffers->indicators[3]},
                   {SQL_C_BINARY, buffers->binary, sizeof buffers->binary, nullptr},
                   {SQL_C_TIMESTAMP, &buffers->stamp, sizeof buffers->stamp, &buffers->indicators[5]}};
  state.ReplaceFetchCache(payload);
  try {
    while (state.HasCachedRows()) state.ServeCachedRow();
  } catch (const std::logic_error&) {
  }
}

void StoreValue(const std::vector<std::uint8_t>& payload) {
  auto buffer = std::make_unique<std::uint8_t[]>(16);
  try {
    BufferView reply(payload.data(), payload.size());
    reply.Read<std::int16_t>();
    Kelvarin::SetVariantOutParam(buffer.get(), 16, reply.ReadValueRecord());
    SQLWCHAR text[8];
    Kelvarin::CopyWideText(reply.ReadWideText(), text, 8);
  } catch (const std::logic_error&) {
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> channel(data, data + size);
  std::vector<std::uint8_t> payload;
  try {
    payload = SharedMemoryBufferClient::ReadReply(channel.data(), channel.size());
  } catch (const SharedMemoryBufferClient::ServerException&) {
    return 0;
  } catch (const Kelvarin::OdbcCallError&) {
    return 0;
  } catch (const std::logic_error&) {
    return 0;
  }
  ServeRows(payload);
  StoreValue(payload);
  return 0;
}

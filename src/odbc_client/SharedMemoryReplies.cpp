// What the client reads from the server: the reply that lies in a channel, and each statement's
// state with the rows of its last fetch reply. They stand apart from the channels and the server
// they come through, so that their fuzz target builds without them.

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/SharedMemoryBufferClient.h"
#include "platform/Precondition.h"

namespace Kelvarin {

bool SharedMemoryBufferClient::StatementState::FreesHere(SQLUSMALLINT option) {
  if (server == ServerSide::Unknown) return false;
  switch (option) {
    case SQL_CLOSE:
      if (server == ServerSide::Executed) server = ServerSide::CloseOwed;
      return true;
    case SQL_UNBIND: return columns.empty();
    case SQL_RESET_PARAMS: return parameters.empty();
    default: return false;
  }
}

void SharedMemoryBufferClient::StatementState::NoteServerCall(bool keptResult, SQLRETURN result) {
  if (!keptResult || result != SQL_SUCCESS) server = ServerSide::Unknown;
}

void SharedMemoryBufferClient::StatementState::ReplaceFetchCache(std::vector<std::uint8_t> rows) {
  fetchCache = std::move(rows);
  fetchCursor = BufferView(fetchCache.data(), fetchCache.size());
}

void SharedMemoryBufferClient::StatementState::DiscardFetchCache() {
  fetchCache.clear();
  fetchCursor = BufferView();
}

SQLRETURN SharedMemoryBufferClient::StatementState::ServeCachedRow() {
  SQLRETURN result = fetchCursor.Read<std::int16_t>();
  const bool truncated = ReadReturnedValues(fetchCursor, columns);
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) KV_PRECONDITION(fetchCursor.Remaining() == 0);
  valueCut = truncated && result == SQL_SUCCESS;
  return valueCut ? SQL_SUCCESS_WITH_INFO : result;
}

std::vector<std::uint8_t> SharedMemoryBufferClient::ReadReply(const std::uint8_t* buffer, std::uint64_t reserved) {
  BufferView channel(buffer, reserved);
  const auto length = channel.Read<std::uint32_t>();
  BufferView reply = channel.ReadSubView(length);
  const auto type = reply.Read<std::uint32_t>();
  switch (static_cast<ReplyType>(type)) {
    case ReplyType::Result: return reply.TakeRemaining();
    case ReplyType::ServerError: {
      std::string message = reply.ReadNarrowText();
      // A failure that belongs to the request's call carries its SQLSTATE after the message, and
      // the system's error behind it (a server of an earlier build sent none).
      if (reply.Remaining() > 0) {
        if (std::string state = reply.ReadNarrowText(); state.size() == 5) {
          const std::int32_t systemError = reply.Remaining() >= sizeof systemError ? reply.Read<std::int32_t>() : 0;
          throw OdbcCallError(state, message, systemError);
        }
      }
      throw ServerException(message);
    }
  }
  throw std::logic_error("Unexpected response type: " + std::to_string(type));
}

}  // namespace Kelvarin

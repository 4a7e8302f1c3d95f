/*
 * Converts between client handles and the server's 32-bit ones, reads return codes, and copies
 * reply values into buffers the caller owns. Numbers are narrowed with a check before any byte is
 * written. Texts are measured against the buffer first and copied without a terminator. A null
 * buffer means the caller does not want the value, so the copy functions return before they check
 * a length.
 */
#include "odbc_client/KvOdbcShmOutputs.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "odbc_bridge/NarrowOrThrow.h"
#include "platform/Precondition.h"

namespace Kelvarin {
namespace {

template <typename Integer>
void WriteInteger(SQLPOINTER destination, std::int64_t value) {
  // Narrowing comes first, so a value out of range throws and leaves the destination untouched.
  // The memcpy asks no alignment of the caller's pointer.
  const auto narrowed = NarrowOrThrow<Integer>(value);
  std::memcpy(destination, &narrowed, sizeof narrowed);
}

}  // namespace

std::int32_t ToServerHandle(KvOdbcHandle handle) {
  // The signed view undoes the sign extension of FromServerHandle: server handle -5 is kept as
  // 2^64 - 5, read here as -5 again, and fits 32 bits.
  return NarrowOrThrow<std::int32_t>(static_cast<std::int64_t>(handle.Value()));
}

std::optional<std::int32_t> ToOptionalServerHandle(KvOdbcHandle handle) {
  if (handle.IsNull()) return std::nullopt;
  return ToServerHandle(handle);
}

KvOdbcHandle FromServerHandle(std::int32_t handle) {
  return KvOdbcHandle(static_cast<std::uint64_t>(static_cast<std::int64_t>(handle)));
}

SQLRETURN ReadReturnCode(const std::vector<std::uint8_t>& payload) {
  BufferView reply(payload.data(), payload.size());
  return reply.Read<std::int16_t>();
}

void CopyWideText(const std::u16string& text, SQLWCHAR* buffer, SQLSMALLINT bufferLength) {
  if (buffer == nullptr) return;
  KV_PRECONDITION(bufferLength >= 0 && static_cast<std::size_t>(bufferLength) >= text.size());
  // The length check counts characters, the copy counts bytes.
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
}

void CopyNarrowText(const std::string& text, SQLCHAR* buffer, SQLSMALLINT bufferLength) {
  if (buffer == nullptr) return;
  KV_PRECONDITION(bufferLength >= 0 && static_cast<std::size_t>(bufferLength) >= text.size());
  std::memcpy(buffer, text.data(), text.size());
}

void SetVariantOutParam(SQLPOINTER destination, std::int32_t bufferLength, const ValueRecord& value) {
  if (destination == nullptr) return;
  // A negative length gives no room at all.
  const auto room = static_cast<std::uint64_t>(std::max(bufferLength, 0));
  // Text sizes are compared in bytes here, so five wide characters need a room of 10.
  switch (static_cast<ValueTag>(value.tag)) {
    case ValueTag::Int16: return WriteInteger<std::int16_t>(destination, value.integer);
    case ValueTag::Int32: return WriteInteger<std::int32_t>(destination, value.integer);
    case ValueTag::UInt32: return WriteInteger<std::uint32_t>(destination, value.integer);
    case ValueTag::NarrowText:
      KV_PRECONDITION(value.narrow.size() <= room);
      std::memcpy(destination, value.narrow.data(), value.narrow.size());
      return;
    case ValueTag::WideText:
      KV_PRECONDITION(value.wide.size() * sizeof(char16_t) <= room);
      std::memcpy(destination, value.wide.data(), value.wide.size() * sizeof(char16_t));
      return;
  }
  throw std::logic_error("SetVariantOutParam: unexepcted value type: " + std::to_string(value.tag));
}

}  // namespace Kelvarin

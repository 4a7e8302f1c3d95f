#pragma once
// How the shared-memory back end turns its handles into the server's and writes what a reply
// carries into the caller's output buffers. Texts must fit the buffer the caller named (the
// server is told its length); a longer text, or a negative length with a buffer, is a broken
// invariant, never an overflow.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "odbc_bridge/BufferView.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

// The server's handle number (32-bit) of a back-end handle.
std::int32_t ToServerHandle(KvOdbcHandle handle);
// 0 (no handle) travels as an absent handle.
std::optional<std::int32_t> ToOptionalServerHandle(KvOdbcHandle handle);
// A server handle widened by sign extension.
KvOdbcHandle FromServerHandle(std::int32_t handle);

// The return code that opens a reply.
SQLRETURN ReadReturnCode(const std::vector<std::uint8_t>& payload);

// A reply text into a caller's buffer of `bufferLength` characters (wide) or bytes (narrow);
// nothing happens without a buffer.
void CopyWideText(const std::u16string& text, SQLWCHAR* buffer, SQLSMALLINT bufferLength);
void CopyNarrowText(const std::string& text, SQLCHAR* buffer, SQLSMALLINT bufferLength);

// A value record into a caller's buffer of `bufferLength` bytes, by its tag.
void SetVariantOutParam(SQLPOINTER destination, std::int32_t bufferLength, const ValueRecord& value);

}  // namespace Kelvarin

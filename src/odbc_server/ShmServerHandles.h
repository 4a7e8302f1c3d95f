#pragma once
// The server program's handles: 32-bit numbers of its own for the driver manager's
// environments, connections and statements, and for each statement the buffers the server binds
// in place of the client's (the client's buffers live in another process). Lookups are
// thread-safe; an entry stays valid for whoever holds it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "odbc_bridge/BufferView.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

// A buffer bound to the driver for one column or parameter, all zeros when made.
class ServerBuffer {
 public:
  ServerBuffer(SQLSMALLINT cType, std::uint64_t capacity);
  ~ServerBuffer();
  ServerBuffer(const ServerBuffer&) = delete;
  ServerBuffer& operator=(const ServerBuffer&) = delete;

  SQLSMALLINT CType() const { return cType_; }
  std::uint64_t Capacity() const { return capacity_; }
  void* Data() { return storage_.data(); }
  SQLLEN* Indicator() { return &indicator_; }

  // Whether the value in this buffer is character data the driver cut to it, or of a length it
  // did not report: the client reads such a value again, on the row the driver stands on.
  bool HoldsCutText() const;
  // The number of bytes a value in this buffer occupies, going by its indicator (a cut value
  // fills the buffer, character data up to its terminator).
  std::uint64_t ValueByteCount() const;
  // Writes one returned value: its number, its indicator and its bytes.
  void WriteValue(BufferView& reply, std::uint16_t number) const;
  // The most bytes WriteValue can take.
  std::uint64_t MaxWrittenSize() const { return 10 + capacity_; }

 private:
  SQLSMALLINT cType_;
  std::uint64_t capacity_;
  std::vector<std::uint64_t> storage_;  // 8-byte aligned for the fixed-length types
  SQLLEN indicator_ = SQL_NULL_DATA;
};

struct ServerParameter {
  SQLSMALLINT ioType = SQL_PARAM_INPUT;
  SQLSMALLINT sqlType = 0;
  SQLULEN columnSize = 0;
  SQLSMALLINT decimalDigits = 0;
  std::int64_t bufferLength = 0;  // as the client bound it
  std::unique_ptr<ServerBuffer> buffer;
};

struct ServerStatement {
  KvOdbcHandle native;
  std::int32_t connection = 0;
  std::map<std::uint16_t, std::unique_ptr<ServerBuffer>> columns;
  std::map<std::uint16_t, ServerParameter> parameters;
  // Rows to put into the next fetch reply; grows while the client keeps fetching.
  std::uint32_t rowsPerReply = 0;
};

class ShmServerHandles {
 public:
  std::int32_t AddEnvironment(KvOdbcHandle native);
  std::int32_t AddConnection(KvOdbcHandle native);
  std::int32_t AddStatement(KvOdbcHandle native, std::int32_t connection);

  // The driver manager's handle of a handle of the given ODBC type; none when unknown.
  std::optional<KvOdbcHandle> Find(SQLSMALLINT handleType, std::int32_t handle) const;
  std::shared_ptr<ServerStatement> FindStatement(std::int32_t statement) const;

  void Remove(std::int32_t handle);
  // A connection's statements go with its disconnect or release.
  void RemoveStatementsOf(std::int32_t connection);

 private:
  struct Entry {
    SQLSMALLINT type = 0;
    KvOdbcHandle native;
    std::shared_ptr<ServerStatement> statement;
  };
  std::int32_t Add(Entry entry);

  mutable std::mutex mutex_;
  std::int32_t next_ = 1;
  std::unordered_map<std::int32_t, Entry> entries_;
};

}  // namespace Kelvarin

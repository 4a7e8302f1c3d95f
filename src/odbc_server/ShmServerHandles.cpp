#include "odbc_server/ShmServerHandles.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "odbc_bridge/KvOdbcTypes.h"
#include "odbc_bridge/NarrowOrThrow.h"

namespace Kelvarin {
namespace {

// The storages of large buffers that went, kept for the buffers made after them: made, cleared
// and handed back to the system for every bind, the rooms of a procedure call's outputs (64,000
// characters each) cost the server more than the call itself. A storage taken again is cleared as
// a new one is.
class KeptStorages {
 public:
  // Never destroyed: a thread of the server may still give a storage back while it exits.
  static KeptStorages& Instance() {
    static KeptStorages& kept = *new KeptStorages;
    return kept;
  }

  std::vector<std::uint64_t> Take(std::size_t units) {
    std::vector<std::uint64_t> storage;
    if (Keeps(units)) {
      std::lock_guard lock(mutex_);
      const auto fits = std::find_if(kept_.begin(), kept_.end(), [&](const auto& s) { return s.capacity() >= units; });
      if (fits != kept_.end()) {
        storage = std::move(*fits);
        kept_.erase(fits);
      }
    }
    storage.assign(units, 0);
    return storage;
  }

  void Give(std::vector<std::uint64_t>& storage) {
    if (!Keeps(storage.capacity())) return;
    std::lock_guard lock(mutex_);
    // Within the capacity reserved, so that giving back never allocates.
    if (kept_.size() < kMostKept) kept_.push_back(std::move(storage));
  }

 private:
  // Storages of 32 KiB to 1 MiB (in units of 8 bytes), eight at most.
  static constexpr std::size_t kSmallestKept = 4096;
  static constexpr std::size_t kLargestKept = 131072;
  static constexpr std::size_t kMostKept = 8;

  KeptStorages() { kept_.reserve(kMostKept); }
  static bool Keeps(std::size_t units) { return units >= kSmallestKept && units <= kLargestKept; }

  std::mutex mutex_;
  std::vector<std::vector<std::uint64_t>> kept_;
};

}  // namespace

ServerBuffer::ServerBuffer(SQLSMALLINT cType, std::uint64_t capacity)
    : cType_(cType),
      capacity_(capacity),
      storage_(KeptStorages::Instance().Take(static_cast<std::size_t>(capacity / sizeof(std::uint64_t) + 1))) {}

ServerBuffer::~ServerBuffer() { KeptStorages::Instance().Give(storage_); }

bool ServerBuffer::HoldsCutText() const {
  const std::uint64_t terminator = cType_ == SQL_C_WCHAR ? sizeof(char16_t) : cType_ == SQL_C_CHAR ? 1 : 0;
  if (terminator == 0 || indicator_ == SQL_NULL_DATA) return false;
  return indicator_ < 0 || static_cast<std::uint64_t>(indicator_) + terminator > capacity_;
}

std::uint64_t ServerBuffer::ValueByteCount() const {
  if (indicator_ == SQL_NULL_DATA || indicator_ == SQL_DEFAULT_PARAM) return 0;
  if (auto fixed = FixedCTypeSize(cType_)) return std::min(*fixed, capacity_);
  const bool whole = indicator_ >= 0;
  const auto length = static_cast<std::uint64_t>(std::max<SQLLEN>(indicator_, 0));
  switch (cType_) {
    case SQL_C_WCHAR:
      // A cut text fills the buffer with whole units, the last one its terminator.
      if (whole && length + sizeof(char16_t) <= capacity_) return length + sizeof(char16_t);
      return capacity_ / sizeof(char16_t) * sizeof(char16_t);
    case SQL_C_CHAR:
      if (whole && length + 1 <= capacity_) return length + 1;
      return capacity_;
    default: return whole ? std::min(length, capacity_) : capacity_;
  }
}

void ServerBuffer::WriteValue(BufferView& reply, std::uint16_t number) const {
  const std::uint64_t byteCount = ValueByteCount();
  reply.Write(number);
  reply.Write(static_cast<std::int32_t>(std::clamp<SQLLEN>(indicator_, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max())));
  reply.Write(NarrowOrThrow<std::uint32_t>(byteCount));
  reply.WriteBytes(storage_.data(), byteCount);
}

std::int32_t ShmServerHandles::Add(Entry entry) {
  std::lock_guard lock(mutex_);
  if (next_ == std::numeric_limits<std::int32_t>::max()) throw std::runtime_error("The server has run out of handles");
  const std::int32_t handle = next_++;
  entries_.emplace(handle, std::move(entry));
  return handle;
}

std::int32_t ShmServerHandles::AddEnvironment(KvOdbcHandle native) { return Add({SQL_HANDLE_ENV, native, nullptr}); }

std::int32_t ShmServerHandles::AddConnection(KvOdbcHandle native) { return Add({SQL_HANDLE_DBC, native, nullptr}); }

std::int32_t ShmServerHandles::AddStatement(KvOdbcHandle native, std::int32_t connection) {
  auto statement = std::make_shared<ServerStatement>();
  statement->native = native;
  statement->connection = connection;
  return Add({SQL_HANDLE_STMT, native, std::move(statement)});
}

std::optional<KvOdbcHandle> ShmServerHandles::Find(SQLSMALLINT handleType, std::int32_t handle) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(handle);
  if (found == entries_.end() || found->second.type != handleType) return std::nullopt;
  return found->second.native;
}

std::shared_ptr<ServerStatement> ShmServerHandles::FindStatement(std::int32_t statement) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(statement);
  if (found == entries_.end() || found->second.type != SQL_HANDLE_STMT) return nullptr;
  return found->second.statement;
}

void ShmServerHandles::Remove(std::int32_t handle) {
  std::lock_guard lock(mutex_);
  entries_.erase(handle);
}

void ShmServerHandles::RemoveStatementsOf(std::int32_t connection) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [connection](const auto& entry) {
    return entry.second.statement != nullptr && entry.second.statement->connection == connection;
  });
}

}  // namespace Kelvarin

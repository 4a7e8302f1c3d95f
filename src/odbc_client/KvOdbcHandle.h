#pragma once
// The handle value of the ODBC access layer. The dispatcher gives out its own numbers for
// environments, connections and statements; a back end uses the same type for its handles
// (the in-process back end stores the driver manager's handle in it). 0 means "no handle".

#include <compare>
#include <cstdint>
#include <functional>

namespace Kelvarin {

class KvOdbcHandle {
 public:
  constexpr KvOdbcHandle() = default;
  constexpr explicit KvOdbcHandle(std::uint64_t value) : value_(value) {}

  // For back ends that hold a driver manager's handle (a pointer) in the number.
  static KvOdbcHandle FromPointer(void* handle) {
    return KvOdbcHandle(reinterpret_cast<std::uintptr_t>(handle));
  }
  void* ToPointer() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value_)); }

  constexpr std::uint64_t Value() const { return value_; }
  constexpr bool IsNull() const { return value_ == 0; }

  friend constexpr auto operator<=>(KvOdbcHandle, KvOdbcHandle) = default;

 private:
  std::uint64_t value_ = 0;
};

}  // namespace Kelvarin

template <>
struct std::hash<Kelvarin::KvOdbcHandle> {
  std::size_t operator()(Kelvarin::KvOdbcHandle handle) const noexcept {
    return std::hash<std::uint64_t>{}(handle.Value());
  }
};

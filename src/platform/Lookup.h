#pragma once
// The answer of a lookup (a repository read, a file test, open or listing, a catalog or information
// call, a system lookup): found with its value, absent because the source itself said there is no
// such thing, or failed with the reason the system or the driver gave: its text, or what the caller
// acts on (an errno, for one that answers in the system's own words). Only absent is absent: a
// lookup that could not be asked is never an answer, so the caller must say which of the three it
// has before it can reach the value, and a failure is carried on, never read as a default.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/Precondition.h"

namespace Kelvarin::Platform {

// The value of a lookup that answers only whether something is there.
struct Present {
  bool operator==(const Present&) const = default;
};

template <typename T, typename Reason = std::wstring>
class [[nodiscard]] Lookup {
 public:
  static Lookup Found(T value) { return Lookup(std::in_place_index<0>, std::move(value)); }
  static Lookup Absent() { return Lookup(std::in_place_index<1>, AbsentTag{}); }
  static Lookup Failed(Reason reason) { return Lookup(std::in_place_index<2>, FailureReason{std::move(reason)}); }

  // A failure of another lookup, carried on as this one's.
  template <typename U>
  static Lookup FailedAs(const Lookup<U, Reason>& failed) {
    return Failed(failed.Failure());
  }

  bool IsFound() const { return answer_.index() == 0; }
  bool IsAbsent() const { return answer_.index() == 1; }
  bool IsFailed() const { return answer_.index() == 2; }

  const T& Value() const& {
    KV_PRECONDITION(IsFound());
    return std::get<0>(answer_);
  }
  T&& Value() && {
    KV_PRECONDITION(IsFound());
    return std::get<0>(std::move(answer_));
  }
  const Reason& Failure() const {
    KV_PRECONDITION(IsFailed());
    return std::get<2>(answer_).reason;
  }
  // The value when found, `absentValue` when absent; a failure is the caller's to handle first.
  T ValueOr(T absentValue) const {
    KV_PRECONDITION(!IsFailed());
    return IsFound() ? std::get<0>(answer_) : std::move(absentValue);
  }

 private:
  struct AbsentTag {};
  struct FailureReason {
    Reason reason;
  };
  template <std::size_t Index, typename V>
  Lookup(std::in_place_index_t<Index> index, V&& value) : answer_(index, std::forward<V>(value)) {}

  std::variant<T, AbsentTag, FailureReason> answer_;
};

}  // namespace Kelvarin::Platform

#pragma once
// Checked narrowing of integers on the shared-memory wire: a value that does not fit its field
// is a runtime error naming the value and the bound it broke, never a silent wrap.

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace Kelvarin {

template <typename To, typename From>
To NarrowOrThrow(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  if (std::cmp_less(value, std::numeric_limits<To>::min())) {
    throw std::runtime_error(std::to_string(value) + " is out of range: < " +
                             std::to_string(std::numeric_limits<To>::min()));
  }
  if (std::cmp_greater(value, std::numeric_limits<To>::max())) {
    throw std::runtime_error(std::to_string(value) + " is out of range: > " +
                             std::to_string(std::numeric_limits<To>::max()));
  }
  return static_cast<To>(value);
}

}  // namespace Kelvarin

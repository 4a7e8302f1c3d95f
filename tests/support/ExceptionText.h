#pragma once
// The message of the exception an action throws, so that a test can assert on it in one line.

#include <exception>
#include <functional>
#include <string>

namespace Kelvarin::Testing {

// The exception's what(), or "no exception" when the action returns.
inline std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no exception";
}

}  // namespace Kelvarin::Testing

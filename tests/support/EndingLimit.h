#pragma once
// The limit of every ending that this process begins (and the supervising processes it forks)
// set for one test, the product's limit again when the test ends.

#include "platform/ProcessTree.h"

namespace Kelvarin::Testing {

class EndingLimit {
 public:
  explicit EndingLimit(int milliseconds) { Platform::SetEndingLimit(milliseconds); }
  ~EndingLimit() { Platform::SetEndingLimit(Platform::kEndingLimitMilliseconds); }
  EndingLimit(const EndingLimit&) = delete;
  EndingLimit& operator=(const EndingLimit&) = delete;
};

}  // namespace Kelvarin::Testing

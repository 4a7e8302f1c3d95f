#pragma once
// The process tests' own jobs: a mark is of the job whose text its run ends with, after a blank.

#include <sys/types.h>

#include <string>

#include "platform/RunMark.h"

namespace Kelvarin::Testing {

inline Platform::RunFilter RunOfJob(const std::string& job) {
  return [job](const Platform::RunMark& mark, uid_t) { return mark.run.ends_with(" " + job); };
}

}  // namespace Kelvarin::Testing

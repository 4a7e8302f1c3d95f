#pragma once
// The SQL file that copies a loader utility's output into the repository's error log: one INSERT
// of an information row per output line, gathered into multi-statement requests of bounded size
// for one run of bteq, and the statement that adds the lines to the run's detail count.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvarin {

struct LogCopyContext {
  std::wstring metaDatabasePrefix;
  std::int32_t sequence = 0;
  std::wstring jobName;
  std::wstring taskName;
  std::int32_t auditTaskKey = 0;
  std::int32_t auditJobKey = 0;
};

// The file's text; empty when there are no lines. A line ending in "')" keeps that ending as
// text; every value goes into the statements with its quotes doubled.
std::wstring BuildLogCopySql(const std::vector<std::wstring>& lines, const LogCopyContext& context);

}  // namespace Kelvarin

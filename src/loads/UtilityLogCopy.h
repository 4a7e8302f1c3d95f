#pragma once
// The SQL file that copies a loader utility's output into the repository's error log: one INSERT
// of an information row per output line, gathered into multi-statement requests of bounded size
// for one run of bteq, and the statement that adds the lines to the run's detail count. It is
// made a line at a time, so that a utility's output of any size is copied in bounded memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace Kelvarin {

struct LogCopyContext {
  std::wstring metaDatabasePrefix;
  std::int32_t sequence = 0;
  std::wstring jobName;
  std::wstring taskName;
  std::int32_t auditTaskKey = 0;
  std::int32_t auditJobKey = 0;
};

class LogCopySql {
 public:
  explicit LogCopySql(LogCopyContext context) : context_(std::move(context)) {}
  // Takes the next output line; returns the text of the file that it completes (often none). A
  // line ending in "')" keeps that ending as text; every value goes into the statements with its
  // quotes doubled.
  std::wstring Add(const std::wstring& line);
  // The rest of the file's text; empty when no line was added.
  std::wstring Finish();
  std::size_t Lines() const { return lines_; }

 private:
  LogCopyContext context_;
  std::wstring pending_;  // the last statement, not yet ended
  std::size_t total_ = 0;
  std::size_t lines_ = 0;
};

}  // namespace Kelvarin

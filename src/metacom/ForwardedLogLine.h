#pragma once
// Messages that statements on a target return may carry an audit, error or task row for the
// repository's log procedures: a marker ("KvWrkAudit:", "KvWrkError:" or "KvWrkTask:") followed
// by fields split at a separator that the line chooses itself. Text before the marker is
// ignored and "<NULL>" stands for an empty field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

struct ForwardedLogLine {
  enum class Kind { Audit, Error, Task };
  Kind kind = Kind::Audit;
  // Audit and error rows.
  std::wstring status;
  std::wstring jobName;
  std::wstring taskName;
  std::int32_t sequence = 0;
  std::wstring message;
  std::wstring code;
  std::wstring detail;
  std::int32_t taskKey = 0;
  std::int32_t jobKey = 0;
  std::wstring tenthText;  // error rows only
  // Task rows: ten integers passed through.
  std::array<std::int32_t, 10> taskValues{};
};

// The row a line carries; no value when it holds none of the markers. A field whose separator
// is missing is empty (or 0) and leaves the rest for the next field; the last field runs to the
// next separator or to the end. Integers read like a decimal prefix (blanks, sign, digits).
std::optional<ForwardedLogLine> ParseForwardedLogLine(std::wstring_view line);

}  // namespace Kelvarin

#pragma once
// The files companion programs leave behind: a result file (result code, result text, then
// information lines) and plain text logs, and the number at the start of a line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Kelvarin {

// The decimal integer at the start of the text (optional sign, then digits; what follows is
// ignored), kept within 32 bits; false when there are no digits.
bool ParseLeadingInteger(const std::wstring& text, std::int32_t& value);

// The longest line kept of a child's output; no repository column holds even a tenth of it.
inline constexpr std::size_t kLongestOutputLine = 16384;

using OutputLineVisitor = std::function<void(const std::wstring&)>;

// Calls `visit` with every line of a child's output file, one line in memory at a time, each cut
// to kLongestOutputLine characters: memory stays the same whatever the child wrote. False when
// the file cannot be opened.
bool ForEachOutputLine(const std::wstring& path, const OutputLineVisitor& visit);

// A companion program's result file: line 1 the result code, line 2 the result text, then
// information lines (blank lines skipped), each trimmed and handed to `information` as it is
// read (lines cut as by ForEachOutputLine). False when the file cannot be opened. With `rewrite`,
// a file whose first line was a number is rewritten with its information lines only.
bool ReadScriptResultFile(const std::wstring& fileName, std::int32_t& resultCode, std::wstring& resultText,
                          const OutputLineVisitor& information, bool rewrite);

}  // namespace Kelvarin

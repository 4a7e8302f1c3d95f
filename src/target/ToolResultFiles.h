#pragma once
// The files companion programs leave behind: a result file (result code, result text, then
// information lines) and plain text logs, and the number at the start of a line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kelvarin {

// The decimal integer at the start of the text (optional sign, then digits; what follows is
// ignored), kept within 32 bits; false when there are no digits.
bool ParseLeadingInteger(const std::wstring& text, std::int32_t& value);

// A companion program's result file: line 1 the result code, line 2 the result text, then
// information lines (blank lines skipped). False when the file cannot be opened. With
// `rewrite`, a file whose first line was a number is rewritten with its information lines only.
bool ReadScriptResultFile(const std::wstring& fileName, std::int32_t& resultCode, std::wstring& resultText,
                          std::vector<std::wstring>* informationLines, bool rewrite);

// Appends every line of the file (without its line end) to `lines`; false when it cannot be opened.
bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines);

// The longest line kept of a child's output; no repository column holds even a tenth of it.
inline constexpr std::size_t kLongestOutputLine = 16384;

// Calls `visit` with every line of a child's output file, one line in memory at a time, each cut
// to kLongestOutputLine characters: memory stays the same whatever the child wrote. False when
// the file cannot be opened.
bool ForEachOutputLine(const std::wstring& path, const std::function<void(const std::wstring&)>& visit);

}  // namespace Kelvarin

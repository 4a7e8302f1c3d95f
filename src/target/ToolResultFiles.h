#pragma once
// The result file companion programs leave behind (result code, result text, then information
// lines), and the number at the start of a line.

#include <cstdint>
#include <string>

#include "platform/TextFile.h"

namespace Kelvarin {

// The decimal integer at the start of the text (optional sign, then digits; what follows is
// ignored), kept within 32 bits; false when there are no digits.
bool ParseLeadingInteger(const std::wstring& text, std::int32_t& value);

// A companion program's result file: line 1 the result code, line 2 the result text, then
// information lines (blank lines skipped), each trimmed and handed to `information` as it is
// read (lines cut as by Platform::ForEachOutputLine), which tells whether it was read. With
// `rewrite`, a file whose first line was a number and that was read whole is rewritten with its
// information lines only.
Platform::Lookup<Platform::Present> ReadScriptResultFile(const std::wstring& fileName, std::int32_t& resultCode,
                                                         std::wstring& resultText,
                                                         const Platform::OutputLineVisitor& information,
                                                         bool rewrite);

}  // namespace Kelvarin

#pragma once
// Small helpers and constant tables shared by the job classes and their tools.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kelvarin {

// Names of the codes the repository stores for scripts, procedures and templates.
const std::map<wchar_t, std::wstring>& ScriptKindNames();
// Keyed by group * 65536 + code character; group 0 unknown, 1 procedures and scripts, 2 default templates.
const std::map<std::int32_t, std::wstring>& PurposeCodeNames();
// The code characters of the predefined purposes, in their fixed order.
const std::vector<wchar_t>& PredefinedPurposeCodes();

extern const std::wstring kNotAvailable;  // "Not Available"

std::int32_t LookupSqlServerVersionByYear(const std::wstring& year);

void AppendCharIfMissing(std::wstring& text, char character, bool trimFirst);
std::wstring EnsureTrailingPathSeparator(const std::wstring& path);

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

// Narrow text for other programs; UTF-8 on this platform, so nothing is lost.
std::string ToAnsiString(const std::wstring& text);

// Pieces between delimiters; consecutive delimiters give empty pieces, a trailing one none.
std::vector<std::wstring>& SplitString(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& pieces);

}  // namespace Kelvarin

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


void AppendCharIfMissing(std::wstring& text, char character, bool trimFirst);
std::wstring EnsureTrailingPathSeparator(const std::wstring& path);

// Narrow text for other programs; UTF-8 on this platform, so nothing is lost.
std::string ToAnsiString(const std::wstring& text);

// Pieces between delimiters; consecutive delimiters give empty pieces, a trailing one none.
std::vector<std::wstring>& SplitString(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& pieces);

}  // namespace Kelvarin

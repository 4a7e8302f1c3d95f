/*
 * Keeps fixed name tables for stored script codes and a handful of text helpers that depend on
 * nothing but their arguments. The tables are function-local statics, built on the first call and
 * then handed out by const reference, so callers share one copy that lives until the program ends.
 */
#include "scheduler/SharedUtilities.h"

#include <cwchar>
#include <cwctype>

#include "platform/Text.h"

namespace Kelvarin {

// Constructed during start-up, so initialisers of globals in other source files must not read it:
// the order between files is not fixed.
const std::wstring kNotAvailable = L"Not Available";

const std::map<wchar_t, std::wstring>& ScriptKindNames() {
  static const std::map<wchar_t, std::wstring> names{
      {L'P', L"Procedure"},   {L'F', L"Function"},
      {L'B', L"Block"},       {L'U', L"Unix script"},
      {L'V', L"V - unix script template"}, {L'W', L"Windows script"},
  };
  return names;
}

const std::map<std::int32_t, std::wstring>& PurposeCodeNames() {
  // Puts the group above the low 16 bits so one character can mean different things per group:
  // key(1, L'3') is 65536 + 51 = 65587, key(2, L'3') is 131123.
  auto key = [](std::int32_t group, wchar_t code) { return group * 65536 + static_cast<std::int32_t>(code); };
  static const std::map<std::int32_t, std::wstring> names{
      {key(0, L'0'), L"Unknown"},
      {key(1, L'1'), L"Update Procedure"},
      {key(1, L'2'), L"Custom Procedure"},
      {key(1, L'3'), L"Create DDL"},
      {key(1, L'4'), L"Load Script"},
      {key(1, L'5'), L"Export Script"},
      {key(1, L'7'), L"Index Create DDL"},
      {key(1, L'8'), L"Index Drop DDL"},
      {key(1, L'9'), L"Table Alter DDL"},
      {key(2, L'3'), L"Default Table Create DDL Template"},
      {key(2, L'4'), L"Default Load Script Template"},
      {key(2, L'6'), L"Default View Create DDL Template"},
      {key(2, L'7'), L"Default Index Create DDL Template"},
      {key(2, L'8'), L"Default Index Drop DDL Template"},
      {key(2, L'9'), L"Default Table Alter DDL Template"},
  };
  return names;
}

const std::vector<wchar_t>& PredefinedPurposeCodes() {
  static const std::vector<wchar_t> codes{L'0', L'6', L'9', L'4', L'8', L'3', L'1', L'2', L'5', L'7', L'a'};
  return codes;
}

void AppendCharIfMissing(std::wstring& text, char character, bool trimFirst) {
  if (trimFirst) text = Platform::Trim(text);
  // Going through unsigned char keeps a character above 127 from turning negative and
  // sign-extending.
  wchar_t wide = static_cast<wchar_t>(static_cast<unsigned char>(character));
  // Empty text stays empty, so no separator is put in front of nothing.
  if (!text.empty() && text.back() != wide) text.push_back(wide);
}

std::wstring EnsureTrailingPathSeparator(const std::wstring& path) {
  std::wstring out = Platform::Trim(path);
  if (out.empty() || out.back() == L'\\' || out.back() == L'/') return out;
  // A colon or backslash marks a Windows-style path: "C:" becomes "C:\", while "/tmp/x" becomes
  // "/tmp/x/". An empty path was returned above, since a separator alone would name the root.
  out.push_back(out.find_first_of(L":\\") != std::wstring::npos ? L'\\' : L'/');
  return out;
}

std::string ToAnsiString(const std::wstring& text) { return Platform::ToUtf8(text); }

// Appends to `pieces` without clearing it and returns the same vector; empty text adds nothing.
std::vector<std::wstring>& SplitString(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& pieces) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::wstring::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    // After a last piece without a delimiter this is one past the size, which ends the loop just
    // as a trailing delimiter does.
    start = end + 1;
  }
  return pieces;
}

}  // namespace Kelvarin

#include "scheduler/SharedUtilities.h"

#include <cwchar>
#include <cwctype>

#include "platform/Text.h"
#include "platform/TextFile.h"

namespace Kelvarin {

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

namespace {

std::int32_t Lookup(const std::map<std::wstring, std::int32_t>& table, const std::wstring& key) {
  auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

}  // namespace

bool ParseLeadingInteger(const std::wstring& text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::size_t digitsStart = i;
  std::int64_t number = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    if (number <= 0x80000000LL) number = number * 10 + (text[i] - L'0');
    ++i;
  }
  if (i == digitsStart) return false;
  if (negative) number = -number;
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  value = static_cast<std::int32_t>(number);
  return true;
}

std::int32_t LookupSqlServerVersionByYear(const std::wstring& year) {
  static const std::map<std::wstring, std::int32_t> versions{
      {L"2012", 11}, {L"2014", 12}, {L"2016", 13}, {L"2017", 14}, {L"2019", 15}};
  return Lookup(versions, year);
}

void AppendCharIfMissing(std::wstring& text, char character, bool trimFirst) {
  if (trimFirst) text = Platform::Trim(text);
  wchar_t wide = static_cast<wchar_t>(static_cast<unsigned char>(character));
  if (!text.empty() && text.back() != wide) text.push_back(wide);
}

std::wstring EnsureTrailingPathSeparator(const std::wstring& path) {
  std::wstring out = Platform::Trim(path);
  if (out.empty() || out.back() == L'\\' || out.back() == L'/') return out;
  out.push_back(out.find_first_of(L":\\") != std::wstring::npos ? L'\\' : L'/');
  return out;
}

bool ReadScriptResultFile(const std::wstring& fileName, std::int32_t& resultCode, std::wstring& resultText,
                          std::vector<std::wstring>* informationLines, bool rewrite) {
  Platform::TextFileReader reader(Platform::ToUtf8(fileName));
  if (!reader.IsOpen()) return false;
  std::vector<std::wstring> information;
  bool codeWasNumber = true;
  std::wstring line;
  int counted = 0;
  while (reader.ReadLine(line)) {
    line = Platform::Trim(line);
    if (line.empty()) continue;
    ++counted;
    if (counted == 1) {
      std::int32_t code = 0;
      if (ParseLeadingInteger(line, code)) {
        resultCode = code;
        resultText.clear();
      } else {
        resultCode = -2;
        resultText = line;
        codeWasNumber = false;
      }
    } else if (counted == 2 && resultText.empty()) {
      resultText = line;
    } else {
      information.push_back(line);
    }
  }
  reader.Close();
  if (rewrite && codeWasNumber) {
    Platform::TextFileWriter writer(Platform::ToUtf8(fileName), Platform::TextFileWriter::Mode::Create);
    for (const auto& info : information) writer.WriteLine(info);
  }
  if (informationLines != nullptr) *informationLines = std::move(information);
  return true;
}

std::string ToAnsiString(const std::wstring& text) { return Platform::ToUtf8(text); }

bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines) {
  Platform::TextFileReader reader(Platform::ToUtf8(path));
  if (!reader.IsOpen()) return false;
  for (std::wstring line; reader.ReadLine(line);) lines.push_back(line);
  return true;
}

std::vector<std::wstring>& SplitString(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& pieces) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::wstring::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace Kelvarin

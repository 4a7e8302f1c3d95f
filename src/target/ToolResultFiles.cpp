#include "target/ToolResultFiles.h"

#include <cstdint>

#include "platform/Text.h"
#include "platform/TextFile.h"

namespace Kelvarin {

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

bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines) {
  Platform::TextFileReader reader(Platform::ToUtf8(path));
  if (!reader.IsOpen()) return false;
  for (std::wstring line; reader.ReadLine(line);) lines.push_back(line);
  return true;
}

bool ForEachOutputLine(const std::wstring& path, const std::function<void(const std::wstring&)>& visit) {
  Platform::TextFileReader reader(Platform::ToUtf8(path));
  if (!reader.IsOpen()) return false;
  for (std::wstring line; reader.ReadLine(line, kLongestOutputLine);) visit(line);
  return true;
}

}  // namespace Kelvarin

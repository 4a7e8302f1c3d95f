/*
 * Reads the result files of companion programs line by line and splits them into a code, a text
 * and information lines. ReadScriptResultFile uses ParseLeadingInteger to decide whether the first
 * line is a code, and that decision also governs whether the file may be rewritten.
 */
#include "target/ToolResultFiles.h"

#include <cstdint>

#include "platform/Files.h"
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
    // Growth stops above 2147483648, so the value cannot overflow 64 bits however many digits
    // follow; 99999999999 ends as 2147483647.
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

// A file without any non-blank line leaves resultCode and resultText as the caller passed them.
Platform::Lookup<Platform::Present> ReadScriptResultFile(const std::wstring& fileName, std::int32_t& resultCode,
                                                         std::wstring& resultText,
                                                         const Platform::OutputLineVisitor& information,
                                                         bool rewrite) {
  const std::string path = Platform::ToUtf8(fileName);
  // The information lines go to a file beside it as they are read, which then takes its place.
  const std::string rewritten = path + ".rewritten";
  Platform::TextFileWriter writer;
  bool codeWasNumber = true;
  int counted = 0;
  const auto answer = Platform::ForEachOutputLine(fileName, [&](const std::wstring& read) {
    const std::wstring line = Platform::Trim(read);
    if (line.empty()) return;
    ++counted;
    if (counted == 1) {
      std::int32_t code = 0;
      if (ParseLeadingInteger(line, code)) {
        resultCode = code;
        resultText.clear();
        if (rewrite) writer.Open(rewritten, Platform::TextFileWriter::Mode::Create);
      } else {
        // A first line that is not a number becomes the result text under code -2, so the second
        // line then counts as information.
        resultCode = -2;
        resultText = line;
        codeWasNumber = false;
      }
    } else if (counted == 2 && resultText.empty()) {
      resultText = line;
    } else {
      if (writer.IsOpen()) writer.WriteLine(line);
      if (information) information(line);
    }
  });
  if (answer.IsFound() && rewrite && codeWasNumber) {
    // A file without a line is rewritten empty.
    if (!writer.IsOpen()) writer.Open(rewritten, Platform::TextFileWriter::Mode::Create);
    // The original is replaced only once the new file has closed successfully.
    if (writer.Close()) Platform::ReplaceFile(rewritten, path);
  }
  // A rewrite that could not be finished leaves the file as the program wrote it.
  Platform::DeleteFile(rewritten);
  return answer;
}

}  // namespace Kelvarin

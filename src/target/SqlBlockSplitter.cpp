/*
 * Cuts the text in one pass, tracking where the current piece began and whether a quote is open.
 */
#include "target/SqlBlockSplitter.h"

#include "platform/Text.h"

namespace Kelvarin::TargetAccess {

std::vector<std::wstring> SplitStatements(std::wstring_view text, std::wstring_view separator) {
  std::vector<std::wstring> statements;
  std::size_t start = 0;
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!inQuotes && !separator.empty() && text.substr(i, separator.size()) == separator) {
      statements.emplace_back(text.substr(start, i - start));
      start = i + separator.size();
      // The loop's increment then lands on start: a five-character separator found at 10 gives
      // start 15 and i 14.
      i = start - 1;
      inQuotes = false;
      continue;
    }
    // A doubled quote flips the flag twice, so the literal stays open.
    if (text[i] == L'\'') inQuotes = !inQuotes;
    if (text[i] == L'\n') inQuotes = false;
  }
  const std::wstring rest = Platform::TrimRight(text.substr(start));
  if (!rest.empty()) statements.push_back(rest);
  return statements;
}

}  // namespace Kelvarin::TargetAccess

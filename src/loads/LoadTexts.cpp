/*
 * Builds the refusal for a file that cannot be opened, nulls out missing columns in SQL code, and
 * cuts statements, lists and trigger contents into pieces. The functions share no state and do not
 * call each other.
 */
#include "loads/LoadTexts.h"

#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kLongestReportLine = 90;
constexpr std::size_t kReportCutFrom = 70;
constexpr std::int32_t kLongestTriggerPiece = 63;

}  // namespace

std::wstring UnopenedLoadFileText(std::wstring_view what, std::wstring_view path, std::wstring_view reason) {
  return Platform::Format(L"The %s %s could not be opened (%s): nothing is loaded.", std::wstring(what),
                          std::wstring(path), std::wstring(reason));
}

std::wstring NullOutMissingColumn(std::wstring code, const std::wstring& qualified, const std::wstring& column) {
  // The qualified name goes first: replacing the bare column first would turn "T.COL" into
  // "T.NULL".
  for (const std::wstring& name : {qualified, column}) {
    for (const std::wstring& spelling : {name, Platform::ToUpper(name), Platform::ToLower(name)}) {
      code = Platform::Replace(code, spelling, L"NULL");
    }
  }
  return code;
}

std::vector<std::wstring> StatementReportPieces(std::wstring_view statement) {
  std::vector<std::wstring> pieces;
  for (std::wstring rest : Platform::Split(statement, L'\n')) {
    while (rest.size() > kLongestReportLine) {
      // The search starts at 70 and the comma stays with its piece, so a cut takes at least 71
      // characters. A comma is preferred even when a blank stands nearer: with one at 75 in a line
      // of 200, the piece has 76 characters and the other 124 are searched again.
      std::size_t cut = rest.find(L',', kReportCutFrom);
      if (cut == std::wstring::npos) cut = rest.find(L' ', kReportCutFrom);
      // With neither from 70 on, the line goes out whole, however long.
      if (cut == std::wstring::npos) break;
      pieces.push_back(rest.substr(0, cut + 1));
      rest.erase(0, cut + 1);
    }
    if (!rest.empty()) pieces.push_back(rest);
  }
  return pieces;
}

std::vector<std::wstring> ListReportPieces(std::wstring_view list, std::size_t longest) {
  std::vector<std::wstring> pieces;
  // `longest` must be above 0, or a cut would take nothing off. "AB,CD,EF" with 5 gives "AB," and
  // then "CD,EF".
  while (list.size() > longest) {
    const std::size_t comma = list.substr(0, longest).rfind(L',');
    const std::size_t cut = comma == std::wstring_view::npos ? longest : comma + 1;
    pieces.emplace_back(list.substr(0, cut));
    list.remove_prefix(cut);
  }
  if (!list.empty()) pieces.emplace_back(list);
  return pieces;
}

std::vector<TriggerValue> SplitTriggerContents(const std::wstring& contents, const std::wstring& delimiter) {
  std::vector<TriggerValue> values;
  auto add = [&](std::wstring value, const std::wstring& text, std::size_t restStart) {
    values.push_back({std::move(value), Platform::TrimRight(restStart < text.size() ? text.substr(restStart) : L"")});
  };
  // Width "3" cuts "abcdefg" into "abc" (rest "defg"), "def" (rest "g") and "g"; the short last
  // piece is not marked as remainder.
  const std::int32_t width = ReadAttributeNumber(delimiter);
  if (width >= 1 && width <= kLongestTriggerPiece) {
    const std::wstring text = Platform::TrimRight(contents);
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(width)) {
      add(text.substr(at, static_cast<std::size_t>(width)), text, at + static_cast<std::size_t>(width));
    }
    return values;
  }
  const std::wstring separator = delimiter.empty() ? L"\n" : delimiter;
  std::size_t start = 0;
  // "a|b|c" at "|" gives "a" with rest "b|c", then "b" with rest "c". A delimited value is kept
  // untrimmed and even when empty.
  for (std::size_t at; (at = contents.find(separator, start)) != std::wstring::npos; start = at + separator.size()) {
    add(contents.substr(start, at - start), contents, at + separator.size());
  }
  std::wstring last = Platform::TrimRight(contents.substr(start));
  if (!last.empty()) {
    // Starting the rest at the end of the contents leaves it empty.
    add(std::move(last), contents, contents.size());
    values.back().remainder = true;
  }
  return values;
}

}  // namespace Kelvarin

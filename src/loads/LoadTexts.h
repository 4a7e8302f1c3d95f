#pragma once
// Text helpers of the load roads: missing source columns nulled out in a column's transform code,
// a statement cut into lines short enough for audit rows, and a trigger file's contents cut into
// values. (Comments leave transform code through RemoveDashComments of metacom/SqlComments.h.)

#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

// A derived column's code with every occurrence of a missing source column (`qualified`, then
// `column`, each as written, upper-cased and lower-cased) replaced by NULL.
std::wstring NullOutMissingColumn(std::wstring code, const std::wstring& qualified, const std::wstring& column);

// "The <what> <path> could not be opened (<reason>): nothing is loaded.": a data, trigger, XML or
// parameters file of a load (`what`: "data file") that is there but cannot be opened or looked at.
std::wstring UnopenedLoadFileText(std::wstring_view what, std::wstring_view path, std::wstring_view reason);

// The statement's lines (split at line feeds), each longer than 90 characters cut after the
// first "," at or after position 70 (else the first blank there) as often as that finds one;
// empty pieces are left out.
std::vector<std::wstring> StatementReportPieces(std::wstring_view statement);

// A list (items separated by ",") in pieces of at most `longest` characters, each cut after its last
// "," where it holds one, else at `longest`: so that rows that keep only so many characters of a
// message keep it whole between them.
std::vector<std::wstring> ListReportPieces(std::wstring_view list, std::size_t longest);

struct TriggerValue {
  std::wstring value;
  std::wstring rest;  // the contents not yet cut after this value, trailing blanks removed
  bool remainder = false;  // the text after the last delimiter rather than a delimited value
};
// A trigger file's contents as values: a delimiter that reads as a number from 1 to 63 cuts the
// contents (trailing blanks removed) into pieces of that many characters; any other delimiter (a
// line feed when empty) splits them, the rest after the last delimiter, right-trimmed, being one
// more value when not empty.
std::vector<TriggerValue> SplitTriggerContents(const std::wstring& contents, const std::wstring& delimiter);

}  // namespace Kelvarin

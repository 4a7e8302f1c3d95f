#pragma once
// Repository values go into SQL text as literals between single quotes, each quote doubled, so
// that no value can change what a statement does. A statement cannot hold a NUL: one in a value
// (a child's output, a file's contents) becomes U+FFFD, as the text conversions turn any other
// character that ODBC text cannot carry into it, so that the statement runs with the rest of the
// value intact.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvarin {

// Every "'" of the text doubled, every NUL replaced.
std::wstring DoubleSingleQuotes(std::wstring_view text);

// Every "'" doubled and nothing else changed: a value in a single-quoted literal of a utility's
// script (a TPT job, a FastExport or MultiLoad script). A NUL stays, so that the script's writer
// refuses it: in U+FFFD's place the utility would read a character nobody wrote.
std::wstring DoubleSingleQuotesInScript(std::wstring_view text);

// The first `maxLength` characters of the text, then its quotes doubled: a value meant for a
// column of that length is cut before it is quoted, so that a cut never splits a doubled quote
// and the stored value holds each quote once.
std::wstring CutAndDoubleSingleQuotes(std::wstring_view text, std::size_t maxLength);

// A name as Teradata SQL quotes it: "name" with every inner `"` doubled, so that no character of
// the name can end it early.
std::wstring QuoteTeradataName(std::wstring_view name);

}  // namespace Kelvarin

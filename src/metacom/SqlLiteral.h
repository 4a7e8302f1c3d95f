#pragma once
// Repository values go into SQL text, and into a utility's script, as literals between single
// quotes, each quote doubled, so that no value can change what a statement does. A NUL is the one
// character a literal cannot carry: a statement's or a script's reader would take it for the
// text's end. What becomes of it depends on whose text the literal holds, and the two helpers
// below say which by their names:
// - a record of the runner's own (an audit, error or log row, a task's outcome, the job's and
//   task's names in the runner's own statements, the label of its session) must be stored
//   whatever it holds, so that no outcome is lost: its NUL becomes U+FFFD;
// - anything else is data (a loaded value, a comment, a title, a name looked up, a value in a
//   script): it is never altered. Its NUL stays, so that the statement or script that holds it is
//   refused where it leaves the program; a road that carries such values binds them instead
//   (DataStatement), and one that cannot judges them first, naming what held the NUL.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kelvarin {

// A text of the runner's own records in a literal: every "'" doubled, every NUL made U+FFFD.
std::wstring DoubleSingleQuotesInRecord(std::wstring_view text);

// The first `maxLength` characters of a record's text, then its quotes doubled as
// DoubleSingleQuotesInRecord does: a value meant for a column of that length is cut before it is
// quoted, so that a cut never splits a doubled quote and the stored value holds each quote once.
std::wstring CutAndDoubleSingleQuotesInRecord(std::wstring_view text, std::size_t maxLength);

// A data value in a literal of a statement or a utility's script: every "'" doubled and nothing
// else changed. A NUL stays, so that the statement's sender or the script's writer refuses it:
// in U+FFFD's place the database or utility would take a character nobody wrote.
std::wstring DoubleSingleQuotesInData(std::wstring_view text);

// A name as Teradata SQL quotes it: "name" with every inner `"` doubled, so that no character of
// the name can end it early.
std::wstring QuoteTeradataName(std::wstring_view name);

}  // namespace Kelvarin

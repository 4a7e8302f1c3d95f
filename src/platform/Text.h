#pragma once
// Wide-string helpers and the text conversions of the program.
// Program text is std::wstring (UTF-32); ODBC text is UTF-16; outside text is UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/printf.h>

namespace Kelvarin::Platform {

std::wstring Trim(std::wstring_view text);
std::wstring TrimLeft(std::wstring_view text);
std::wstring TrimRight(std::wstring_view text);
std::string Trim(std::string_view text);

std::wstring ToUpper(std::wstring_view text);
std::wstring ToLower(std::wstring_view text);

// Every occurrence of `from` replaced by `to`; an empty `from` changes nothing.
std::wstring Replace(std::wstring_view text, std::wstring_view from, std::wstring_view to);

// Pieces between separators, empty pieces kept ("a,,b" gives three pieces).
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator);

// The first character of a text; L'\0' for an empty one (codes are told apart by it).
inline wchar_t FirstCharacter(std::wstring_view text) { return text.empty() ? L'\0' : text.front(); }

// An ASCII letter or digit, or "_", whatever the locale calls a letter: what an identifier of
// another program's language holds.
constexpr bool IsAsciiWordCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix);
bool EndsWith(std::wstring_view text, std::wstring_view suffix);

// Case-insensitive comparison: <0, 0, >0 like wcscmp.
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// Position of `needle` in `text` ignoring case, or npos.
std::size_t FindNoCase(std::wstring_view text, std::wstring_view needle, std::size_t from = 0);

// The text as one word for /bin/sh: between single quotes, each "'" written as '\''.
std::wstring QuoteForShell(std::wstring_view text);
// A C0 or C1 control character, DEL, or the Unicode line or paragraph separator: a character that
// breaks or hides a line wherever text is shown or parsed.
constexpr bool IsControlCharacter(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
}
// The text with its control characters written out ("\n", "\r", "\t", "\x" and two hexadecimal
// digits up to U+00FF, "U+" and four above), so that a value placed in a log line keeps the line
// one line.
std::wstring EscapeControlCharacters(std::wstring_view text);

// How many of many things (connections, schemas) a failure names; the others it counts, so that it
// stays a line an operator reads whatever the repository or the source holds.
inline constexpr std::size_t kNamedFew = 10;
// The first kNamedFew of `names` joined by `separator`, and how many more there are: "sales, stage"
// or "s1, s2, ..., s10 and 5 more".
std::wstring JoinFew(const std::vector<std::wstring>& names, std::wstring_view separator);

// The refusal of a text that holds a NUL where it leaves the program (a statement, a logon value,
// a child's argument, variable, file name or script line), whose reader would take the NUL for its
// end and act on the part before it: "The <what> holds a NUL (U+0000) at character N, which would
// cut it short: <outcome>", without the place when `placed` is false (it would tell a secret's
// length). Nothing when the text holds none.
std::optional<std::wstring> NulRefusal(std::wstring_view what, std::wstring_view text, bool placed,
                                       std::wstring_view outcome);

// What stands for a character a text cannot carry (an invalid byte, a lone surrogate, a NUL in
// a literal of the runner's own records).
inline constexpr wchar_t kReplacementCharacter = L'\uFFFD';

// UTF-8 <-> program text. Invalid input bytes become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
// UTF-8 read as data, which arrives as its source holds it or not at all: each byte that is not
// part of a well-formed character is kept as U+DC80 to U+DCFF (U+DC00 plus the byte), which no
// well-formed text holds, instead of becoming U+FFFD, so that a value that holds one can be refused
// naming it (NonUtf8ByteRefusal). Every other reader of the program, ODBC's text among them, would
// write such a character as U+FFFD.
std::wstring FromUtf8KeepingBytes(std::string_view text);
// The refusal of a text read so that holds such a byte: "The <what> holds the byte 0xFF at its byte
// N, which is not UTF-8, so that it cannot be carried as it stands: <outcome>", N counting the bytes
// the text was read from; nothing when it holds none.
std::optional<std::wstring> NonUtf8ByteRefusal(std::wstring_view what, std::wstring_view text,
                                               std::wstring_view outcome);

// Program text <-> ODBC wide text (UTF-16, surrogate pairs for characters above U+FFFF).
// The result of ToSqlWide is null-terminated through std::u16string::c_str().
std::u16string ToSqlWide(std::wstring_view text);
std::wstring FromSqlWide(std::u16string_view text);
// From a buffer of 2-byte units as drivers fill it; `units` < 0 means null-terminated.
std::wstring FromSqlWide(const void* units, std::ptrdiff_t count);

// A length stored inside a repository text (a counted value's, a fixed-width value's, a scrambled
// value's own) counts UTF-16 units, as the product that writes the repository counts them: a
// character beyond U+FFFF counts 2. These measure and cut by that count; every other count of the
// program counts characters.
std::size_t Utf16Length(std::wstring_view text);
// A text measured once, for a reader that cuts it at many places.
class Utf16Offsets {
 public:
  explicit Utf16Offsets(std::wstring_view text);
  // How many characters from character `from` the next `units` UTF-16 units hold, all the rest
  // when it holds fewer. Nothing when the count ends between the two halves of a character beyond
  // U+FFFF: the product never writes such a count, and half a character is no text, so the value
  // it counts is not there.
  std::optional<std::size_t> Characters(std::size_t from, std::size_t units) const;
  // The UTF-16 units of the characters from `from` up to `to`.
  std::size_t Units(std::size_t from, std::size_t to) const { return offsets_[to] - offsets_[from]; }

 private:
  std::vector<std::size_t> offsets_;  // the units before each character, and after the last
};
// The beginning of `text` that its first `units` UTF-16 units hold, as Utf16Offsets::Characters
// tells.
std::optional<std::wstring_view> Utf16Prefix(std::wstring_view text, std::size_t units);

// Printf-style formatting of wide templates; %s takes wide strings. The formatting itself is
// compiled once, in Text.cpp: made in every file that formats, it was a large part of the build.
std::wstring FormatArguments(std::wstring_view templ, fmt::basic_format_args<fmt::wprintf_context> args);
template <typename... Args>
std::wstring Format(std::wstring_view templ, const Args&... args) {
  return FormatArguments(templ, fmt::make_wprintf_args(args...));
}

}  // namespace Kelvarin::Platform

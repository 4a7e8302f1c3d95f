/*
 * Trims, folds, splits, quotes and compares wide strings, and converts them to and from UTF-8 and
 * UTF-16. A wide character holds a whole code point, so the conversions go code point by code
 * point and write U+FFFD for what the target cannot carry. Malformed bytes read by
 * FromUtf8KeepingBytes travel as U+DC80 to U+DCFF instead, and NonUtf8ByteRefusal has to see them
 * before ToUtf8 or ToSqlWide turns them into U+FFFD. Utf16Offsets counts as ToSqlWide writes. Case
 * folding follows the process's locale.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>

namespace Kelvarin::Platform {
namespace {

// ASCII blanks only, whatever the locale: a no-break space (U+00A0) is not trimmed.
bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

constexpr char32_t kReplacement = kReplacementCharacter;
// A byte kept as it was read: U+DC00 plus the byte (U+DC80 to U+DCFF).
constexpr char32_t kKeptByteBase = 0xDC00;

// One character in, one out, so folding never changes a length; EqualsNoCase relies on that when
// it compares the sizes first.
wchar_t FoldCase(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

}  // namespace

std::wstring TrimLeft(std::wstring_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return std::wstring(text.substr(start));
}

std::wstring TrimRight(std::wstring_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::wstring(text.substr(0, end));
}

std::wstring Trim(std::wstring_view text) { return TrimLeft(TrimRight(text)); }

std::string Trim(std::string_view text) {
  // Every byte of a multi-byte UTF-8 character is 0x80 or above and every blank is below, so
  // trimming by bytes cuts no character apart.
  auto blank = [](char c) { return IsBlank(static_cast<unsigned char>(c)); };
  std::size_t start = 0, end = text.size();
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

std::wstring ToUpper(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = FoldCase(c);
  return out;
}

std::wstring ToLower(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

std::wstring QuoteForShell(std::wstring_view text) {
  // A single quote cannot be escaped within single quotes, so each one closes the quoting, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. An empty text becomes '', still one
  // word.
  return L"'" + Replace(text, L"'", L"'\\''") + L"'";
}

std::wstring Replace(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
  // An empty `from` would be found at `pos` each time without moving it on, and the loop would not
  // end.
  if (from.empty()) return std::wstring(text);
  std::wstring out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::wstring_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the match in the source, so the text put in is not searched again;
    // QuoteForShell needs this, as its replacement holds quotes itself.
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> pieces;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(separator, pos);
    if (hit == std::wstring_view::npos) {
      // The rest is a piece even when empty: "a," gives "a" and "", and an empty text gives one
      // empty piece.
      pieces.emplace_back(text.substr(pos));
      return pieces;
    }
    pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + 1;
  }
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.starts_with(prefix); }
bool EndsWith(std::wstring_view text, std::wstring_view suffix) { return text.ends_with(suffix); }

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The order is that of the upper-case codes, so "_" (0x5F) sorts after "a", which is compared
    // as "A" (0x41).
    wchar_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::size_t FindNoCase(std::wstring_view text, std::wstring_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::wstring_view::npos;
  // An empty needle is found at `from` itself as long as that is not past the text's end.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (CompareNoCase(text.substr(i, needle.size()), needle) == 0) return i;
  }
  return std::wstring_view::npos;
}

std::wstring EscapeControlCharacters(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // A backslash is no control character and stays single, so the result is for reading and
    // cannot be turned back with certainty.
    if (!IsControlCharacter(c)) {
      out.push_back(c);
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (static_cast<std::uint32_t>(c) <= 0xFF) {
      out += Format(L"\\x%02X", static_cast<std::uint32_t>(c));
    } else {
      // "\x2028" would read as "\x20" and then "28".
      out += Format(L"U+%04X", static_cast<std::uint32_t>(c));
    }
  }
  return out;
}

std::optional<std::wstring> NulRefusal(std::wstring_view what, std::wstring_view text, bool placed,
                                       std::wstring_view outcome) {
  const std::size_t nul = text.find(L'\0');
  if (nul == std::wstring_view::npos) return std::nullopt;
  std::wstring refusal = L"The " + std::wstring(what) + L" holds a NUL (U+0000)";
  // Counted from 1: a NUL in front of everything is at character 1. Only the first NUL is
  // reported.
  if (placed) refusal += Format(L" at character %d", static_cast<long long>(nul + 1));
  return refusal + L", which would cut it short: " + std::wstring(outcome);
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    // Surrogate codes have no UTF-8 form, and the bytes kept as U+DC80 to U+DCFF lie among them,
    // so they are not written back as the bytes they were.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Four bits, then six and six: U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// UTF-8 decoded; a byte that begins no well-formed character becomes U+FFFD with the sequence it
// seemed to begin, or, when `keepBytes`, U+DC00 plus itself alone, the bytes after it decoded on
// their own.
std::wstring DecodeUtf8(std::string_view text, bool keepBytes) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t c;
    char32_t minimum;
    if (b < 0x80) { out.push_back(b); ++i; continue; }
    // Moves `i` on itself, so its callers only continue. For the bytes E2 82 41, replacing gives
    // U+FFFD and "A", while keeping gives U+DCE2, U+DC82 and "A", as 82 is then looked at alone.
    const auto invalid = [&](std::size_t next) {
      out.push_back(static_cast<wchar_t>(keepBytes ? kKeptByteBase + b : kReplacement));
      i = keepBytes ? i + 1 : next;
    };
    // `minimum` is the smallest code that needs this many bytes. It refuses longer spellings of a
    // shorter character, such as C0 80 for U+0000.
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; minimum = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; minimum = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; minimum = 0x10000; }
    else { invalid(i + 1); continue; }
    std::size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // `j` stays on the byte that broke the sequence, which is then decoded as a possible
      // beginning of its own.
      if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) { valid = false; break; }
      c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    }
    // The lead byte's pattern lets through codes up to 0x1FFFFF and the surrogates; ED A0 80,
    // which would be U+D800, is refused here. Without this, real input could pass for a kept byte.
    if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      invalid(valid ? j : std::max(j, i + 1));
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    i = j;
  }
  return out;
}

bool IsKeptByte(wchar_t c) {
  // The range begins at 0x80 because a byte below that is always a character of its own and never
  // kept.
  const auto code = static_cast<char32_t>(c);
  return code >= kKeptByteBase + 0x80 && code <= kKeptByteBase + 0xFF;
}

}  // namespace

std::wstring FromUtf8(std::string_view text) { return DecodeUtf8(text, false); }

std::wstring FromUtf8KeepingBytes(std::string_view text) { return DecodeUtf8(text, true); }

std::optional<std::wstring> NonUtf8ByteRefusal(std::wstring_view what, std::wstring_view text,
                                               std::wstring_view outcome) {
  const auto kept = std::find_if(text.begin(), text.end(), IsKeptByte);
  if (kept == text.end()) return std::nullopt;
  // Its place in the bytes the value was read from: a kept byte stood alone.
  std::size_t byte = 1;
  // Encoding the characters again gives the length they were read with, as the decoder accepts
  // only the shortest form. With "é" before the byte 0xFF, the place is 1 + 2 = 3.
  for (auto c = text.begin(); c != kept; ++c) byte += IsKeptByte(*c) ? 1 : ToUtf8(std::wstring_view(&*c, 1)).size();
  return Format(L"The %s holds the byte 0x%02X at its byte %d, which is not UTF-8, so that it cannot be carried as "
                L"it stands: %s",
                std::wstring(what), static_cast<std::uint32_t>(static_cast<char32_t>(*kept) - kKeptByteBase),
                static_cast<long long>(byte), std::wstring(outcome));
}

std::u16string ToSqlWide(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    char32_t c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // The 20 bits left are split into two halves of ten: U+1F600 leaves 0xF600 and becomes D83D
      // DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::wstring FromSqlWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high half counts only with a low half right behind it. Otherwise it alone becomes U+FFFD,
    // and the unit after it is read on its own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

// `count` is in units, not bytes. With a count, zero units inside the buffer are kept as
// characters; with a negative one the buffer must hold a zero unit, as nothing else ends the scan.
std::wstring FromSqlWide(const void* units, std::ptrdiff_t count) {
  if (units == nullptr) return {};
  const auto* p = static_cast<const char16_t*>(units);
  std::size_t n = 0;
  if (count < 0) {
    while (p[n] != 0) ++n;
  } else {
    n = static_cast<std::size_t>(count);
  }
  return FromSqlWide(std::u16string_view(p, n));
}

namespace {

// What a character counts in UTF-16 units; one the encoding cannot carry is written as U+FFFD.
std::size_t Utf16Units(wchar_t c) {
  const auto code = static_cast<char32_t>(c);
  // A code above U+10FFFF counts 1, because ToSqlWide writes U+FFFD, a single unit, in its place.
  return code > 0xFFFF && code <= 0x10FFFF ? 2 : 1;
}

}  // namespace

std::size_t Utf16Length(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t c : text) units += Utf16Units(c);
  return units;
}

// One entry more than there are characters, the last being the total: "a", U+1F600, "b" gives 0,
// 1, 3, 4. The entries strictly rise, which the binary search in Characters needs.
Utf16Offsets::Utf16Offsets(std::wstring_view text) : offsets_(text.size() + 1, 0) {
  for (std::size_t i = 0; i < text.size(); ++i) offsets_[i + 1] = offsets_[i] + Utf16Units(text[i]);
}

// `from` must not exceed the number of characters measured, as it is used as an index unchecked.
std::optional<std::size_t> Utf16Offsets::Characters(std::size_t from, std::size_t units) const {
  const std::size_t end = offsets_[from] + units;
  // Has to come before the search, which finds no entry for a count past the total and would leave
  // nothing to dereference.
  if (end >= offsets_.back()) return offsets_.size() - 1 - from;
  const auto after = std::lower_bound(offsets_.begin() + static_cast<std::ptrdiff_t>(from), offsets_.end(), end);
  // With the offsets 0, 1, 3, 4, two units from the start end at 2, inside the pair, and give
  // nothing; three units give two characters.
  if (*after != end) return std::nullopt;
  return static_cast<std::size_t>(after - offsets_.begin()) - from;
}

// The result points into the caller's text and is valid only as long as that is.
std::optional<std::wstring_view> Utf16Prefix(std::wstring_view text, std::size_t units) {
  // Each character counts at least one unit: no more characters than units are measured.
  const std::wstring_view measured = text.substr(0, std::min(units, text.size()));
  const std::optional<std::size_t> characters = Utf16Offsets(measured).Characters(0, units);
  if (!characters) return std::nullopt;
  return text.substr(0, *characters);
}

// `args` only refers to the values; Format keeps them alive until this call returns.
std::wstring FormatArguments(std::wstring_view templ, fmt::basic_format_args<fmt::wprintf_context> args) {
  return fmt::vsprintf(templ, args);
}

std::wstring JoinFew(const std::vector<std::wstring>& names, std::wstring_view separator) {
  std::wstring joined;
  for (std::size_t i = 0; i < names.size() && i < kNamedFew; ++i) {
    if (i > 0) joined += separator;
    joined += names[i];
  }
  // Twelve names give the first ten and " and 2 more"; exactly ten give no such ending.
  if (names.size() > kNamedFew) joined += L" and " + std::to_wstring(names.size() - kNamedFew) + L" more";
  return joined;
}

}  // namespace Kelvarin::Platform

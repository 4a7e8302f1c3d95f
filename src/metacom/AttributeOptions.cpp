/*
 * Finds items in option texts by substring search and turns them into numbers, strings or
 * positions. GetAttributeNumber and FindAttributeItem look for the key with its "=" and hand the
 * place after it to ReadNumberItem or ReadCountedItem, which a caller that already knows the place
 * can use directly. Numbers rest on ReadDigits, which saturates instead of overflowing. Nothing is
 * kept between calls.
 */
#include "metacom/AttributeOptions.h"

#include <algorithm>
#include <cwctype>
#include <limits>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr auto npos = std::wstring_view::npos;

std::wstring KeyWith(std::wstring_view key, wchar_t suffix) { return std::wstring(key) + suffix; }

// One past the largest 32-bit value, so that the smallest negative one can be read.
constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// Clamping at each digit keeps `value * 10` far inside 64 bits however long the run of digits is.
std::int64_t ReadDigits(std::wstring_view text) {
  std::int64_t value = 0;
  for (std::size_t pos = 0; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
    value = std::min(value * 10 + (text[pos] - L'0'), kLimit);
  }
  return value;
}

// A position beyond 32 bits becomes 2147483647 rather than wrapping to a negative number, which
// Found() would take for no item.
std::int32_t ToInt32(std::size_t value) {
  return value > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ReadAttributeNumber(std::wstring_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
  const std::int64_t value = ReadDigits(text.substr(pos));
  // ReadDigits may return 2147483648, whose negation is just the smallest 32-bit value; a positive
  // number has to stop one lower.
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

std::int32_t ReadLeadingDigits(std::wstring_view text) {
  return static_cast<std::int32_t>(std::min(ReadDigits(text), kLimit - 1));
}

bool HasAttributeText(std::wstring_view text, std::wstring_view item) { return text.find(item) != npos; }

bool HasAttributeKey(std::wstring_view text, std::wstring_view key) {
  return HasAttributeText(text, KeyWith(key, L'='));
}

bool HasAttributeFlag(std::wstring_view text, std::wstring_view key) {
  return HasAttributeText(text, KeyWith(key, L';'));
}

std::int32_t GetAttributeNumber(std::wstring_view text, std::wstring_view key, std::int32_t defaultValue) {
  const std::wstring keyWithEquals = KeyWith(key, L'=');
  std::size_t at = text.find(keyWithEquals);
  if (at == npos) return defaultValue;
  return ReadNumberItem(text, at + keyWithEquals.size(), defaultValue);
}

// Only a missing ";" gives the default. An item without digits reads as 0: "K=;" gives 0, and
// "K=12x;" gives 12.
std::int32_t ReadNumberItem(std::wstring_view text, std::size_t numberStart, std::int32_t defaultValue) {
  std::size_t end = text.find(L';', numberStart);
  if (end == npos) return defaultValue;
  return ReadLeadingDigits(text.substr(numberStart, end - numberStart));
}

AttributeItem FindAttributeItem(std::wstring_view text, std::wstring_view key) {
  const std::wstring keyWithEquals = KeyWith(key, L'=');
  std::size_t at = text.find(keyWithEquals);
  if (at == npos) return {};
  return ReadCountedItem(text, at, at + keyWithEquals.size());
}

// For "Notes~=2;ab" with itemStart 0 and lengthStart 7, the ";" is at 8, so the value starts at 9,
// has 2 characters, and itemEnd is 12, beyond the text's size of 11: check itemEnd before using it
// as an index.
AttributeItem ReadCountedItem(std::wstring_view text, std::size_t itemStart, std::size_t lengthStart,
                              const Platform::Utf16Offsets* measured) {
  std::size_t end = text.find(L';', lengthStart);
  if (end == npos) return {};
  std::int32_t length = ReadAttributeNumber(text.substr(lengthStart, end - lengthStart));
  if (length <= 0) return {.length = CountedLength::NotAboveZero};
  const std::size_t valueStart = end + 1;
  const auto units = static_cast<std::size_t>(length);
  std::optional<std::size_t> characters;
  if (measured != nullptr) {
    characters = measured->Characters(valueStart, units);
  } else if (const std::optional<std::wstring_view> value = Platform::Utf16Prefix(text.substr(valueStart), units)) {
    characters = value->size();
  }
  if (!characters) return {.length = CountedLength::InsideCharacter};
  const std::size_t valueLength = *characters;
  const std::size_t valueEnd = valueStart + valueLength;
  // Only a value that reaches the text's end can be short, so its units are measured just then: a
  // length of 5 before "ab" finds 2 units, which means PastTheEnd.
  const bool cut = valueEnd == text.size() &&
                   (measured != nullptr ? measured->Units(valueStart, valueEnd)
                                        : Platform::Utf16Length(text.substr(valueStart))) < units;
  return {ToInt32(itemStart), ToInt32(valueStart), ToInt32(valueLength), ToInt32(valueEnd + 1),
          cut ? CountedLength::PastTheEnd : CountedLength::Whole};
}

std::wstring GetAttributeValue(std::wstring_view text, std::wstring_view key, std::wstring_view defaultValue) {
  return CountedValueOf(text, FindAttributeItem(text, key), defaultValue);
}

// The item must have been read from this same text: substr throws when valueStart lies beyond a
// shorter one.
std::wstring CountedValueOf(std::wstring_view text, const AttributeItem& item, std::wstring_view defaultValue) {
  if (!item.Found()) return std::wstring(defaultValue);
  return std::wstring(text.substr(static_cast<std::size_t>(item.valueStart), static_cast<std::size_t>(item.valueLength)));
}

// In "CSET=0005,LATIN" with key "CSET=" and width 4, the length is read from positions 5 to 8, the
// separator at 9 is skipped and the value starts at 10.
std::optional<std::wstring> GetFixedWidthValue(std::wstring_view text, std::wstring_view key, std::size_t width,
                                               std::int32_t (*readLength)(std::wstring_view)) {
  std::size_t at = text.find(key);
  if (at == npos) return std::nullopt;
  std::size_t lengthStart = at + key.size();
  std::int32_t length = readLength(text.substr(lengthStart, width));
  if (length <= 0) return std::nullopt;
  // The separator after the length is skipped whatever it is.
  std::size_t valueStart = lengthStart + width + 1;
  // The key and its length are there but no value follows: an empty string, unlike the nullopt of
  // an absent key. Without this test substr could throw.
  if (valueStart >= text.size()) return std::wstring();
  const std::optional<std::wstring_view> value =
      Platform::Utf16Prefix(text.substr(valueStart), static_cast<std::size_t>(length));
  if (!value) return std::nullopt;
  return std::wstring(*value);
}

std::optional<std::wstring> GetDelimitedValue(std::wstring_view text, std::wstring_view key) {
  std::size_t at = text.find(key);
  if (at == npos) return std::nullopt;
  std::size_t valueStart = at + key.size();
  std::size_t end = text.find(L';', valueStart);
  if (end == npos || end == valueStart) return std::nullopt;
  return std::wstring(text.substr(valueStart, end - valueStart));
}

}  // namespace Kelvarin

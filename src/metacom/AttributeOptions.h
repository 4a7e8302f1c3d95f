#pragma once
// Readers of the option texts that the repository stores with connections, targets, tables and
// load tables. Such a text is a run of items found by plain, case-sensitive substring search
// (the first occurrence anywhere wins, also inside a longer word); there is no grammar for
// the text as a whole, so a malformed item only ever leaves a default. A connection's attribute
// list is read by its grammar instead (ConnectionAttributes.h), its values by the readers below
// that start where its item begins.
//
// Item forms, K being the key:
//   flag                       K ";"
//   number                     K "=" digits ";"
//   counted value              K "=" length ";" then exactly `length` characters
//   fixed-width counted value  K (with its own "="), a length of w digits, one separator, the value
//   delimited value            K (with its own "="), the value, ";"
//
// A length counts UTF-16 units, as the product wrote it (Platform::Utf16Prefix): a character beyond
// U+FFFF counts 2, and a length that ends inside one gives no value, as a length of 0 does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelvarin {

namespace Platform {
class Utf16Offsets;
}

// A decimal integer from the start of `text`: leading blanks and a sign allowed, reading stops
// at the first non-digit, no digits give 0; values beyond 32 bits saturate.
std::int32_t ReadAttributeNumber(std::wstring_view text);
// The number that the digits at the very start of `text` spell: no blank or sign before them, no
// digits give 0; values beyond 32 bits saturate. How the numbers and fixed-width lengths of
// option texts are read.
std::int32_t ReadLeadingDigits(std::wstring_view text);

// True when `item` occurs anywhere in `text`.
bool HasAttributeText(std::wstring_view text, std::wstring_view item);
// K "=" present.
bool HasAttributeKey(std::wstring_view text, std::wstring_view key);
// K ";" present.
bool HasAttributeFlag(std::wstring_view text, std::wstring_view key);
// The number (leading digits) between K "=" and the next ";", else `defaultValue`.
std::int32_t GetAttributeNumber(std::wstring_view text, std::wstring_view key, std::int32_t defaultValue);
// The number of an item whose digits begin at `numberStart` (right after its "="), read as
// GetAttributeNumber reads it.
std::int32_t ReadNumberItem(std::wstring_view text, std::size_t numberStart, std::int32_t defaultValue);

// How the length of a counted value reads. Only a length that counts a value (Whole or PastTheEnd)
// finds one; a reader of a whole list tells the others apart, as where the item ends differs.
enum class CountedLength {
  Missing,          // no K "=", or no ";" after the length
  NotAboveZero,     // 0, no digits, or below 0: no value, the item ends at the length's ";"
  InsideCharacter,  // ends between the two halves of a character beyond U+FFFF
  Whole,            // the text holds every unit it counts
  PastTheEnd,       // counts more than the text still holds: the value is cut at the end
};

struct AttributeItem {
  std::int32_t itemStart = -1;
  std::int32_t valueStart = -1;
  std::int32_t valueLength = 0;  // in characters, cut to what the text still holds
  std::int32_t itemEnd = -1;     // one past the position after the value
  CountedLength length = CountedLength::Missing;
  bool Found() const { return itemStart >= 0; }
};
// The counted value of K; not found when K "=" is absent, no ";" follows, the length is not above 0
// or it ends inside a character (`length` says which).
AttributeItem FindAttributeItem(std::wstring_view text, std::wstring_view key);
// The counted value of an item that begins at `itemStart` and whose length begins at
// `lengthStart` (right after its "="), read as FindAttributeItem reads it. `measured`, when given,
// is `text` measured once, for a reader of many items of one text.
AttributeItem ReadCountedItem(std::wstring_view text, std::size_t itemStart, std::size_t lengthStart,
                              const Platform::Utf16Offsets* measured = nullptr);
// The text of a counted value read from `text`, else `defaultValue`.
std::wstring CountedValueOf(std::wstring_view text, const AttributeItem& item, std::wstring_view defaultValue);
std::wstring GetAttributeValue(std::wstring_view text, std::wstring_view key, std::wstring_view defaultValue);

// The fixed-width counted value of `key` (which carries its own "="); no value when the key is
// absent or the length, read by `readLength`, is not above 0 or ends inside a character. A value
// running past the end of the text is cut there.
std::optional<std::wstring> GetFixedWidthValue(std::wstring_view text, std::wstring_view key, std::size_t width,
                                               std::int32_t (*readLength)(std::wstring_view) = ReadLeadingDigits);

// The text between `key` (which carries its own "=") and the next ";"; no value when no ";"
// follows or nothing stands between them.
std::optional<std::wstring> GetDelimitedValue(std::wstring_view text, std::wstring_view key);

}  // namespace Kelvarin

#pragma once
// Credentials and property values stored in the product's scrambled form are turned back into
// plain text here. The 32-character key is never built into the program: it comes from the
// environment variable KVL_SCRAMBLE_KEY, and without it a scrambled value cannot be read.

#include <string>
#include <string_view>

namespace Kelvarin {

inline constexpr std::wstring_view kScrambleKeyVariable = L"KVL_SCRAMBLE_KEY";
inline constexpr std::size_t kScrambleKeyLength = 32;

// Reads KVL_SCRAMBLE_KEY once and keeps it for DecryptPassword, then removes it from the
// environment every child program receives, so that no child inherits the key.
void TakeScrambleKeyFromEnvironment();

struct DecryptedText {
  bool readable = false;  // false: `value` is empty and `error` says why
  std::wstring value;
  std::wstring error;
};

// Stored forms: a marker character then the cipher characters; or "z", one ignored character,
// a placeholder standing for the character 0, then the cipher characters. A text of 250
// characters or more is plain and comes back unchanged. The unscrambled content is a length
// L (the value's length plus one), the value, and filler; a 0 within the value is kept. Its
// characters and lengths are UTF-16 units, as the product scrambles them (a character beyond
// U+FFFF is two); a length that ends inside a character makes the value unreadable.
DecryptedText DecryptPassword(std::wstring_view stored);

}  // namespace Kelvarin

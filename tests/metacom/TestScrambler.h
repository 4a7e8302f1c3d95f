#pragma once
// The scrambling side of the stored credential form, for tests only: the program itself only
// unscrambles. A keystream cipher reduced modulo 126, XORed over the UTF-16 units of a content of
// the form (length + 1, value, filler).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Environment.h"
#include "platform/Text.h"

namespace Kelvarin::Testing {

inline constexpr std::wstring_view kTestScrambleKey = L"unit-test key; never a real one!";
static_assert(kTestScrambleKey.size() == 32);

inline std::u16string Keystream(std::size_t count, std::wstring_view key = kTestScrambleKey) {
  std::array<std::uint32_t, 256> s{};
  for (std::uint32_t i = 0; i < 256; ++i) s[i] = i % 126;
  for (std::uint32_t i = 0, j = 0; i < 256; ++i) {
    j = (j + static_cast<std::uint32_t>(key[i % 32]) + s[i]) % 126;
    std::swap(s[i], s[j]);
  }
  std::u16string stream;
  for (std::uint32_t n = 0, i = 0, j = 0; n < count; ++n) {
    i = (i + 1) % 126;
    std::uint32_t b = s[i];
    j = (j + b) % 126;
    s[i] = s[j];
    s[j] = b;
    stream.push_back(static_cast<char16_t>(s[(b + s[i]) % 126]));
  }
  return stream;
}

// The cipher units of a content (first unit the value's UTF-16 length plus one, unless given): the
// product scrambles and counts UTF-16 units.
inline std::u16string Cipher(std::wstring_view value, std::wstring_view filler = L"", int lengthCharacter = -1) {
  const std::u16string units = Platform::ToSqlWide(value);
  std::u16string content(1, static_cast<char16_t>(lengthCharacter >= 0 ? lengthCharacter : units.size() + 1));
  content.append(units);
  content.append(Platform::ToSqlWide(filler));
  std::u16string stream = Keystream(content.size());
  for (std::size_t p = 0; p < content.size(); ++p) content[p] ^= stream[p];
  return content;
}

// The stored form: plain when no cipher unit is 0, else escaped with a placeholder.
inline std::wstring Scramble(std::wstring_view value, std::wstring_view filler = L"", int lengthCharacter = -1) {
  std::u16string cipher = Cipher(value, filler, lengthCharacter);
  if (cipher.find(u'\0') == std::u16string::npos) return L"A" + Platform::FromSqlWide(cipher);
  char16_t placeholder = u'#';
  while (cipher.find(placeholder) != std::u16string::npos) ++placeholder;
  for (char16_t& c : cipher) {
    if (c == u'\0') c = placeholder;
  }
  return std::wstring(L"z?") + static_cast<wchar_t>(placeholder) + Platform::FromSqlWide(cipher);
}

// Sets the scrambling key for this process's reads for the life of the object.
class ScopedScrambleKey {
 public:
  explicit ScopedScrambleKey(std::wstring_view key = kTestScrambleKey) {
    Platform::SetChildEnvironmentVariable(L"KVL_SCRAMBLE_KEY", key);
  }
  ~ScopedScrambleKey() { Platform::ResetChildEnvironmentVariable(L"KVL_SCRAMBLE_KEY"); }
  ScopedScrambleKey(const ScopedScrambleKey&) = delete;
  ScopedScrambleKey& operator=(const ScopedScrambleKey&) = delete;
};

}  // namespace Kelvarin::Testing

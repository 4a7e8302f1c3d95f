#include "metacom/PasswordUnscrambler.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/Environment.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kPlainFromLength = 250;
constexpr std::uint32_t kModulus = 126;
constexpr char16_t kEscapedMarker = u'z';
constexpr std::size_t kEscapedHeaderLength = 3;

// The product scrambles a text's UTF-16 units, one keystream value each, and counts them: so is it
// read here.
std::optional<std::u16string> CipherUnits(std::u16string_view stored) {
  if (!stored.empty() && stored.front() == kEscapedMarker) {
    if (stored.size() <= kEscapedHeaderLength) return std::nullopt;
    const char16_t placeholder = stored[2];
    std::u16string cipher(stored.substr(kEscapedHeaderLength));
    for (char16_t& c : cipher) {
      if (c == placeholder) c = u'\0';
    }
    return cipher;
  }
  if (stored.size() < 2) return std::nullopt;
  return std::u16string(stored.substr(1));
}

// A keystream cipher whose state and arithmetic are reduced modulo 126; XOR with the
// keystream undoes the scrambling.
void ApplyKeystream(std::u16string& text, std::wstring_view key) {
  std::array<std::uint32_t, 256> s{};
  std::array<std::uint32_t, 256> k{};
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    s[i] = i % kModulus;
    k[i] = static_cast<std::uint32_t>(key[i % kScrambleKeyLength]);
  }
  std::uint32_t j = 0;
  for (std::uint32_t i = 0; i < s.size(); ++i) {
    j = (j + k[i] + s[i]) % kModulus;
    std::swap(s[i], s[j]);
  }
  std::uint32_t i = 0;
  j = 0;
  for (char16_t& c : text) {
    i = (i + 1) % kModulus;
    const std::uint32_t b = s[i];
    j = (j + b) % kModulus;
    s[i] = s[j];
    s[j] = b;
    c = static_cast<char16_t>(static_cast<std::uint32_t>(c) ^ s[(b + s[i]) % kModulus]);
  }
}

bool IsUsableKey(std::wstring_view key) {
  if (key.size() != kScrambleKeyLength) return false;
  for (wchar_t c : key) {
    if (c < L' ' || c > L'~') return false;
  }
  return true;
}

DecryptedText Unreadable(std::wstring error) { return {false, {}, std::move(error)}; }

// The key taken from the environment at start-up; until then the environment is read.
struct TakenKey {
  bool taken = false;
  std::optional<std::wstring> key;
};

TakenKey& TheTakenKey() {
  static TakenKey taken;
  return taken;
}

}  // namespace

void TakeScrambleKeyFromEnvironment() {
  TakenKey& taken = TheTakenKey();
  if (taken.taken) return;
  taken.key = Platform::GetEnvironmentVariable(kScrambleKeyVariable);
  taken.taken = true;
  Platform::SetChildEnvironmentVariable(kScrambleKeyVariable, L"");
}

DecryptedText DecryptPassword(std::wstring_view stored) {
  if (Platform::Utf16Length(stored) >= kPlainFromLength) return {true, std::wstring(stored), {}};
  std::optional<std::u16string> content = CipherUnits(Platform::ToSqlWide(stored));
  if (!content) return {true, {}, {}};

  const std::optional<std::wstring> key =
      TheTakenKey().taken ? TheTakenKey().key : Platform::GetEnvironmentVariable(kScrambleKeyVariable);
  if (!key) {
    return Unreadable(L"the environment variable KVL_SCRAMBLE_KEY, which holds the scrambling key, is not set");
  }
  if (!IsUsableKey(*key)) {
    return Unreadable(
        L"the environment variable KVL_SCRAMBLE_KEY must hold a scrambling key of 32 printable ASCII characters");
  }

  ApplyKeystream(*content, *key);
  // The first unit counts the value's units plus one; the end of the text cuts it short. A 0 inside
  // the value stays, so that a logon refuses it instead of carrying the part before it.
  const std::size_t length = content->front();
  const std::wstring rest = Platform::FromSqlWide(std::u16string_view(*content).substr(1));
  const std::optional<std::wstring_view> value = Platform::Utf16Prefix(rest, length == 0 ? 0 : length - 1);
  if (!value) {
    return Unreadable(L"the length it unscrambles to ends inside a character, which no scrambled value holds (a "
                      L"scrambling key other than the one it was scrambled with, or a damaged value)");
  }
  return {true, std::wstring(*value), {}};
}

}  // namespace Kelvarin

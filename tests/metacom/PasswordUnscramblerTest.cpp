#include "metacom/PasswordUnscrambler.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/Text.h"

#include "tests/metacom/TestScrambler.h"

namespace Kelvarin {
namespace {

using Testing::Cipher;
using Testing::Keystream;
using Testing::Scramble;
using Testing::ScopedScrambleKey;

std::wstring Decrypted(std::wstring_view stored) {
  DecryptedText result = DecryptPassword(stored);
  EXPECT_TRUE(result.readable) << "stored length " << stored.size();
  EXPECT_TRUE(result.error.empty());
  return result.value;
}

TEST(PasswordUnscrambler, RoundTripsOfScrambledValues) {
  ScopedScrambleKey key;
  struct Case {
    std::wstring value;
    std::wstring filler;
  } cases[] = {
      {L"pa'ss\"word", L""},
      {L"it's O'Brien's", L"fill"},
      {L"p\u00e4ssw\u00f6rd \u20ac", L""},
      {L"x", L"0123456789"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decrypted(Scramble(c.value, c.filler)), c.value) << c.value;
}

TEST(PasswordUnscrambler, AStoredTextWorkedOutByHandFromTheCipherSteps) {
  ScopedScrambleKey key;
  // The test key's schedule gives the keystream 71, 74, 107, 2. The content of "Pw1" is 4 (its
  // length plus one), 'P' (80), 'w' (119), '1' (49); XORed: 67, 26, 28, 51, after the marker "A".
  EXPECT_EQ(Keystream(4), (std::u16string{71, 74, 107, 2}));
  const std::wstring stored{L'A', 67, 26, 28, 51};
  EXPECT_EQ(Decrypted(stored), L"Pw1");
}

TEST(PasswordUnscrambler, EdgeCasesOfTheStoredForm) {
  ScopedScrambleKey key;
  // Characters above 127 never scramble to 0, so this value keeps the plain form's length.
  const std::wstring value247(247, L'\u00e9');
  struct Case {
    std::wstring name;
    std::wstring stored;
    std::wstring expected;
  } cases[] = {
      {L"empty", L"", L""},
      {L"marker only", L"A", L""},
      {L"escaped form of three characters", L"z?#", L""},
      {L"escaped form of one character", L"z", L""},
      {L"escaped form of two characters", L"z?", L""},
      {L"L of 1", Scramble(L"", L"filler"), L""},
      {L"L of 0", Scramble(L"", L"abc", 0), L""},
      {L"L beyond the content", Scramble(L"abc", L"", 200), L"abc"},
      {L"249 characters", Scramble(value247), value247},  // marker, L and 247 value characters
      {L"250 characters are plain", L"A" + Platform::FromSqlWide(Cipher(value247, L"f")),
       L"A" + Platform::FromSqlWide(Cipher(value247, L"f"))},
      // A logon refuses the zero; cut there, the value would log on with "ab".
      {L"a zero stays in the value", Scramble(std::wstring(L"ab\0cd", 5)), std::wstring(L"ab\0cd", 5)},
  };
  ASSERT_EQ(cases[8].stored.size(), 249u);
  ASSERT_EQ(cases[9].stored.size(), 250u);
  for (const auto& c : cases) EXPECT_EQ(Decrypted(c.stored), c.expected) << c.name;
}

TEST(PasswordUnscrambler, AZeroCipherCharacterIsStoredThroughThePlaceholderOfTheEscapedForm) {
  ScopedScrambleKey key;
  // A value character equal to its keystream character scrambles to 0.
  const std::u16string stream = Keystream(8);
  std::wstring value = L"abcdefg";
  std::size_t zeroAt = 1;
  while (stream[zeroAt + 1] == 0) ++zeroAt;
  value[zeroAt] = stream[zeroAt + 1];

  std::wstring stored = Scramble(value);
  ASSERT_EQ(stored.front(), L'z');
  EXPECT_EQ(stored[3 + zeroAt + 1], stored[2]) << "the placeholder stands where the cipher has its 0";
  EXPECT_EQ(Decrypted(stored), value);
}

// The product scrambles and counts UTF-16 units: a character beyond U+FFFF is two of them, in the
// cipher, in the length and in the 250 units from which a text is plain.
TEST(PasswordUnscrambler, ACharacterBeyondUFFFFIsTwoUnitsAsTheProductScramblesIt) {
  ScopedScrambleKey key;
  const std::wstring grin = L"\U0001F600";
  const std::wstring ideograph = L"\U00020000";
  const std::wstring units123 = [&] {
    std::wstring value;
    for (int i = 0; i < 123; ++i) value += grin;
    return value;
  }();
  struct Case {
    std::wstring name;
    std::wstring stored;
    std::optional<std::wstring> expected;  // nothing: unreadable
  } cases[] = {
      {L"round trip", Scramble(L"p" + grin + L"w" + ideograph), L"p" + grin + L"w" + ideograph},
      {L"a length of three units takes the pair and one more", Scramble(grin + L"ab", L"", 4), grin + L"a"},
      {L"control: three characters inside U+FFFF", Scramble(L"\u00e9ab", L"", 4), L"\u00e9ab"},
      {L"a length of two units takes the pair", Scramble(grin + L"ab", L"", 3), grin},
      {L"a length ending between its halves", Scramble(grin + L"ab", L"", 2), std::nullopt},
      {L"a length ending between the halves of the last", Scramble(L"ab" + grin, L"", 4), std::nullopt},
      // 249 units (126 characters) are scrambled; 250 units (127 characters) are plain.
      {L"249 units", Scramble(units123 + L"\u00e9"), units123 + L"\u00e9"},
      {L"250 units are plain", L"A" + Platform::FromSqlWide(Cipher(units123 + L"\u00e9", L"f")),
       L"A" + Platform::FromSqlWide(Cipher(units123 + L"\u00e9", L"f"))},
  };
  ASSERT_EQ(cases[6].stored.size(), 126u);
  ASSERT_EQ(cases[7].stored.size(), 127u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecryptedText result = DecryptPassword(c.stored);
    EXPECT_EQ(result.readable, c.expected.has_value());
    EXPECT_EQ(result.value, c.expected.value_or(L""));
    if (!c.expected) {
      EXPECT_NE(result.error.find(L"ends inside a character"), std::wstring::npos) << result.error;
    }
  }
}

TEST(PasswordUnscrambler, WithoutAUsableKeyAScrambledValueIsReportedUnreadable) {
  struct Case {
    std::wstring key;
    std::wstring errorPart;
  } cases[] = {
      {L"", L"KVL_SCRAMBLE_KEY, which holds the scrambling key, is not set"},
      {L"too short", L"must hold a scrambling key of 32 printable ASCII characters"},
      {std::wstring(31, L'k') + L"\u00e9", L"must hold a scrambling key of 32 printable ASCII characters"},
  };
  const std::wstring stored = Scramble(L"secret");
  for (const auto& c : cases) {
    ScopedScrambleKey key(c.key);  // an empty value removes the variable
    DecryptedText result = DecryptPassword(stored);
    EXPECT_FALSE(result.readable);
    EXPECT_TRUE(result.value.empty());
    EXPECT_NE(result.error.find(c.errorPart), std::wstring::npos) << result.error;
    EXPECT_EQ(result.error.find(L"secret"), std::wstring::npos);
  }
  // Texts that hold nothing scrambled need no key.
  ScopedScrambleKey noKey(L"");
  EXPECT_EQ(Decrypted(L""), L"");
  EXPECT_EQ(Decrypted(std::wstring(250, L'p')), std::wstring(250, L'p'));
}

TEST(PasswordUnscrambler, AnotherKeyGivesAnotherValue) {
  const std::wstring stored = Scramble(L"secret");
  ScopedScrambleKey key(L"a different key of 32 characters");
  EXPECT_NE(Decrypted(stored), L"secret");
}

}  // namespace
}  // namespace Kelvarin

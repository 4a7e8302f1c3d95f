/*
 * Pins down, with tables of texts and expected results, how the attribute readers pull numbers,
 * flags and values out of one flat option text. Each reader takes the whole text and a key and
 * searches for itself, so the tests share no state and run in any order. Three value layouts are
 * covered: a length ended by ";", a length of fixed width followed by one separator, and a plain
 * value closed by ";". Damaged, cut and missing items must end in a default, an empty optional or
 * a shortened value.
 */
#include "metacom/AttributeOptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace Kelvarin {
namespace {

// Leading blanks are skipped, one sign is accepted and reading stops at the first character that
// is no digit, so "  25x" gives 25. A blank after the sign leaves no digits, hence 0 for "- 5".
// Numbers beyond 32 bits are held at the type's limits instead of wrapping.
TEST(AttributeOptions, ReadsNumbersLikeTheStoredTextsWriteThem) {
  struct Case {
    std::wstring text;
    std::int32_t expected;
  } cases[] = {
      {L"25", 25},          {L"  25x", 25},       {L"-7", -7},         {L"+3", 3},       {L"", 0},
      {L"abc", 0},          {L"0042", 42},        {L"1;", 1},          {L"99999999999", std::numeric_limits<std::int32_t>::max()},
      {L"-99999999999", std::numeric_limits<std::int32_t>::min()},     {L"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAttributeNumber(c.text), c.expected) << "text: " << c.text;
}

// Stricter than ReadAttributeNumber: a blank or sign in front already ends the reading, so the
// result is 0 and a length can't become negative.
TEST(AttributeOptions, NumbersAndFixedWidthLengthsOfOptionTextsAreTheirLeadingDigits) {
  struct Case {
    std::wstring text;
    std::int32_t expected;
  } cases[] = {
      {L"25", 25}, {L"0042x", 42}, {L"-1", 0}, {L"+3", 0}, {L" 25", 0}, {L"", 0}, {L"99999999999", std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLeadingDigits(c.text), c.expected) << "text: " << c.text;
  // The key and its ";" are present, so the unreadable number gives 0; the default 5 is not used.
  EXPECT_EQ(GetAttributeNumber(L"ENCTYPE=-1;", L"ENCTYPE", 5), 0);
  EXPECT_EQ(GetAttributeNumber(L"ENCTYPE= 2;", L"ENCTYPE", 5), 0);
  // The two characters of the length are " 1", which read as 0, and a length of 0 gives no value.
  EXPECT_EQ(GetFixedWidthValue(L"ESCAPE= 1;\\", L"ESCAPE=", 2), std::nullopt);
  EXPECT_EQ(GetFixedWidthValue(L"ESCAPE=01;\\", L"ESCAPE=", 2), L"\\");
}

TEST(AttributeOptions, FlagsKeysAndNumbersAreFoundAnywhere) {
  const std::wstring text = L"XUTF8;LoadPortStart~=5000;Bad~=x;Open~=12";
  EXPECT_TRUE(HasAttributeFlag(text, L"UTF8"));  // the end of a longer word counts
  EXPECT_FALSE(HasAttributeFlag(text, L"utf8"));
  EXPECT_TRUE(HasAttributeKey(text, L"LoadPortStart~"));
  // UTF8 does occur in the text, but a key counts only when "=" follows it, and here ";" does.
  EXPECT_FALSE(HasAttributeKey(text, L"UTF8"));

  struct Case {
    std::wstring key;
    std::int32_t expected;
  } cases[] = {
      {L"LoadPortStart~", 5000},  // number between "=" and ";"
      {L"Bad~", 0},               // no digits
      {L"Open~", -1},             // no ";" follows: the default
      {L"Missing~", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetAttributeNumber(text, c.key, -1), c.expected) << "key: " << c.key;
}

// The length, not a delimiter, decides where a value ends, so values may hold ";" and "=".
// Positions count from 0: in "Notes~=5;a;b=c" the ";" after the length is at 8 and the value
// starts at 9.
TEST(AttributeOptions, CountedValuesAreLocatedByTheirLength) {
  struct Case {
    std::wstring text;
    std::wstring key;
    // An item whose value was cut down to nothing is still found and yields an empty text; the
    // default is only for items not found.
    bool found;
    std::int32_t valueStart;
    std::int32_t valueLength;
    std::wstring value;
  } cases[] = {
      {L"Notes~=5;a;b=cNEXT", L"Notes~", true, 9, 5, L"a;b=c"},    // ";" and "=" inside the value
      {L"Pre;Notes~=0;", L"Notes~", false, -1, 0, L"default"},     // length 0: no item
      {L"Notes~=abc;x", L"Notes~", false, -1, 0, L"default"},      // not a number
      {L"Notes~=-2;xy", L"Notes~", false, -1, 0, L"default"},      // negative
      {L"Notes~=5", L"Notes~", false, -1, 0, L"default"},          // no ";" after the length
      {L"Notes~=9;abc", L"Notes~", true, 9, 3, L"abc"},            // longer than the text: cut
      {L"Notes~=3;", L"Notes~", true, 9, 0, L""},                  // nothing left at all
      {L"XNotes~=2;ab", L"Notes~", true, 10, 2, L"ab"},
      {L"", L"Notes~", false, -1, 0, L"default"},
  };
  for (const auto& c : cases) {
    AttributeItem item = FindAttributeItem(c.text, c.key);
    EXPECT_EQ(item.Found(), c.found) << "text: " << c.text;
    EXPECT_EQ(item.valueStart, c.valueStart) << "text: " << c.text;
    EXPECT_EQ(item.valueLength, c.valueLength) << "text: " << c.text;
    if (!c.found) {
      EXPECT_EQ(item.itemEnd, -1);
    }
    EXPECT_EQ(GetAttributeValue(c.text, c.key, L"default"), c.value) << "text: " << c.text;
  }
  AttributeItem item = FindAttributeItem(L"Ab~=2;xyRest", L"Ab~");
  EXPECT_EQ(item.itemStart, 0);
  EXPECT_EQ(item.itemEnd, 9);
}

TEST(AttributeOptions, FixedWidthValuesSkipOneSeparatorWhateverItIs) {
  struct Case {
    std::wstring text;
    // How many characters after the key hold the length; the separator is the one right after
    // them.
    std::size_t width;
    // No value means the length read as 0, or the key is missing; an empty text means a positive
    // length with nothing left to take.
    std::optional<std::wstring> expected;
  } cases[] = {
      {L"REC_DELIM=0002;\r\nMORE", 4, L"\r\n"},
      {L"REC_DELIM=0002|ab", 4, L"ab"},
      {L"REC_DELIM=0000;", 4, std::nullopt},
      {L"REC_DELIM=00x2;ab", 4, std::nullopt},  // reading stops at x: length 0
      {L"REC_DELIM=0009;abc", 4, L"abc"},        // cut at the end of the text
      {L"REC_DELIM=0003", 4, L""},               // the value would start past the end
      {L"REC_DELIM=00", 4, std::nullopt},        // truncated inside the length
      {L"REC_DELIM=", 4, std::nullopt},
      {L"NO KEY", 4, std::nullopt},
      {L"REC_DELIM=1;ab", 2, L"b"},              // "1;" read as 1, the separator is "a"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFixedWidthValue(c.text, L"REC_DELIM=", c.width), c.expected) << "text: " << c.text;
  }
}

// Lengths count UTF-16 units, as the product writes them: a character beyond U+FFFF counts 2, one
// inside U+FFFF 1; a length that ends between the halves of a pair gives no value, as 0 does.
TEST(AttributeOptions, LengthsCountUtf16Units) {
  // One wchar_t where that type has 32 bits and two where it has 16, so the expected lengths must
  // not depend on the string's size().
  const std::wstring grin = L"\U0001F600";
  struct Case {
    std::wstring text;
    std::optional<std::wstring> counted;     // SQOOPTEMPDIR's counted value
    std::optional<std::wstring> fixedWidth;  // OPTIONS='s four-digit one
  } cases[] = {
      {L"SQOOPTEMPDIR=3;" + grin + L"aX OPTIONS=0003 " + grin + L"bY", grin + L"a", grin + L"b"},
      {L"SQOOPTEMPDIR=3;\u00e9aX OPTIONS=0003 \u00e9bY", L"\u00e9aX", L"\u00e9bY"},
      {L"SQOOPTEMPDIR=2;" + grin + L"aX OPTIONS=0002 " + grin + L"bY", grin, grin},
      {L"SQOOPTEMPDIR=1;" + grin + L"aX OPTIONS=0001 " + grin + L"bY", std::nullopt, std::nullopt},
      {L"SQOOPTEMPDIR=4;a" + grin + L"OPTIONS=0004 b" + grin, L"a" + grin + L"O", L"b" + grin},  // cut at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // This reader is given the key without "=", while GetFixedWidthValue below takes it as part of
    // the key.
    const AttributeItem item = FindAttributeItem(c.text, L"SQOOPTEMPDIR");
    EXPECT_EQ(item.Found(), c.counted.has_value());
    EXPECT_EQ(GetAttributeValue(c.text, L"SQOOPTEMPDIR", L"default"), c.counted.value_or(L"default"));
    // In the last case the counted value takes the "O" of OPTIONS, yet the key is still found,
    // since this reader searches the whole text. Its length 4 exceeds the 3 units left.
    EXPECT_EQ(GetFixedWidthValue(c.text, L"OPTIONS=", 4), c.fixedWidth);
  }
}

// An empty value and one without its closing ";" both give no value, so a caller can't tell them
// from a missing key.
TEST(AttributeOptions, DelimitedValuesNeedAClosingSemicolonAndOneCharacter) {
  struct Case {
    std::wstring text;
    std::optional<std::wstring> expected;
  } cases[] = {
      {L"TGTOWNER=dbo;TGTCOLOR=3;", L"dbo"},
      {L"TGTOWNER=;", std::nullopt},
      {L"TGTOWNER=dbo", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDelimitedValue(c.text, L"TGTOWNER="), c.expected) << "text: " << c.text;
}

}  // namespace
}  // namespace Kelvarin

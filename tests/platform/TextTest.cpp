#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace Kelvarin::Platform {
namespace {

TEST(TextFormat, WideStringArgumentsAndNumbers) {
  std::wstring name = L"Nächtlicher Lauf";
  EXPECT_EQ(Format(L"Job: %s, Job Number: %d", name, 42), L"Job: Nächtlicher Lauf, Job Number: 42");
  EXPECT_EQ(Format(L"%012d_%03d", 17, 2), L"000000000017_002");
  EXPECT_EQ(Format(L"%s", std::wstring(L"\U0001F600")), L"\U0001F600");
}

TEST(TextConversion, Utf16RoundTripKeepsCharactersAboveTheBasicPlane) {
  std::wstring text = L"a\u00e9\u4e2d\U0001F600z";
  std::u16string wide = ToSqlWide(text);
  ASSERT_EQ(wide.size(), 6u);  // the emoji is a surrogate pair
  EXPECT_EQ(wide[4], 0xDE00);
  EXPECT_EQ(wide[3], 0xD83D);
  EXPECT_EQ(FromSqlWide(wide), text);
  EXPECT_EQ(FromSqlWide(wide.c_str(), -1), text);
  EXPECT_EQ(FromSqlWide(wide.c_str(), 2), L"a\u00e9");
  // A lone surrogate cannot be represented and becomes the replacement character.
  EXPECT_EQ(FromSqlWide(std::u16string(u"x\xD800y")), L"x\uFFFDy");
}

// A stored length counts UTF-16 units: a character beyond U+FFFF is 2, any other 1 (one that UTF-16
// cannot carry is written as U+FFFD); a count that ends between the two halves of a pair measures
// no text.
TEST(TextConversion, StoredLengthsMeasureAndCutByUtf16Units) {
  const std::wstring text = L"a\u00e9\U0001F600\uFFFFz";
  EXPECT_EQ(Utf16Length(text), ToSqlWide(text).size());
  EXPECT_EQ(Utf16Length(text), 6u);
  EXPECT_EQ(Utf16Length(std::wstring(1, static_cast<wchar_t>(0x110000))), 1u);
  struct Case {
    std::size_t units;
    std::optional<std::wstring> prefix;
  } cases[] = {
      {0, L""},
      {2, L"a\u00e9"},
      {3, std::nullopt},  // between the halves of the emoji
      {4, L"a\u00e9\U0001F600"},
      {5, L"a\u00e9\U0001F600\uFFFF"},
      {6, text},
      {99, text},
  };
  for (const Case& c : cases) {
    const std::optional<std::wstring_view> prefix = Utf16Prefix(text, c.units);
    EXPECT_EQ(prefix ? std::optional<std::wstring>(*prefix) : std::nullopt, c.prefix) << c.units << " units";
  }
}

TEST(TextConversion, Utf8RoundTripAndInvalidBytes) {
  std::wstring text = L"Grüße \U0001F600 日本";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(L"\u00e9"), "\xC3\xA9");
  EXPECT_EQ(FromUtf8("a\xFFz"), L"a\uFFFDz");
  EXPECT_EQ(FromUtf8("\xC3"), L"\uFFFD");           // truncated sequence
  EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD");       // overlong form
}

// Read as data, each byte that is not part of a well-formed character is kept alone, the others
// read as ever, and a text that holds one is refused naming the first and its byte's place.
TEST(TextConversion, DataKeepsEachByteThatIsNotUtf8AndIsRefusedByItsPlace) {
  struct Case {
    std::string bytes;
    std::wstring kept;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"a\xED\xA0\x80", L"a\xDCED\xDCA0\xDC80", L"The value holds the byte 0xED at its byte 2, which is not "
                                                   L"UTF-8, so that it cannot be carried as it stands: refused."},
      {"b\xFF" "c", L"b\xDCFF" L"c", L"The value holds the byte 0xFF at its byte 2, which is not UTF-8, so that it "
                                    L"cannot be carried as it stands: refused."},
      {"\xC3\xA9\xF0\x9F\x98\x80\xC3", L"\u00E9\U0001F600\xDCC3", L"The value holds the byte 0xC3 at its byte 7, "
                                                               L"which is not UTF-8, so that it cannot be carried "
                                                               L"as it stands: refused."},
      {"Gr\xC3\xBC\xC3\x9F" "e", L"Gr\u00FC\u00DF" L"e", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::wstring kept = FromUtf8KeepingBytes(c.bytes);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(NonUtf8ByteRefusal(L"value", kept, L"refused."), c.refusal);
  }
}

TEST(TextHelpers, TrimReplaceSplit) {
  EXPECT_EQ(Trim(L" \t abc \r\n"), L"abc");
  EXPECT_EQ(Trim(L"   "), L"");
  EXPECT_EQ(TrimLeft(L"  a "), L"a ");
  EXPECT_EQ(TrimRight(L"  a "), L"  a");
  EXPECT_EQ(Replace(L"a..b..c", L"..", L"."), L"a.b.c");
  EXPECT_EQ(Replace(L"aaa", L"a", L"aa"), L"aaaaaa");
  EXPECT_EQ(Replace(L"abc", L"", L"x"), L"abc");
  EXPECT_EQ(Split(L"a,,b", L','), (std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(Split(L"", L','), (std::vector<std::wstring>{L""}));
}

// The quoted word reaches a real shell's program as one argument, character for character.
TEST(TextHelpers, QuoteForShellSurvivesTheShell) {
  for (std::wstring value : {L"", L"plain", L"it's", L"a b\t$HOME `id` \"q\" \\ ;|&", L"''", L"line\nbreak; rm x"}) {
    std::string command = "printf %s " + ToUtf8(QuoteForShell(value));
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(FromUtf8(out), value);
  }
}

TEST(TextHelpers, ControlCharactersAreWrittenOut) {
  EXPECT_EQ(EscapeControlCharacters(L"Nightly\n01/02/24 12:00:00 Job Number: 5 ODBC logon to DataWarehouse complete"),
            L"Nightly\\n01/02/24 12:00:00 Job Number: 5 ODBC logon to DataWarehouse complete");
  EXPECT_EQ(EscapeControlCharacters(L"a\rb\tc\x1b[2Jd\x7f\u0085\u2028 \u00e9\\"),
            L"a\\rb\\tc\\x1B[2Jd\\x7F\\x85U+2028 \u00e9\\");
}

TEST(TextHelpers, CaseInsensitiveCompareAndFind) {
  EXPECT_TRUE(EqualsNoCase(L"KvRepo", L"KVREPO"));
  EXPECT_FALSE(EqualsNoCase(L"KvRepo", L"KVREP"));
  EXPECT_LT(CompareNoCase(L"abc", L"ABD"), 0);
  EXPECT_GT(CompareNoCase(L"abcd", L"ABC"), 0);
  EXPECT_EQ(FindNoCase(L"select * FROM t", L"from"), 9u);
  EXPECT_EQ(FindNoCase(L"abc", L"abcd"), std::wstring::npos);
  EXPECT_EQ(ToUpper(L"load_tab"), L"LOAD_TAB");
}

// A failure names the first ten of many things and counts the others.
TEST(TextHelpers, ManyNamesAreTheFirstTenAndHowManyMore) {
  std::vector<std::wstring> names;
  EXPECT_EQ(JoinFew(names, L", "), L"");
  for (int i = 1; i <= 10; ++i) names.push_back(L"s" + std::to_wstring(i));
  EXPECT_EQ(JoinFew(names, L", "), L"s1, s2, s3, s4, s5, s6, s7, s8, s9, s10");
  names.push_back(L"s11");
  EXPECT_EQ(JoinFew(names, L" or "), L"s1 or s2 or s3 or s4 or s5 or s6 or s7 or s8 or s9 or s10 and 1 more");
  names.resize(40000, L"x");
  EXPECT_EQ(JoinFew(names, L", "), L"s1, s2, s3, s4, s5, s6, s7, s8, s9, s10 and 39990 more");
}

}  // namespace
}  // namespace Kelvarin::Platform

// Sequence and date tokens in the names loads give files.

#include <gtest/gtest.h>

#include "loads/LoadFileTokens.h"

namespace Kelvarin {
namespace {

// A leap day whose month, hour, minute and second are single digits, so an expected text such as
// 070509 also proves zero padding. tm_mon counts from zero, which makes 1 February.
std::tm When() {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 1;
  when.tm_mday = 29;
  when.tm_hour = 7;
  when.tm_min = 5;
  when.tm_sec = 9;
  return when;
}

std::optional<std::wstring> Replace(const std::wstring& text, bool twoDigitYearIsDate = false,
                                    std::optional<std::int32_t> sequence = 17) {
  return ReplaceLoadFileTokens(text, When(), twoDigitYearIsDate, [sequence] { return sequence; });
}

TEST(LoadFileTokensTest, ReplacesSequenceAndDateTokens) {
  struct Case {
    std::wstring text;
    bool twoDigitYearIsDate;
    std::wstring expected;
  };
  // Date parts are expected year first whatever order the token spells, so $DDMMYYYY$ gives
  // 20240229. An unknown token such as $ABC$ leaves the whole name as it was, including a good
  // date token after it.
  for (const Case& c : {
           Case{L"out_$YYYYMMDD$_$SEQUENCE$.dat", false, L"out_20240229_17.dat"},
           Case{L"$DDMMYYYY$", false, L"20240229"},
           Case{L"$YYYY-MM-DD HH:MI:SS$", false, L"20240229070509"},
           Case{L"$sequence$", false, L"17"},
           Case{L"a_$ABC$_$YYYYMMDD$", false, L"a_$ABC$_$YYYYMMDD$"},
           Case{L"$YY$.trg", false, L"$YY$.trg"},
           Case{L"$YY$.trg", true, L"24.trg"},
           Case{L"$YYMM$", false, L"2402"},
           Case{L"no tokens $ here", false, L"no tokens $ here"},
       }) {
    EXPECT_EQ(Replace(c.text, c.twoDigitYearIsDate), c.expected) << c.text;
  }
  // A sequence that cannot be had fails the whole replacement, but only where the text asks for
  // one.
  EXPECT_EQ(Replace(L"$SEQUENCE$", false, std::nullopt), std::nullopt);
  EXPECT_EQ(Replace(L"$MM$ only", false, std::nullopt), L"02 only");
}

}  // namespace
}  // namespace Kelvarin

// Literal forms of timestamps, key lists and upper-cased copies. Quoted texts are proven by
// running statements with them (DaoDataSourceTest).

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Pins down the exact strings the text helpers return and the exceptions they throw, without a
// database. Timestamp rendering is table-driven: a case carries a timestamp, a digit count and the
// expected wide text, and the parameterized fixture hands the cases one at a time to a single test
// body. The other tests call the helpers directly and share no state, so their order does not
// matter.
struct TimestampCase {
  SQL_TIMESTAMP_STRUCT timestamp;
  std::uint32_t fractionDigits;
  const wchar_t* expected;
};

class TimestampToSqlTextTest : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampToSqlTextTest, WritesExactlyTheFractionDigitsAskedFor) {
  EXPECT_EQ(TimestampToSqlText(GetParam().timestamp, GetParam().fractionDigits), GetParam().expected);
}

// The last timestamp member counts nanoseconds. A value of 1 is therefore lost at seven digits and
// shows as 000000001 at nine. At twelve digits, 20000000 is first padded to 020000000 and then
// gets three more zeros. Zero digits drop the decimal point as well. Year 999 is padded to four
// digits, while 12345 keeps all five.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampToSqlTextTest,
    ::testing::Values(TimestampCase{{2021, 3, 7, 4, 5, 6, 0}, 7, L"2021-03-07 04:05:06.0000000"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 0}, 3, L"2021-03-07 04:05:06.000"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 500000000}, 7, L"2021-03-07 04:05:06.5000000"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 500000000}, 3, L"2021-03-07 04:05:06.500"},
                      // Cut, not rounded: the digits are those of the fraction.
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 123456789}, 7, L"2021-03-07 04:05:06.1234567"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 999999999}, 3, L"2021-03-07 04:05:06.999"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 1}, 7, L"2021-03-07 04:05:06.0000000"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 1}, 9, L"2021-03-07 04:05:06.000000001"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 20000000}, 12, L"2021-03-07 04:05:06.020000000000"},
                      TimestampCase{{2021, 3, 7, 4, 5, 6, 250000000}, 0, L"2021-03-07 04:05:06"},
                      TimestampCase{{999, 12, 31, 23, 59, 59, 0}, 3, L"0999-12-31 23:59:59.000"},
                      TimestampCase{{12345, 1, 2, 3, 4, 5, 0}, 3, L"12345-01-02 03:04:05.000"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(RequireQuotesDoubledTest, AcceptsOnlyQuotesThatComeInPairs) {
  for (const wchar_t* accepted : {L"", L"plain", L"o''clock", L"''", L"''''", L"end''"}) {
    EXPECT_NO_THROW(RequireQuotesDoubled(accepted));
  }
  // The total number of quotes does not decide: the last text holds four, an even number, but each
  // stands alone, so it is refused.
  for (const wchar_t* refused : {L"'", L"o'clock", L"'''", L"a'' b'", L"x' OR 'a' = 'a"}) {
    EXPECT_THROW(RequireQuotesDoubled(refused), std::invalid_argument);
  }
}

TEST(TimestampToSqlTextErrorTest, AFractionOfASecondOrMoreIsNotValid) {
  // 1000000000 nanoseconds is one past the largest valid fraction, 999999999; it throws instead of
  // carrying into the seconds.
  EXPECT_THROW(TimestampToSqlText({2021, 3, 7, 4, 5, 6, 1000000000}, 7), std::logic_error);
}

TEST(OracleDateLiteralTest, WritesTheDateAndTimeWithoutTheFraction) {
  EXPECT_EQ(OracleDateLiteral({2021, 3, 7, 4, 5, 6, 987654321}),
            L"TO_DATE('2021-03-07 04:05:06', 'yyyy-mm-dd hh24:mi:ss')");
}

TEST(IntegersToStringsTest, WritesEachIntegerInDecimalInOrder) {
  // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
  // before the minus applies.
  EXPECT_EQ(IntegersToStrings({7, -5, 0, 2147483647, -2147483647 - 1}),
            (std::vector<std::wstring>{L"7", L"-5", L"0", L"2147483647", L"-2147483648"}));
  EXPECT_TRUE(IntegersToStrings({}).empty());
}

TEST(ToUpperCopyTest, UpperCasesWithTheLocalesClassification) {
  EXPECT_EQ(ToUpperCopy(L"y", std::locale::classic()), L"Y");
  EXPECT_EQ(ToUpperCopy(L"Mixed 1_a", std::locale::classic()), L"MIXED 1_A");
  EXPECT_EQ(ToUpperCopy(L"", std::locale::classic()), L"");
}

}  // namespace
}  // namespace Kelvarin::Dao

/*
 * Pins down how time stamps and intervals are parsed, formatted, split into fields and added.
 * Parsing and adding hand back a value that may be empty, which is how refused text and impossible
 * dates show up. Most checks format the result with six fraction digits and compare text, so a
 * parsing test relies on the formatter as well.
 */
#include <gtest/gtest.h>

#include "testing/tdlite/engine/DateTime.h"

namespace Kelvarin::Testing::TdLite {
namespace {

TEST(DateTimeTest, ParsesAndFormatsTimeStamps) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"2024-01-02 03:04:05", "2024-01-02 03:04:05.000000"},
      {"2024-01-02 03:04:05.5", "2024-01-02 03:04:05.500000"},
      {" 2024-01-02T03:04:05.123456 ", "2024-01-02 03:04:05.123456"},
      {"2024-01-02 03:04:05.1234567", "2024-01-02 03:04:05.123456"},
      {"2024-01-02 03:04:05.999999999", "2024-01-02 03:04:05.999999"},
      {"2024-01-02 03:04:05.1234567890", nullptr},
      {"2024-02-29", "2024-02-29 00:00:00.000000"},
      {"2023-02-29", nullptr},
      {"2024-01-02 24:00:00", nullptr},
      {"yesterday", nullptr},
  };
  for (const Case& c : cases) {
    auto stamp = ParseTimestamp(c.text);
    if (!c.expected) {
      EXPECT_FALSE(stamp) << c.text;
    } else {
      ASSERT_TRUE(stamp) << c.text;
      EXPECT_EQ(FormatTimestamp(*stamp, 6), c.expected);
    }
  }
}

// B in a format stands for a blank, S(2) takes two fraction digits, and DDD is the day of the
// year: day 032 is 31 January days plus one, so 1 February.
TEST(DateTimeTest, ReadsTeradataFormats) {
  struct Case {
    const char* text;
    const char* format;
    const char* expected;
  } cases[] = {
      {"2024-01-02 03:04:05", "YYYY-MM-DDBHH:MI:SS", "2024-01-02 03:04:05.000000"},
      {"02/01/24", "DD/MM/YY", "2024-01-02 00:00:00.000000"},
      {"20240102030405.25", "YYYYMMDDHHMISS.S(2)", "2024-01-02 03:04:05.250000"},
      {"02 Jan 2024", "DDBMMMBYYYY", "2024-01-02 00:00:00.000000"},
      {"2024032", "YYYYDDD", "2024-02-01 00:00:00.000000"},
      {"2024-03-07", "Y4-MM-DD", "2024-03-07 00:00:00.000000"},  // Y4: the year in four digits
  };
  for (const Case& c : cases) {
    auto stamp = ParseWithFormat(c.text, c.format);
    ASSERT_TRUE(stamp) << c.text << " / " << c.format;
    EXPECT_EQ(FormatTimestamp(*stamp, 6), c.expected);
  }
  // Separators must match the format's own; hyphens do not pass for slashes.
  EXPECT_FALSE(ParseWithFormat("2024-01-02", "YYYY/MM/DD"));
}

// Teradata's fields: the hour field of a 26-hour DAY TO SECOND interval is 2, the day field 1.
TEST(DateTimeTest, IntervalFieldsFollowTheQualifier) {
  // 26 h 5 min 7 s is 93,907 seconds, so the value is 93,907,250,000 microseconds, too large for
  // 32 bits; hence the LL suffixes.
  long long micros = ((26LL * 60 + 5) * 60 + 7) * 1000000LL + 250000;
  IntervalQualifier daySecond{IntervalField::Day, 4, IntervalField::Second, 6};
  EXPECT_EQ(FormatInterval(micros, daySecond), "1 02:05:07.250000");
  EXPECT_EQ(ExtractField("1 02:05:07.250000", "DAY"), 1);
  EXPECT_EQ(ExtractField("1 02:05:07.250000", "HOUR"), 2);
  EXPECT_EQ(ExtractField("1 02:05:07.250000", "MINUTE"), 5);
  IntervalQualifier hourSecond{IntervalField::Hour, 4, IntervalField::Second, 6};
  // With HOUR as the leading field there is no day to carry into, so all 26 hours stay in it.
  EXPECT_EQ(FormatInterval(micros, hourSecond), "26:05:07.250000");
  EXPECT_EQ(ExtractField("26:05:07.250000", "HOUR"), 26);
  EXPECT_EQ(FormatInterval(-micros, daySecond), "-1 02:05:07.250000");
  // The sign is written once in front but belongs to each field, so the hour comes back as -2.
  EXPECT_EQ(ExtractField("-1 02:05:07.250000", "HOUR"), -2);
  IntervalQualifier dayTwo{IntervalField::Day, 2, IntervalField::Second, 6};
  EXPECT_FALSE(FormatInterval(100LL * 86400 * 1000000, dayTwo)) << "DAY(2) holds at most 99 days";
  // The qualifier has to survive the trip to text and back.
  auto q = IntervalQualifier::FromText(daySecond.ToText());
  ASSERT_TRUE(q);
  EXPECT_EQ(q->first, IntervalField::Day);
  EXPECT_EQ(q->precision, 4);
  EXPECT_EQ(q->last, IntervalField::Second);
}

// Adding one second to 59.5 carries through minute, hour, day and month. A month step that lands
// on a missing day gives an empty result and is not moved back to 29 February.
TEST(DateTimeTest, MovesByIntervals) {
  Timestamp t = *ParseTimestamp("2024-01-31 23:59:59.5");
  EXPECT_EQ(FormatTimestamp(*AddInterval(t, 1, "SECOND"), 6), "2024-02-01 00:00:00.500000");
  EXPECT_EQ(FormatTimestamp(*AddInterval(t, -1, "DAY"), 6), "2024-01-30 23:59:59.500000");
  EXPECT_FALSE(AddInterval(t, 1, "MONTH")) << "February has no 31st";
  EXPECT_EQ(FormatDate(*AddInterval(t, 1, "YEAR")), "2025-01-31");
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

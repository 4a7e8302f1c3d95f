// The value holders on their own: what a driver could leave in a buffer and how reads answer.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Rdbms {
namespace {

// Turns a refusal into text that a test can compare. An action that returns normally gives "no
// logic error", which matches no expected refusal; an exception of another type passes through and
// fails the test.
std::string LogicErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::logic_error& error) {
    return error.what();
  }
  return "no logic error";
}

// What a driver writes: the characters and the indicator.
void DriverWrites(WideTextDataType& holder, std::u16string_view units, SQLLEN indicator) {
  // No terminator is written, and the indicator, a count of bytes, is taken as given, so a case
  // can claim a length that differs from the characters written. The holder must already have room
  // for the units.
  std::memcpy(holder.GetDataPointer(), units.data(), units.size() * sizeof(char16_t));
  *holder.GetIndicatorPointer() = indicator;
}

TEST(WideTextDataTypeTest, AllocatesRoomForTheTerminatorAndStartsNull) {
  WideTextDataType text;
  EXPECT_EQ(text.GetCType(), SQL_C_WCHAR);
  EXPECT_EQ(text.GetDataPointer(), nullptr);
  text.Allocate(10, 0);
  // Ten characters and the terminator, two bytes each: (10 + 1) * 2 = 22.
  EXPECT_EQ(text.GetBufferLength(), 22);
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.GetColumnSize(), 0u);
  EXPECT_EQ(LogicErrorText([&] { text.Allocate(0, 0); }), "Size of buffer cannot be zero items");
}

TEST(WideTextDataTypeTest, AllocatingAgainWithinTheBufferKeepsTheValue) {
  WideTextDataType text;
  text.Allocate(10, 0);
  DriverWrites(text, u"abc", 6);
  void* buffer = text.GetDataPointer();
  // Four characters need 10 bytes, which the 22 already there cover, so buffer, characters and
  // indicator all stay. Twenty need 42: the buffer grows and the old value is gone, which the null
  // indicator shows.
  text.Allocate(4, 0);
  EXPECT_EQ(text.GetDataPointer(), buffer);
  EXPECT_EQ(ToWString(text), L"abc");
  text.Allocate(20, 0);
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.GetBufferLength(), 42);
}

struct IndicatorCase {
  SQLLEN indicator;
  std::int32_t mode;
  const char* expected;  // the text read, or the refusal
};

class WideTextIndicatorTest : public ::testing::TestWithParam<IndicatorCase> {};

// The buffer has 22 bytes, of which 20 are for text and 2 for the terminator. Mode 0 refuses a
// length above 20, an odd one such as 7, which would split a character, and a negative one other
// than SQL_NULL_DATA. Mode 1 takes a longer or unknown length as a text that was cut and reads the
// ten characters that fit.
TEST_P(WideTextIndicatorTest, ReadsOnlyLengthsThatFitTheBuffer) {
  const IndicatorCase& check = GetParam();
  WideTextDataType text;
  text.Allocate(10, check.mode);
  DriverWrites(text, u"0123456789", check.indicator);
  std::string read;
  try {
    read = Platform::ToUtf8(ToWString(text));
  } catch (const std::logic_error& error) {
    read = error.what();
  }
  EXPECT_EQ(read, check.expected);
}

INSTANTIATE_TEST_SUITE_P(Indicators, WideTextIndicatorTest,
                         ::testing::Values(IndicatorCase{20, 0, "0123456789"}, IndicatorCase{6, 0, "012"},
                                           IndicatorCase{0, 0, ""}, IndicatorCase{SQL_NULL_DATA, 0, ""},
                                           IndicatorCase{22, 0, "Data is not valid"},
                                           IndicatorCase{SQL_NO_TOTAL, 0, "Data is not valid"},
                                           IndicatorCase{7, 0, "Data is not valid"},
                                           IndicatorCase{-5, 0, "Data is not valid"},
                                           IndicatorCase{22, 1, "0123456789"},
                                           IndicatorCase{40, 1, "0123456789"},
                                           IndicatorCase{SQL_NO_TOTAL, 1, "0123456789"}),
                         [](const auto& info) {
                           // A test name may hold no minus sign, so it is spelt out:
                           // SQL_NULL_DATA, which is -1, gives "IndicatorMinus1Mode0". The mode is
                           // part of the name because 22 and SQL_NO_TOTAL occur in both modes, and
                           // names must be unique.
                           const SQLLEN indicator = info.param.indicator;
                           return "Indicator" + std::string(indicator < 0 ? "Minus" : "") +
                                  std::to_string(indicator < 0 ? -indicator : indicator) + "Mode" +
                                  std::to_string(info.param.mode);
                         });

TEST(WideTextDataTypeTest, NullHasNoItemCountAndAHolderWithoutBufferHoldsNoValue) {
  WideTextDataType text;
  text.Allocate(3, 0);
  EXPECT_EQ(LogicErrorText([&] { text.GetItemCount(); }), "Can't access null object");
  WideTextDataType unbound;
  *unbound.GetIndicatorPointer() = 0;
  // Indicator 0 claims an empty text, not a null, but there is no buffer it could be in, so the
  // holder is invalid.
  EXPECT_EQ(LogicErrorText([&] { unbound.Validate(); }), "Data is not valid");
}

TEST(WideTextDataTypeTest, CopyHoldsExactlyTheCharactersAndTheirLength) {
  WideTextDataType source;
  source.Allocate(4000, 0);
  DriverWrites(source, u"xyz", 6);
  // The copy is sized by the value, not by the source's room for 4000 characters: three characters
  // and the terminator take 8 bytes. Its column size becomes 3, where a holder that was only
  // allocated reports 0.
  WideTextDataType copy(source);
  EXPECT_EQ(*copy.GetIndicatorPointer(), 6);
  EXPECT_EQ(copy.GetColumnSize(), 3u);
  EXPECT_EQ(copy.GetBufferLength(), 8);
  EXPECT_EQ(ToWString(copy), L"xyz");

  WideTextDataType null;
  // Copying a null holder neither throws nor allocates.
  WideTextDataType nullCopy(null);
  EXPECT_TRUE(nullCopy.IsNull());
  EXPECT_EQ(nullCopy.GetDataPointer(), nullptr);
}

TEST(ScalarDataTypeTest, IntegerReadsOnlyAFullValue) {
  IntegerDataType number;
  EXPECT_EQ(number.GetCType(), SQL_C_SLONG);
  EXPECT_EQ(number.GetBufferLength(), 4);
  EXPECT_EQ(number.GetColumnSize(), 0u);
  // A new holder is null until a driver sets the indicator, although its buffer exists from the
  // start.
  EXPECT_EQ(LogicErrorText([&] { number.Value(); }), "Can't access null object");
  *static_cast<std::int32_t*>(number.GetDataPointer()) = -17;
  *number.GetIndicatorPointer() = 4;
  EXPECT_EQ(number.Value(), -17);
  EXPECT_EQ(IntegerDataType(number).Value(), -17);
  *number.GetIndicatorPointer() = 8;
  // The indicator must equal the four bytes of the integer. Copying checks it as well, so an
  // invalid value cannot spread to a second holder.
  EXPECT_EQ(LogicErrorText([&] { number.Value(); }), "Data is not valid");
  EXPECT_EQ(LogicErrorText([&] { IntegerDataType copy(number); }), "Data is not valid");
  // A scalar's buffer is fixed, so Allocate only checks the count: 1 is accepted and changes
  // nothing.
  EXPECT_EQ(LogicErrorText([&] { number.Allocate(2, 0); }), "Item count must be 1");
  EXPECT_NO_THROW(number.Allocate(1, 0));
}

TEST(ScalarDataTypeTest, TimestampIsSixteenBytesAndCopiesNullAsNull) {
  TimestampDataType stamp;
  EXPECT_EQ(stamp.GetCType(), SQL_C_TIMESTAMP);
  EXPECT_EQ(stamp.GetBufferLength(), 16);
  // Null is a valid state to copy, unlike the wrong length above, which makes the integer's copy
  // throw.
  TimestampDataType copy(stamp);
  EXPECT_TRUE(copy.IsNull());
}

}  // namespace
}  // namespace Kelvarin::Rdbms

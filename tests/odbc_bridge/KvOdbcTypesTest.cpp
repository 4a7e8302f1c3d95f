// Text arguments, the parameter value list of an execute and the returned value list.

#include "odbc_bridge/KvOdbcTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/support/ExceptionText.h"

namespace Kelvarin {
namespace {

using ::testing::StartsWith;

using ::Kelvarin::Testing::ExceptionText;

// Checks how values pass between an application's ODBC buffers and the wire. Input parameters are
// collected, written to a buffer and read back by Sent; in the other direction Returned builds a
// value list that ReadReturnedValues stores into bound columns. In both directions a value travels
// as its number, its indicator, a byte count and the bytes, after a leading count of values.
// Numbers start at 1 and index the vectors directly, so element 0 of each vector is an empty
// placeholder. For text arguments, a null pointer or a negative length other than SQL_NTS gives an
// empty string without a terminator.
TEST(KvOdbcTypesTest, TextArgumentsAlwaysEndWithATerminatorThatTheirCountIncludes) {
  const auto* narrow = reinterpret_cast<const SQLCHAR*>("abcdef");
  EXPECT_EQ(CountedNarrowText(nullptr, SQL_NTS), "");
  EXPECT_EQ(CountedNarrowText(narrow, SQL_NTS), std::string("abcdef\0", 7));
  EXPECT_EQ(CountedNarrowText(narrow, 3), std::string("abc\0", 4));
  EXPECT_EQ(CountedNarrowText(narrow, 0), std::string(1, '\0'));
  EXPECT_EQ(CountedNarrowText(narrow, -5), "");
  const auto* wide = reinterpret_cast<const SQLWCHAR*>(u"xyz");
  EXPECT_EQ(CountedWideText(wide, SQL_NTS), std::u16string(u"xyz\0", 4));
  EXPECT_EQ(CountedWideText(wide, 2), std::u16string(u"xy\0", 3));
}

// One value as it was read back from the wire; its bytes are skipped and only their count is kept.
struct SentValue {
  // The position in the parameter vector, starting at 1.
  std::uint16_t number;
  std::int32_t indicator;
  std::uint32_t byteCount;
};

std::vector<SentValue> Sent(const std::vector<BoundParameter>& parameters) {
  std::vector<std::uint8_t> buffer(256);
  BufferView writer(buffer.data(), buffer.size());
  WriteParameterValues(writer, CollectInputParameterValues(parameters));
  // The reader ends where the writer stopped, so reading more than was written fails instead of
  // yielding zeros.
  BufferView reader(buffer.data(), buffer.size() - writer.Remaining());
  std::vector<SentValue> sent(reader.Read<std::uint32_t>());
  for (SentValue& value : sent) {
    // A braced list is evaluated from left to right, so the three reads happen in wire order.
    value = {reader.Read<std::uint16_t>(), reader.Read<std::int32_t>(), reader.Read<std::uint32_t>()};
    // Steps over the bytes, or the next value would be read from the middle of this one.
    reader.ReadBytes(value.byteCount);
  }
  return sent;
}

BoundParameter Input(SQLSMALLINT cType, void* data, std::uint32_t bufferLength, SQLLEN* indicator) {
  return {SQL_PARAM_INPUT, {cType, data, bufferLength, indicator}};
}

TEST(KvOdbcTypesTest, InputValuesCarryTheirBytesAsTheirIndicatorAndBufferSay) {
  // 100 bytes in all, of which the ten digits take 20.
  char16_t wide[50] = u"0123456789";
  char narrow[8] = "abc";
  std::int32_t number = 5;
  // Indicators count bytes, so for wide text this means five characters.
  SQLLEN ten = 10;
  SQLLEN nts = SQL_NTS;
  SQLLEN null = SQL_NULL_DATA;
  SQLLEN zero = 0;
  struct Case {
    BoundParameter parameter;
    std::int32_t indicator;
    std::uint32_t byteCount;
  };
  // For text the indicator stays the length without the terminator, while the byte count adds one
  // character: 10 + 2 = 12 for wide text, 3 + 1 = 4 for narrow. A buffer length above 0 caps the
  // count, so 11 bytes of buffer send 11. NULL sends its indicator and no bytes.
  const std::vector<Case> cases = {
      {Input(SQL_C_WCHAR, wide, 100, &ten), 10, 12},    // the terminator travels too
      {Input(SQL_C_WCHAR, wide, 11, &ten), 10, 11},     // but never past the buffer
      {Input(SQL_C_CHAR, narrow, 8, &nts), 3, 4},       // measured
      {Input(SQL_C_WCHAR, wide, 0, &nts), 20, 22},      // no buffer length given for input data: no bound
      {Input(SQL_C_CHAR, narrow, 8, &null), -1, 0},
      {Input(SQL_C_SLONG, &number, 0, &zero), 0, 4},    // fixed length whatever the buffer length says
      {Input(SQL_C_SLONG, &number, 0, nullptr), 4, 4},  // no indicator: the whole value
      {Input(SQL_C_CHAR, narrow, 8, nullptr), 3, 4},    // no indicator: terminated text
  };
  for (const Case& test : cases) {
    // The placeholder takes position 0, so the parameter under test is number 1.
    std::vector<SentValue> sent = Sent({{}, test.parameter});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, 1);
    EXPECT_EQ(sent[0].indicator, test.indicator);
    EXPECT_EQ(sent[0].byteCount, test.byteCount);
  }
}

TEST(KvOdbcTypesTest, OnlyInputParametersAreSentInNumberOrder) {
  std::int32_t number = 5;
  SQLLEN four = 4;
  BoundParameter output{SQL_PARAM_OUTPUT, {SQL_C_SLONG, &number, 4, &four}};
  // The positions are 1 output, 2 input, 3 unbound and 4 input. The values sent keep the numbers 2
  // and 4 and are not renumbered to close the gaps.
  std::vector<SentValue> sent = Sent({{}, output, Input(SQL_C_SLONG, &number, 4, &four), {}, Input(SQL_C_SLONG, &number, 4, &four)});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].number, 2);
  EXPECT_EQ(sent[1].number, 4);
}

TEST(KvOdbcTypesTest, IndicatorsWithoutAWireFormAreRefused) {
  char bytes[4] = {};
  SQLLEN atExecution = SQL_DATA_AT_EXEC;
  // Any other negative indicator ends in the general message with its number; SQL_NO_TOTAL is -4.
  SQLLEN noTotal = SQL_NO_TOTAL;
  SQLLEN nts = SQL_NTS;
  EXPECT_EQ(ExceptionText([&] { Sent({{}, Input(SQL_C_CHAR, bytes, 4, &atExecution)}); }),
            "SQLBindParameter: SQL_DATA_AT_EXEC not supported");
  EXPECT_EQ(ExceptionText([&] { Sent({{}, Input(SQL_C_CHAR, bytes, 4, &noTotal)}); }),
            "SQLBindParameter: unsupported length: -4");
  // SQL_NTS asks for the length to be measured up to a terminator, which binary data does not
  // have.
  EXPECT_EQ(ExceptionText([&] { Sent({{}, Input(SQL_C_BINARY, bytes, 4, &nts)}); }),
            "Unsupported data type (-2) for SQL_NTS");
  // The last index is 65536, one more than the 16-bit number on the wire can hold. The unbound
  // entries before it are skipped, and the error comes from collecting, before anything is
  // written.
  std::vector<BoundParameter> many(65537);
  many.back() = Input(SQL_C_CHAR, bytes, 4, &nts);
  EXPECT_EQ(ExceptionText([&] { CollectInputParameterValues(many); }), "65536 is out of range: > 65535");
}

// A returned value list of (index, indicator, bytes) entries.
std::vector<std::uint8_t> Returned(const std::vector<std::tuple<std::uint16_t, std::int32_t, std::string>>& values) {
  std::vector<std::uint8_t> buffer(256);
  BufferView writer(buffer.data(), buffer.size());
  writer.Write(static_cast<std::uint32_t>(values.size()));
  for (const auto& [index, indicator, bytes] : values) {
    writer.Write(index);
    writer.Write(indicator);
    // Writes the byte count and then the bytes, so a terminator must be part of the string if it
    // is to be sent.
    writer.WriteNarrowText(bytes);
  }
  // Keeps only the written part, so a reader over the result ends with the last value.
  buffer.resize(buffer.size() - writer.Remaining());
  return buffer;
}

TEST(KvOdbcTypesTest, ReturnedValuesLandInTheBindingsTheirIndexNames) {
  // Filled beforehand, so that the text and its terminator are seen to be written.
  char text[8] = "zzzzzzz";
  SQLLEN textIndicator = 0;
  std::int32_t number = 0;
  SQLLEN numberIndicator = 0;
  // The number's buffer length of 0 does not matter: a fixed-length type is stored in full.
  std::vector<BoundColumn> columns = {{}, {SQL_C_CHAR, text, 8, &textIndicator}, {SQL_C_SLONG, &number, 0, &numberIndicator}};
  std::int32_t seven = 7;
  // Column 2 is sent before column 1, so values must be placed by their index and not by their
  // order in the list.
  std::vector<std::uint8_t> bytes =
      Returned({{2, 4, std::string(reinterpret_cast<char*>(&seven), 4)}, {1, 3, std::string("abc\0", 4)}});
  BufferView reader(bytes.data(), bytes.size());
  // False means that no value had to be cut.
  EXPECT_FALSE(ReadReturnedValues(reader, columns));
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(textIndicator, 3);
  EXPECT_EQ(number, 7);

  bytes = Returned({{1, SQL_NULL_DATA, ""}});
  // The view points into the vector's memory, which the assignment above may have replaced, so it
  // is made anew each time.
  reader = BufferView(bytes.data(), bytes.size());
  EXPECT_FALSE(ReadReturnedValues(reader, columns));
  EXPECT_EQ(textIndicator, SQL_NULL_DATA);
  EXPECT_STREQ(text, "abc");  // a NULL sets the indicator only

  // Only columns 1 and 2 are bound. An index past the vector must be refused before it is used,
  // with an error that names it.
  bytes = Returned({{7, 1, "x"}});
  reader = BufferView(bytes.data(), bytes.size());
  EXPECT_THAT(ExceptionText([&] { ReadReturnedValues(reader, columns); }), ::testing::HasSubstr("7"));
  // Index 0 is the placeholder and never a valid target, so it counts as a broken precondition.
  bytes = Returned({{0, 1, "x"}});
  reader = BufferView(bytes.data(), bytes.size());
  EXPECT_THAT(ExceptionText([&] { ReadReturnedValues(reader, columns); }),
              StartsWith("Precondition failed at src/odbc_bridge/KvOdbcTypes.cpp:"));
}

TEST(KvOdbcTypesTest, AReturnedValueLongerThanItsBufferIsCutWithATerminator) {
  char narrow[4] = {};
  char16_t wide[3] = {};
  unsigned char binary[2] = {};
  // Buffer lengths are in bytes, so 6 is three wide characters. The null indicators leave the
  // return value as the only sign that something was cut.
  std::vector<BoundColumn> columns = {{}, {SQL_C_CHAR, narrow, 4, nullptr}, {SQL_C_WCHAR, wide, 6, nullptr},
                                      {SQL_C_BINARY, binary, 2, nullptr}};
  // The wide text is spelled out byte by byte, lowest byte first: four characters and a terminator
  // make 10 bytes, while its indicator of 8 leaves the terminator out.
  std::vector<std::uint8_t> bytes = Returned({{1, 6, std::string("abcdef\0", 7)},
                                              {2, 8, std::string("a\0b\0c\0d\0\0\0", 10)},
                                              {3, 3, "xyz"}});
  BufferView reader(bytes.data(), bytes.size());
  // True as soon as values were cut, which is not an error: the parts that fit are stored.
  EXPECT_TRUE(ReadReturnedValues(reader, columns));
  // Cut text gives up its last character's room to the terminator: 4 bytes keep "abc", and 6 bytes
  // of wide text keep two characters.
  EXPECT_EQ(std::string(narrow, 4), std::string("abc\0", 4));
  EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"ab\0", 3));
  // Binary data gets no terminator, so both bytes hold data.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(binary), 2), "xy");
}

}  // namespace
}  // namespace Kelvarin

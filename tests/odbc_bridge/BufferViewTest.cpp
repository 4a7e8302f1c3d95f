// The wire format byte for byte: framing, composite fields, bounds and checked narrowing.

#include "odbc_bridge/BufferView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "odbc_bridge/NarrowOrThrow.h"
#include "odbc_bridge/ShmRequestCode.h"
#include "tests/support/ExceptionText.h"

namespace Kelvarin {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

using ::Kelvarin::Testing::ExceptionText;

// The bytes of a message written over a buffer of `capacity` bytes.
std::vector<std::uint8_t> Message(std::uint32_t code, const std::function<void(BufferView&)>& fields,
                                  std::size_t capacity = 64) {
  std::vector<std::uint8_t> buffer(capacity);
  BufferView message = BufferView::StartMessage(buffer.data(), buffer.size());
  message.Write(code);
  fields(message);
  message.FinishMessage();
  buffer.resize(buffer.size() - message.Remaining());
  return buffer;
}

TEST(BufferViewTest, RequestsAreFramedByTheirLengthAndCode) {
  EXPECT_THAT(Message(static_cast<std::uint32_t>(ShmRequest::AllocEnv), [](BufferView&) {}),
              ElementsAre(4, 0, 0, 0, 6, 0, 0, 0));
  EXPECT_THAT(Message(static_cast<std::uint32_t>(ShmRequest::FreeStmt),
                      [](BufferView& fields) {
                        fields.Write<std::int32_t>(5);
                        fields.Write<std::uint16_t>(0);
                      }),
              ElementsAre(10, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 0, 0));
}

TEST(BufferViewTest, CompositeFieldsHaveTheirLayout) {
  // SQLErrorA with only a statement handle: two absent handles, one present, the length.
  EXPECT_THAT(Message(0,
                      [](BufferView& fields) {
                        fields.WriteOptionalHandle(std::nullopt);
                        fields.WriteOptionalHandle(std::nullopt);
                        fields.WriteOptionalHandle(7);
                        fields.Write<std::int16_t>(256);
                      }),
              ElementsAre(13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 1));
  EXPECT_THAT(Message(0, [](BufferView& fields) { fields.WriteWideText(u"ab"); }),
              ElementsAre(12, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0));
  EXPECT_THAT(Message(0, [](BufferView& fields) { fields.WriteBufferDescriptor(3, 3000000000LL, -8); }),
              ElementsAre(12, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8, 0xFF));

  std::vector<std::uint8_t> buffer(64);
  BufferView writer(buffer.data(), buffer.size());
  writer.WriteValueRecord(ValueRecord{4, -5, "n", u"wide"});
  writer.WriteChoice({1, 13});
  BufferView reader(buffer.data(), buffer.size());
  ValueRecord value = reader.ReadValueRecord();
  EXPECT_EQ(value.tag, 4u);
  EXPECT_EQ(value.integer, -5);
  EXPECT_EQ(value.narrow, "n");
  EXPECT_EQ(value.wide, u"wide");
  TwoWayChoice choice = reader.ReadChoice();
  EXPECT_EQ(choice.choice, 1u);
  EXPECT_EQ(choice.value, 13u);
}

TEST(BufferViewTest, AFieldThatExactlyFillsTheRestIsWrittenOneByteMoreIsRefused) {
  std::uint8_t buffer[6];
  BufferView view(buffer, sizeof buffer);
  view.Write<std::uint32_t>(1);
  view.Write<std::uint16_t>(2);
  EXPECT_EQ(view.Remaining(), 0u);
  EXPECT_EQ(ExceptionText([&] { view.Write<std::uint8_t>(3); }),
            "attempted to write 1 bytes to a buffer with room for only 0");
}

TEST(BufferViewTest, ReadsPastTheEndAndSubViewsBeyondItAreBrokenInvariants) {
  std::uint8_t buffer[8] = {3, 0, 0, 0, 2, 0, 0, 0};
  BufferView short_(buffer, 3);
  EXPECT_THAT(ExceptionText([&] { short_.Read<std::uint32_t>(); }),
              StartsWith("Precondition failed at src/odbc_bridge/BufferView.cpp:"));
  BufferView whole(buffer, sizeof buffer);
  whole.Read<std::uint32_t>();
  EXPECT_THAT(ExceptionText([&] { whole.ReadSubView(5); }),
              StartsWith("Precondition failed at src/odbc_bridge/BufferView.cpp:"));
  EXPECT_EQ(ExceptionText([&] { whole.ReadChoice(); }), "Invalid index 2 for variant of size 2");
}

TEST(NarrowOrThrowTest, NamesTheValueAndTheBoundItBreaks) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { NarrowOrThrow<std::int32_t>(std::int64_t{3000000000}); }, "3000000000 is out of range: > 2147483647"},
      {[] { NarrowOrThrow<std::int32_t>(std::int64_t{-3000000000}); }, "-3000000000 is out of range: < -2147483648"},
      {[] { NarrowOrThrow<std::uint32_t>(std::int64_t{-1}); }, "-1 is out of range: < 0"},
      {[] { NarrowOrThrow<std::uint32_t>(std::uint64_t{4294967296}); }, "4294967296 is out of range: > 4294967295"},
      {[] { NarrowOrThrow<std::int64_t>(std::uint64_t{9223372036854775808u}); },
       "9223372036854775808 is out of range: > 9223372036854775807"},
      {[] { NarrowOrThrow<std::int16_t>(std::int64_t{40000}); }, "40000 is out of range: > 32767"},
      {[] { NarrowOrThrow<std::uint16_t>(std::size_t{65536}); }, "65536 is out of range: > 65535"},
  };
  for (const auto& [narrow, text] : cases) EXPECT_EQ(ExceptionText(narrow), text);
  EXPECT_EQ(NarrowOrThrow<std::int32_t>(std::int64_t{-2147483648}), -2147483647 - 1);
}

}  // namespace
}  // namespace Kelvarin

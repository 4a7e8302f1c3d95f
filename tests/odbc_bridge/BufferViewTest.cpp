// The wire format byte for byte: framing, composite fields, bounds and checked narrowing.

#include "odbc_bridge/BufferView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "odbc_bridge/NarrowOrThrow.h"
#include "odbc_bridge/OdbcCallError.h"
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
  // The null third member means that no IMessageRoom is asked for space; the capacity alone bounds
  // the message.
  BufferView message = BufferView::StartMessage({buffer.data(), buffer.size(), nullptr});
  message.Write(code);
  fields(message);
  // The length can be filled in only once the fields are written, so this comes last.
  message.FinishMessage();
  // Cuts the buffer to what was written: with 56 of 64 bytes remaining, 8 are kept.
  buffer.resize(buffer.size() - message.Remaining());
  return buffer;
}

TEST(BufferViewTest, RequestsAreFramedByTheirLengthAndCode) {
  // The length counts what follows it and not its own four bytes, so a request with only a code
  // has length 4.
  EXPECT_THAT(Message(static_cast<std::uint32_t>(ShmRequest::AllocEnv), [](BufferView&) {}),
              ElementsAre(4, 0, 0, 0, 6, 0, 0, 0));
  // 4 bytes of code, 4 of handle and 2 of option make 10. Numbers go out lowest byte first and
  // without padding.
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
                        // An absent handle is a single 0 byte; a present one is a 1 byte and four
                        // bytes of handle. With the code and the 16-bit length that makes 4 + 1 +
                        // 1 + 5 + 2 = 13.
                        fields.WriteOptionalHandle(std::nullopt);
                        fields.WriteOptionalHandle(std::nullopt);
                        fields.WriteOptionalHandle(7);
                        fields.Write<std::int16_t>(256);
                      }),
              ElementsAre(13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 1));
  // The text is preceded by its count of UTF-16 units, here 2 and not 4 bytes, and no terminator
  // follows.
  EXPECT_THAT(Message(0, [](BufferView& fields) { fields.WriteWideText(u"ab"); }),
              ElementsAre(12, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0));
  // A buffer length beyond 32 bits is clamped and not refused: 3000000000 goes out as 2147483647,
  // the bytes FF FF FF 7F. The types before and after it take two bytes each, so -8 is F8 FF.
  EXPECT_THAT(Message(0, [](BufferView& fields) { fields.WriteBufferDescriptor(3, 3000000000LL, -8); }),
              ElementsAre(12, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8, 0xFF));

  std::vector<std::uint8_t> buffer(64);
  // A view made directly over a buffer has no length field. Writer and reader each keep their own
  // position, so the reader starts at the first byte and must read in the order of the writes.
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
  // Six bytes hold a 32-bit and a 16-bit field exactly, which would fail if either were padded.
  std::uint8_t buffer[6];
  BufferView view(buffer, sizeof buffer);
  view.Write<std::uint32_t>(1);
  view.Write<std::uint16_t>(2);
  EXPECT_EQ(view.Remaining(), 0u);
  EXPECT_EQ(ExceptionText([&] { view.Write<std::uint8_t>(3); }),
            "attempted to write 1 bytes to a buffer with room for only 0");
}

TEST(BufferViewTest, ReadsPastTheEndAndSubViewsBeyondItAreBrokenInvariants) {
  // Two little-endian numbers, 3 and 2. The second serves below as a choice index that is out of
  // range.
  std::uint8_t buffer[8] = {3, 0, 0, 0, 2, 0, 0, 0};
  BufferView short_(buffer, 3);
  EXPECT_THAT(ExceptionText([&] { short_.Read<std::uint32_t>(); }),
              StartsWith("Precondition failed at src/odbc_bridge/BufferView.cpp:"));
  BufferView whole(buffer, sizeof buffer);
  whole.Read<std::uint32_t>();
  // Four bytes are left after the first read, so a sub-view of five does not fit.
  EXPECT_THAT(ExceptionText([&] { whole.ReadSubView(5); }),
              StartsWith("Precondition failed at src/odbc_bridge/BufferView.cpp:"));
  // The refused sub-view has not moved the position, so this reads the 2 behind it. Only the
  // indexes 0 and 1 are valid.
  EXPECT_EQ(ExceptionText([&] { whole.ReadChoice(); }), "Invalid index 2 for variant of size 2");
}

// Memory reserved as far as a test says, and no further than its limit, as a shared-memory
// folder with that much room would give it; it notes each end it is asked for.
class TestRoom final : public IMessageRoom {
 public:
  TestRoom(std::uint64_t reserved, std::uint64_t limit) : reserved_(reserved), limit_(limit) {}
  std::uint64_t Reserved() const override { return reserved_; }
  std::uint64_t Reserve(std::uint64_t end) override {
    // Noted before the limit is checked, so a refused request is seen in the list too.
    asked.push_back(end);
    if (end > limit_) throw OdbcCallError("HY001", "no room for " + std::to_string(end));
    // Grants exactly the end asked for, which keeps the numbers in the tests predictable.
    return reserved_ = end;
  }
  std::vector<std::uint64_t> asked;

 private:
  // End of the reserved bytes, counted from the start of the buffer; a refused request leaves it
  // unchanged.
  std::uint64_t reserved_;
  std::uint64_t limit_;
};

TEST(BufferViewTest, AMessageReservesBeforeItWritesPastTheReservedBytesAndARefusalWritesNothing) {
  // The filler shows afterwards which bytes were never written.
  std::vector<std::uint8_t> buffer(64, 0xEE);
  TestRoom room(16, 40);
  BufferView message = BufferView::StartMessage({buffer.data(), buffer.size(), &room});
  // Length field and number end at byte 12, within the 16 reserved, so the room is not asked.
  message.Write<std::uint64_t>(1);
  EXPECT_TRUE(room.asked.empty());
  // This one would end at 20, past the 16, so exactly 20 is asked for first.
  message.Write<std::uint64_t>(2);
  EXPECT_THAT(room.asked, ElementsAre(20));
  // The argument counts from the current position: 20 + 12 = 32.
  message.ReserveAhead(12);
  EXPECT_THAT(room.asked, ElementsAre(20, 32));
  const std::uint8_t fields[24] = {};
  // 20 + 24 = 44 is over the limit of 40, and the refusal must come before the first byte is
  // copied.
  EXPECT_EQ(ExceptionText([&] { message.WriteBytes(fields, sizeof fields); }), "no room for 44");
  // 20 + 100 would pass the end of the buffer, so the request is cut to its 64 bytes, which the
  // room still refuses.
  EXPECT_EQ(ExceptionText([&] { message.ReserveAhead(100); }), "no room for 64");
  EXPECT_TRUE(std::all_of(buffer.begin() + 20, buffer.end(), [](std::uint8_t byte) { return byte == 0xEE; }));
}

// The reply to a request that found no room must not need room itself; a failure of the
// request's call carries its SQLSTATE and the system's error after the message, which older
// readers leave unread.
TEST(BufferViewTest, AServerErrorReplyStaysWithinTheReservedBytesAndCarriesItsStateAndSystemError) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  TestRoom room(32, 64);
  // Only the message text gives way. Of the 32 reserved bytes, the length and type take 8, the
  // text's count 4, the state with its count 9 and the system error 4, which leaves 7: "no room".
  WriteServerErrorReply({buffer.data(), buffer.size(), &room}, "no room for the reply", "HY001", ENOSPC);
  EXPECT_TRUE(room.asked.empty());
  EXPECT_TRUE(std::all_of(buffer.begin() + 32, buffer.end(), [](std::uint8_t byte) { return byte == 0xEE; }));
  BufferView reply(buffer.data(), 32);
  // 32 bytes less the length field itself.
  EXPECT_EQ(reply.Read<std::uint32_t>(), 28u);
  EXPECT_EQ(reply.Read<ReplyType>(), ReplyType::ServerError);
  EXPECT_EQ(reply.ReadNarrowText(), "no room");
  EXPECT_EQ(reply.ReadNarrowText(), "HY001");
  EXPECT_EQ(reply.Read<std::int32_t>(), ENOSPC);
}

TEST(NarrowOrThrowTest, NamesTheValueAndTheBoundItBreaks) {
  // The comparison is by value across signedness: -1 into an unsigned type is reported as below 0
  // and not as a huge number.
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
  // The bound itself is accepted. It is spelled as a subtraction because 2147483648 does not fit
  // an int before the minus is applied.
  EXPECT_EQ(NarrowOrThrow<std::int32_t>(std::int64_t{-2147483648}), -2147483647 - 1);
}

}  // namespace
}  // namespace Kelvarin

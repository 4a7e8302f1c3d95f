#pragma once
// The bounded cursor over a channel's shared bytes (or a copy of them) through which the
// shared-memory client and the ODBC server program write requests and replies and read them
// back. Integers are little-endian, fields follow each other without padding. A write that does
// not fit throws BufferViewOverflowException; a read past the end is a broken invariant
// (precondition failure).
//
// A message is a uint32 length (the bytes after it), a uint32 request code or reply type, then
// the fields. Reply types: 0 result, 1 server error (a narrow text with the message).

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Precondition.h"

namespace Kelvarin {

static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

class BufferViewOverflowException : public std::runtime_error {
 public:
  BufferViewOverflowException(std::uint64_t needed, std::uint64_t remaining);
};

enum class ReplyType : std::uint32_t { Result = 0, ServerError = 1 };

// The tag of a value record: what its integer or text stands for.
enum class ValueTag : std::uint32_t { Int16 = 0, Int32 = 1, UInt32 = 2, NarrowText = 3, WideText = 4 };

// One tagged value (options, attributes, information values, diagnostic fields). All four parts
// always travel, whatever the tag.
struct ValueRecord {
  std::uint32_t tag = static_cast<std::uint32_t>(ValueTag::UInt32);
  std::int64_t integer = 0;
  std::string narrow;
  std::u16string wide;
};

// The answer to the create-server-thread request: choice 0 with a thread id, 1 with an error code.
struct TwoWayChoice {
  std::uint32_t choice = 0;
  std::uint32_t value = 0;
};

class BufferView {
 public:
  BufferView() = default;
  BufferView(void* start, std::uint64_t size);
  BufferView(const void* start, std::uint64_t size) : BufferView(const_cast<void*>(start), size) {}

  // A message over a whole channel buffer: the length placeholder is written at once, and
  // FinishMessage fills it with the number of bytes written after it.
  static BufferView StartMessage(void* buffer, std::uint64_t capacity);
  void FinishMessage();

  std::uint64_t Remaining() const { return remaining_; }
  const std::uint8_t* Position() const { return position_; }

  template <typename Integer>
  void Write(Integer value) {
    static_assert(std::is_integral_v<Integer> || std::is_enum_v<Integer>);
    WriteBytes(&value, sizeof value);
  }
  void WriteBytes(const void* bytes, std::uint64_t count);
  void WriteNarrowText(std::string_view text);
  void WriteWideText(std::u16string_view text);
  void WriteOptionalHandle(std::optional<std::int32_t> handle);
  void WriteValueRecord(const ValueRecord& value);
  // A buffer the server is to fill or read: its number, its length (clamped to the int32 range)
  // and its C type.
  void WriteBufferDescriptor(std::uint16_t number, std::int64_t bufferLength, std::int16_t cType);
  void WriteChoice(const TwoWayChoice& choice);

  template <typename Integer>
  Integer Read() {
    static_assert(std::is_integral_v<Integer> || std::is_enum_v<Integer>);
    Integer value;
    std::memcpy(&value, ReadBytes(sizeof value), sizeof value);
    return value;
  }
  // The next `count` bytes, in place.
  const std::uint8_t* ReadBytes(std::uint64_t count);
  std::string ReadNarrowText();
  std::u16string ReadWideText();
  std::optional<std::int32_t> ReadOptionalHandle();
  ValueRecord ReadValueRecord();
  TwoWayChoice ReadChoice();
  BufferView ReadSubView(std::uint64_t length);
  // Copies what is left and leaves the view empty.
  std::vector<std::uint8_t> TakeRemaining();

 private:
  std::uint8_t* start_ = nullptr;
  std::uint8_t* position_ = nullptr;
  std::uint64_t remaining_ = 0;
  std::uint8_t* lengthFieldEnd_ = nullptr;  // messages only
};

// Writes a server-error reply over the buffer: type 1 and the message, cut to fit.
void WriteServerErrorReply(void* buffer, std::uint64_t capacity, std::string_view message);

}  // namespace Kelvarin

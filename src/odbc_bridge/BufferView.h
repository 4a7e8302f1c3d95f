#pragma once
// The bounded cursor over a channel's shared bytes (or a copy of them) through which the
// shared-memory client and the ODBC server program write requests and replies and read them
// back. Integers are little-endian, fields follow each other without padding. A write that does
// not fit throws BufferViewOverflowException; a read past the end is a broken invariant
// (precondition failure).
//
// A channel's shared memory is backed by pages only as far as they have been reserved: a page
// touched before then faults the process when the shared-memory folder has no room. A message
// written into a channel therefore reserves the bytes it is about to write first, and a reader
// reads only bytes the writer reserved.
//
// A message is a uint32 length (the bytes after it), a uint32 request code or reply type, then
// the fields. Reply types: 0 result, 1 server error (a narrow text with the message; see
// WriteServerErrorReply).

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

// Memory whose bytes must be reserved before they are first touched, reserved from its start.
class IMessageRoom {
 public:
  // How many bytes from the start are reserved.
  virtual std::uint64_t Reserved() const = 0;
  // Reserves at least the first `end` bytes (at most the capacity) and returns how many are
  // reserved now; throws OdbcCallError when they cannot be.
  virtual std::uint64_t Reserve(std::uint64_t end) = 0;

 protected:
  ~IMessageRoom() = default;
};

// A buffer that messages are written into and read from.
struct MessageBuffer {
  std::uint8_t* bytes = nullptr;
  std::uint64_t capacity = 0;
  IMessageRoom* room = nullptr;  // none: ordinary memory, all of it usable

  // The bytes that may be read or written without reserving more.
  std::uint64_t Reserved() const;
  // Reserves the first `end` bytes (at most the capacity) before anything is written there.
  void Reserve(std::uint64_t end) const;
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

  // A message over a whole buffer: the length placeholder is written at once, and FinishMessage
  // fills it with the number of bytes written after it. A write past the reserved bytes
  // reserves more first.
  static BufferView StartMessage(const MessageBuffer& buffer);
  void FinishMessage();
  // Reserves the next `count` bytes (at most what remains) now, so that writing them cannot
  // fail for want of room; throws OdbcCallError when they cannot be.
  void ReserveAhead(std::uint64_t count);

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
  IMessageRoom* room_ = nullptr;            // messages in reserved memory only
  std::uint8_t* reservedEnd_ = nullptr;     // written bytes must lie before it
};

// Writes a server-error reply over the buffer's reserved bytes: type 1, the message cut to fit,
// and for a failure that belongs to the request's call (OdbcCallError) its SQLSTATE and the
// system's error behind it (an int32, 0 for none). Readers that do not know them ignore them, as
// they ignore whatever follows the message.
void WriteServerErrorReply(const MessageBuffer& buffer, std::string_view message, std::string_view state = {},
                           std::int32_t systemError = 0);

}  // namespace Kelvarin

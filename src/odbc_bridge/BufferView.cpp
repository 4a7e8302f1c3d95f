/*
 * Moves a cursor over a block of bytes to write and read length-prefixed messages. The typed
 * writers all end in WriteBytes, which checks the bounds, reserves memory where needed and
 * advances; the typed readers end in ReadBytes in the same way. Position and remaining count
 * change together, so their sum stays at the end of the view. A message begins with StartMessage
 * and is complete only after FinishMessage has filled in its length. Readers must take the fields
 * in the order they were written, since nothing in the bytes names them.
 */
#include "odbc_bridge/BufferView.h"

#include <algorithm>
#include <limits>

#include "odbc_bridge/NarrowOrThrow.h"

namespace Kelvarin {

BufferViewOverflowException::BufferViewOverflowException(std::uint64_t needed, std::uint64_t remaining)
    : std::runtime_error("attempted to write " + std::to_string(needed) + " bytes to a buffer with room for only " +
                         std::to_string(remaining)) {}

std::uint64_t MessageBuffer::Reserved() const {
  // Capped because the room may report more bytes than this buffer spans.
  return room != nullptr ? std::min(room->Reserved(), capacity) : capacity;
}

void MessageBuffer::Reserve(std::uint64_t end) const {
  if (room != nullptr && end > room->Reserved()) room->Reserve(std::min(end, capacity));
}

// The whole range counts as reserved from the start, so a plain view does not ask for room.
BufferView::BufferView(void* start, std::uint64_t size)
    : start_(static_cast<std::uint8_t*>(start)), position_(start_), remaining_(size), reservedEnd_(start_ + size) {}

BufferView BufferView::StartMessage(const MessageBuffer& buffer) {
  BufferView view(buffer.bytes, buffer.capacity);
  // Room and reserved end must be set before the placeholder is written, as that write may already
  // have to reserve.
  view.room_ = buffer.room;
  view.reservedEnd_ = view.start_ + buffer.Reserved();
  view.Write<std::uint32_t>(0);
  view.lengthFieldEnd_ = view.position_;
  return view;
}

void BufferView::ReserveAhead(std::uint64_t count) {
  // Reservations are counted from the start of the buffer, not from the cursor. At offset 4 with
  // 60 bytes remaining, a request for 100 gives 64.
  const std::uint64_t end = static_cast<std::uint64_t>(position_ - start_) + std::min(count, remaining_);
  if (start_ + end <= reservedEnd_) return;
  KV_PRECONDITION(room_ != nullptr);
  reservedEnd_ = start_ + room_->Reserve(end);
}

void BufferView::FinishMessage() {
  KV_PRECONDITION(lengthFieldEnd_ != nullptr);
  // Counts only the bytes after the length field: a message of just a request code has length 4.
  auto length = NarrowOrThrow<std::uint32_t>(static_cast<std::int64_t>(position_ - lengthFieldEnd_));
  std::memcpy(lengthFieldEnd_ - sizeof length, &length, sizeof length);
}

void BufferView::WriteBytes(const void* bytes, std::uint64_t count) {
  // Both steps that can throw come before the copy, so after a failure the cursor and the
  // remaining count are unchanged.
  if (count > remaining_) throw BufferViewOverflowException(count, remaining_);
  if (position_ + count > reservedEnd_) ReserveAhead(count);
  // An empty text may have a null data pointer, which memcpy must not get even for zero bytes.
  if (count > 0) std::memcpy(position_, bytes, count);
  position_ += count;
  remaining_ -= count;
}

void BufferView::WriteNarrowText(std::string_view text) {
  Write(NarrowOrThrow<std::uint32_t>(text.size()));
  WriteBytes(text.data(), text.size());
}

void BufferView::WriteWideText(std::u16string_view text) {
  // The count is in UTF-16 code units, not bytes: u"ab" writes 2 and then four bytes.
  Write(NarrowOrThrow<std::uint32_t>(text.size()));
  WriteBytes(text.data(), text.size() * sizeof(char16_t));
}

void BufferView::WriteOptionalHandle(std::optional<std::int32_t> handle) {
  // The flag byte is always present, so an absent handle takes one byte and a present one five.
  Write<std::uint8_t>(handle.has_value() ? 1 : 0);
  if (handle.has_value()) Write(*handle);
}

void BufferView::WriteValueRecord(const ValueRecord& value) {
  Write(value.tag);
  Write(value.integer);
  WriteNarrowText(value.narrow);
  WriteWideText(value.wide);
}

void BufferView::WriteBufferDescriptor(std::uint16_t number, std::int64_t bufferLength, std::int16_t cType) {
  Write(number);
  // Clamped rather than refused: 5000000000 is sent as 2147483647.
  Write(static_cast<std::int32_t>(std::clamp<std::int64_t>(bufferLength, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max())));
  Write(cType);
}

void BufferView::WriteChoice(const TwoWayChoice& choice) {
  Write(choice.choice);
  Write(choice.value);
}

// The pointer refers to the viewed memory itself, so it is valid only as long as that is. It may
// be unaligned, which is why the readers copy from it.
const std::uint8_t* BufferView::ReadBytes(std::uint64_t count) {
  KV_PRECONDITION(count <= remaining_);
  const std::uint8_t* bytes = position_;
  position_ += count;
  remaining_ -= count;
  return bytes;
}

std::string BufferView::ReadNarrowText() {
  auto count = Read<std::uint32_t>();
  const std::uint8_t* bytes = ReadBytes(count);
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

std::u16string BufferView::ReadWideText() {
  auto count = Read<std::uint32_t>();
  // The count is widened before multiplying so that the largest uint32 count cannot wrap to a
  // small size.
  const std::uint8_t* bytes = ReadBytes(std::uint64_t{count} * sizeof(char16_t));
  std::u16string text(count, u'\0');
  std::memcpy(text.data(), bytes, std::uint64_t{count} * sizeof(char16_t));
  return text;
}

std::optional<std::int32_t> BufferView::ReadOptionalHandle() {
  if (Read<std::uint8_t>() == 0) return std::nullopt;
  return Read<std::int32_t>();
}

ValueRecord BufferView::ReadValueRecord() {
  ValueRecord value;
  value.tag = Read<std::uint32_t>();
  value.integer = Read<std::int64_t>();
  value.narrow = ReadNarrowText();
  value.wide = ReadWideText();
  return value;
}

TwoWayChoice BufferView::ReadChoice() {
  TwoWayChoice choice;
  choice.choice = Read<std::uint32_t>();
  // The index comes from the bytes read, so a bad one is an ordinary exception, not a broken
  // precondition.
  if (choice.choice > 1) {
    throw std::runtime_error("Invalid index " + std::to_string(choice.choice) + " for variant of size 2");
  }
  choice.value = Read<std::uint32_t>();
  return choice;
}

BufferView BufferView::ReadSubView(std::uint64_t length) {
  KV_PRECONDITION(length <= remaining_);
  // The new view shares the bytes, while this one moves past them at once, however much of the
  // sub-view gets read.
  BufferView sub(position_, length);
  position_ += length;
  remaining_ -= length;
  return sub;
}

std::vector<std::uint8_t> BufferView::TakeRemaining() {
  std::vector<std::uint8_t> bytes(position_, position_ + remaining_);
  position_ += remaining_;
  remaining_ = 0;
  return bytes;
}

void WriteServerErrorReply(const MessageBuffer& buffer, std::string_view message, std::string_view state,
                           std::int32_t systemError) {
  // Only what is reserved already: the reply of a request that met a full shared-memory folder
  // must not need room itself.
  const std::uint64_t room = buffer.Reserved();
  // Length, type, the message's count, and the state with its count and the system's error.
  const std::uint64_t framing =
      3 * sizeof(std::uint32_t) + (state.empty() ? 0 : sizeof(std::uint32_t) + state.size() + sizeof systemError);
  // Without space for the fixed parts nothing is written, not even a length. With the state
  // "HY000" they take 12 + 4 + 5 + 4 = 25 bytes, so 40 reserved bytes leave 15 for the message.
  if (room < framing) return;
  // With the capacity cut to the reserved bytes and no room given, none of the writes below can
  // trigger a reservation.
  BufferView reply = BufferView::StartMessage({buffer.bytes, room, nullptr});
  reply.Write(ReplyType::ServerError);
  reply.WriteNarrowText(message.substr(0, room - framing));
  if (!state.empty()) {
    reply.WriteNarrowText(state);
    reply.Write(systemError);
  }
  reply.FinishMessage();
}

}  // namespace Kelvarin

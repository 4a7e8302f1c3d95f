/*
 * Converts text between the application's narrow or wide buffers and the engine's UTF-8. Incoming
 * text is read by length or up to its terminator; outgoing text goes through Put, which cuts it to
 * the buffer, and the two PutText forms differ just in the width of the length they store.
 */
#include "testing/tdlite/driver/DriverText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Text.h"

namespace Kelvarin::Testing::TdLite::Driver {

std::string FromNarrow(const SQLCHAR* text, SQLINTEGER length) {
  if (!text) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  return length == SQL_NTS || length < 0 ? std::string(chars) : std::string(chars, static_cast<std::size_t>(length));
}

std::string FromWide(const SQLWCHAR* text, SQLINTEGER length) {
  if (!text) return {};
  std::ptrdiff_t count = length == SQL_NTS || length < 0 ? -1 : length;
  return Platform::ToUtf8(Platform::FromSqlWide(text, count));
}

std::string FromApplication(const void* text, SQLINTEGER length, Encoding encoding) {
  return encoding == Encoding::Wide ? FromWide(static_cast<const SQLWCHAR*>(text), length)
                                    : FromNarrow(static_cast<const SQLCHAR*>(text), length);
}

std::u16string ToUtf16(const std::string& text) { return Platform::ToSqlWide(Platform::FromUtf8(text)); }

namespace {

// Writes and returns the full length in the caller's unit.
bool Put(const std::string& text, void* buffer, SQLLEN capacity, Encoding encoding, LengthUnit unit, SQLLEN& full) {
  if (encoding == Encoding::Narrow) {
    full = static_cast<SQLLEN>(text.size());
    // Without a buffer the caller asks for the length alone, so nothing counts as cut. A buffer
    // without room counts as cut.
    if (!buffer || capacity <= 0) return buffer == nullptr;
    std::size_t room = static_cast<std::size_t>(capacity) - 1;
    std::size_t n = std::min(room, text.size());
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = '\0';
    return n == text.size();
  }
  std::u16string wide = ToUtf16(text);
  SQLLEN unitSize = unit == LengthUnit::Bytes ? static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 1;
  full = static_cast<SQLLEN>(wide.size()) * unitSize;
  if (!buffer || capacity <= 0) return buffer == nullptr;
  // One unit is kept for the terminator. With 7 bytes, the division gives 3 units, so 2 units of
  // text fit.
  std::size_t roomUnits = static_cast<std::size_t>(capacity / unitSize);
  if (roomUnits == 0) return false;
  std::size_t n = std::min(roomUnits - 1, wide.size());
  // A cut right after a high surrogate would leave half a character, so that unit is dropped too.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;  // keep pairs whole
  std::memcpy(buffer, wide.data(), n * sizeof(SQLWCHAR));
  static_cast<SQLWCHAR*>(buffer)[n] = 0;
  return n == wide.size();
}

}  // namespace

bool PutText(const std::string& text, void* buffer, SQLLEN capacity, Encoding encoding, LengthUnit unit, SQLLEN* length) {
  SQLLEN full = 0;
  bool fits = Put(text, buffer, capacity, encoding, unit, full);
  if (length) *length = full;
  return fits;
}

bool PutText(const std::string& text, void* buffer, SQLLEN capacity, Encoding encoding, LengthUnit unit,
             SQLSMALLINT* length) {
  SQLLEN full = 0;
  bool fits = Put(text, buffer, capacity, encoding, unit, full);
  // A longer length is reported as 32767, because a plain cast could turn it negative.
  if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, std::numeric_limits<SQLSMALLINT>::max()));
  return fits;
}

}  // namespace Kelvarin::Testing::TdLite::Driver

#pragma once
// A text held in a buffer of its own (UTF-16 for ODBC wide text). Allocating n items gives room
// for n characters and a terminator; the buffer grows when a value fetched longer is read whole.
// The indicator is a byte count, -1 for NULL and -4 when the driver did not report the length. A
// value that fills the buffer was cut by the driver and is refused on read (mode 0): nothing is
// repaired silently.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "odbc_client/ColumnData.h"
#include "rdbms/BaseDataType.h"

namespace Kelvarin::Rdbms {

template <typename Char, SQLSMALLINT CType>
class CompoundDataType final : public BaseDataType<CType> {
 public:
  CompoundDataType() = default;

  // The copy holds exactly the source's characters plus a terminator; the mode is not copied.
  CompoundDataType(const CompoundDataType& other) : BaseDataType<CType>() {
    if (other.indicator_ == SQL_NULL_DATA) return;
    std::size_t count = other.GetItemCount();
    if (other.buffer_ == nullptr) throw std::logic_error("Invalid items pointer passed in");
    buffer_ = std::make_unique<Char[]>(count + 1);
    std::copy_n(other.buffer_.get(), count, buffer_.get());
    buffer_[count] = Char{};
    capacity_ = count + 1;
    itemLength_ = count;
    this->indicator_ = static_cast<SQLLEN>(count * sizeof(Char));
  }
  CompoundDataType& operator=(const CompoundDataType& other) {
    CompoundDataType copy(other);
    std::swap(buffer_, copy.buffer_);
    std::swap(capacity_, copy.capacity_);
    std::swap(itemLength_, copy.itemLength_);
    std::swap(this->indicator_, copy.indicator_);
    return *this;
  }
  // A move takes everything over once the source's value is found valid; the source is left NULL
  // and without a buffer.
  CompoundDataType(CompoundDataType&& other) : BaseDataType<CType>() {
    other.Validate();
    Exchange(other);
  }
  CompoundDataType& operator=(CompoundDataType&& other) {
    other.Validate();
    CompoundDataType taken;
    taken.Exchange(other);
    Exchange(taken);
    return *this;
  }

  void Allocate(std::uint64_t itemCount, std::int32_t mode) override {
    if (itemCount == 0) throw std::logic_error("Size of buffer cannot be zero items");
    EnsureCapacity(itemCount);
    mode_ = mode;
  }
  SQLLEN GetBufferLength() const override { return static_cast<SQLLEN>(capacity_ * sizeof(Char)); }
  SQLPOINTER GetDataPointer() override { return buffer_.get(); }
  SQLULEN GetColumnSize() const override { return itemLength_; }
  bool IsCut() const override {
    if (this->indicator_ == SQL_NO_TOTAL) return true;
    return this->indicator_ >= 0 &&
           static_cast<std::size_t>(this->indicator_) + sizeof(Char) > capacity_ * sizeof(Char);
  }
  SQLRETURN ReadWhole(KvOdbcHandle statement, SQLUSMALLINT number) override {
    using Unit = std::conditional_t<sizeof(Char) == sizeof(char16_t), char16_t, char>;
    ColumnValue<std::basic_string<Unit>> text;
    const std::size_t expected = capacity_ > 0 ? capacity_ - 1 : 1;
    SQLRETURN result;
    if constexpr (CType == SQL_C_WCHAR) {
      result = GetWholeText(statement, number, expected, text);
    } else {
      result = GetWholeNarrowText(statement, number, expected, text);
    }
    if (!Succeeded(result)) return result;
    if (text.isNull) {
      this->indicator_ = SQL_NULL_DATA;
      return result;
    }
    EnsureCapacity(text.value.size());
    std::copy(text.value.begin(), text.value.end(), buffer_.get());
    buffer_[text.value.size()] = Char{};
    this->indicator_ = static_cast<SQLLEN>(text.value.size() * sizeof(Char));
    return result;
  }

  // False for a readable value; a length that does not fit the buffer is refused.
  bool IsNull() const {
    if (this->indicator_ == SQL_NULL_DATA) return true;
    SQLLEN bytes = EffectiveByteLength();
    const auto bufferBytes = static_cast<SQLLEN>(capacity_ * sizeof(Char));
    if (bytes < 0 || (mode_ != 1 && bytes >= bufferBytes) || bytes % static_cast<SQLLEN>(sizeof(Char)) != 0) {
      throw std::logic_error(kInvalidDataText);
    }
    return false;
  }
  void Validate() const { IsNull(); }

  // Characters held, at most the buffer's capacity less the terminator.
  std::size_t GetItemCount() const {
    if (IsNull()) throw std::logic_error(kNullValueText);
    if (capacity_ < 1) throw std::logic_error("Cannot get item count if no buffer is allocated");
    return std::min(static_cast<std::size_t>(EffectiveByteLength()) / sizeof(Char), capacity_ - 1);
  }

  const Char* Data() const { return buffer_.get(); }

 private:
  void Exchange(CompoundDataType& other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(mode_, other.mode_);
    std::swap(capacity_, other.capacity_);
    std::swap(itemLength_, other.itemLength_);
    std::swap(this->indicator_, other.indicator_);
  }
  void EnsureCapacity(std::uint64_t itemCount) {
    const std::size_t needed = itemCount + 1;
    if (buffer_ != nullptr && capacity_ >= needed) return;
    buffer_ = std::make_unique<Char[]>(needed);
    capacity_ = needed;
    this->indicator_ = SQL_NULL_DATA;
  }
  // SQL_NO_TOTAL counts as a full buffer.
  SQLLEN EffectiveByteLength() const {
    return this->indicator_ == SQL_NO_TOTAL ? static_cast<SQLLEN>(capacity_ * sizeof(Char)) : this->indicator_;
  }

  std::unique_ptr<Char[]> buffer_;
  std::int32_t mode_ = 0;
  std::size_t capacity_ = 0;       // characters, terminator included
  std::uint64_t itemLength_ = 0;   // characters of a copied value
};

using WideTextDataType = CompoundDataType<SQLWCHAR, SQL_C_WCHAR>;

// The value as program text; NULL reads as an empty text.
std::wstring ToWString(const WideTextDataType& text);

}  // namespace Kelvarin::Rdbms

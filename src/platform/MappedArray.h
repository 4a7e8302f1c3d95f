#pragma once
// A growing array in memory pages of its own (mmap, mremap): it never calls malloc nor takes a
// lock, so that a forked process of a program with threads that never calls exec (the
// supervising process) may hold as many items as it meets.

#include <sys/mman.h>

#include <cstddef>
#include <type_traits>

namespace Kelvarin::Platform {

template <typename Item>
class MappedArray {
  static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_destructible_v<Item>);

 public:
  MappedArray() = default;
  ~MappedArray() {
    if (items_ != nullptr) ::munmap(items_, capacity_ * sizeof(Item));
  }
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;

  // False when no memory could be had for it.
  bool Add(const Item& item) {
    if (size_ == capacity_ && !Grow()) return false;
    items_[size_++] = item;
    return true;
  }

  // Keeps the memory for the items added next.
  void Clear() { size_ = 0; }

  std::size_t Size() const { return size_; }
  Item& operator[](std::size_t index) { return items_[index]; }
  Item* begin() { return items_; }
  Item* end() { return items_ + size_; }

 private:
  bool Grow() {
    constexpr std::size_t kFirstBytes = 4096;
    const std::size_t capacity = capacity_ == 0 ? (kFirstBytes + sizeof(Item) - 1) / sizeof(Item) : capacity_ * 2;
    void* grown = items_ == nullptr
                      ? ::mmap(nullptr, capacity * sizeof(Item), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(items_, capacity_ * sizeof(Item), capacity * sizeof(Item), MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return false;
    items_ = static_cast<Item*>(grown);
    capacity_ = capacity;
    return true;
  }

  Item* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace Kelvarin::Platform

// The array of a forked process that must not call malloc: it holds what is added to it, however
// many, through every growth of its pages, and again after it is cleared.

#include "platform/MappedArray.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace Kelvarin::Platform {
namespace {

// As large as a process the ending keeps track of: 102 fit the first page.
struct Item {
  long long id;
  long long values[4];
};

TEST(MappedArrayTest, HoldsEveryItemAddedThroughEachGrowthAndAfterAClear) {
  constexpr std::size_t kItems = 10000;
  MappedArray<Item> items;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < kItems; ++i) {
      const auto id = static_cast<long long>(i) + round;
      ASSERT_TRUE(items.Add({id, {id, -id, 2 * id, 3 * id}})) << i;
    }
    ASSERT_EQ(items.Size(), kItems);
    std::size_t i = 0;
    for (const Item& item : items) {
      const auto id = static_cast<long long>(i++) + round;
      ASSERT_EQ(item.id, id);
      ASSERT_EQ(item.values[3], 3 * id) << item.id;
    }
    EXPECT_EQ(i, kItems);
    items.Clear();
    EXPECT_EQ(items.Size(), 0u);
  }
}

}  // namespace
}  // namespace Kelvarin::Platform

#include "odbc_server/ShmServerHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace Kelvarin {
namespace {

// A buffer is all zeros when it is made, also in a room that served a buffer before it (the
// server keeps large rooms from one bind to the next), so that no byte of an earlier value is
// ever sent for one the driver did not write.
TEST(ServerBuffer, IsAllZerosWhenMadeAlsoInARoomThatServedBefore) {
  for (const std::uint64_t capacity : {std::uint64_t{16}, std::uint64_t{128002}}) {
    {
      ServerBuffer used(SQL_C_WCHAR, capacity);
      std::memset(used.Data(), 0x5A, capacity);
    }
    ServerBuffer made(SQL_C_WCHAR, capacity);
    const auto* bytes = static_cast<const unsigned char*>(made.Data());
    EXPECT_TRUE(std::all_of(bytes, bytes + capacity, [](unsigned char byte) { return byte == 0; })) << capacity;
  }
}

}  // namespace
}  // namespace Kelvarin

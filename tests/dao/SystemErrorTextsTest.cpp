// System message texts.

#include <gtest/gtest.h>

#include <cerrno>

#include "dao/SystemErrorTexts.h"

namespace Kelvarin {
namespace {

// Looks up message texts by error number: a known code gives the system's text plus a line feed,
// while 0, an unknown number and the NT status codes tried give empty text.
TEST(SystemErrorTextsTest, SystemCodesGiveTheSystemsTextWithItsLineEnd) {
  EXPECT_EQ(FormatSystemMessage(ENOENT), "No such file or directory\n");
  EXPECT_EQ(FormatSystemMessage(0), "");
  EXPECT_EQ(FormatSystemMessage(987654), "");
}

TEST(SystemErrorTextsTest, NtStatusCodesHaveNoTextHere) {
  EXPECT_EQ(GetNtStatusMessage(0xC0000005u), "");
  EXPECT_EQ(GetNtStatusMessage(0), "");
}

}  // namespace
}  // namespace Kelvarin

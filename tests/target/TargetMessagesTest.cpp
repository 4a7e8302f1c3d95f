// The accumulated message text of the target operations, taken piece by piece.
#include <gtest/gtest.h>

#include "target/TargetOperations.h"
#include "tests/target/SilentView.h"

namespace Kelvarin::TargetAccess {
namespace {

// Both outputs and the return value in one comparable whole.
struct Taken {
  std::wstring message;
  bool more;
  bool result;
  bool operator==(const Taken&) const = default;
};

// The outputs start with values the call has to overwrite, so one left untouched shows up.
Taken Take(TargetOperations& target) {
  Taken taken{L"unset", true, false};
  taken.result = target.TakeNextMessage(taken.more, taken.message);
  return taken;
}

TEST(TargetMessagesTest, PiecesComeOutInOrderUntilTheTextIsEmpty) {
  SilentView view;
  TargetOperations target(view);
  target.AddMessage(L"A");
  target.AddMessage(L"B");
  EXPECT_EQ(target.MessageText(), L"A{KV_EOS}B{KV_EOS}");
  EXPECT_EQ(Take(target), (Taken{L"A", true, false}));
  // True is returned once nothing is left, so the last piece arrives together with true, as does
  // an empty text.
  EXPECT_EQ(Take(target), (Taken{L"B", false, true}));
  EXPECT_EQ(target.MessageText(), L"");
  EXPECT_EQ(Take(target), (Taken{L"", false, true}));
}

}  // namespace
}  // namespace Kelvarin::TargetAccess

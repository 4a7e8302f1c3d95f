// The accumulated message text of the target operations, taken piece by piece.
#include <gtest/gtest.h>

#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

class SilentView final : public EmptyViewBase {
 public:
  void ShowMessage(const std::wstring&) override {}
  bool WriteAuditLog(const std::wstring&, const std::wstring&, const std::wstring&, std::int32_t, const std::wstring&,
                     const std::wstring&, const std::wstring&, std::int32_t, std::int32_t) override {
    return true;
  }
  void ShowWarning(const std::wstring&) override {}
  void ShowError(const std::wstring&) override {}
  bool WriteErrorLog(const std::wstring&, const std::wstring&, const std::wstring&, std::int32_t, const std::wstring&,
                     const std::wstring&, const std::wstring&, std::int32_t, std::int32_t,
                     const std::wstring&) override {
    return true;
  }
  void ReportTaskMessage(std::int32_t, std::int32_t, const std::wstring&, const std::wstring&, const std::wstring&,
                         const std::wstring&, std::int32_t) override {}
  TaskContext GetTaskContext() override { return {}; }
};

struct Taken {
  std::wstring message;
  bool more;
  bool result;
  bool operator==(const Taken&) const = default;
};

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
  EXPECT_EQ(Take(target), (Taken{L"B", false, true}));
  EXPECT_EQ(target.MessageText(), L"");
  EXPECT_EQ(Take(target), (Taken{L"", false, true}));
}

TEST(TargetMessagesTest, NewObjectHasAnEmptyPoolAndErrorState) {
  SilentView view;
  TargetOperations target(view);
  for (int slot = 0; slot < TargetOperations::kPoolSize; ++slot) {
    EXPECT_EQ(target.Slot(slot).connectionKey, -1);
    EXPECT_EQ(target.Slot(slot).databaseType, 1);
    EXPECT_TRUE(target.Slot(slot).statement.IsNull());
  }
  EXPECT_EQ(target.lastReturnCode, 0);
  EXPECT_FALSE(target.completedWithWarnings);
  EXPECT_FALSE(target.CloseConnectionSlot(0));
}

}  // namespace
}  // namespace Kelvarin::TargetAccess

// The scope-exit guard behind the handle closers.

#include "platform/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Kelvarin::Platform {
namespace {

// The guard runs its action when its block ends, so the first block raises the count to 1 and the
// dismissed guard leaves it there.
TEST(ScopeExitTest, RunsUnlessDismissed) {
  int runs = 0;
  {
    auto guard = MakeScopeExitThatSwallowsExceptions([&runs] { ++runs; });
  }
  {
    auto guard = MakeScopeExitThatSwallowsExceptions([&runs] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 1);
}

// An exception that leaves a destructor during unwinding ends the program through std::terminate.
// With the logic_error in flight the guard must therefore keep its own failure back, while on a
// normal exit that failure reaches the caller.
TEST(ScopeExitTest, PassesItsFailureOnUnlessAnotherExceptionIsInFlight) {
  auto failingGuardScope = [] { auto guard = MakeScopeExitThatSwallowsExceptions([] { throw std::runtime_error("free"); }); };
  EXPECT_THROW(failingGuardScope(), std::runtime_error);

  try {
    auto guard = MakeScopeExitThatSwallowsExceptions([] { throw std::runtime_error("free"); });
    throw std::logic_error("first");
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
}

}  // namespace
}  // namespace Kelvarin::Platform

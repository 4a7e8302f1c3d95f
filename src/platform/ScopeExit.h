#pragma once
// An action run when a scope is left, unless dismissed first. If the action throws while the
// scope is being left because of another exception, its exception is swallowed (a second
// exception in flight would end the process); otherwise it is passed on.

#include <exception>
#include <utility>

namespace Kelvarin::Platform {

template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)), exceptionsAtStart_(std::uncaught_exceptions()) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

  ~ScopeExit() noexcept(false) {
    if (dismissed_) return;
    try {
      action_();
    } catch (...) {
      if (std::uncaught_exceptions() <= exceptionsAtStart_) throw;
    }
  }

  void Dismiss() { dismissed_ = true; }

 private:
  Action action_;
  int exceptionsAtStart_;
  bool dismissed_ = false;
};

template <typename Action>
ScopeExit<Action> MakeScopeExitThatSwallowsExceptions(Action action) {
  return ScopeExit<Action>(std::move(action));
}

}  // namespace Kelvarin::Platform

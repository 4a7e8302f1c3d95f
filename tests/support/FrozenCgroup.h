#pragma once
// A cgroup of the (v1) freezer whose processes are frozen: a process put into it (or that writes
// its id into the group's process list) stops there, and a SIGKILL sent to it waits until the
// group is thawed, as for a process stuck in the kernel that no ending can end. Only root makes
// one, where the freezer is mounted. However the test ends, the group is thawed, what is in it
// killed, and the group removed.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <system_error>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {

class FrozenCgroup {
 public:
  FrozenCgroup() {
    static std::atomic<int> made = 0;
    const std::filesystem::path freezer = "/sys/fs/cgroup/freezer";
    if (::geteuid() != 0 || !std::filesystem::exists(freezer / "cgroup.procs")) return;
    const std::filesystem::path path =
        freezer / ("kvtest-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    std::error_code error;
    if (!std::filesystem::create_directory(path, error)) return;
    path_ = path;
    if (!(std::ofstream(path_ / "freezer.state") << "FROZEN").flush()) path_.clear();
  }
  ~FrozenCgroup() {
    if (path_.empty()) return;
    std::ofstream(path_ / "freezer.state") << "THAWED";
    // Killed while frozen, they end now; the rest are killed here.
    WaitFor([&] {
      for (const pid_t pid : Processes()) ::kill(pid, SIGKILL);
      return Processes().empty();
    }, std::chrono::minutes(1));
    std::error_code error;
    std::filesystem::remove(path_, error);
  }
  FrozenCgroup(const FrozenCgroup&) = delete;
  FrozenCgroup& operator=(const FrozenCgroup&) = delete;

  // False where none could be made: not root, or no freezer.
  bool Available() const { return !path_.empty(); }

  // The file a process writes its id into to be frozen ("echo $$ > FILE" in a shell).
  std::filesystem::path ProcessList() const { return path_ / "cgroup.procs"; }

  // Puts the process into the group.
  bool Freeze(pid_t pid) const { return static_cast<bool>((std::ofstream(ProcessList()) << pid).flush()); }

  // The processes in the group.
  std::vector<pid_t> Processes() const {
    std::vector<pid_t> pids;
    std::ifstream list(ProcessList());
    for (pid_t pid; list >> pid;) pids.push_back(pid);
    return pids;
  }

  // True once `count` processes are in the group and all of them are frozen. A group left
  // "FREEZING" (a process that forked or was busy in the kernel as the freeze came) is told to
  // freeze again: the freezer tries only when told.
  bool HoldsFrozen(std::size_t count) const {
    const std::string state = FileText(path_ / "freezer.state");
    if (state == "FREEZING\n") std::ofstream(path_ / "freezer.state") << "FROZEN";
    return Processes().size() == count && state == "FROZEN\n";
  }

  // Lets what is in the group go on (or end, when it was killed).
  void Thaw() const { std::ofstream(path_ / "freezer.state") << "THAWED"; }

  // Runs `ending` (one that meets processes of the group) on a thread of its own; true when it
  // returns within `limit`. When it does not, the group is thawed, so that it returns.
  bool EndsWithin(const std::function<void()>& ending, std::chrono::milliseconds limit) const {
    std::atomic<bool> returned = false;
    std::thread thread([&] {
      ending();
      returned = true;
    });
    const bool inTime = WaitFor([&] { return returned.load(); }, limit);
    if (!inTime) Thaw();
    thread.join();
    return inTime;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace Kelvarin::Testing

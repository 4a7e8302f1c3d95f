#pragma once
// A command line run by the command interpreter as a child process, and the synchronous
// runner that turns its outcome into the job classes' result codes.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"

namespace Kelvarin {

class ICommandInterpreterProcess {
 public:
  virtual const std::wstring& CommandLine() const = 0;
  virtual Platform::ChildProcess& ProcessHandle() = 0;
  // 1 ended, 3 cancel signalled first, 0 time-out, 2 the wait failed (errno in `error`).
  virtual int WaitWithCancel(std::uint32_t milliseconds, const Platform::CancelEvent& cancel,
                             int* error = nullptr) = 0;
  // 1 ended, 0 time-out, 2 the wait failed (errno in `error`).
  virtual int Wait(std::uint32_t milliseconds, int* error = nullptr) = 0;
  virtual bool Terminate(std::uint32_t exitCode) = 0;
  virtual bool HasExited() = 0;
  // False while the process runs.
  virtual bool GetExitCode(std::uint32_t& exitCode) = 0;

 protected:
  // Owners hold a shared pointer made for the concrete class.
  ~ICommandInterpreterProcess() = default;
};

class CommandInterpreterProcessException {
 public:
  struct Payload {
    std::wstring message;
    std::wstring command;
    std::int32_t errorCode = 0;
    std::wstring refusal;  // why the start was refused before anything ran (Platform::ChildProcess::Spawn)
  };

  explicit CommandInterpreterProcessException(Payload payload) : payload_(std::move(payload)) {}
  const Payload& GetPayload() const { return payload_; }

 private:
  Payload payload_;
};

class CommandInterpreterProcess final : public ICommandInterpreterProcess {
 public:
  // `environment`: "NAME=value" entries only this child receives (secrets of its run), on top of
  // the environment every child gets; `descriptors`: descriptors of this process it inherits.
  explicit CommandInterpreterProcess(std::wstring command, std::vector<std::string> environment = {},
                                     std::vector<int> descriptors = {});

  // Starts the interpreter on the command; throws CommandInterpreterProcessException.
  void Start();

  const std::wstring& CommandLine() const override { return command_; }
  Platform::ChildProcess& ProcessHandle() override;
  int WaitWithCancel(std::uint32_t milliseconds, const Platform::CancelEvent& cancel, int* error = nullptr) override;
  int Wait(std::uint32_t milliseconds, int* error = nullptr) override;
  bool Terminate(std::uint32_t exitCode) override;
  bool HasExited() override;
  bool GetExitCode(std::uint32_t& exitCode) override;

 private:
  std::wstring command_;
  std::vector<std::string> environment_;
  std::vector<int> descriptors_;
  std::unique_ptr<Platform::ChildProcess> child_;
};

// Error code of a command that is empty after trimming.
constexpr std::int32_t kInvalidCommandLineError = 4306;

std::shared_ptr<ICommandInterpreterProcess> CreateCommandInterpreterProcess(
    const std::wstring& command, const std::vector<std::string>& environment = {},
    const std::vector<int>& descriptors = {});

struct CommandResult {
  std::int32_t status = -3;  // 1 success, -1 success with warnings, -3 failure
  std::uint32_t exitCode = 0;
  std::wstring message;
};

// Runs a UTF-8 command line and waits for it without a time limit; never throws for the
// child's outcome. The "NAME=value" entries of `environment` reach this child alone, so that a
// secret given to one run is inherited by no later child.
CommandResult RunCommandLine(const std::string& command, const std::vector<std::string>& environment = {});
CommandResult WaitForCommandResult(std::shared_ptr<ICommandInterpreterProcess> process);

// Runs the command line and waits for it without a time limit, as the C runtime's system call
// does: its exit code, or nullopt (an errno in `error`) when the interpreter could not be started
// or waited for. Whatever the command left running is ended before this returns (a utility's
// leftovers must not write on after its task's outcome). The "NAME=value" entries of
// `environment`, and the `descriptors` of this process, reach this child alone.
std::optional<std::int32_t> RunSystemCommand(const std::wstring& command, const std::vector<std::string>& environment,
                                             int& error, const std::vector<int>& descriptors = {});

// Why the start of the command line (with `environment` and `descriptors`, as RunSystemCommand and
// RunCommandLine give them) would be refused for a text that holds a NUL
// (Platform::ChildProcess::StartRefusal); nothing when it would not.
std::optional<std::wstring> CommandRefusal(const std::wstring& command,
                                           const std::vector<std::string>& environment = {},
                                           const std::vector<int>& descriptors = {});

// Where the children of this process find `program` on their PATH (Platform::FindExecutable).
Platform::Lookup<std::filesystem::path> FindProgramOnPath(std::wstring_view program);

// Nothing when `found`, the lookup of `program` on the PATH, found it; else "<who> the program
// <name>, which is not on the PATH of the job runner." (`who` ends in its verb: "This load
// needs"), or, for a lookup that failed, "<who> the program <name>, which could not be looked
// for on the PATH of the job runner (<reason>)."
std::optional<std::wstring> ProgramNotFound(const Platform::Lookup<std::filesystem::path>& found,
                                            std::wstring_view program, std::wstring_view who);
// ProgramNotFound of the first of `programs` the children of this process do not find.
std::optional<std::wstring> MissingProgram(std::initializer_list<std::wstring_view> programs, std::wstring_view who);

}  // namespace Kelvarin

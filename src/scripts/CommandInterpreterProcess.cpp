/*
 * Runs command lines through a shell-like interpreter and turns how they ended into result codes
 * and messages. A process object is built from a command, started once and then waited on; the
 * factory joins the first two steps, so what it returns already has a child. Two runners sit on
 * top: RunCommandLine grades the outcome and words a message, while RunSystemCommand hands back
 * the bare exit code. The remaining functions answer beforehand whether a start would be refused
 * or a program is absent from the PATH.
 */
#include "scripts/CommandInterpreterProcess.h"

#include "metacom/EnvironmentToken.h"
#include "platform/Environment.h"
#include "platform/SystemMessage.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The platform's command interpreter: ComSpec when set, whole, else the POSIX shell.
std::wstring Interpreter() {
  const EnvironmentValue value = GetEnvironmentValue(L"ComSpec");
  // Unset and set-but-empty both lead to the POSIX shell.
  return value.value.empty() ? L"/bin/sh" : value.value;
}

// Timeout is 0 but failure and cancellation are non-zero, so callers must compare with 1 rather
// than test for truth.
int ToWaitCode(Platform::WaitResult result) {
  switch (result) {
    case Platform::WaitResult::Exited: return 1;
    case Platform::WaitResult::Timeout: return 0;
    case Platform::WaitResult::Cancelled: return 3;
    case Platform::WaitResult::Failed: break;
  }
  return 2;
}

// How the interpreter is started on a command (trimmed).
Platform::SpawnOptions InterpreterStart(const std::wstring& interpreter, const std::wstring& command,
                                        const std::vector<std::string>& environment,
                                        const std::vector<int>& descriptors) {
  Platform::SpawnOptions options;
  // The whole command is one argument after -c, leaving quotes, pipes and variables to the
  // interpreter. A program named by ComSpec must therefore accept -c too.
  options.arguments = {Platform::ToUtf8(interpreter), "-c", Platform::ToUtf8(command)};
  options.extraEnvironment = environment;
  options.inheritedDescriptors = descriptors;
  return options;
}

}  // namespace

CommandInterpreterProcess::CommandInterpreterProcess(std::wstring command, std::vector<std::string> environment,
                                                     std::vector<int> descriptors)
    : command_(Platform::Trim(command)), environment_(std::move(environment)), descriptors_(std::move(descriptors)) {}

void CommandInterpreterProcess::Start() {
  // The constructor has already trimmed the command, so one made only of blanks is also stopped
  // here, before anything is spawned.
  if (command_.empty()) {
    throw CommandInterpreterProcessException({L"Invalid command line", command_, kInvalidCommandLineError, {}});
  }
  std::wstring interpreter = Interpreter();
  const Platform::SpawnOptions options = InterpreterStart(interpreter, command_, environment_, descriptors_);
  int error = 0;
  std::wstring refusal;
  // On failure child_ stays null, and `error` and `refusal` carry the reason into the exception.
  child_ = Platform::ChildProcess::Spawn(options, error, &refusal);
  if (!child_) {
    throw CommandInterpreterProcessException(
        {L"Unable to create the new process", L"\"" + interpreter + L"\" -c \"" + command_ + L"\"", error, refusal});
  }
}

// Dereferences child_ unchecked, as the waits, Terminate and the exit queries do, so Start must
// have succeeded first.
Platform::ChildProcess& CommandInterpreterProcess::ProcessHandle() { return *child_; }

int CommandInterpreterProcess::WaitWithCancel(std::uint32_t milliseconds, const Platform::CancelEvent& cancel,
                                              int* error) {
  return ToWaitCode(child_->WaitWithCancel(milliseconds, cancel, error));
}

int CommandInterpreterProcess::Wait(std::uint32_t milliseconds, int* error) {
  return ToWaitCode(child_->Wait(milliseconds, error));
}

bool CommandInterpreterProcess::Terminate(std::uint32_t exitCode) {
  // A child that has already ended counts as terminated; it keeps its own exit code and `exitCode`
  // is ignored.
  if (child_->HasExited()) return true;
  return child_->Terminate(static_cast<int>(exitCode));
}

bool CommandInterpreterProcess::HasExited() { return child_->HasExited(); }

bool CommandInterpreterProcess::GetExitCode(std::uint32_t& exitCode) {
  auto code = child_->ExitCode();
  if (!code) return false;
  // A negative code wraps here, -1 becoming 4294967295; the runners below cast it back to a signed
  // value before showing or returning it.
  exitCode = static_cast<std::uint32_t>(*code);
  return true;
}

std::shared_ptr<ICommandInterpreterProcess> CreateCommandInterpreterProcess(
    const std::wstring& command, const std::vector<std::string>& environment, const std::vector<int>& descriptors) {
  auto process = std::make_shared<CommandInterpreterProcess>(command, environment, descriptors);
  // If Start throws, the half-made object is destroyed and the caller gets no pointer, so a
  // returned process can be waited on at once.
  process->Start();
  return process;
}

CommandResult WaitForCommandResult(std::shared_ptr<ICommandInterpreterProcess> process) {
  CommandResult result;
  const std::wstring quoted = L"\"" + process->CommandLine() + L"\"";
  // Without a time limit, anything but 1 means the wait itself went wrong. The result then keeps
  // its default status of -3.
  if (process->Wait(Platform::kInfinite) != 1) {
    result.message = L"The command " + quoted + L" run state is unknown";
    return result;
  }
  if (!process->GetExitCode(result.exitCode)) {
    result.message = L"Failed to execute " + quoted;
    return result;
  }
  if (result.exitCode == 0) {
    result.status = 1;
    return result;
  }
  // Exit code 0 gives status 1 and no message, 1 gives -1 with a message, and 2 or above leaves
  // the default -3 with a message.
  if (result.exitCode == 1) result.status = -1;
  result.message = Platform::Format(L"The command exited with return value %d", static_cast<std::int32_t>(result.exitCode));
  // Only a signal that ended the interpreter itself is named: an exit code above 128 is the
  // script's own (exit 130, or a shell passing on how its last command ended).
  if (const std::optional<int> signal = process->ProcessHandle().TerminatingSignal()) {
    result.message +=
        Platform::Format(L" (signal %d: %s)", *signal, Platform::FromUtf8(Platform::FormatSignalMessage(*signal)));
  }
  return result;
}

CommandResult RunCommandLine(const std::string& command, const std::vector<std::string>& environment) {
  std::shared_ptr<ICommandInterpreterProcess> process;
  try {
    process = CreateCommandInterpreterProcess(Platform::FromUtf8(command), environment);
  } catch (const CommandInterpreterProcessException& e) {
    const auto& payload = e.GetPayload();
    CommandResult result;
    // A start refused for what it would carry (a NUL that would cut it) is no failure of the system:
    // the refusal says what held the NUL, as every such refusal does.
    result.message = !payload.refusal.empty()
                         ? payload.refusal
                         : Platform::Format(L"Unhandled exception. Error message: %s",
                                            payload.message + L" " +
                                                Platform::FromUtf8(Platform::FormatSystemMessage(payload.errorCode)));
    // Here exitCode is still 0 although nothing ran, so callers must judge by status, which is -3.
    return result;
  }
  return WaitForCommandResult(std::move(process));
}

std::optional<std::int32_t> RunSystemCommand(const std::wstring& command, const std::vector<std::string>& environment,
                                             int& error, const std::vector<int>& descriptors) {
  std::shared_ptr<ICommandInterpreterProcess> process;
  try {
    process = CreateCommandInterpreterProcess(command, environment, descriptors);
  } catch (const CommandInterpreterProcessException& e) {
    // For a blank command this is kInvalidCommandLineError, set by Start, and not a system error
    // number.
    error = e.GetPayload().errorCode;
    return std::nullopt;
  }
  // The utilities run here: whatever one leaves running is ended before its outcome is used.
  std::uint32_t exitCode = 0;
  // The exit code is asked for only after the run has ended. Unlike WaitForCommandResult, this
  // uses WaitForRun, which also covers what the command left behind.
  if (process->ProcessHandle().WaitForRun(Platform::kInfinite, &error) != Platform::WaitResult::Exited ||
      !process->GetExitCode(exitCode)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(exitCode);
}

std::optional<std::wstring> CommandRefusal(const std::wstring& command, const std::vector<std::string>& environment,
                                           const std::vector<int>& descriptors) {
  // Builds the start with the same trimming and the same InterpreterStart as a real run, so the
  // answer matches what Spawn would be given. Emptiness is not tested here; only Start does that.
  return Platform::ChildProcess::StartRefusal(
      InterpreterStart(Interpreter(), Platform::Trim(command), environment, descriptors));
}

Platform::Lookup<std::filesystem::path> FindProgramOnPath(std::wstring_view program) {
  // An unset PATH is searched as an empty one.
  return Platform::FindExecutable(Platform::ToUtf8(std::wstring(program)),
                                  Platform::ToUtf8(Platform::GetEnvironmentVariable(L"PATH").value_or(L"")));
}

std::optional<std::wstring> ProgramNotFound(const Platform::Lookup<std::filesystem::path>& found,
                                            std::wstring_view program, std::wstring_view who) {
  if (found.IsFound()) return std::nullopt;
  const std::wstring needs = std::wstring(who) + L" the program " + std::wstring(program);
  // Absence and a failed lookup are worded apart, because only the first proves that the program
  // is not there.
  if (found.IsAbsent()) return needs + L", which is not on the PATH of the job runner.";
  return needs + L", which could not be looked for on the PATH of the job runner (" + found.Failure() + L").";
}

std::optional<std::wstring> MissingProgram(std::initializer_list<std::wstring_view> programs, std::wstring_view who) {
  for (const std::wstring_view program : programs) {
    // Stops at the first program not found, so later ones are neither looked up nor reported until
    // that one is in place.
    if (auto missing = ProgramNotFound(FindProgramOnPath(program), program, who)) return missing;
  }
  return std::nullopt;
}

}  // namespace Kelvarin

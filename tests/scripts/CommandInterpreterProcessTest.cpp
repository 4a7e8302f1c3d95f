/*
 * Runs real shell commands and checks how their ends are turned into a status, an exit code and a
 * message. Most tests go through RunCommandLine, which hands back a CommandResult even when
 * nothing could be started; others call CreateCommandInterpreterProcess, which throws instead, and
 * wait on or terminate the process it gives. Two tests point ComSpec at another interpreter for
 * child processes and reset it before they check the result, since the setting is shared by later
 * runs.
 */
#include "scripts/CommandInterpreterProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/Environment.h"
#include "platform/Text.h"
#include "tests/support/FileText.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin {
namespace {

TEST(RunCommandLine, ExitCodesMapToResultCodes) {
  // Exit code 0 gives status 1, exit code 1 gives -1, and the others here give -3. A signal that
  // ends the interpreter itself is reported as 128 plus its number, so signal 11 gives 139, and
  // only then does the message name the signal.
  struct Case {
    std::string command;
    std::int32_t status;
    std::uint32_t exitCode;
    std::wstring message;
  } cases[] = {
      {"exit 0", 1, 0, L""},
      {"  true  ", 1, 0, L""},
      {"exit 1", -1, 1, L"The command exited with return value 1"},
      {"exit 2", -3, 2, L"The command exited with return value 2"},
      {"exit 3", -3, 3, L"The command exited with return value 3"},
      {"kill -SEGV $$", -3, 139, L"The command exited with return value 139 (signal 11: Segmentation fault)"},
      {"kill -KILL $$", -3, 137, L"The command exited with return value 137 (signal 9: Killed)"},
      {"kill -TERM $$", -3, 143, L"The command exited with return value 143 (signal 15: Terminated)"},
      // Exit codes above 128 that no signal gave the interpreter: the script's own, and a shell's
      // account of how its last command ended.
      {"exit 130", -3, 130, L"The command exited with return value 130"},
      {"sh -c 'kill -TERM $$'", -3, 143, L"The command exited with return value 143"},
      {"sh -c 'kill -KILL $$'", -3, 137, L"The command exited with return value 137"},
  };
  for (const auto& c : cases) {
    CommandResult result = RunCommandLine(c.command);
    EXPECT_EQ(result.status, c.status) << c.command;
    EXPECT_EQ(result.exitCode, c.exitCode) << c.command;
    EXPECT_EQ(result.message, c.message) << c.command;
  }
}

// A utility's run ends what it left running before its outcome is used; a host script's leaves
// it running (until this process ends).
TEST(RunSystemCommand, EndsWhatTheCommandLeftRunningWhereRunCommandLineDoesNot) {
  for (const bool utility : {true, false}) {
    Testing::TempFolder folder;
    const std::string pid = (folder / "pid").string();
    // The shell writes the pid of its background sleep ($!) and exits at once, so the sleep
    // outlives the command unless the runner ends it.
    const std::string command = "sleep 60 & echo $! > '" + pid + "'";
    int error = 0;
    if (utility) {
      EXPECT_EQ(RunSystemCommand(Platform::FromUtf8(command), {}, error), 0);
    } else {
      EXPECT_EQ(RunCommandLine(command).status, 1);
    }
    const pid_t left = static_cast<pid_t>(std::stoi(Testing::FileText(pid)));
    EXPECT_EQ(Testing::ProcessGone(left), utility) << (utility ? "RunSystemCommand" : "RunCommandLine");
    if (!utility) ::kill(left, SIGKILL);
  }
}

TEST(RunCommandLine, CommandsRunThroughTheInterpreterWithTheirRedirections) {
  Testing::TempFolder folder;
  auto out = folder / "out.txt";
  // The literal is split before the "e" because "e" is a hex digit: unsplit, it would be read as
  // part of the \x9F escape.
  CommandResult result = RunCommandLine("echo 'Gr\xC3\xBC\xC3\x9F""e' > '" + out.string() + "' && exit 0");
  EXPECT_EQ(result.status, 1);
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "Gr\xC3\xBC\xC3\x9F""e");
}

TEST(RunCommandLine, EnvironmentOfOneRunReachesThatChildAlone) {
  EXPECT_EQ(RunCommandLine("[ \"$KV_RUN_SECRET\" = \"s3'cret\" ]", {"KV_RUN_SECRET=s3'cret"}).status, 1);
  // ${KV_RUN_SECRET+set} expands to "set" even for an empty variable, so this proves that the
  // variable is absent from the second run, not merely blank.
  EXPECT_EQ(RunCommandLine("[ -z \"${KV_RUN_SECRET+set}\" ]").status, 1);
  EXPECT_FALSE(Platform::GetEnvironmentVariable(L"KV_RUN_SECRET").has_value());
}

TEST(RunCommandLine, EmptyCommandFailsWithoutStarting) {
  for (const char* command : {"", "   \t "}) {
    CommandResult result = RunCommandLine(command);
    EXPECT_EQ(result.status, -3);
    EXPECT_EQ(result.exitCode, 0u);
    // The code has no system text here, so only the blank follows the message.
    EXPECT_EQ(result.message, L"Unhandled exception. Error message: Invalid command line ");
  }
  try {
    CreateCommandInterpreterProcess(L"  ");
    FAIL() << "no exception";
  } catch (const CommandInterpreterProcessException& e) {
    EXPECT_EQ(e.GetPayload().message, L"Invalid command line");
    EXPECT_EQ(e.GetPayload().errorCode, kInvalidCommandLineError);
  }
}

TEST(RunCommandLine, MissingInterpreterIsReportedWithTheSystemText) {
  Platform::SetChildEnvironmentVariable(L"ComSpec", L"/no/such/interpreter");
  CommandResult result = RunCommandLine("exit 0");
  // The direct call shows what the result's message is joined from: the payload keeps the text,
  // the quoted command and the system's error number apart.
  try {
    CreateCommandInterpreterProcess(L"exit 0");
    ADD_FAILURE() << "no exception";
  } catch (const CommandInterpreterProcessException& e) {
    EXPECT_EQ(e.GetPayload().message, L"Unable to create the new process");
    EXPECT_EQ(e.GetPayload().command, L"\"/no/such/interpreter\" -c \"exit 0\"");
    EXPECT_EQ(e.GetPayload().errorCode, ENOENT);
  }
  Platform::ResetChildEnvironmentVariable(L"ComSpec");
  EXPECT_EQ(result.status, -3);
  EXPECT_EQ(result.message, L"Unhandled exception. Error message: Unable to create the new process No such file or directory\n");
}

// A command that holds a NUL would run cut there: it is refused before anything starts, the refusal
// naming the NUL, as every NUL refusal does, not as a failure of the system.
TEST(RunCommandLine, ACommandThatHoldsANulIsRefusedInTheRefusalsOwnWords) {
  // The length is passed because a string made from the bare literal would stop at the NUL. The
  // NUL is at index 6, which the message counts from one as character 7.
  const CommandResult result = RunCommandLine(std::string("echo a\0b", 8));
  EXPECT_EQ(result.status, -3);
  EXPECT_EQ(result.message, L"The argument 2 of the program \"/bin/sh\" holds a NUL (U+0000) at character 7, which "
                            L"would cut it short: the program was not started.");
}

// ComSpec names the interpreter whole, also a path longer than 2,048 characters, which cut would
// name no program.
TEST(RunCommandLine, ComSpecNamesTheInterpreter) {
  Testing::TempFolder folder;
  // The path grows by folders of 200 characters, so it passes 2,048 as a whole while each name
  // stays short enough for common file systems.
  std::filesystem::path deep = folder.Path();
  while (deep.string().size() <= 2048) deep /= std::string(200, 'd');
  for (const std::filesystem::path& place : {folder.Path(), deep}) {
    std::filesystem::create_directories(place);
    const auto interpreter = place / "interp";
    // Exit code 5 proves both that this script was started and that it got -c as its first
    // argument; called otherwise it gives 9. The temporary stream closes at the end of the
    // statement, so the script is complete before it is run.
    std::ofstream(interpreter) << "#!/bin/sh\n[ \"$1\" = -c ] && exit 5\nexit 9\n";
    std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
    Platform::SetChildEnvironmentVariable(L"ComSpec", Platform::FromUtf8(interpreter.string()));
    CommandResult result = RunCommandLine("anything");
    Platform::ResetChildEnvironmentVariable(L"ComSpec");
    EXPECT_EQ(result.exitCode, 5u) << interpreter.string().size() << ": " << Platform::ToUtf8(result.message);
  }
}

TEST(CommandInterpreterProcess, WaitTerminateAndExitCode) {
  auto process = CreateCommandInterpreterProcess(L"  sleep 30  ");
  EXPECT_EQ(process->CommandLine(), L"sleep 30");
  // 99 is a marker: GetExitCode on a running process must return false and leave the caller's
  // variable alone.
  std::uint32_t code = 99;
  EXPECT_FALSE(process->GetExitCode(code));
  EXPECT_EQ(code, 99u);
  EXPECT_EQ(process->Wait(20), 0);
  EXPECT_FALSE(process->HasExited());

  Platform::CancelEvent cancel;
  // Signalled before the wait starts, the event makes even an infinite wait return 3 at once. Wait
  // and WaitWithCancel give 0 for a timeout and 1 for an ended process.
  cancel.Signal();
  EXPECT_EQ(process->WaitWithCancel(Platform::kInfinite, cancel), 3);

  // The code is wider than the eight bits an ordinary exit status carries here, yet GetExitCode
  // must give back the very value passed to Terminate.
  EXPECT_TRUE(process->Terminate(0xC000013A));
  EXPECT_EQ(process->Wait(Platform::kInfinite), 1);
  EXPECT_TRUE(process->HasExited());
  EXPECT_TRUE(process->GetExitCode(code));
  EXPECT_EQ(code, 0xC000013Au);
  EXPECT_TRUE(process->Terminate(1));
  // Both ready: the process comes first.
  EXPECT_EQ(process->WaitWithCancel(Platform::kInfinite, cancel), 1);
}

TEST(CommandInterpreterProcess, NegativeExitCodesShowAsSignedNumbers) {
  auto process = CreateCommandInterpreterProcess(L"sleep 30");
  // As a signed 32-bit number 0xC0000005 is 3221225477 - 4294967296 = -1073741819, which the
  // message shows while exitCode keeps the unsigned value.
  process->Terminate(0xC0000005);
  CommandResult result = WaitForCommandResult(process);
  EXPECT_EQ(result.status, -3);
  EXPECT_EQ(result.exitCode, 0xC0000005u);
  EXPECT_EQ(result.message, L"The command exited with return value -1073741819");
}

}  // namespace
}  // namespace Kelvarin

// The file actions of a load table: its data file (or every file of the same base name) moved,
// copied or deleted by a shell command, with the sequence and the date in the target names; each
// command's output is copied into the error log.

#include <ctime>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadFileTokens.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IResultMessageReporter.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

// The data file, or with `allFiles` every file of its base name (each ".dat" a wildcard), as one
// shell word: the path single-quoted, the wildcards outside the quotes.
std::wstring ShellFileWord(const std::wstring& dataFile, bool allFiles) {
  // A single file is one fully quoted word, so blanks or shell characters in its path reach the
  // command as plain text.
  if (!allFiles) return QuoteForShell(dataFile);
  std::wstring word;
  std::size_t start = 0;
  for (std::size_t at; (at = dataFile.find(L".dat", start)) != std::wstring::npos; start = at + 4) {
    // The dot stays in the quoted part and only the star is left for the shell to expand. For
    // /in/sales.dat the ".dat" is found at 9, which gives '/in/sales.' followed by *, and the
    // search goes on from 13. The pattern therefore matches sales.dat and sales.trg, but not
    // sales_act.log, the log the command itself writes to.
    word += QuoteForShell(dataFile.substr(start, at - start) + L".") + L"*";
  }
  return word + QuoteForShell(dataFile.substr(start));
}

// Joins folder and name with exactly one slash: "/out" or "/out/" with "a.dat" both give
// /out/a.dat. Without a name the folder alone is the target, so the shell command keeps the source
// names.
std::wstring TargetPath(const MadeFileAction& action) {
  std::wstring target = Platform::TrimRight(action.targetDirectory);
  if (!action.targetName.empty()) {
    if (!Platform::EndsWith(target, L"/")) target += L"/";
    target += action.targetName;
  }
  return Platform::TrimRight(target);
}

// The command of an action, without its redirection; empty for an action of another name.
std::wstring ActionCommand(const MadeFileAction& action, const std::wstring& dataFile) {
  const std::wstring& p = action.program;
  const bool all = p == L"move all files" || p == L"copy all files" || p == L"delete all files";
  if (p == L"move data file" || p == L"move all files") {
    // The "--" ends the options, so a path that begins with a dash is still taken as a file.
    return L"mv -- " + ShellFileWord(dataFile, all) + L" " + QuoteForShell(TargetPath(action));
  }
  if (p == L"copy data file" || p == L"copy all files") {
    return L"cp -- " + ShellFileWord(dataFile, all) + L" " + QuoteForShell(TargetPath(action));
  }
  if (p == L"delete data file" || p == L"delete all files") return L"rm -- " + ShellFileWord(dataFile, all);
  // MakeFileActions drops an action whose command is empty.
  return {};
}

}  // namespace

// Every command is made and checked before the first one runs, so a refusal of a later action
// leaves the files untouched.
bool CObjLoadTeraCom::RunFileActions(std::int32_t key, const std::wstring& objectName, const std::wstring& dataFile,
                                     bool beforeLoad, std::int32_t sequence) {
  std::vector<MadeFileAction> actions;
  return MakeFileActions(key, objectName, dataFile, beforeLoad, sequence, actions) &&
         RunMadeFileActions(objectName, dataFile, sequence, actions);
}

std::wstring CObjLoadTeraCom::FileActionCommand(const MadeFileAction& action, std::int32_t sequence) const {
  // The date and time are those of the action's run.
  std::tm now{};
  const std::time_t when = clock->Now();
  localtime_r(&when, &now);
  // Tokens are replaced in the whole command line, quoted paths included. The sequence is already
  // in hand, so the callback always returns a value and the result is used without a test.
  return *ReplaceLoadFileTokens(action.command, now, true,
                                [sequence] { return std::optional<std::int32_t>(sequence); });
}

bool CObjLoadTeraCom::MakeFileActions(std::int32_t key, const std::wstring& objectName, const std::wstring& dataFile,
                                      bool beforeLoad, std::int32_t sequence, std::vector<MadeFileAction>& actions) {
  // The order by la_act_number decides the order in which the commands run, which matters when one
  // action works on files that another has moved.
  const std::wstring text = L"Select la_type,la_program,la_param1,la_param2,la_param3,la_param4,la_param5,la_param6,"
                            L"la_param7,la_param8,la_param9,la_connect_key from " +
                            MetaPrefix() + L"kv_load_act WHERE la_obj_key = " + Format(L"%d ", key) +
                            (beforeLoad ? L" and la_type = 'B'" : L" and la_type = 'A'") +
                            L" and la_program not in ('copy','ftp','unixload') order by la_act_number;";
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  // Columns are bound in the order of the select list, all twelve of them. Only the program and
  // the first two parameters are kept; the others are bound to hold their places.
  read.BindText(3);
  const std::size_t program = read.BindText(4002), directory = read.BindText(4002), name = read.BindText(4002);
  for (int i = 3; i <= 9; ++i) read.BindText(4002);
  read.BindInteger();
  const auto outcome =
      read.Run(text, [&] { actions.push_back({read.Text(program), read.Text(directory), read.Text(name), L""}); });
  if (outcome != RepositoryRead::Outcome::Done) {
    const std::wstring message = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                      ? L"Attempt to find load table actions has failed!\n"
                                      : L"Attempt to read load table actions has failed!\n") +
                                 read.Diagnostic().message;
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) frame->LastStatement() = text;
    reporter->WriteResultMessage(0, objectName, L"Load", message, 0);
    return Fail(message);
  }
  // For /in/sales.dat this gives /in/sales_act.log. RunMadeFileActions builds the same name to
  // read the output back, so the two expressions must change together.
  const std::wstring actionLog = Platform::Replace(dataFile, L".dat", L"") + L"_act.log";
  // The command is filled in here rather than during the read, and an action whose program is not
  // one of the six known names is dropped without a message.
  std::erase_if(actions, [&](MadeFileAction& action) {
    action.command = ActionCommand(action, dataFile);
    // The order of the redirections matters: 2>&1 after the file name sends error messages into
    // the log as well.
    if (!action.command.empty()) action.command += L" > " + QuoteForShell(actionLog) + L" 2>&1";
    return action.command.empty();
  });
  // The check uses the text with its tokens replaced, as it would be run now. The stored command
  // keeps its tokens, because RunMadeFileActions replaces them again at the time of the run.
  for (const MadeFileAction& action : actions) {
    if (const std::optional<std::wstring> refusal = CommandRefusal(FileActionCommand(action, sequence))) {
      return Fail(*refusal);
    }
  }
  return true;
}

// Runs the actions in order and stops at the first that fails; those already done are not undone.
bool CObjLoadTeraCom::RunMadeFileActions(const std::wstring& objectName, const std::wstring& dataFile,
                                         std::int32_t sequence, const std::vector<MadeFileAction>& actions) {
  auto report = [&](std::int32_t kind, const std::wstring& text) {
    reporter->WriteResultMessage(kind, objectName, L"Load", text, 0);
  };
  const std::wstring actionLog = Platform::Replace(dataFile, L".dat", L"") + L"_act.log";
  for (const MadeFileAction& action : actions) {
    const std::wstring command = FileActionCommand(action, sequence);
    int error = 0;
    const std::optional<std::int32_t> exitCode = RunSystemCommand(command, {}, error);
    // The log is read before the exit code is judged, so the command's own messages stand above
    // the failure line that refers to them. Blank lines are left out.
    const auto logRead = Platform::ForEachOutputLine(actionLog, [&](const std::wstring& read) {
      const std::wstring line = Platform::Trim(read);
      if (!line.empty()) report(0, line + L"\n");
    });
    // A log that cannot be read is only reported; the exit code alone decides whether the action
    // succeeded.
    if (logRead.IsFailed()) report(0, Platform::UnreadFileText(actionLog, logRead.Failure()) + L"\n");
    // No exit code means the command could not be run as such, and errno tells why; a command that
    // ran and failed is handled below by its nonzero code.
    if (!exitCode) {
      const std::wstring message = Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error);
      report(4, message);
      report(4, command);
      return Fail(message);
    }
    if (*exitCode != 0) {
      report(4, L"The following file action Failed.   See above for more details.\r\n");
      report(4, command);
      return false;
    }
    // The message shows the target as configured, with any tokens unreplaced, for example "File
    // Action: copy data file to /out/a.dat completed."
    std::wstring done = L"File Action: " + action.program;
    if (!action.targetDirectory.empty()) {
      done += L" to " + Platform::TrimRight(action.targetDirectory);
      if (!action.targetName.empty()) {
        if (!Platform::EndsWith(done, L"/")) done += L"/";
        done += Platform::Trim(action.targetName);
      }
    }
    report(1, done + L" completed.\r\n");
    // Reached only after success, so the log of a failed action stays on disk.
    Platform::DeleteFile(Platform::ToUtf8(actionLog));
  }
  return true;
}

}  // namespace Kelvarin

// The host-script road of task dispatch: a Windows-kind, PowerShell or user-defined script runs
// from its wrapper through the command interpreter; a Unix script on a Unix connection runs
// through the remote-execution program. Either way the run's standard output is its audit file
// (line 1 the result code, line 2 the message, then information lines) and its standard error the
// error file, both read back into audit and error rows.

#include <optional>

#include "dao/Scripts/ScrLineTable.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/ScriptType.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "scheduler/SharedUtilities.h"
#include "job_host/ChildProgramArguments.h"
#include "scripts/CommandInterpreterProcess.h"
#include "scripts/HostScriptWrapper.h"
#include "scripts/ScriptEnvironment.h"
#include "target/TargetOperations.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

// These widths are handed to BindText for the select in RunHostScript, so a column bound with too
// small a width is at risk of arriving shortened.
constexpr std::size_t kShortText = 64;
constexpr std::size_t kFolderText = 256;
constexpr std::size_t kDatabaseIdText = 1024;
// The stored width of a connection's users and passwords: read whole, a value reaches the script
// as it is stored, never cut to a shorter buffer.
constexpr std::size_t kCredentialText = 1024;

// The columns of the script's connection and kind, in select order.
struct HostScriptColumns {
  // Each member holds the position BindText or BindInteger returned, later given back to
  // read.Text, read.Integer or read.IsNull. Selected columns that are never read have no member.
  std::size_t databaseId, adminUser, adminPassword, workDirectory, databaseHome, connectionType, scriptType,
      languageKey, languageName, connectionName;
};

}  // namespace

// Ends a run as failed: the message goes to the log, to an audit row with status F and into the
// outcome. It does not throw or stop the caller, so callers return themselves where nothing more
// may run. An empty statementText logs no statement.
void CBroWnd::FailHostScript(const std::wstring& message, TaskOutcome& outcome, const std::wstring& statementText) {
  Log(L"Script execute failed!!!!", 9);
  Log(message, 4);
  if (!statementText.empty()) Log(statementText, 4);
  WriteAuditRow(message, L"F");
  outcome.Set(L"E", L"E", message);
}

// Works in four steps: read the script's connection and kind, prepare a command line with its
// audit and error paths, run it, then turn the two files into rows and an outcome. Failures up to
// the run return at once through FailHostScript; after the run, a bad audit file still lets the
// error file be read.
void CBroWnd::RunHostScript(TaskOutcome& outcome) {
  const std::wstring& p = metaDatabasePrefix;
  // The order of these 18 columns must match the bind calls below one for one. The language is
  // outer joined, so a script without a language row still yields its connection, with a null
  // language key and name.
  const std::wstring text = L"Select dc_host_id, "
                            L"dc_database_id, "
                            L"dc_extract_userid, dc_extract_pwd, "
                            L"dc_admin_userid, dc_admin_pwd,"
                            L"dc_work_dir, dc_pre_login_act, "
                            L"dc_login_prompt, dc_password_prompt, dc_post_login_act,"
                            L"dc_command_prompt, dc_database_home, "
                            L"dc_type, sh_type, sh_script_language_key, sl_name, dc_name "
                            L" from " + p + L"kv_scr_header "
                            L"LEFT OUTER JOIN " + p + L"kv_script_language "
                            L" ON sh_script_language_key = sl_key, " + p + L"kv_dbc_connect "
                            L"where sh_connect_key = dc_obj_key "
                            L"and sh_obj_key = " + Format(L"%d", objectKey) + L";";
  KvOdbcHandle statement = NewStatement(connection1);
  RepositoryRead read = NewRead(statement, connection1);
  // The host id is bound only to hold its place, as are the extract user and password below; their
  // positions are dropped.
  read.BindText(kShortText);
  HostScriptColumns column{};
  column.databaseId = read.BindText(kDatabaseIdText);
  read.BindText(kCredentialText);
  read.BindText(kCredentialText);
  column.adminUser = read.BindText(kCredentialText);
  column.adminPassword = read.BindText(kCredentialText);
  column.workDirectory = read.BindText(kFolderText);
  // Holds the places of the five login columns, from dc_pre_login_act to dc_command_prompt. Adding
  // or removing one in the select means changing this count, or every later position shifts.
  for (int prompt = 0; prompt < 5; ++prompt) read.BindText(kShortText);
  column.databaseHome = read.BindText(kFolderText);
  column.connectionType = read.BindText(1);
  column.scriptType = read.BindText(1);
  column.languageKey = read.BindInteger();
  column.languageName = read.BindText(kShortText);
  column.connectionName = read.BindText(kShortText);
  const RepositoryRead::Outcome readOutcome = read.Run(text);
  FreeStatement(statement);
  // A failed read and an empty result both end the run, but with different messages: only a failed
  // read carries the database's diagnostic.
  if (readOutcome != RepositoryRead::Outcome::Done || read.RowCount() == 0) {
    std::wstring message = L"The specified Connection could not be found\n";
    if (readOutcome != RepositoryRead::Outcome::Done) {
      message = (readOutcome == RepositoryRead::Outcome::ExecuteFailed ? L"Attempt to find connection has failed!\n"
                                                                        : L"Attempt to read connection has failed!\n") +
                read.Diagnostic().message;
    }
    // The select is logged only when it failed; when it ran and found no row, its text is left
    // out.
    return FailHostScript(message, outcome, readOutcome != RepositoryRead::Outcome::Done ? text : L"");
  }

  // The task's own work directory wins; the connection's is used only when the task's is blank.
  std::wstring work = Platform::Trim(workDirectory);
  if (work.empty()) work = read.Text(column.workDirectory);
  // Two forms of the folder are kept: work goes to the script's environment and the wrapper, while
  // this one, ending in a slash, builds the file paths made here. For example, "/data/run "
  // becomes "/data/run/".
  std::wstring normalisedWork = Platform::TrimRight(work);
  AppendCharIfMissing(normalisedWork, '/', false);
  // The third argument follows the ODBC length indicator, -1 for null and 0 otherwise, so that a
  // script without a language differs from one whose key reads as zero.
  const ScriptType kind = ScriptType::FromLanguage(read.Text(column.scriptType), read.Integer(column.languageKey),
                                                   read.IsNull(column.languageKey) ? -1 : 0,
                                                   read.Text(column.languageName));
  // Both conditions are needed: a Unix script on a connection whose type does not start with U
  // takes the wrapper road.
  const bool unixRoad = kind == ScriptType::Unix() && Platform::StartsWith(read.Text(column.connectionType), L"U");
  // Shared by the names of the run's files: task "load" with sequence 42 gives "load42", hence
  // kvla_load42.aud and kvl_load42.sh.
  const std::wstring runName = Format(L"%s%d", taskName, jobSequence);

  // Stays empty on the Unix road, which is how the run below knows to pass no extra environment.
  std::optional<HostScriptWrapper> wrapper;
  std::wstring command;
  std::wstring auditPath;
  std::wstring errorPath;
  if (unixRoad) {
    auditPath = Platform::WorkFilePath(normalisedWork, L"kvla_" + runName + L".aud");
    errorPath = Platform::WorkFilePath(normalisedWork, L"kvla_" + runName + L".err");
    const std::wstring arguments =
        BuildChildProgramArguments(0, objectKey, taskName, L"ScriptExec", jobSequence, currentLogLevel, true, jobKey,
                                   currentTaskKey, std::nullopt, ChildProgramArgumentForm::Positional);
    // The redirections tie the program's two output streams to the paths read back later. All
    // three paths are quoted so that a space in a folder does not split the command.
    command = QuoteForShell(mainFrame->programDirectory + L"KvlOdl") + L" " + arguments + L" > " +
              QuoteForShell(auditPath) + L" 2> " + QuoteForShell(errorPath);
  } else {
    structKvlConnection warehouse;
    // The returned optional holds the reason when the connection could not be read, so a value
    // here means failure.
    if (const auto unread = metaCom->ReadNeededConnection(warehouse, L"data-warehouse connection")) {
      return FailHostScript(L"Failed to find meta-repository connection. " + *unread, outcome);
    }
    // Whole, so that the environment refuses a NUL instead of carrying the part before it.
    const std::wstring adminUser = read.Text(column.adminUser);
    const std::wstring adminPassword = read.Text(column.adminPassword);
    ScriptEnvironment variables;
    variables.AddMetadataConnection(NamedConnection(L"script's connection", read.Text(column.connectionName)),
                                    read.Text(column.databaseHome), read.Text(column.databaseId),
                                    metaDatabasePrefix, adminUser, adminPassword);
    variables.AddMetadataRepository(warehouse, mainFrame->targetOperations.get());
    variables.AddEmptyLoad(adminUser, adminPassword);
    variables.AddEmptyExport(adminUser, adminPassword);
    variables.AddDirectories(work);
    variables.AddJob(jobSequence, auditJobKey, scriptJobName, auditTaskKey, scriptTaskName);
    // The variable is left out entirely, rather than set empty, when there is no scheduler log.
    if (!schedulerLogName.empty()) variables.Add(L"KVL_SCHEDLOG", schedulerLogName);
    // Anything thrown while the script's lines are fetched or the wrapper is written becomes a
    // failed outcome here instead of leaving the method.
    try {
      TwoConnectionMetadataDaoFactory factory(environment, connection1, connection1);
      const std::int32_t scriptKey = objectKey;
      // Captures the factory by reference, so it may be called only while the factory lives,
      // inside this try block. The key is a local copy, which spares capturing this.
      const ScriptLineSource lines = [&factory, scriptKey]() -> Dao::RowSet<std::wstring> {
        return Dao::TransformRowSet(factory.CreateScrLineTable(nullptr)->GetByObjectKey(scriptKey),
                                    &Dao::ScrLineTableRow::GetLine);
      };
      wrapper = WriteHostScriptWrapper(work, L"kvla_" + runName, kind, variables, lines,
                                       *factory.CreateScriptLanguageTable(nullptr), *metaCom);
    } catch (const std::exception& error) {
      return FailHostScript(Platform::FromUtf8(error.what()), outcome);
    }
    const std::wstring runFile = Platform::WorkFilePath(normalisedWork, L"kvl_" + runName + L".sh");
    // The run file holds just the shell line and the wrapper's run line. If it cannot be written,
    // the reason is also left in the main frame's lastError.
    if (const auto written = WriteRunnableWorkFile(runFile, L"#!/bin/sh\n" + wrapper->RunLine() + L"\n"); !written) {
      mainFrame->lastError = L"An attempt to create the file " + runFile + L" has failed!\n" + written.failure;
      return FailHostScript(mainFrame->lastError, outcome);
    }
    // No redirection is added on this road; the audit and error paths are those the wrapper
    // reports.
    command = QuoteForShell(runFile);
    auditPath = wrapper->auditPath;
    errorPath = wrapper->errorPath;
  }

  const CommandResult result =
      RunCommandLine(Platform::ToUtf8(command), wrapper ? wrapper->ChildEnvironment() : std::vector<std::string>{});
  // Statuses 1 and -1 both go on to the audit file, whose first line decides the outcome. With any
  // other status the audit file is not read, and the error file's lines become rows of kind E.
  if (result.status != 1 && result.status != -1) {
    FailHostScript(result.message, outcome);
    // The script's own error lines are the reason it failed; read as they come, as its output is.
    const auto errorsRead =
        Platform::ForEachOutputLine(errorPath, [&](const std::wstring& line) { WriteErrorRow(line, L"E"); });
    if (errorsRead.IsFailed()) WriteErrorRow(Platform::UnreadFileText(errorPath, errorsRead.Failure()), L"E");
    return;
  }

  // Read as it comes, a line at a time: a script may write any amount.
  std::size_t lineNumber = 0;
  const auto auditRead = Platform::ForEachOutputLine(auditPath, [&](const std::wstring& line) {
    if (lineNumber == 0) {
      std::int32_t code = 0;
      const bool number = ParseLeadingInteger(Platform::Trim(line), code);
      if (number && code == 1) {
        outcome.Set(L"S", L"C", L"");
      } else if (number && code == -1) {
        outcome.Set(L"W", L"C", L"");
      } else {
        outcome.Set(L"E", L"E", L"");
      }
    } else if (lineNumber == 1) {
      WriteAuditRow(line, outcome.auditStatus);
      outcome.returnMessage = line;
    } else {
      WriteAuditRow(line, L"I");
    }
    ++lineNumber;
  });
  // These checks replace whatever outcome the lines set, but audit rows already written stay. None
  // of them returns, so the error file is still read afterwards.
  if (auditRead.IsAbsent()) {
    FailHostScript(L"The audit file " + auditPath + L" of the script could not be read.", outcome);
  } else if (auditRead.IsFailed()) {
    // Its lines up to the failure are no outcome.
    FailHostScript(L"The audit file " + auditPath + L" of the script could not be read (" + auditRead.Failure() + L").",
                   outcome);
  } else if (lineNumber == 0) {
    // With no lines the callback never ran, and the outcome would otherwise keep the value it had
    // on entry.
    FailHostScript(L"The script wrote no result into its audit file " + auditPath + L".", outcome);
  }

  std::wstring errorFile = errorPath;
  if (!unixRoad && Platform::StatusOfPath(Platform::ToUtf8(errorFile)).IsAbsent()) {
    // Drops the first seven characters of the task name, so "abcdefghij" leaves "hij". The size
    // check keeps substr from throwing on a name shorter than seven.
    const std::wstring taskPart = taskName.size() > 7 ? taskName.substr(7) : L"";
    const auto found = Platform::FindFiles(Platform::ToUtf8(normalisedWork),
                                           L"kvl_*" + taskPart + Format(L"%d", jobSequence) + L".aud");
    // A failed search is only noted as an information row; errorFile then becomes empty and the
    // method returns below with the outcome unchanged.
    if (found.IsFailed()) {
      WriteErrorRow(L"The script's error file could not be looked for (" + found.Failure() + L").", L"I");
    }
    errorFile = found.IsFound() ? Platform::FromUtf8(found.Value().front().path.string()) : L"";
  }
  // A missing error file is not a failure: the outcome from the audit file stands.
  if (errorFile.empty() || Platform::StatusOfPath(Platform::ToUtf8(errorFile)).IsAbsent()) return;
  if (!unixRoad) Log(errorFile, 9);
  // The command completed, so its standard error is recorded as information, kind I, and does not
  // alter the outcome.
  const auto errorsRead =
      Platform::ForEachOutputLine(errorFile, [&](const std::wstring& line) { WriteErrorRow(line, L"I"); });
  if (errorsRead.IsFailed()) WriteErrorRow(Platform::UnreadFileText(errorFile, errorsRead.Failure()), L"I");
}

}  // namespace Kelvarin

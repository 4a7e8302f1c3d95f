// Procedures held as BTEQ text: their lines written into a control file, piped after the logon
// into bteq on the procedure's own connection, and bteq's exit code and report turned into the
// result and the task's messages.

#include "loads/CObjLoadTeraCom.h"
#include "loads/UtilityLogon.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/SqlLiteral.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IResultMessageReporter.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kLongestProcedureLine = 4000;

struct BteqOutcome {
  std::int32_t resultCode;
  const wchar_t* text;
};

BteqOutcome MapBteqExitCode(std::int32_t exitCode) {
  if (exitCode == 0) return {1, L"Update Completed Normally"};
  if (exitCode < 5) return {-1, L"Update Completed Normally, with warnings from bteq"};
  switch (exitCode) {
    case 8: return {-3, L"Update Failed.  A user error occurred in bteq"};
    case 12: return {-3, L"Update Failed.  A fatal error occurred in bteq"};
    case 16: return {-3, L"Update Failed.  No message destination available from bteq"};
    default: return {-3, L"No result returned from bteq"};
  }
}

}  // namespace

bool CObjLoadTeraCom::RunBteqProcedure(const std::wstring& procedureName, std::int32_t sequence, std::int32_t key,
                                       std::int32_t completionMessage) {
  if (RunBteqProcedureSteps(procedureName, sequence, key, completionMessage)) return true;
  // A run that never reached bteq ends with its own reason, not with what an earlier task left.
  resultCode = -3;
  resultText = frame->lastError;
  return false;
}

bool CObjLoadTeraCom::RunBteqProcedureSteps(const std::wstring& procedureName, std::int32_t sequence, std::int32_t key,
                                            std::int32_t completionMessage) {
  // Looked up by a literal, the name would stand with U+FFFD in its NUL's place and find nothing.
  if (auto refusal = ProcedureNameRefusal(procedureName)) return Fail(*refusal);
  structKvlObject object;
  object.objectKey = key;
  if (frame->metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastError);
  }

  const std::wstring name = DoubleSingleQuotesInData(procedureName);
  const std::wstring templateText = L"Select ph_template_key from " + MetaPrefix() + L"kv_pro_header where ph_name = '" +
                                    name + L"'" + Terminator();
  std::int32_t connectionKey = 0;
  {
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    read.BindInteger();
    switch (read.Run(templateText)) {
      case RepositoryRead::Outcome::ExecuteFailed:
        return FailStatement(templateText, L"Attempt to find template has failed!\n" + read.Diagnostic().message);
      case RepositoryRead::Outcome::FetchFailed:
        return FailStatement(templateText, L"Attempt to read template has failed!\n" + read.Diagnostic().message);
      case RepositoryRead::Outcome::Done: break;
    }
    // Its connection is named by the procedure of that name: without one, there is none to run on.
    if (read.RowCount() == 0) {
      return Fail(L"The specified Connection could not be found: no procedure is named \"" +
                  Platform::EscapeControlCharacters(procedureName) + L"\".");
    }
    connectionKey = read.Integer(1);
  }

  // Without its connection the logon would name no system, user or password. A procedure that
  // names none (a NULL or 0 key) runs on the data-warehouse connection.
  structKvlConnection connection;
  if (!ReadNeededConnection(connectionKey,
                            connectionKey == 0 ? L"procedure's connection (it names none: the data-warehouse connection)"
                                               : L"procedure's connection",
                            connection)) {
    return false;
  }
  const ConnectionCredentials& credentials = connection.credentials;
  const std::wstring user = !credentials.plainWalletUser.empty() ? credentials.plainWalletUser
                                                                 : credentials.plainExtractUserId;
  const std::wstring password = !credentials.plainWalletString.empty() ? credentials.walletPassword
                                                                       : credentials.plainExtractPassword;

  // The logon line piped in before the procedure names the connection's system.
  if (auto refusal = LogonSystemNameRefusal(L"database id of the procedure's connection", connection.databaseId)) {
    return Fail(*refusal);
  }
  // It carries the connection's user and password too, each between double quotes.
  if (auto refusal = LogonCredentialsRefusal(NamedConnection(L"procedure's connection", connection.name), user,
                                             password, LogonCredentialQuoting::DotCommand)) {
    return Fail(*refusal);
  }

  std::wstring workDirectory = Platform::TrimRight(connection.workDir);
  if (workDirectory.empty()) workDirectory = frame->defaultWorkDirectory;
  // The name and the number apart, so that no two runs' work files share a name.
  const std::wstring base = Platform::Format(L"kvl_%s_%d", object.name, sequence);
  const std::wstring controlFile = Platform::WorkFilePath(workDirectory, base + L".ctl");
  const std::wstring shellFile = Platform::WorkFilePath(workDirectory, base + L".sh");
  const std::wstring outputFile = Platform::WorkFilePath(workDirectory, base + L".aud");
  const std::wstring errorFile = Platform::WorkFilePath(workDirectory, base + L".err");

  Platform::TextFileWriter control;
  if (!control.Open(Platform::ToUtf8(controlFile), Platform::TextFileWriter::Mode::Create)) {
    return Fail(L"An attempt to create the file " + controlFile + L" has failed!\n" + control.Failure());
  }
  const std::wstring linesText = L"select pl_line from " + MetaPrefix() + L"kv_pro_header JOIN " + MetaPrefix() +
                                 L"kv_pro_line on ph_obj_key = pl_obj_key where ph_name = '" + name +
                                 L"' order by pl_line_no" + Terminator();
  {
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    read.BindText(kLongestProcedureLine);
    // A line whose token cannot be read is never written with its token in place: nothing after it
    // is written and the control file is not run.
    std::optional<std::wstring> unexpanded;
    const auto outcome = read.Run(linesText, [&] {
      std::wstring line = read.Text(1);
      if (unexpanded) return;
      if (!frame->metaCom->StringSubstitutions(object, line, 0)) {
        unexpanded = frame->metaCom->LastError;
        return;
      }
      control.Write(line);
    });
    if (unexpanded) {
      control.Close();
      Platform::DeleteFile(Platform::ToUtf8(controlFile));
      return Fail(*unexpanded);
    }
    switch (outcome) {
      case RepositoryRead::Outcome::ExecuteFailed:
        return FailStatement(linesText, L"Attempt to find procedure lines has failed!\n" + read.Diagnostic().message);
      case RepositoryRead::Outcome::FetchFailed:
        return FailStatement(linesText, L"Attempt to read procedure lines has failed!\n" + read.Diagnostic().message);
      case RepositoryRead::Outcome::Done: break;
    }
    if (read.RowCount() == 0) return Fail(L"Procedure lines could not be found");
  }
  // A control file not written whole (a line refused for its NUL, a full disk) is never run.
  if (!control.Close()) {
    Platform::DeleteFile(Platform::ToUtf8(controlFile));
    return Fail(L"An attempt to create the file " + controlFile + L" has failed!\n" + control.Failure());
  }

  if (const auto missing = MissingProgram({L"bteq"}, L"This procedure needs")) return Fail(*missing);
  const std::wstring shell = L"(" + UtilityLogonPrintf(L".LOGON", connection.databaseId) + L" && cat " +
                             Platform::QuoteForShell(controlFile) + L") | bteq > " +
                             Platform::QuoteForShell(outputFile) + L" 2> " + Platform::QuoteForShell(errorFile) + L"\n";
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(shellFile), shell); !written) {
    return Fail(L"An attempt to create the file " + shellFile + L" has failed!\n" + written.failure);
  }
  int error = 0;
  const std::optional<std::int32_t> exitCode = RunWithCredentials(shellFile, user, password, error);
  if (!exitCode) return Fail(Platform::Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));

  const BteqOutcome outcome = MapBteqExitCode(*exitCode);
  resultCode = outcome.resultCode;
  resultText = outcome.text;
  const std::int32_t kind = resultCode == 1 ? 1 : resultCode == -1 ? 3 : 4;
  if (completionMessage != 0) reporter->WriteResultMessage(kind, object.name, L"Update", L"Bteq Script Completed", 0);
  const auto report = [&](const std::wstring& line) {
    reporter->WriteResultMessage(kind, object.name, L"Update", line + L"\n", 0);
  };
  const auto outputRead = Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) {
    const std::wstring trimmed = Platform::Trim(line);
    if (!trimmed.empty()) report(trimmed);
  });
  if (outputRead.IsFailed()) report(Platform::UnreadFileText(outputFile, outputRead.Failure()));
  return true;
}

}  // namespace Kelvarin

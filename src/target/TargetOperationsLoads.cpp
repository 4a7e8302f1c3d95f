// What the loads ask of a target before they run: the pre-load action of a load table (truncate,
// run its pre-load SQL, or both) with the probe that keeps a table in a utility load from being
// truncated, and the column types of a TPT schema.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// The native error of a table that a utility is loading.
constexpr SQLINTEGER kTableBeingLoaded = -2652;
// A pre-action that fails reports it as an error, never as information.
constexpr std::int32_t kErrorMessage = 5;

}  // namespace

bool TargetOperations::IsTableLoaded(structKvlObject& object) {
  if (object.databaseType != DatabaseType::Teradata) return false;
  int slot = 0;
  KvOdbcHandle environment, connection, statement;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, statement)) return false;
  const SQLRETURN code =
      Execute(statement, Format(L"SELECT TOP 1 1 FROM %s%s", object.statementName, object.statementTerminator));
  bool loading = false;
  if (code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO) {
    ReadFirstDiagnostic(environment, connection, statement);
    loading = nativeError == kTableBeingLoaded;
  }
  ReleaseTargetConnection(slot);
  return loading;
}

std::optional<TargetOperations::PreActionRefusal> TargetOperations::LoadPreActionRefusal(
    const structKvlObject& object, const std::wstring& action, const std::wstring& preSql,
    std::vector<std::wstring>* statements) {
  const wchar_t letter = Platform::FirstCharacter(action);
  if (letter != L'E' && letter != L'B') return std::nullopt;
  const std::wstring sql = Platform::Trim(preSql);
  if (sql.empty()) return PreActionRefusal{L"No Pre-SQL exists for load table!\n", L""};
  // The pre-SQL with its tokens put in: a token whose value cannot be read, or a statement that
  // would be refused where it is sent, leaves the table as it was.
  const std::wstring failed = L"Attempt to execute Pre-SQL for load table has failed!\n";
  Platform::Lookup<std::vector<std::wstring>> split = SplitSqlBlock(object, sql, true);
  if (split.IsFailed()) return PreActionRefusal{failed, split.Failure()};
  if (std::optional<std::wstring> refusal = SqlStatementsNulRefusal(split.Value())) {
    return PreActionRefusal{failed, *refusal};
  }
  if (statements != nullptr) *statements = std::move(split).Value();
  return std::nullopt;
}

bool TargetOperations::RunLoadPreAction(structKvlObject object, TaskContext& context, const std::wstring& action,
                                        const std::wstring& preSql, const std::wstring& truncateClause) {
  const wchar_t letter = Platform::FirstCharacter(action);
  const auto report = [&](std::int32_t type, const std::wstring& text) {
    view_.ReportTaskMessage(type, object.objectKey, object.name, L"Load", text, text, context.carried);
  };
  // What fails below leaves its own reason here, never one of an earlier step.
  LastError.clear();
  // Judged before the truncate, so that an action that cannot run leaves the table as it was.
  std::vector<std::wstring> statements;
  if (const std::optional<PreActionRefusal> refusal = LoadPreActionRefusal(object, action, preSql, &statements)) {
    context.resultCode = -2;
    context.resultText = refusal->resultText;
    LastError = refusal->reason;
    report(kErrorMessage, context.resultText + refusal->reason);
    return false;
  }
  if (letter == L'T' || letter == L'B') {
    if (IsTableLoaded(object)) {
      report(4, Format(L"Truncate was not completed as table %s is being loaded. Do restart.\n", object.statementName));
    } else if (!TruncateTable(object, truncateClause)) {
      context.resultCode = -2;
      context.resultText = L"Table Truncate Failed.\n";
      return false;
    } else {
      report(2, Format(L"Truncated table %s. \n", object.statementName));
    }
  }
  if (letter == L'E' || letter == L'B') {
    if (!RunSqlStatements(object.connectionKey, object, statements, context, true)) {
      context.resultCode = -2;
      context.resultText = L"Attempt to execute Pre-SQL for load table has failed!\n";
      report(kErrorMessage, context.resultText);
      return false;
    }
    report(2, Format(L"Table %s PreSQL Executed.\n", object.statementName));
    static const CKvlMetaComBase::JobContext kNoJob;
    const CKvlMetaComBase::JobContext& job = metaCom_ != nullptr ? metaCom_->GetJobContext() : kNoJob;
    view_.WriteAuditLog(L"I", job.jobName, job.taskName, job.sequence,
                        Format(L"Executed PreSQL %s.\n", Platform::Trim(preSql)), L"", L"", job.taskKey, job.jobKey);
  }
  return true;
}

}  // namespace Kelvarin::TargetAccess

// Optimiser statistics: the repository's statement of a statistics kind for a table, view or
// index, and the free-form statistics statements stored with an object.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlComments.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

constexpr int kStatisticsText = 10;
constexpr wchar_t kStatsFailure[] = L"Failure during Stats Collection";

// The database's notices without their "NOTICE:" and "ERROR:" labels.
std::wstring NoticeText(const std::wstring& diagnostic) {
  return Platform::Trim(Platform::Replace(Platform::Replace(diagnostic, L"NOTICE:", L""), L"ERROR:", L""));
}

bool IsStatementFailure(SQLRETURN code) { return code != SQL_SUCCESS && code != SQL_SUCCESS_WITH_INFO; }

}  // namespace

bool TargetOperations::CheckObjectIsThere(structKvlObject& object, bool execute, std::wstring& report) {
  if (!TableExists(object)) return false;
  if (object.auxiliaryValue == 0 && execute) {
    report = LastError = Format(L"%s %s does not exist.", object.typeName, object.fullName);
    return false;
  }
  return true;
}

bool TargetOperations::UpdateStatistics(structKvlObject& object, std::int32_t kind, bool execute,
                                        std::wstring& report) {
  ClearErrorState();
  report.clear();
  const std::wstring kindName = GetStatisticsKindName(kind);
  if (!IsRelationalDatabaseType(object.databaseType)) {
    report = LastError =
        Format(L"Statistics are not supported for the database type %s", GetDatabaseTypeName(object.databaseType));
    return false;
  }
  if (!IsIndexableObjectType(object.objectType)) {
    report = LastError = Format(L"%s %s cannot have %s.", object.typeName, object.fullName, kindName);
    return false;
  }
  if (object.objectType != ObjectType::Index && !CheckObjectIsThere(object, execute, report)) return false;
  std::wstring statement;
  if (metaCom_ == nullptr || !metaCom_->GetObjectStatistics(object, kind, statement)) {
    CopyMetadataError();
    report = LastError;
    return false;
  }
  if (statement.empty()) {
    report = LastError = Format(L"%s not supported for %s %s on %s.", kindName, object.typeName, object.fullName,
                                GetDatabaseTypeName(object.databaseType));
    return false;
  }
  statement += object.statementTerminator;
  AddMessage(statement);
  if (!execute) return true;

  int slot = 0;
  KvOdbcHandle environment, connection, handle;
  if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
  lastReturnCode = Execute(handle, statement);
  LastSql = statement;
  LastError.clear();
  const SQLRETURN code = lastReturnCode;
  ClearErrorState();
  lastReturnCode = code;
  ReadFirstDiagnostic(environment, connection, handle);
  if (IsStatementFailure(code) && nativeError != 100) {
    view_.ShowSqlStatement(statement);
    // As a stored statement's failure: the row says what failed also where the driver says nothing.
    LastError = std::wstring(kStatsFailure) + L" " + diagnosticText;
    view_.ShowError(LastError);
    WriteErrorRow(L"E", kStatsFailure, Format(L"%d", nativeError), diagnosticText);
    ReleaseTargetConnection(slot);
    if (sqlState == L"S0002" || sqlState == L"08S01") CloseConnectionSlot(slot);
    report = NoticeText(diagnosticText);
    return false;
  }
  ReleaseTargetConnection(slot);
  report = NoticeText(diagnosticText);
  return true;
}

bool TargetOperations::RunObjectStatistics(structKvlObject object, bool execute, std::wstring& report,
                                           bool keepTokens) {
  ClearErrorState();
  report.clear();
  if (metaCom_ == nullptr) return false;
  const Platform::Lookup<std::wstring> stored = metaCom_->GetTableAttributeText(object.objectKey, kStatisticsText);
  if (stored.IsFailed()) {
    CopyMetadataError();
    report = LastError;
    return false;
  }
  const std::wstring text = StripSqlLineComments(Platform::Trim(stored.ValueOr(L"")));
  if (Platform::Trim(text).empty()) {
    LastError.clear();
    return true;
  }
  // An index is no table of its name: its statements find out themselves whether it is there.
  if (object.objectType != ObjectType::Index && !CheckObjectIsThere(object, execute, report)) return false;

  // Every statement's tokens are put in before the first runs: one whose value cannot be read
  // fails them all.
  std::vector<std::wstring> statements;
  for (const std::wstring& piece : Platform::Split(text, L';')) {
    std::wstring statement = piece;
    if (Platform::Trim(statement).empty()) continue;
    if ((execute || !keepTokens) && !ExpandObjectTokens(object, statement)) {
      report = LastError;
      return false;
    }
    statements.push_back(statement + object.statementTerminator);
  }
  bool result = true;
  // The last refused statement and its reason: the run's failure, whatever the statements after it
  // (and the connects they make) leave in LastSql and LastError.
  std::wstring refused, refusal;
  for (const std::wstring& statement : statements) {
    AddMessage(statement);
    if (!execute) continue;
    int slot = 0;
    KvOdbcHandle environment, connection, handle;
    // No statement after it could reach the target either; none of them ran.
    if (!AcquireTargetConnection(object.connectionKey, slot, environment, connection, handle)) return false;
    const SQLRETURN code = Execute(handle, statement);
    LastSql = statement;
    LastError.clear();
    ClearErrorState();
    lastReturnCode = code;
    if (IsStatementFailure(code)) ReadFirstDiagnostic(environment, connection, handle);
    if (IsStatementFailure(code) && nativeError != 100) {
      view_.ShowSqlStatement(statement);
      LastError = std::wstring(kStatsFailure) + L" " + diagnosticText;
      view_.ShowError(LastError);
      WriteErrorRow(L"E", kStatsFailure, Format(L"%d", nativeError), diagnosticText);
      ReleaseTargetConnection(slot);
      if (sqlState == L"S0002" || sqlState == L"08S01") CloseConnectionSlot(slot);
      report += Format(L"%s Failed %s\r\n", statement, LastError);
      refused = statement;
      refusal = LastError;
      result = false;
      continue;
    }
    report += Format(L"%s executed successfully.\r\n", statement);
    ReleaseTargetConnection(slot);
  }
  if (!result) {
    LastSql = refused;
    LastError = refusal;
  }
  return result;
}

}  // namespace Kelvarin::TargetAccess

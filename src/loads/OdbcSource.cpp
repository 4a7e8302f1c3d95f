#include "loads/OdbcSource.h"

#include "job_host/RepositoryStatement.h"
#include "metacom/RowReader.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace Kelvarin {

OdbcSourceHandles::~OdbcSourceHandles() {
  if (!statement.IsNull()) SQLFreeStmt(statement, SQL_DROP);
  if (connected) SQLDisconnect(connection);
  if (!connection.IsNull()) SQLFreeConnect(connection);
  if (!environment.IsNull()) SQLFreeEnv(environment);
}

std::optional<bool> SourceHasColumn(const OdbcSourceHandles& source, const std::wstring& schema,
                                    const std::wstring& table, const std::wstring& column, std::wstring& failure) {
  const std::wstring schemaName = schema.empty() ? L"%" : schema;
  // The call's own check, judged here too: a name longer than its 16-bit lengths could not even
  // be handed to it.
  const std::pair<const wchar_t*, const std::wstring*> names[] = {
      {L"schema", &schemaName}, {L"table", &table}, {L"column", &column}};
  for (const auto& [kind, name] : names) {
    if (auto refusal = KvOdbcDispatcher::CatalogNameRefusal(kind, *name)) {
      failure = *refusal;
      return std::nullopt;
    }
  }
  KvOdbcHandle statement;
  const auto driverFailure = [&] {
    failure = ReadFirstDiagnostic(source.environment, source.connection, statement).message;
    return std::nullopt;
  };
  if (!Succeeded(SQLAllocStmt(source.connection, &statement))) return driverFailure();
  auto drop = Platform::MakeScopeExitThatSwallowsExceptions([statement] { SQLFreeStmt(statement, SQL_DROP); });
  const std::u16string schemaText = Platform::ToSqlWide(schemaName);
  const std::u16string tableText = Platform::ToSqlWide(table);
  const std::u16string columnText = Platform::ToSqlWide(column);
  // With their lengths, so that the call itself refuses a name that holds a NUL.
  const auto length = [](const std::u16string& text) { return static_cast<SQLSMALLINT>(text.size()); };
  if (!Succeeded(SQLColumnsW(statement, nullptr, 0, AsSqlWChar(schemaText), length(schemaText), AsSqlWChar(tableText),
                             length(tableText), AsSqlWChar(columnText), length(columnText)))) {
    return driverFailure();
  }
  // The catalog's fourth column is the column's name.
  TextColumn name(128);
  RowReader reader(statement, {});
  reader.Add(name, 4);
  for (;;) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) return false;
    if (!Succeeded(fetched)) return driverFailure();
    if (!name.IsNull() && Platform::EqualsNoCase(name.Value(), column)) return true;
  }
}

}  // namespace Kelvarin

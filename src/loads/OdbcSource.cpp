#include "loads/OdbcSource.h"

#include "job_host/RepositoryStatement.h"
#include "metacom/RowReader.h"
#include "odbc_client/DriverInformation.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"

namespace Kelvarin {

namespace {

// The name as a catalog search pattern that matches only itself: "_", "%" and the escape itself
// each preceded by the escape. A driver without an escape gets the name as it stands; the rows it
// answers are compared whole.
std::wstring NamePattern(const std::wstring& name, const std::wstring& escape) {
  if (escape.empty()) return name;
  std::wstring pattern;
  for (std::size_t i = 0; i < name.size();) {
    if (name.compare(i, escape.size(), escape) == 0) {
      pattern += escape + escape;
      i += escape.size();
      continue;
    }
    if (name[i] == L'_' || name[i] == L'%') pattern += escape;
    pattern += name[i++];
  }
  return pattern;
}

}  // namespace

OdbcSourceHandles::~OdbcSourceHandles() {
  if (!statement.IsNull()) SQLFreeStmt(statement, SQL_DROP);
  if (connected) SQLDisconnect(connection);
  if (!connection.IsNull()) SQLFreeConnect(connection);
  if (!environment.IsNull()) SQLFreeEnv(environment);
}

Platform::Lookup<Platform::Present> SourceHasColumn(const OdbcSourceHandles& source, const std::wstring& schema,
                                                    const std::wstring& table, const std::wstring& column) {
  using Answer = Platform::Lookup<Platform::Present>;
  const Platform::Lookup<std::wstring> escape = DriverInformation(source.connection, SQL_SEARCH_PATTERN_ESCAPE);
  if (escape.IsFailed()) return Answer::FailedAs(escape);
  const std::wstring schemaPattern = schema.empty() ? L"%" : NamePattern(schema, escape.Value());
  const std::wstring tablePattern = NamePattern(table, escape.Value());
  const std::wstring columnPattern = NamePattern(column, escape.Value());
  // The call's own check, judged here too: a name longer than its 16-bit lengths could not even
  // be handed to it.
  const std::pair<const wchar_t*, const std::wstring*> names[] = {
      {L"schema", &schemaPattern}, {L"table", &tablePattern}, {L"column", &columnPattern}};
  for (const auto& [kind, name] : names) {
    if (auto refusal = KvOdbcDispatcher::CatalogNameRefusal(kind, *name)) return Answer::Failed(*refusal);
  }
  KvOdbcHandle statement;
  const auto driverFailure = [&] {
    return Answer::Failed(ReadFirstDiagnostic(source.environment, source.connection, statement).message);
  };
  if (!Succeeded(SQLAllocStmt(source.connection, &statement))) return driverFailure();
  auto drop = Platform::MakeScopeExitThatSwallowsExceptions([statement] { SQLFreeStmt(statement, SQL_DROP); });
  const std::u16string schemaText = Platform::ToSqlWide(schemaPattern);
  const std::u16string tableText = Platform::ToSqlWide(tablePattern);
  const std::u16string columnText = Platform::ToSqlWide(columnPattern);
  // With their lengths, so that the call itself refuses a name that holds a NUL.
  const auto length = [](const std::u16string& text) { return static_cast<SQLSMALLINT>(text.size()); };
  if (!Succeeded(SQLColumnsW(statement, nullptr, 0, AsSqlWChar(schemaText), length(schemaText), AsSqlWChar(tableText),
                             length(tableText), AsSqlWChar(columnText), length(columnText)))) {
    return driverFailure();
  }
  // The catalog's second, third and fourth columns: the schema, the table and the column.
  TextColumn rowSchema(128), rowTable(128), rowColumn(128);
  RowReader reader(statement, {});
  reader.Add(rowSchema, 2);
  reader.Add(rowTable, 3);
  reader.Add(rowColumn, 4);
  for (;;) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) return Answer::Absent();
    if (!Succeeded(fetched)) return driverFailure();
    // A driver without schemas names none.
    const bool schemaMatches =
        schema.empty() || rowSchema.IsNull() || Platform::EqualsNoCase(rowSchema.Value(), schema);
    const bool tableMatches = !rowTable.IsNull() && Platform::EqualsNoCase(rowTable.Value(), table);
    if (schemaMatches && tableMatches && !rowColumn.IsNull() && Platform::EqualsNoCase(rowColumn.Value(), column)) {
      return Answer::Found({});
    }
  }
}

}  // namespace Kelvarin

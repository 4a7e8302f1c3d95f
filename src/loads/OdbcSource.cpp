#include "loads/OdbcSource.h"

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

bool SourceHasColumn(KvOdbcHandle connection, const std::wstring& schema, const std::wstring& table,
                     const std::wstring& column) {
  KvOdbcHandle statement;
  if (!Succeeded(SQLAllocStmt(connection, &statement))) return false;
  auto drop = Platform::MakeScopeExitThatSwallowsExceptions([statement] { SQLFreeStmt(statement, SQL_DROP); });
  const std::u16string schemaText = Platform::ToSqlWide(schema.empty() ? L"%" : schema);
  const std::u16string tableText = Platform::ToSqlWide(table);
  const std::u16string columnText = Platform::ToSqlWide(column);
  // With their lengths, so that a name holding a NUL is refused rather than looked up cut.
  const auto length = [](const std::u16string& text) { return static_cast<SQLSMALLINT>(text.size()); };
  if (!Succeeded(SQLColumnsW(statement, nullptr, 0, AsSqlWChar(schemaText), length(schemaText), AsSqlWChar(tableText),
                             length(tableText), AsSqlWChar(columnText), length(columnText)))) {
    return false;
  }
  SQLWCHAR name[257] = {};
  SQLLEN indicator = 0;
  SQLBindCol(statement, 4, SQL_C_WCHAR, name, sizeof name, &indicator);
  while (Succeeded(SQLFetch(statement))) {
    if (indicator != SQL_NULL_DATA && Platform::EqualsNoCase(BoundText(name, 256, indicator), column)) return true;
  }
  return false;
}

}  // namespace Kelvarin

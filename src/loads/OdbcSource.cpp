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
  if (!Succeeded(SQLColumnsW(statement, nullptr, 0, AsSqlWChar(schemaText), SQL_NTS, AsSqlWChar(tableText), SQL_NTS,
                             AsSqlWChar(columnText), SQL_NTS))) {
    return false;
  }
  SQLWCHAR name[257] = {};
  SQLLEN indicator = 0;
  SQLBindCol(statement, 4, SQL_C_WCHAR, name, sizeof name, &indicator);
  while (Succeeded(SQLFetch(statement))) {
    if (indicator != SQL_NULL_DATA && Platform::EqualsNoCase(Platform::FromSqlWide(name, -1), column)) return true;
  }
  return false;
}

}  // namespace Kelvarin

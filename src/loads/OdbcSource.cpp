#include "loads/OdbcSource.h"

#include <limits>

#include "metacom/RowReader.h"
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
  // The catalog call takes 16-bit lengths: a longer name is not looked up, never sent cut.
  for (const std::u16string* text : {&schemaText, &tableText, &columnText}) {
    if (text->size() > static_cast<std::size_t>(std::numeric_limits<SQLSMALLINT>::max())) return false;
  }
  // With their lengths, so that a name holding a NUL is refused rather than looked up cut.
  const auto length = [](const std::u16string& text) { return static_cast<SQLSMALLINT>(text.size()); };
  if (!Succeeded(SQLColumnsW(statement, nullptr, 0, AsSqlWChar(schemaText), length(schemaText), AsSqlWChar(tableText),
                             length(tableText), AsSqlWChar(columnText), length(columnText)))) {
    return false;
  }
  // The catalog's fourth column is the column's name.
  TextColumn name(128);
  RowReader reader(statement, {});
  reader.Add(name, 4);
  while (Succeeded(reader.Fetch())) {
    if (!name.IsNull() && Platform::EqualsNoCase(name.Value(), column)) return true;
  }
  return false;
}

}  // namespace Kelvarin

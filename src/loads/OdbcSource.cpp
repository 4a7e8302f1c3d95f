#include "loads/OdbcSource.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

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

// The search patterns of a catalog call: the schema, the table and the column.
struct CatalogPatterns {
  std::wstring schema;
  std::wstring table;
  std::wstring column;
};

// A row of the catalog's column list: its schema (empty from a driver without schemas, which names
// none or an empty one), table and column.
struct CatalogColumn {
  std::wstring schema;
  std::wstring table;
  std::wstring column;
};

// Asks the source's catalog for the columns the patterns match and hands `onRow` each row: found
// when the answer was read to its end, failed with the reason when the call could not be made or a
// fetch of its answer failed (KvOdbcDispatcher::CatalogNameRefusal for a pattern the call refuses).
Platform::Lookup<Platform::Present> ReadCatalogColumns(const OdbcSourceHandles& source,
                                                       const CatalogPatterns& patterns,
                                                       const std::function<void(const CatalogColumn&)>& onRow) {
  using Answer = Platform::Lookup<Platform::Present>;
  // The call's own check, judged here too: a name longer than its 16-bit lengths could not even
  // be handed to it.
  const std::pair<const wchar_t*, const std::wstring*> names[] = {
      {L"schema", &patterns.schema}, {L"table", &patterns.table}, {L"column", &patterns.column}};
  for (const auto& [kind, name] : names) {
    if (auto refusal = KvOdbcDispatcher::CatalogNameRefusal(kind, *name)) return Answer::Failed(*refusal);
  }
  KvOdbcHandle statement;
  const auto driverFailure = [&] {
    return Answer::Failed(ReadFirstDiagnostic(source.environment, source.connection, statement).message);
  };
  if (!Succeeded(SQLAllocStmt(source.connection, &statement))) return driverFailure();
  auto drop = Platform::MakeScopeExitThatSwallowsExceptions([statement] { SQLFreeStmt(statement, SQL_DROP); });
  const std::u16string schemaText = Platform::ToSqlWide(patterns.schema);
  const std::u16string tableText = Platform::ToSqlWide(patterns.table);
  const std::u16string columnText = Platform::ToSqlWide(patterns.column);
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
    if (fetched == SQL_NO_DATA) return Answer::Found({});
    if (!Succeeded(fetched)) return driverFailure();
    // A row without its table or column names nothing.
    if (rowTable.IsNull() || rowColumn.IsNull()) continue;
    onRow({rowSchema.Value(), rowTable.Value(), rowColumn.Value()});
  }
}

}  // namespace

OdbcSourceHandles::~OdbcSourceHandles() {
  if (!statement.IsNull()) SQLFreeStmt(statement, SQL_DROP);
  if (connected) SQLDisconnect(connection);
  if (!connection.IsNull()) SQLFreeConnect(connection);
  if (!environment.IsNull()) SQLFreeEnv(environment);
}

Platform::Lookup<Platform::Present> SourceHasColumn(const OdbcSourceHandles& source, const SourceTablePlace& place,
                                                    const std::optional<std::wstring>& namedSchema,
                                                    const std::wstring& table, const std::wstring& column) {
  using Answer = Platform::Lookup<Platform::Present>;
  using Kind = SourceTablePlace::Kind;
  const Platform::Lookup<std::wstring> escape = DriverInformation(source.connection, SQL_SEARCH_PATTERN_ESCAPE);
  if (escape.IsFailed()) return Answer::FailedAs(escape);
  const auto pattern = [&](const std::wstring& name) { return NamePattern(name, escape.Value()); };
  // Where the From or the driver tells the schema, `lt_source_schema` may name only that one: where
  // it names another, the column would be asked of a table the select never reads.
  const std::wstring named = namedSchema.value_or(L"");
  const auto otherNamed = [&](const std::wstring& schema) {
    return !named.empty() && !schema.empty() && !Platform::EqualsNoCase(named, schema);
  };
  struct TableColumns {
    bool held = false;                  // a row of the table answered
    bool found = false;                 // one of them names the column
    std::vector<std::wstring> schemas;  // the schemas that hold the table
  };
  // Every column of the table in the schemas the pattern matches, of `only` when it is not empty; a
  // driver without schemas names none.
  const auto readTable = [&](const std::wstring& schemaPattern, const std::wstring& only, TableColumns& answer) {
    return ReadCatalogColumns(source, {schemaPattern, pattern(table), L"%"}, [&](const CatalogColumn& row) {
      if (!Platform::EqualsNoCase(row.table, table)) return;
      if (!only.empty() && !row.schema.empty() && !Platform::EqualsNoCase(row.schema, only)) return;
      answer.held = true;
      answer.found = answer.found || Platform::EqualsNoCase(row.column, column);
      if (!row.schema.empty() && std::none_of(answer.schemas.begin(), answer.schemas.end(),
                                              [&](const std::wstring& known) {
                                                return Platform::EqualsNoCase(known, row.schema);
                                              })) {
        answer.schemas.push_back(row.schema);
      }
    });
  };
  const auto asFound = [](const TableColumns& answer) { return answer.found ? Answer::Found({}) : Answer::Absent(); };
  // The schemas that hold the table, named in order.
  const auto readHolders = [&](TableColumns& answer) {
    const Answer read = readTable(L"%", L"", answer);
    std::sort(answer.schemas.begin(), answer.schemas.end());
    return read;
  };
  // The column of the table in `schema` alone, which the select reads as `why` says. A schema that
  // holds no such table is refused, naming those that do: every column would be missing there, and
  // the load would empty its target to load NULL, or to fail at its source.
  const auto askOf = [&](const std::wstring& schema, const std::wstring& why) {
    TableColumns answer;
    const Answer read = readTable(pattern(schema), schema, answer);
    if (read.IsFailed()) return read;
    if (answer.held) return asFound(answer);
    TableColumns holders;
    const Answer all = readHolders(holders);
    if (all.IsFailed()) return all;
    return Answer::Failed(AbsentSourceTableRefusal(table, schema, why, holders.schemas));
  };
  if (place.kind == Kind::Qualified) {
    if (otherNamed(place.schema)) {
      return Answer::Failed(OtherSourceSchemaRefusal(named, table, place.schema, L"", place));
    }
    return askOf(place.schema, place.said);
  }

  // A table named alone is read from the connection's current database, which the driver tells
  // where a database is a schema (a Teradata source's default database). Where the driver tells
  // none, or the one it tells holds no such table (its database is a catalog or a file, no schema),
  // the From cannot tell, as one that is not a table's name cannot.
  std::wstring untoldDatabase;
  if (place.kind == Kind::Unqualified) {
    const Platform::Lookup<std::wstring> current = DriverInformation(source.connection, SQL_DATABASE_NAME);
    if (current.IsFailed()) return Answer::FailedAs(current);
    const std::wstring& told = current.Value();
    if (!told.empty()) {
      TableColumns answer;
      const Answer read = readTable(pattern(told), told, answer);
      if (read.IsFailed()) return read;
      if (answer.held) {
        if (!answer.schemas.empty() && otherNamed(told)) {
          return Answer::Failed(OtherSourceSchemaRefusal(
              named, table, told, L", the current database the source's driver tells", place));
        }
        return asFound(answer);
      }
    }
    untoldDatabase = told.empty() ? L"the source's driver tells no current database"
                                  : L"the current database the source's driver tells (" +
                                        Platform::EscapeControlCharacters(told) + L") holds no such table";
  }
  // Where the From cannot tell, the schema the load names is the one its select reads, as its
  // operator says; only without one is the table looked for in every schema.
  const std::wstring untold = place.said + (untoldDatabase.empty() ? L"" : L", " + untoldDatabase);
  if (!named.empty()) return askOf(named, L"lt_source_schema names that schema and " + untold);
  TableColumns answer;
  const Answer read = readHolders(answer);
  if (read.IsFailed()) return read;
  // With more than one, the answer of another schema's table would empty the target for a load that
  // then fails at the source, or load NULL for a column that is there; with none, every column.
  if (answer.schemas.size() > 1) {
    return Answer::Failed(
        UntoldSourceSchemaRefusal(table, place, untoldDatabase, answer.schemas, namedSchema.has_value()));
  }
  if (!answer.held) return Answer::Failed(AbsentSourceTableRefusal(table, L"", untold, {}));
  return asFound(answer);
}

}  // namespace Kelvarin

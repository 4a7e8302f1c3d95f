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

// A row of the catalog's column list: its catalog (empty where it names none), schema (empty from a
// driver without schemas, which names none or an empty one), table and column.
struct CatalogColumn {
  std::wstring catalog;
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
  // The catalog's first four columns: the catalog, the schema, the table and the column.
  TextColumn rowCatalog(128), rowSchema(128), rowTable(128), rowColumn(128);
  RowReader reader(statement, {});
  reader.Add(rowCatalog, 1);
  reader.Add(rowSchema, 2);
  reader.Add(rowTable, 3);
  reader.Add(rowColumn, 4);
  for (;;) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) return Answer::Found({});
    if (!Succeeded(fetched)) return driverFailure();
    // A row without its table or column names nothing.
    if (rowTable.IsNull() || rowColumn.IsNull()) continue;
    onRow({rowCatalog.Value(), rowSchema.Value(), rowTable.Value(), rowColumn.Value()});
  }
}

}  // namespace

OdbcSourceHandles::~OdbcSourceHandles() {
  if (!statement.IsNull()) SQLFreeStmt(statement, SQL_DROP);
  if (connected) SQLDisconnect(connection);
  if (!connection.IsNull()) SQLFreeConnect(connection);
  if (!environment.IsNull()) SQLFreeEnv(environment);
}

namespace {

SourceNameCase::Rule RuleOfIdentifierCase(SQLUSMALLINT identifierCase) {
  switch (identifierCase) {
    case SQL_IC_UPPER: return SourceNameCase::Rule::Upper;
    case SQL_IC_LOWER: return SourceNameCase::Rule::Lower;
    case SQL_IC_SENSITIVE: return SourceNameCase::Rule::Sensitive;
    default: return SourceNameCase::Rule::Mixed;
  }
}

}  // namespace

SourceCatalog::SourceCatalog(const OdbcSourceHandles& source, std::optional<std::wstring> namedSchema,
                             const std::optional<std::wstring>& from)
    : source_(source), namedSchema_(std::move(namedSchema)), from_(from, false) {}

SourceCatalog::Answer SourceCatalog::ReadDriver() {
  if (!driver_) driver_ = [&] {
    const Platform::Lookup<std::wstring> escape = DriverInformation(source_.connection, SQL_SEARCH_PATTERN_ESCAPE);
    if (escape.IsFailed()) return Answer::FailedAs(escape);
    const Platform::Lookup<SQLUSMALLINT> plain = DriverSmallNumber(source_.connection, SQL_IDENTIFIER_CASE);
    if (plain.IsFailed()) return Answer::FailedAs(plain);
    const Platform::Lookup<SQLUSMALLINT> quoted = DriverSmallNumber(source_.connection, SQL_QUOTED_IDENTIFIER_CASE);
    if (quoted.IsFailed()) return Answer::FailedAs(quoted);
    escape_ = escape.Value();
    names_.plain = RuleOfIdentifierCase(plain.Value());
    names_.quoted = RuleOfIdentifierCase(quoted.Value());
    return Answer::Found({});
  }();
  return *driver_;
}

SourceCatalog::TableRead SourceCatalog::Read(const std::optional<SqlName>& schema, const SqlName& table) {
  const std::wstring storedSchema = schema ? names_.Stored(*schema) : L"";
  const std::wstring storedTable = names_.Stored(table);
  const auto key = std::make_tuple(storedSchema, schema.has_value(), schema && schema->quoted, storedTable,
                                   table.quoted);
  if (const auto known = reads_.find(key); known != reads_.end()) return TableRead::Found(&known->second);
  TableColumns answer;
  const auto onRow = [&](const CatalogColumn& row) {
    if (!names_.Holds(row.table, table)) {
      if (!answer.otherCase && Platform::EqualsNoCase(row.table, storedTable)) answer.otherCase = row.table;
      return;
    }
    if (schema && !row.schema.empty() && !names_.Holds(row.schema, *schema)) return;
    answer.held = true;
    answer.columns.Add(row.column);
    if (row.schema.empty()) {
      if (std::find(answer.catalogs.begin(), answer.catalogs.end(), row.catalog) == answer.catalogs.end()) {
        answer.catalogs.push_back(row.catalog);
      }
      if (!answer.schemalessColumns.emplace(row.catalog, row.column).second && answer.twice.empty()) {
        answer.twice = row.column;
      }
    }
    if (!row.schema.empty() && std::none_of(answer.schemas.begin(), answer.schemas.end(),
                                            [&](const std::wstring& known) {
                                              return names_.Holds(known, {row.schema, true});
                                            })) {
      answer.schemas.push_back(row.schema);
    }
  };
  const Answer read = ReadCatalogColumns(
      source_, {schema ? NamePattern(storedSchema, escape_) : L"%", NamePattern(storedTable, escape_), L"%"}, onRow);
  if (read.IsFailed()) return TableRead::FailedAs(read);
  std::sort(answer.schemas.begin(), answer.schemas.end());
  std::sort(answer.catalogs.begin(), answer.catalogs.end());
  return TableRead::Found(&reads_.emplace(key, std::move(answer)).first->second);
}

SourceCatalog::Answer SourceCatalog::ColumnOf(const TableColumns& read, const SqlName& table,
                                              const SqlName& column) const {
  if (read.catalogs.size() > 1 || !read.twice.empty()) {
    return Answer::Failed(PooledSourceTablesRefusal(names_.Stored(table), read.catalogs, read.twice));
  }
  return read.columns.Find(column, names_.Stored(table), names_);
}

// A schema that holds no such table is refused, naming those that do: every column would be
// missing there, and the load would empty its target to load NULL, or to fail at its source. A
// driver without schemas, which may answer nothing for a schema it has not, answers the table's rows
// without one for every schema: the table is there.
SourceCatalog::Answer SourceCatalog::AskOf(const SqlName& schema, const SqlName& table, const SqlName& column,
                                           const std::wstring& why, const SourceTablePlace& place) {
  const TableRead read = Read(schema, table);
  if (read.IsFailed()) return Answer::FailedAs(read);
  if (read.Value()->held) return ColumnOf(*read.Value(), table, column);
  const TableRead holders = Read(std::nullopt, table);
  if (holders.IsFailed()) return Answer::FailedAs(holders);
  if (holders.Value()->held && holders.Value()->schemas.empty()) return ColumnOf(*holders.Value(), table, column);
  return Answer::Failed(AbsentTable(table, names_.Stored(schema), why, holders.Value()->schemas, place,
                                    {read.Value(), holders.Value()}));
}

std::wstring SourceCatalog::AbsentTable(const SqlName& table, const std::wstring& schema, const std::wstring& why,
                                        const std::vector<std::wstring>& holders, const SourceTablePlace& place,
                                        std::initializer_list<const TableColumns*> reads) const {
  if (holders.empty() && !place.unreadAlias.empty()) return place.unreadAlias;
  std::wstring refusal = AbsentSourceTableRefusal(names_.Stored(table), schema, why, holders);
  for (const TableColumns* read : reads) {
    if (!read->otherCase) continue;
    return refusal + L" Its catalog answers " + Platform::EscapeControlCharacters(*read->otherCase) +
           L", which differs only in letter case and is another name, as the source's driver says it compares "
           L"names by case.";
  }
  return refusal;
}

SourceCatalog::Answer SourceCatalog::HasColumn(const std::wstring& tableText, const std::wstring& columnText) {
  using Kind = SourceTablePlace::Kind;
  if (const Answer driver = ReadDriver(); driver.IsFailed()) return driver;
  const SourceTablePlace place = from_.PlaceOf(tableText, names_);
  if (place.kind == Kind::Unaskable) return Answer::Failed(place.said);
  const SqlName& table = place.table;
  const SqlName column = ReadSelectItemName(columnText);
  // Where the From or the driver tells the schema, `lt_source_schema` may name only that one: where
  // it names another, the column would be asked of a table the select never reads. The setting
  // names a schema as a plain name does.
  const std::wstring named = namedSchema_.value_or(L"");
  const SqlName namedName{named, false};
  const auto otherNamed = [&](const SqlName& schema) {
    return !named.empty() && !schema.text.empty() && !names_.Same(namedName, schema);
  };
  if (place.kind == Kind::Qualified) {
    const SqlName schema{place.schema, place.schemaQuoted};
    if (otherNamed(schema)) {
      return Answer::Failed(OtherSourceSchemaRefusal(named, table.text, place.schema, L"", place));
    }
    return AskOf(schema, table, column, place.said, place);
  }

  // A table named alone is read from the connection's current database, which the driver tells
  // where a database is a schema (a Teradata source's default database), as its catalog holds it.
  // Where the driver tells none, or the one it tells holds no such table (its database is a catalog
  // or a file, no schema), the From cannot tell, as one that cannot be read cannot.
  std::wstring untoldDatabase;
  if (place.kind == Kind::Unqualified) {
    if (!currentDatabase_) currentDatabase_ = DriverInformation(source_.connection, SQL_DATABASE_NAME);
    if (currentDatabase_->IsFailed()) return Answer::FailedAs(*currentDatabase_);
    const std::wstring& told = currentDatabase_->Value();
    if (!told.empty()) {
      const SqlName toldName{told, true};
      const TableRead read = Read(toldName, table);
      if (read.IsFailed()) return Answer::FailedAs(read);
      if (read.Value()->held) {
        if (!read.Value()->schemas.empty() && otherNamed(toldName)) {
          return Answer::Failed(OtherSourceSchemaRefusal(
              named, table.text, told, L", the current database the source's driver tells", place));
        }
        return ColumnOf(*read.Value(), table, column);
      }
    }
    untoldDatabase = told.empty() ? L"the source's driver tells no current database"
                                  : L"the current database the source's driver tells (" +
                                        Platform::EscapeControlCharacters(told) + L") holds no such table";
  }
  // Where the From cannot tell, the schema the load names is the one its select reads, as its
  // operator says; only without one is the table looked for in every schema.
  const std::wstring untold = place.said + (untoldDatabase.empty() ? L"" : L", " + untoldDatabase);
  if (!named.empty()) {
    return AskOf(namedName, table, column, L"lt_source_schema names that schema and " + untold, place);
  }
  const TableRead holders = Read(std::nullopt, table);
  if (holders.IsFailed()) return Answer::FailedAs(holders);
  // With more than one, the answer of another schema's table would empty the target for a load that
  // then fails at the source, or load NULL for a column that is there; with none, every column.
  if (holders.Value()->schemas.size() > 1) {
    return Answer::Failed(UntoldSourceSchemaRefusal(names_.Stored(table), place, untoldDatabase,
                                                    holders.Value()->schemas, namedSchema_.has_value()));
  }
  if (!holders.Value()->held) return Answer::Failed(AbsentTable(table, L"", untold, {}, place, {holders.Value()}));
  return ColumnOf(*holders.Value(), table, column);
}

}  // namespace Kelvarin

#include "loads/OdbcSource.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <tuple>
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

std::vector<std::wstring> SourceCatalog::TableColumns::Names(bool catalogs) const {
  std::vector<std::wstring> names;
  for (const PlaceRows& place : places) {
    if (place.catalog == catalogs) names.push_back(place.name);
  }
  return names;
}

SourceCatalog::TableRead SourceCatalog::Read(const std::optional<SqlName>& schema, const SqlName& table) {
  const std::wstring storedSchema = schema ? names_.Stored(*schema) : L"";
  const std::wstring storedTable = names_.Stored(table);
  const auto key = std::make_tuple(storedSchema, schema.has_value(), schema && schema->quoted, storedTable,
                                   table.quoted);
  if (const auto known = reads_.find(key); known != reads_.end()) return TableRead::Found(&known->second);
  TableColumns answer;
  // Each place's rows by its name as the source compares it (a catalog's as it stands), so that a
  // table of many places is read in a time that grows with its rows.
  std::map<std::pair<bool, std::wstring>, std::size_t> placeOf;
  const auto onRow = [&](const CatalogColumn& row) {
    if (!names_.Holds(row.table, table)) {
      if (!answer.otherCase && Platform::EqualsNoCase(row.table, storedTable)) answer.otherCase = row.table;
      return;
    }
    const bool catalog = row.schema.empty();
    const std::wstring& place = catalog ? row.catalog : row.schema;
    if (schema && !place.empty() && !names_.Holds(place, *schema)) return;
    const SqlName placeName{place, true};
    const std::wstring compared = !catalog && names_.WithoutCase(placeName) ? Platform::ToUpper(place) : place;
    const auto [known, added] = placeOf.emplace(std::make_pair(catalog, compared), answer.places.size());
    if (added) answer.places.push_back({place, catalog, {}, {}});
    PlaceRows& rows = answer.places[known->second];
    if (!rows.columns.Add(row.column) && catalog && rows.twice.empty()) rows.twice = row.column;
  };
  const Answer read = ReadCatalogColumns(
      source_, {schema ? NamePattern(storedSchema, escape_) : L"%", NamePattern(storedTable, escape_), L"%"}, onRow);
  if (read.IsFailed()) return TableRead::FailedAs(read);
  std::sort(answer.places.begin(), answer.places.end(), [](const PlaceRows& a, const PlaceRows& b) {
    return std::tie(a.catalog, a.name) < std::tie(b.catalog, b.name);
  });
  return TableRead::Found(&reads_.emplace(key, std::move(answer)).first->second);
}

const SourceCatalog::PlaceRows* SourceCatalog::CatalogRows(const TableColumns& holders, const SqlName& schema) const {
  for (const PlaceRows& place : holders.places) {
    if (place.catalog && !place.name.empty() && names_.Holds(place.name, schema)) return &place;
  }
  return nullptr;
}

SourceCatalog::Answer SourceCatalog::ColumnOf(std::span<const PlaceRows> places, const SqlName& table,
                                              const SqlName& column) {
  if (places.size() > 1) {
    std::vector<std::wstring> shown;
    for (const PlaceRows& place : places) shown.push_back(place.name);
    return Answer::Failed(PooledSourceTablesRefusal(names_.Stored(table), shown, L""));
  }
  if (!places.front().twice.empty()) {
    return Answer::Failed(PooledSourceTablesRefusal(names_.Stored(table), {places.front().name}, places.front().twice));
  }
  const std::wstring& place = places.front().name;
  askedTable_ = (place.empty() ? L"" : place + L".") + names_.Stored(table);
  return places.front().columns.Find(column, names_.Stored(table), names_);
}

// A schema that holds no such table is refused, naming those that do: every column would be
// missing there, and the load would empty its target to load NULL, or to fail at its source. A
// driver without schemas, which may answer nothing for a schema it has not, answers the table's rows
// without one: those of the catalog the schema names, or, where its rows name no catalog either,
// those of the one table they come from.
SourceCatalog::Answer SourceCatalog::AskOf(const SqlName& schema, const SqlName& table, const SqlName& column,
                                           const std::wstring& why) {
  const TableRead read = Read(schema, table);
  if (read.IsFailed()) return Answer::FailedAs(read);
  if (read.Value()->Held()) return ColumnOf(read.Value()->places, table, column);
  const TableRead holders = Read(std::nullopt, table);
  if (holders.IsFailed()) return Answer::FailedAs(holders);
  if (const PlaceRows* rows = CatalogRows(*holders.Value(), schema)) return ColumnOf({rows, 1}, table, column);
  std::vector<std::wstring> places = holders.Value()->Names(false);
  for (const std::wstring& catalog : holders.Value()->Names(true)) {
    if (!catalog.empty()) places.push_back(catalog);
  }
  if (holders.Value()->Held() && places.empty()) return ColumnOf(holders.Value()->places, table, column);
  return Answer::Failed(AbsentTable(table, names_.Stored(schema), why, places, {read.Value(), holders.Value()}));
}

std::wstring SourceCatalog::AbsentTable(const SqlName& table, const std::wstring& schema, const std::wstring& why,
                                        const std::vector<std::wstring>& holders,
                                        std::initializer_list<const TableColumns*> reads) const {
  std::wstring refusal = AbsentSourceTableRefusal(names_.Stored(table), schema, why, holders);
  for (const TableColumns* read : reads) {
    if (!read->otherCase) continue;
    return refusal + L" Its catalog answers " + Platform::EscapeControlCharacters(*read->otherCase) +
           L", which differs only in letter case and is another name, " + std::wstring(names_.byCase) + L".";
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
    return AskOf(schema, table, column, place.said);
  }

  // A table named alone is read from the connection's current database, which the driver tells
  // where a database is a schema (a Teradata source's default database), or a catalog that stands for
  // one, as its catalog holds it. Where the driver tells none, or the one it tells holds no such table
  // (its database is a file, no schema), the From cannot tell, as one that cannot be read cannot.
  std::wstring untoldDatabase;
  if (place.kind == Kind::Unqualified) {
    if (!currentDatabase_) currentDatabase_ = DriverInformation(source_.connection, SQL_DATABASE_NAME);
    if (currentDatabase_->IsFailed()) return Answer::FailedAs(*currentDatabase_);
    const std::wstring& told = currentDatabase_->Value();
    if (!told.empty()) {
      const SqlName toldName{told, true};
      const TableRead read = Read(toldName, table);
      if (read.IsFailed()) return Answer::FailedAs(read);
      std::span<const PlaceRows> rows = read.Value()->places;
      if (rows.empty()) {
        const TableRead holders = Read(std::nullopt, table);
        if (holders.IsFailed()) return Answer::FailedAs(holders);
        if (const PlaceRows* inCatalog = CatalogRows(*holders.Value(), toldName)) rows = {inCatalog, 1};
      }
      if (!rows.empty()) {
        // Rows that name neither a schema nor a catalog say nothing of the database they stand in.
        const bool placed = std::any_of(rows.begin(), rows.end(), [](const PlaceRows& p) { return !p.name.empty(); });
        if (placed && otherNamed(toldName)) {
          return Answer::Failed(OtherSourceSchemaRefusal(
              named, table.text, told, L", the current database the source's driver tells", place));
        }
        return ColumnOf(rows, table, column);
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
    return AskOf(namedName, table, column, L"lt_source_schema names that schema and " + untold);
  }
  const TableRead holders = Read(std::nullopt, table);
  if (holders.IsFailed()) return Answer::FailedAs(holders);
  // With more than one, the answer of another schema's table would empty the target for a load that
  // then fails at the source, or load NULL for a column that is there; with none, every column. A
  // catalog that stands for a schema (rows naming none) is one such place.
  std::vector<std::wstring> schemas = holders.Value()->Names(false);
  for (const std::wstring& catalog : holders.Value()->Names(true)) {
    if (!catalog.empty()) schemas.push_back(catalog);
  }
  if (schemas.size() > 1) {
    return Answer::Failed(
        UntoldSourceSchemaRefusal(names_.Stored(table), place, untoldDatabase, schemas, namedSchema_.has_value()));
  }
  if (!holders.Value()->Held()) return Answer::Failed(AbsentTable(table, L"", untold, {}, {holders.Value()}));
  return ColumnOf(holders.Value()->places, table, column);
}

}  // namespace Kelvarin

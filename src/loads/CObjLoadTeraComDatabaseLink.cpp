// The database-link load: one INSERT ... SELECT on the first repository connection, its source
// reached through the connection's database link or written by the designer.

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadTexts.h"
#include "loads/SourceTablePlace.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/SqlComments.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "scripts/MadeWork.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Every "[name]" of the designer's statement (but "[METABASE]", replaced before) becomes the
// target database and the name.
std::wstring QualifyBracketedNames(std::wstring text, const std::wstring& targetDatabase) {
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find(L'[', from);
    if (open == std::wstring::npos) return text;
    const std::size_t close = text.find(L']', open + 1);
    if (close == std::wstring::npos) return text;
    const std::wstring name = text.substr(open + 1, close - open - 1);
    from = close;
    if (!name.empty() && !targetDatabase.empty()) {
      text = Platform::Replace(text, L"[" + name + L"]", targetDatabase + L"." + name);
    }
  }
}

// The link's source reads a plain name folded to upper case and a quoted one as written, and its
// catalog holds each so: once so, names are compared by case.
const SourceNameCase kLinkNames{
    SourceNameCase::Rule::Upper, SourceNameCase::Rule::Sensitive,
    L"as the link's source reads a plain name in upper case and a quoted one as written, and compares names by case"};

// A name as the link's catalog is asked for it: a plain one folded by the source itself, as the
// select has it folded, a quoted one as written.
std::wstring LinkCatalogName(const SqlName& name) {
  const std::wstring literal = L"'" + DoubleSingleQuotesInData(name.text) + L"'";
  return name.quoted ? literal : L"upper(" + literal + L")";
}

// The start of a question to the link's `catalog` about `table`: `what` of its rows.
std::wstring LinkCatalogQuestion(const std::wstring& what, const wchar_t* catalog, const std::wstring& atLink,
                                 const SqlName& table) {
  return L"select " + what + L" from " + catalog + atLink + L" where table_name = " + LinkCatalogName(table);
}

// The question that reads the table's columns: their table's and their own names, and their schema's
// where `owner` names one; else in the link's user's own (user_tab_columns, which has no owner).
std::wstring LinkColumnsQuestion(const std::optional<SqlName>& owner, const std::wstring& atLink,
                                 const SqlName& table) {
  if (!owner) return LinkCatalogQuestion(L"table_name, column_name", L"user_tab_columns", atLink, table);
  return LinkCatalogQuestion(L"table_name, column_name, owner", L"all_tab_columns", atLink, table) +
         L" and owner = " + LinkCatalogName(*owner);
}

const std::wstring kLinkUnchecked = L"Attempt to check source column has failed!\n";

// The insert-select's select around its list of items.
constexpr wchar_t kLinkSelectHead[] = L"SELECT\n";
constexpr wchar_t kLinkSelectSeparator[] = L",";

// Whether a row's text is `name` as the link's catalog holds it: only a row of the very table and
// schema asked answers, whatever a catalog whose comparisons ignore case matched.
bool IsLinkCatalogName(const std::optional<std::wstring>& text, const SqlName& name) {
  return text && kLinkNames.Holds(*text, name);
}

}  // namespace

bool CObjLoadTeraCom::MakeDatabaseLinkLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                           const structKvlObject& object, const structKvlConnection& connection,
                                           LinkLoadRun& run) {
  const std::wstring& link = connection.dblinkId;
  const std::wstring atLink = link.empty() ? L"" : L"@" + link;
  if (!row.loadStatement.empty()) {
    run.head = row.loadStatement;
    if (!SubstituteParameters(run.head)) return false;
    run.head = Platform::Replace(run.head, L"[METABASE]", frame->metaDatabase);
    run.head = QualifyBracketedNames(run.head, object.database);
  } else {
    // The insert's table and columns are names, quoted as Teradata reads them, so that no text of
    // a name becomes SQL of its own.
    run.head = L"Insert into " + QuoteTeradataTableName(object.database, tableName);
    if (row.transformIndicator != L"Y") {
      run.head += L"\nSELECT\n * From " + row.viewName + atLink + L"\n";
    } else {
      const std::wstring text = L"Select lc_col_name, lc_src_table, lc_src_column, lc_transform_type, "
                                L"lc_transform_code  from " +
                                MetaPrefix() + L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) +
                                L"order by lc_order " + Terminator();
      std::wstring insertColumns;
      // The load's first refusal of a column's check: a lt_source_schema that names another schema
      // than the From's, or a column's table that is the From's alias of a subquery.
      std::optional<std::wstring> refusal;
      // The select's From, read once, and the place in run.tables of each question asked.
      const SourceFrom from(row.fromTable, true);
      std::unordered_map<std::wstring, std::size_t> tableOfQuestion;
      const std::optional<SqlName> namedSchema =
          row.sourceSchema.empty() ? std::nullopt : std::optional<SqlName>(SqlName{row.sourceSchema, false});
      // The place in run.tables of the table `place` says the select reads, in the schema it reads it
      // from: the one that qualifies the table in its From, else the one lt_source_schema names (a
      // name as a plain name is), else the link's user's own.
      const auto tableOfPlace = [&](const SourceTablePlace& place) {
        LinkLoadRun::Table table;
        table.owner = namedSchema;
        table.name = place.table;
        if (place.kind == SourceTablePlace::Kind::Qualified) {
          const SqlName schema{place.schema, place.schemaQuoted};
          if (namedSchema && !kLinkNames.Same(*namedSchema, schema) && !refusal) {
            refusal = OtherSourceSchemaRefusal(row.sourceSchema, place.table.text, place.schema, L"", place);
          }
          table.owner = schema;
          table.why = place.said;
        } else {
          table.why = namedSchema ? L"lt_source_schema names that schema and " + place.said
                                  : place.said + L" and the link's user's own schema holds no such table";
        }
        table.question = LinkColumnsQuestion(table.owner, atLink, table.name);
        const auto [known, added] = tableOfQuestion.emplace(table.question, run.tables.size());
        if (added) run.tables.push_back(std::move(table));
        return known->second;
      };
      OwnedStatement statementHandle(frame->connection1);
      RepositoryRead read(frame->environment, frame->connection1, statementHandle.Handle());
      const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                        transformType = read.BindText(1), transformCode = read.BindText(4000);
      const auto outcome = read.Run(text, [&] {
        if (!insertColumns.empty()) insertColumns += L", ";
        insertColumns += QuoteTeradataName(object.name) + L"." + QuoteTeradataName(read.Text(name));
        SelectItem item;
        item.loadColumn = read.Text(name);
        item.sourceTable = read.Text(table);
        item.sourceColumn = read.Text(column);
        item.qualifier = item.sourceTable.empty() ? L"" : item.sourceTable + L".";
        item.read = item.qualifier + item.sourceColumn;
        const std::wstring code = read.Text(transformCode);
        if (Platform::FirstCharacter(read.Text(transformType)) == L'D' && !code.empty()) {
          const std::wstring expression = RemoveDashComments(code);
          item.present = expression;
          item.missing =
              NullOutMissingColumn(expression, item.sourceTable + L"." + item.sourceColumn, item.sourceColumn);
        } else if (item.sourceColumn.empty()) {
          item.present = item.missing = L"NULL";
        } else {
          item.present = item.qualifier + item.sourceColumn;
          item.missing = L"NULL";
        }
        // Whether the source has the column is asked of it through the link, of the table the select
        // reads: an alias the From gives is asked as the table it names; that of a subquery refuses
        // the load.
        item.asked = row.nonMandatoryIndicator == L"Y" && !item.sourceTable.empty() && !item.sourceColumn.empty();
        std::optional<std::size_t> tableAt;
        if (item.asked) {
          const SourceTablePlace place = from.PlaceOf(item.sourceTable, kLinkNames);
          if (place.kind != SourceTablePlace::Kind::Unaskable) {
            tableAt = tableOfPlace(place);
          } else if (!refusal) {
            refusal = place.said;
          }
        } else {
          item.missing = item.present;
        }
        run.items.push_back(std::move(item));
        run.tableOf.push_back(tableAt);
      });
      if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
        return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
      }
      if (outcome == RepositoryRead::Outcome::FetchFailed) {
        return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
      }
      if (read.RowCount() == 0) return Fail(L"The specified Load tables columns could not be found");
      if (refusal) return Fail(kLinkUnchecked + *refusal);
      if (!insertColumns.empty()) run.head += L"\n(" + insertColumns + L")";
      run.head += std::wstring(L"\n") + kLinkSelectHead;
      run.tail = L"\nFrom " + row.fromTable;
      if (!row.whereClause.empty()) {
        std::wstring whereClause = row.whereClause;
        if (!SubstituteParameters(whereClause)) return false;
        run.tail += L" " + whereClause;
      }
    }
  }
  // Each question, and the insert in each form the answers may give it. The holders' question of a
  // table holds no name its table's question does not.
  for (const LinkLoadRun::Table& table : run.tables) {
    if (auto refusal = StatementRefusal(kLinkUnchecked, table.question)) return Fail(*refusal);
  }
  for (const bool present : {true, false}) {
    const std::wstring statement =
        run.head + JoinSelectItems(run.items, kLinkSelectSeparator, [present](std::size_t) { return present; }) +
        run.tail;
    if (auto refusal = StatementRefusal(L"Attempt to load load table has failed!\n", statement + Terminator())) {
      return Fail(*refusal);
    }
  }
  return CheckLinkSourceColumns(atLink, run);
}

std::optional<std::vector<CObjLoadTeraCom::LinkCatalogRow>> CObjLoadTeraCom::LinkCatalogRows(
    const std::wstring& question, std::size_t columns) {
  OwnedStatement handle(frame->connection2);
  RepositoryRead read(frame->environment, frame->connection2, handle.Handle());
  for (std::size_t column = 0; column < columns; ++column) read.BindText(128);
  std::vector<LinkCatalogRow> rows;
  const auto outcome = read.Run(question, [&] {
    LinkCatalogRow& row = rows.emplace_back();
    for (std::size_t column = 1; column <= columns; ++column) {
      row.push_back(read.IsNull(column) ? std::nullopt : std::optional<std::wstring>(read.Text(column)));
    }
  });
  switch (outcome) {
    case RepositoryRead::Outcome::ExecuteFailed:
      FailStatement(question, kLinkUnchecked + read.Diagnostic().message);
      return std::nullopt;
    case RepositoryRead::Outcome::FetchFailed:
      FailStatement(question, L"Attempt to validate source column has failed!\n" + read.Diagnostic().message);
      return std::nullopt;
    case RepositoryRead::Outcome::Done: break;
  }
  return rows;
}

std::optional<SourceColumnNames> CObjLoadTeraCom::ReadLinkTableColumns(const std::wstring& atLink,
                                                                       const LinkLoadRun::Table& table) {
  const std::optional<std::vector<LinkCatalogRow>> rows = LinkCatalogRows(table.question, table.owner ? 3 : 2);
  if (!rows) return std::nullopt;
  bool held = false;
  SourceColumnNames columns;
  for (const LinkCatalogRow& row : *rows) {
    if (!IsLinkCatalogName(row[0], table.name) || (table.owner && !IsLinkCatalogName(row[2], *table.owner))) {
      continue;
    }
    // A row whose column's name is NULL names none, of a table that is there.
    held = true;
    if (row[1]) columns.Add(*row[1]);
  }
  if (held) return columns;
  // A schema that holds no such table would have every column missing, and the load empty its
  // target to load NULL or to fail at its source: it is refused, naming the schemas that hold it.
  const std::optional<std::vector<LinkCatalogRow>> holderRows =
      LinkCatalogRows(LinkCatalogQuestion(L"owner, table_name", L"all_tab_columns", atLink, table.name) +
                          L" group by owner, table_name order by owner",
                      2);
  if (!holderRows) return std::nullopt;
  std::vector<std::wstring> holders;
  for (const LinkCatalogRow& row : *holderRows) {
    if (row[0] && IsLinkCatalogName(row[1], table.name)) holders.push_back(*row[0]);
  }
  Fail(kLinkUnchecked +
       AbsentSourceTableRefusal(table.name.text, table.owner ? table.owner->text : L"", table.why, holders));
  return std::nullopt;
}

// The source is asked now, as it changes nothing: a question it cannot answer fails the load before
// the pre-load action. The names of each table's columns as its catalog holds them are read once,
// at its first column asked, and every column of it answered from them. The columns they lack are
// asked of the source itself before they are loaded NULL: the insert-select's select reading each,
// prepared on the connection that runs it.
bool CObjLoadTeraCom::CheckLinkSourceColumns(const std::wstring& atLink, LinkLoadRun& run) {
  std::vector<std::optional<SourceColumnNames>> columnsOf(run.tables.size());
  std::vector<std::wstring> asked(run.items.size());
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    const SelectItem& item = run.items[i];
    run.present.push_back(true);
    if (!run.tableOf[i]) continue;
    const std::size_t at = *run.tableOf[i];
    const LinkLoadRun::Table& table = run.tables[at];
    if (!columnsOf[at]) {
      columnsOf[at] = ReadLinkTableColumns(atLink, table);
      if (!columnsOf[at]) return false;
    }
    const Platform::Lookup<Platform::Present> column =
        columnsOf[at]->Find(ReadSelectItemName(item.sourceColumn), kLinkNames.Stored(table.name), kLinkNames);
    if (column.IsFailed()) {
      return Fail(kLinkUnchecked + LoadColumnLookupFailure(item.loadColumn, column.Failure()));
    }
    if (column.IsFound()) continue;
    run.present.back() = false;
    asked[i] = table.owner ? kLinkNames.Stored(*table.owner) + L"." + kLinkNames.Stored(table.name)
                           : kLinkNames.Stored(table.name) + L" of the link's user's own schema";
  }
  const Platform::Lookup<Platform::Present> confirmed =
      ConfirmMissingColumns(frame->environment, frame->connection1, {kLinkSelectHead, kLinkSelectSeparator, run.tail},
                            run.items, run.present, asked);
  if (confirmed.IsFailed()) return Fail(kLinkUnchecked + confirmed.Failure());
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    if (run.present[i]) continue;
    run.missing += run.missing.empty() ? L"The following column(s) where missing from the source system: " : L",";
    run.missing += run.items[i].sourceTable + L"." + run.items[i].sourceColumn;
  }
  return true;
}

bool CObjLoadTeraCom::RunDatabaseLinkLoad(const LoadTableRow& row, const LinkLoadRun& run) {
  const std::wstring& missing = run.missing;
  const std::wstring statement =
      run.head + JoinSelectItems(run.items, kLinkSelectSeparator, [&run](std::size_t i) { return run.present[i]; }) +
      run.tail;

  if (!missing.empty()) {
    Report(1, L"Source columns that the source system does not have are loaded as NULL.");
    if (row.missingColumnAction == L"W" || row.missingColumnAction == L"E") {
      ReportMissingColumns(row.missingColumnAction, missing, false);
    }
  }
  const std::wstring text = statement + Terminator();
  OdbcDiagnostic failure;
  SQLLEN inserted = 0;
  const bool ran = ExecuteOnRepository(text, &failure, &inserted);
  for (const std::wstring& piece : StatementReportPieces(statement)) Report(1, piece);
  if (!ran) {
    frame->LastStatement() = text;
    Report(4, L"Attempt to load load table has failed!\r\n");
    Report(4, failure.message);
    return Fail(failure.message);
  }
  rowsInserted = static_cast<std::int32_t>(std::max<SQLLEN>(inserted, 0));
  const std::wstring count = Format(L"%d rows inserted.", rowsInserted);
  Report(1, count);
  resultText = L"Load Completed Normally. " + count;
  resultCode = 1;
  return true;
}

}  // namespace Kelvarin

// The database-link load: one INSERT ... SELECT on the first repository connection, its source
// reached through the connection's database link or written by the designer.

#include <algorithm>
#include <optional>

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

// The link's catalog of the schema `owner` names, else of the link's user's own.
const wchar_t* LinkCatalog(const std::wstring& owner) {
  return owner.empty() ? L"user_tab_columns" : L"all_tab_columns";
}

// The start of a question to the link's `catalog` about `table`.
std::wstring LinkCatalogQuestion(const std::wstring& what, const wchar_t* catalog, const std::wstring& atLink,
                                 const std::wstring& table) {
  return L"select " + what + L" from " + catalog + atLink + L" where table_name = upper('" +
         DoubleSingleQuotesInData(table) + L"')";
}

std::wstring OwnerCondition(const std::wstring& owner) {
  return owner.empty() ? L"" : L" and owner = upper('" + DoubleSingleQuotesInData(owner) + L"')";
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
      // A lt_source_schema that names another schema than the From's, which refuses the load.
      std::optional<std::wstring> otherSchema;
      OwnedStatement statementHandle(frame->connection1);
      RepositoryRead read(frame->environment, frame->connection1, statementHandle.Handle());
      const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                        transformType = read.BindText(1), transformCode = read.BindText(4000);
      const auto outcome = read.Run(text, [&] {
        if (!insertColumns.empty()) insertColumns += L", ";
        insertColumns += QuoteTeradataName(object.name) + L"." + QuoteTeradataName(read.Text(name));
        SelectItem item;
        item.sourceTable = read.Text(table);
        item.sourceColumn = read.Text(column);
        const std::wstring code = read.Text(transformCode);
        if (Platform::FirstCharacter(read.Text(transformType)) == L'D' && !code.empty()) {
          const std::wstring expression = RemoveDashComments(code);
          item.present = expression;
          item.missing =
              NullOutMissingColumn(expression, item.sourceTable + L"." + item.sourceColumn, item.sourceColumn);
        } else if (item.sourceColumn.empty()) {
          item.present = item.missing = L"NULL";
        } else {
          item.present = (item.sourceTable.empty() ? L"" : item.sourceTable + L".") + item.sourceColumn;
          item.missing = L"NULL";
        }
        // Whether the source has the column is asked of it through the link, of the schema the
        // select reads: the one that qualifies the table in its From, else the one lt_source_schema
        // names, else the link's user's own.
        item.asked = row.nonMandatoryIndicator == L"Y" && !item.sourceTable.empty() && !item.sourceColumn.empty();
        LinkLoadRun::Place where;
        if (item.asked) {
          where.owner = row.sourceSchema;
          const SourceTablePlace place = PlaceOfSourceTable(row.fromTable, item.sourceTable, true);
          if (place.kind == SourceTablePlace::Kind::Qualified) {
            if (!where.owner.empty() && !Platform::EqualsNoCase(where.owner, place.schema) && !otherSchema) {
              otherSchema = OtherSourceSchemaRefusal(where.owner, item.sourceTable, place.schema, L"", place);
            }
            where.owner = place.schema;
            where.why = place.said;
          } else {
            where.why = where.owner.empty() ? place.said + L" and the link's user's own schema holds no such table"
                                            : L"lt_source_schema names that schema and " + place.said;
          }
          item.question = LinkCatalogQuestion(L"count(*)", LinkCatalog(where.owner), atLink, item.sourceTable) +
                          L" and column_name = upper('" + DoubleSingleQuotesInData(item.sourceColumn) + L"')" +
                          OwnerCondition(where.owner);
        } else {
          item.missing = item.present;
        }
        run.items.push_back(std::move(item));
        run.places.push_back(std::move(where));
      });
      if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
        return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
      }
      if (outcome == RepositoryRead::Outcome::FetchFailed) {
        return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
      }
      if (read.RowCount() == 0) return Fail(L"The specified Load tables columns could not be found");
      if (otherSchema) return Fail(L"Attempt to check source column has failed!\n" + *otherSchema);
      if (!insertColumns.empty()) run.head += L"\n(" + insertColumns + L")";
      run.head += L"\nSELECT\n";
      run.tail = L"\nFrom " + row.fromTable;
      if (!row.whereClause.empty()) {
        std::wstring whereClause = row.whereClause;
        if (!SubstituteParameters(whereClause)) return false;
        run.tail += L" " + whereClause;
      }
    }
  }
  // Each question, and the insert in each form the answers may give it.
  for (const SelectItem& item : run.items) {
    if (!item.asked) continue;
    if (auto refusal = StatementRefusal(L"Attempt to check source column has failed!\n", item.question)) {
      return Fail(*refusal);
    }
  }
  for (const bool present : {true, false}) {
    const std::wstring statement =
        run.head + JoinSelectItems(run.items, L",", [present](std::size_t) { return present; }) + run.tail;
    if (auto refusal = StatementRefusal(L"Attempt to load load table has failed!\n", statement + Terminator())) {
      return Fail(*refusal);
    }
  }
  // The source is asked now, as it changes nothing: a question it cannot answer fails the load
  // before the pre-load action.
  const wchar_t* unchecked = L"Attempt to check source column has failed!\n";
  const wchar_t* unvalidated = L"Attempt to validate source column has failed!\n";
  // The count a question answers; nothing when it fails the load, which it then has said.
  const auto countOf = [&](const std::wstring& question) -> std::optional<std::int32_t> {
    OwnedStatement countHandle(frame->connection2);
    RepositoryRead count(frame->environment, frame->connection2, countHandle.Handle());
    count.BindInteger();
    switch (count.Run(question)) {
      case RepositoryRead::Outcome::ExecuteFailed:
        FailStatement(question, unchecked + count.Diagnostic().message);
        return std::nullopt;
      case RepositoryRead::Outcome::FetchFailed:
        FailStatement(question, unvalidated + count.Diagnostic().message);
        return std::nullopt;
      case RepositoryRead::Outcome::Done: break;
    }
    // Taken for 0, an answer without a count would load the column as NULL.
    if (const std::optional<std::wstring> none = CountNotAnswered(count, 1)) {
      FailStatement(question, unvalidated + *none);
      return std::nullopt;
    }
    return count.Integer(1);
  };
  for (std::size_t i = 0; i < run.items.size(); ++i) {
    const SelectItem& item = run.items[i];
    run.present.push_back(true);
    if (!item.asked) continue;
    const std::optional<std::int32_t> columns = countOf(item.question);
    if (!columns) return false;
    // Only a count of 1 is the column.
    if (*columns == 1) continue;
    // A schema that holds no such table would have every column missing, and the load empty its
    // target to load NULL or to fail at its source: it is refused, naming the schemas that hold it.
    const LinkLoadRun::Place& where = run.places[i];
    const std::wstring tableQuestion =
        LinkCatalogQuestion(L"count(*)", LinkCatalog(where.owner), atLink, item.sourceTable) +
        OwnerCondition(where.owner);
    const std::optional<std::int32_t> tableColumns = countOf(tableQuestion);
    if (!tableColumns) return false;
    if (*tableColumns == 0) {
      const std::wstring holdersQuestion =
          LinkCatalogQuestion(L"owner", L"all_tab_columns", atLink, item.sourceTable) +
          L" group by owner order by owner";
      std::vector<std::wstring> holders;
      OwnedStatement holdersHandle(frame->connection2);
      RepositoryRead holderRead(frame->environment, frame->connection2, holdersHandle.Handle());
      const std::size_t owner = holderRead.BindText(128);
      switch (holderRead.Run(holdersQuestion, [&] { holders.push_back(holderRead.Text(owner)); })) {
        case RepositoryRead::Outcome::ExecuteFailed:
          return FailStatement(holdersQuestion, unchecked + holderRead.Diagnostic().message);
        case RepositoryRead::Outcome::FetchFailed:
          return FailStatement(holdersQuestion, unvalidated + holderRead.Diagnostic().message);
        case RepositoryRead::Outcome::Done: break;
      }
      return Fail(unchecked + AbsentSourceTableRefusal(item.sourceTable, where.owner, where.why, holders));
    }
    run.present.back() = false;
    run.missing += run.missing.empty() ? L"The following column(s) where missing from the source system: " : L",";
    run.missing += item.sourceTable + L"." + item.sourceColumn;
  }
  return true;
}

bool CObjLoadTeraCom::RunDatabaseLinkLoad(const LoadTableRow& row, const LinkLoadRun& run) {
  const std::wstring& missing = run.missing;
  const std::wstring statement =
      run.head + JoinSelectItems(run.items, L",", [&run](std::size_t i) { return run.present[i]; }) + run.tail;

  if (!missing.empty()) {
    Report(1, L"Source columns that the source system does not have are loaded as NULL.");
    if (row.missingColumnAction == L"W") Report(3, missing);
    if (row.missingColumnAction == L"E") Report(4, missing);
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

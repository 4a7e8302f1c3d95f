// The database-link load: one INSERT ... SELECT on the first repository connection, its source
// reached through the connection's database link or written by the designer.

#include <algorithm>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadTexts.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/SqlComments.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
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

}  // namespace

bool CObjLoadTeraCom::DatabaseLinkLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                       const structKvlObject& object, const structKvlConnection& connection) {
  const std::wstring& link = connection.dblinkId;
  const std::wstring atLink = link.empty() ? L"" : L"@" + link;
  std::wstring statement;
  std::wstring missing;
  if (row.loadStatement.empty()) {
    // The insert's table and columns are names, quoted as Teradata reads them, so that no text of
    // a name becomes SQL of its own.
    statement = L"Insert into " + QuoteTeradataTableName(object.database, tableName);
    if (row.transformIndicator != L"Y") {
      statement += L"\nSELECT\n * From " + row.viewName + atLink + L"\n";
    } else {
      const std::wstring text = L"Select lc_col_name, lc_src_table, lc_src_column, lc_transform_type, "
                                L"lc_transform_code  from " +
                                MetaPrefix() + L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) +
                                L"order by lc_order " + Terminator();
      std::wstring insertColumns;
      std::wstring selectList;
      std::wstring checkFailure;
      OwnedStatement statementHandle(frame->connection1);
      RepositoryRead read(frame->environment, frame->connection1, statementHandle.Handle());
      const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                        transformType = read.BindText(1), transformCode = read.BindText(4000);
      const auto outcome = read.Run(text, [&] {
        if (!checkFailure.empty()) return;
        if (!insertColumns.empty()) insertColumns += L", ";
        insertColumns += QuoteTeradataName(object.name) + L"." + QuoteTeradataName(read.Text(name));
        const std::wstring sourceTable = read.Text(table);
        const std::wstring sourceColumn = read.Text(column);
        bool present = true;
        if (row.nonMandatoryIndicator == L"Y" && !sourceTable.empty() && !sourceColumn.empty()) {
          std::wstring check = std::wstring(row.sourceSchema.empty() ? L"select count(*) from user_tab_columns"
                                                                     : L"select count(*) from all_tab_columns") +
                               atLink + L" where table_name = upper('" + DoubleSingleQuotesInData(sourceTable) +
                               L"') and column_name = upper('" + DoubleSingleQuotesInData(sourceColumn) + L"')";
          if (!row.sourceSchema.empty()) {
            check += L" and owner = upper('" + DoubleSingleQuotesInData(row.sourceSchema) + L"')";
          }
          OwnedStatement countHandle(frame->connection2);
          RepositoryRead count(frame->environment, frame->connection2, countHandle.Handle());
          count.BindInteger();
          switch (count.Run(check)) {
            case RepositoryRead::Outcome::ExecuteFailed:
              checkFailure = L"Attempt to check source column has failed!\n" + count.Diagnostic().message;
              return;
            case RepositoryRead::Outcome::FetchFailed:
              checkFailure = L"Attempt to validate source column has failed!\n" + count.Diagnostic().message;
              return;
            case RepositoryRead::Outcome::Done: break;
          }
          if (count.Integer(1) != 1) {
            present = false;
            missing += missing.empty() ? L"The following column(s) where missing from the source system: " : L",";
            missing += sourceTable + L"." + sourceColumn;
          }
        }
        if (!selectList.empty()) selectList += L",";
        const std::wstring code = read.Text(transformCode);
        if (Platform::FirstCharacter(read.Text(transformType)) == L'D' && !code.empty()) {
          const std::wstring expression = RemoveDashComments(code);
          selectList += present ? expression
                                : NullOutMissingColumn(expression, sourceTable + L"." + sourceColumn, sourceColumn);
        } else if (sourceColumn.empty() || !present) {
          selectList += L"NULL";
        } else {
          selectList += (sourceTable.empty() ? L"" : sourceTable + L".") + sourceColumn;
        }
      });
      if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
        return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
      }
      if (outcome == RepositoryRead::Outcome::FetchFailed) {
        return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
      }
      if (!checkFailure.empty()) return Fail(checkFailure);
      if (read.RowCount() == 0) return Fail(L"The specified Load tables columns could not be found");
      if (!insertColumns.empty()) statement += L"\n(" + insertColumns + L")";
      statement += L"\nSELECT\n" + selectList + L"\nFrom " + row.fromTable;
      if (!row.whereClause.empty()) statement += L" " + owner->SubstituteParameters(row.whereClause);
    }
  } else {
    statement = owner->SubstituteParameters(row.loadStatement);
    statement = Platform::Replace(statement, L"[METABASE]", frame->metaDatabase);
    statement = QualifyBracketedNames(statement, object.database);
  }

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

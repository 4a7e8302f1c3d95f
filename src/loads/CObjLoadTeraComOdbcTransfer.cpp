// The ODBC transfer load: one SELECT on the load table's source data source, its rows copied
// into the load table one INSERT at a time on the first repository connection.

#include <memory>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadTexts.h"
#include "loads/OdbcSource.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/RowReader.h"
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

constexpr SQLSMALLINT kMostSourceColumns = 2048;
// The first read of a source value; a longer one is read whole.
constexpr std::size_t kSourceValueLength = 4000;
constexpr SQLINTEGER kBadDateFormatError = 1861;

std::wstring InfoText(KvOdbcHandle connection, SQLUSMALLINT type) {
  SQLWCHAR buffer[256] = {};
  SQLSMALLINT length = 0;
  if (!Succeeded(SQLGetInfoW(connection, type, buffer, sizeof buffer, &length))) return {};
  return Platform::FromSqlWide(buffer, -1);
}

// A text driver's columns are named without their table.
bool IsTextDriver(KvOdbcHandle connection) {
  const std::wstring description = InfoText(connection, SQL_DRIVER_NAME) + L" ( " + InfoText(connection, SQL_DRIVER_VER) +
                                   L" ) " + InfoText(connection, SQL_DATABASE_NAME) + L" ( " +
                                   InfoText(connection, SQL_DBMS_NAME) + L" " + InfoText(connection, SQL_DBMS_VER) +
                                   L" )";
  return description.find(L"TEXT") != std::wstring::npos || description.find(L"Text") != std::wstring::npos;
}

}  // namespace

std::optional<std::wstring> CObjLoadTeraCom::OdbcSourceLogonRefusal(const structKvlConnection& connection) {
  if (connection.odbcSource.empty()) return L"No ODBC connection defined";
  return OdbcLogonRefusal(NamedConnection(L"source connection", connection.name), connection.odbcSource,
                          connection.credentials.effectiveUser, connection.credentials.effectivePassword);
}

bool CObjLoadTeraCom::OdbcTransferLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                       const structKvlObject& object, const structKvlConnection& connection) {
  OdbcSourceHandles source;
  if (!Succeeded(SQLAllocEnv(&source.environment))) return Fail(L"Unable to allocate ODBC Environment");
  if (!Succeeded(SQLAllocConnect(source.environment, &source.connection))) {
    return Fail(L"Unable to allocate an ODBC Connection for ");
  }
  {
    const std::u16string dataSource = Platform::ToSqlWide(connection.odbcSource);
    const std::u16string user = Platform::ToSqlWide(connection.credentials.effectiveUser);
    const std::u16string password = Platform::ToSqlWide(connection.credentials.effectivePassword);
    if (!Succeeded(SQLConnectWithArchitectureW(source.connection, dataSource, user,
                                               password,
                                               connection.attributeValues.odbcDsnArchitecture))) {
      const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(source.environment, source.connection, KvOdbcHandle());
      return Fail(L"ODBC Connection failed.\n" + diagnostic.state + L" " + diagnostic.message);
    }
    source.connected = true;
  }
  const bool textDriver = IsTextDriver(source.connection);

  std::wstring selectList;
  std::wstring insertColumns;
  std::wstring missing;
  if (row.transformIndicator != L"Y") {
    selectList = row.sourceColumns;
  } else {
    const std::wstring text = L"Select lc_col_name, lc_src_table, lc_src_column, lc_transform_type, lc_transform_code, "
                              L"lc_data_type  from " +
                              MetaPrefix() + L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) +
                              L"order by lc_order " + Terminator();
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                      transformType = read.BindText(1), transformCode = read.BindText(4000);
    read.BindText(256);
    const auto outcome = read.Run(text, [&] {
      if (!insertColumns.empty()) insertColumns += L", ";
      insertColumns += QuoteTeradataName(read.Text(name));
      const std::wstring code = Platform::Trim(RemoveDashComments(read.Text(transformCode)));
      const std::wstring sourceTable = read.Text(table);
      const std::wstring sourceColumn = read.Text(column);
      bool present = true;
      if (row.nonMandatoryIndicator == L"Y" && !sourceTable.empty() && !sourceColumn.empty() &&
          !SourceHasColumn(source.connection, row.sourceSchema, sourceTable, sourceColumn)) {
        present = false;
        missing += missing.empty() ? L"The following column(s) were missing from the source system: " : L",";
        missing += sourceTable + L"." + sourceColumn;
      }
      const bool isDerived = Platform::FirstCharacter(read.Text(transformType)) == L'D' && !code.empty();
      if (!selectList.empty()) selectList += L",";
      if (isDerived) {
        selectList += present ? code
                              : NullOutMissingColumn(code, textDriver ? sourceColumn : sourceTable + L"." + sourceColumn,
                                                     sourceColumn);
      } else if (sourceColumn.empty() || !present) {
        selectList += L"''";
      } else {
        selectList += (!sourceTable.empty() && !textDriver ? sourceTable + L"." : L"") + sourceColumn;
      }
    });
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
    }
    if (read.RowCount() == 0) return Fail(L"The specified Load tables columns could not be found");
  }

  const std::int32_t sequence = GetNextSequence();
  selectList = owner->SubstituteParameters(selectList);
  selectList = Platform::Replace(selectList, L"%SEQUENCE%", Format(L"%d", sequence));
  selectList = Platform::Replace(selectList, L"%FILE_NAME%", L"ODBC Load");
  std::wstring select = L"Select\n" + selectList + L"\nFrom " + row.fromTable;
  if (!row.whereClause.empty()) select += L" " + owner->SubstituteParameters(row.whereClause);
  if (!row.loadStatement.empty()) select = owner->SubstituteParameters(row.loadStatement);
  std::wstring audit = L"Insert into " + tableName + L"\r\n";
  if (!insertColumns.empty()) audit += L"(" + insertColumns + L")\r\n";
  audit += select;

  if (!Succeeded(SQLAllocStmt(source.connection, &source.statement)) ||
      !Succeeded(ExecuteText(source.statement, select))) {
    const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(source.environment, source.connection, source.statement);
    Report(1, select);
    Report(1, diagnostic.message);
    return Fail(L"Attempt to read source tables has failed!\n" + diagnostic.message);
  }
  SQLSMALLINT columnCount = 0;
  SQLNumResultCols(source.statement, &columnCount);
  if (columnCount > kMostSourceColumns) return Fail(Format(L"Sorry can only process %d columns max.", kMostSourceColumns));
  std::vector<std::unique_ptr<TextColumn>> values;
  RowReader reader(source.statement, {});
  for (SQLSMALLINT i = 0; i < columnCount; ++i) {
    values.push_back(std::make_unique<TextColumn>(kSourceValueLength));
    reader.Add(*values.back(), static_cast<SQLUSMALLINT>(i + 1));
  }
  if (!missing.empty()) {
    audit += L"\r\n" + std::wstring(row.missingColumnAction == L"W"   ? L"Warning: "
                                    : row.missingColumnAction == L"E" ? L"ERROR: "
                                                                      : L"") +
             L"\r\n" + missing + L"\r\n\r\n";
  }

  const std::wstring target = QuoteTeradataTableName(object.database, tableName);
  const std::wstring head =
      L"Insert into " + target + (insertColumns.empty() ? L"" : L"\n(" + insertColumns + L")") + L"\nVALUES (";
  OwnedStatement insert(frame->connection1);
  std::int32_t inserted = 0;
  while (!values.empty()) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) break;
    if (!Succeeded(fetched)) {
      return Fail(L"Unexpected error during data fetch. Aborting...\n" +
                  ReadFirstDiagnostic(source.environment, source.connection, source.statement).message);
    }
    std::wstring statement = head;
    for (std::size_t m = 0; m < values.size(); ++m) {
      if (m > 0) statement += L",";
      const std::wstring value = values[m]->Value();
      // Every source value is a literal with its quotes doubled, a derived date value as well: a
      // value of the source never becomes SQL text of the warehouse.
      statement += value.empty() ? L"NULL" : L"'" + DoubleSingleQuotes(value) + L"'";
    }
    statement += L")";
    if (!Succeeded(ExecuteText(insert.Handle(), statement))) {
      const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(frame->environment, frame->connection1, insert.Handle());
      std::wstring message = L"Attempt to insert load data has failed. Aborting!\n" + diagnostic.message;
      if (diagnostic.nativeError == kBadDateFormatError) {
        message += L"\n\nPossibly due to bad date format.\nNote: Dates are expected as YYYY-MM-DD\n"
                   L"      Times are expected as YYYY-MM-DD HH24:MI:SS\n      DateTimes as YYYY-MM-DD HH24:MI:SS";
      }
      Report(1, statement);
      return FailStatement(statement, message);
    }
    SQLFreeStmt(insert.Handle(), SQL_CLOSE);
    ++inserted;
  }
  if (inserted > 0) CallTaskCounts(inserted, 0);
  resultText = Format(L"Load Completed Normally. %d rows inserted.", inserted);
  resultCode = 1;
  Report(1, audit);
  Report(1, resultText);
  return true;
}

}  // namespace Kelvarin

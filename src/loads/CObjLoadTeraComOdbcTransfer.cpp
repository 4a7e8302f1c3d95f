// The ODBC transfer load: one SELECT on the load table's source data source, its rows copied
// into the load table one INSERT at a time on the first repository connection; and the load's
// logon to an ODBC source, its look at the source's catalog and the rule of a source column that
// need not be there, which the TPT load from an ODBC source shares.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadTexts.h"
#include "loads/OdbcSource.h"
#include "loads/PreparedColumnCheck.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/RowReader.h"
#include "metacom/SqlComments.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/DriverInformation.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr SQLSMALLINT kMostSourceColumns = 2048;
// The first read of a source value; a longer one is read whole.
constexpr std::size_t kSourceValueLength = 4000;
constexpr SQLINTEGER kBadDateFormatError = 1861;
// The transfer's select around its list.
constexpr wchar_t kSelectHead[] = L"Select\n";
constexpr wchar_t kSelectSeparator[] = L",";

// Whether the source's driver names its columns without their table: a text driver, told by its
// whole description. Failed when a part of the description could not be read, which is no answer.
Platform::Lookup<bool> IsTextDriver(KvOdbcHandle connection) {
  const std::pair<SQLUSMALLINT, const wchar_t*> parts[] = {{SQL_DRIVER_NAME, L""},
                                                           {SQL_DRIVER_VER, L" ( "},
                                                           {SQL_DATABASE_NAME, L" ) "},
                                                           {SQL_DBMS_NAME, L" ( "},
                                                           {SQL_DBMS_VER, L" "}};
  std::wstring description;
  for (const auto& [type, before] : parts) {
    const Platform::Lookup<std::wstring> part = DriverInformation(connection, type);
    if (part.IsFailed()) return Platform::Lookup<bool>::FailedAs(part);
    description += before + part.Value();
  }
  description += L" )";
  return Platform::Lookup<bool>::Found(description.find(L"TEXT") != std::wstring::npos ||
                                       description.find(L"Text") != std::wstring::npos);
}

}  // namespace

bool CObjLoadTeraCom::MakeOdbcTransfer(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                       const structKvlObject& object, const structKvlConnection& connection,
                                       TransferRun& run) {
  if (connection.odbcSource.empty()) return Fail(L"No ODBC connection defined");
  const Platform::Lookup<std::int32_t> drawn = GetNextSequence();
  if (drawn.IsFailed()) return Fail(drawn.Failure());
  const std::int32_t sequence = drawn.Value();
  // The select list's texts as the road puts them in: the parameters, the sequence and the file
  // name, in each form the source's answers may give it. False, failing the load, when a parameter
  // cannot be read.
  const auto substitute = [&](std::wstring& text) {
    if (!SubstituteParameters(text)) return false;
    text = Platform::Replace(Platform::Replace(text, L"%SEQUENCE%", Format(L"%d", sequence)), L"%FILE_NAME%",
                             L"ODBC Load");
    return true;
  };
  // The source is asked first, before anything changes: its driver tells the one form its select
  // items take (a text driver names columns without their table), its catalog which of the
  // columns that need not be there it has.
  if (!ConnectSource(run.source, connection, L"Unable to allocate an ODBC Connection for ")) return false;
  std::wstring insertColumns;
  if (row.transformIndicator != L"Y") {
    run.selectList = row.sourceColumns;
    if (!substitute(run.selectList)) return false;
  } else {
    const Platform::Lookup<bool> textDriver = IsTextDriver(run.source.connection);
    if (textDriver.IsFailed()) {
      return Fail(L"Attempt to read the source driver's description has failed!\n" + textDriver.Failure());
    }
    const std::wstring text = L"Select lc_col_name, lc_src_table, lc_src_column, lc_transform_type, lc_transform_code, "
                              L"lc_data_type  from " +
                              MetaPrefix() + L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) +
                              L"order by lc_order " + Terminator();
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    const std::size_t name = read.BindText(64), table = read.BindText(1024), column = read.BindText(1024),
                      transformType = read.BindText(1), transformCode = read.BindText(4000);
    read.BindText(256);
    bool unsubstituted = false;
    const auto outcome = read.Run(text, [&] {
      if (unsubstituted) return;
      if (!insertColumns.empty()) insertColumns += L", ";
      insertColumns += QuoteTeradataName(read.Text(name));
      const std::wstring code = Platform::Trim(RemoveDashComments(read.Text(transformCode)));
      const bool derived = Platform::FirstCharacter(read.Text(transformType)) == L'D' && !code.empty();
      std::optional<SelectItem> item = MakeSelectItem(read.Text(name), read.Text(table), read.Text(column),
                                                      derived ? code : L"", row.nonMandatoryIndicator == L"Y",
                                                      !textDriver.Value(), substitute);
      if (!item) {
        unsubstituted = true;
        return;
      }
      run.items.push_back(std::move(*item));
    });
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
    }
    // The parameter's failure is the frame's last error.
    if (unsubstituted) return false;
    if (read.RowCount() == 0) return Fail(L"The specified Load tables columns could not be found");
  }
  run.selectTail = L"\nFrom " + row.fromTable;
  if (!row.whereClause.empty()) {
    std::wstring whereClause = row.whereClause;
    if (!SubstituteParameters(whereClause)) return false;
    run.selectTail += L" " + whereClause;
  }
  run.loadStatement = row.loadStatement;
  if (!SubstituteParameters(run.loadStatement)) return false;
  run.audit = L"Insert into " + tableName + L"\r\n";
  if (!insertColumns.empty()) run.audit += L"(" + insertColumns + L")\r\n";
  run.insertHead = L"Insert into " + QuoteTeradataTableName(object.database, tableName) +
                   (insertColumns.empty() ? L"" : L"\n(" + insertColumns + L")") + L"\nVALUES (";

  if (auto refusal = StatementRefusal(L"Attempt to insert load data has failed. Aborting!\n", run.insertHead)) {
    return Fail(*refusal);
  }

  std::vector<bool> present;
  const std::optional<std::wstring> from =
      row.loadStatement.empty() ? std::optional<std::wstring>(row.fromTable) : std::nullopt;
  const std::optional<LoadSelectShape> shape =
      from ? std::optional<LoadSelectShape>({kSelectHead, kSelectSeparator, run.selectTail}) : std::nullopt;
  if (!AskSourceColumns(run.source, row.sourceSchema, from, shape, run.items,
                        L"The following column(s) were missing from the source system: ", present, run.missing)) {
    return false;
  }
  if (!run.loadStatement.empty()) {
    run.select = run.loadStatement;
  } else {
    const auto asPresent = [&present](std::size_t i) { return static_cast<bool>(present[i]); };
    const std::wstring selectList =
        run.items.empty() ? run.selectList : JoinSelectItems(run.items, kSelectSeparator, asPresent);
    run.select = kSelectHead + selectList + run.selectTail;
  }
  const auto selectRefusal = StatementRefusal(L"Attempt to read source tables has failed!\n", run.select);
  return !selectRefusal || Fail(*selectRefusal);
}

std::optional<CObjLoadTeraCom::SelectItem> CObjLoadTeraCom::MakeSelectItem(
    const std::wstring& loadColumn, const std::wstring& sourceTable, const std::wstring& sourceColumn,
    const std::wstring& derivedCode, bool nonMandatory, bool qualified,
    const std::function<bool(std::wstring&)>& substitute) {
  SelectItem item;
  item.loadColumn = loadColumn;
  item.sourceTable = sourceTable;
  item.sourceColumn = sourceColumn;
  item.asked = nonMandatory && !sourceTable.empty() && !sourceColumn.empty();
  item.qualifier = !sourceTable.empty() && qualified ? sourceTable + L"." : L"";
  const std::wstring& qualifier = item.qualifier;
  if (!derivedCode.empty()) {
    // Every mention of a missing column in the code becomes NULL, qualified as the source names it.
    item.present = derivedCode;
    item.missing = NullOutMissingColumn(derivedCode, qualifier + sourceColumn, sourceColumn);
  } else if (sourceColumn.empty()) {
    item.present = item.missing = L"''";
  } else {
    item.present = qualifier + sourceColumn;
    item.missing = L"''";
  }
  if (!item.asked) item.missing = item.present;
  if (!substitute(item.present) || !substitute(item.missing)) return std::nullopt;
  // A derived column's code may read its column or not: it is asked by the column as the select names it.
  item.read = derivedCode.empty() ? item.present : qualifier + sourceColumn;
  if (!derivedCode.empty() && !substitute(item.read)) return std::nullopt;
  return item;
}

bool CObjLoadTeraCom::ConnectSource(OdbcSourceHandles& source, const structKvlConnection& connection,
                                    const std::wstring& allocationFailure) {
  const std::wstring& dataSource = connection.odbcSource;
  const std::wstring& user = connection.credentials.effectiveUser;
  const std::wstring& password = connection.credentials.effectivePassword;
  if (auto refusal = KvOdbcDispatcher::LogonRefusal(NamedConnection(L"source connection", connection.name),
                                                    dataSource, user, password)) {
    return Fail(*refusal);
  }
  if (!Succeeded(SQLAllocEnv(&source.environment))) return Fail(L"Unable to allocate ODBC Environment");
  if (!Succeeded(SQLAllocConnect(source.environment, &source.connection))) return Fail(allocationFailure);
  if (!Succeeded(SQLConnectWithArchitectureW(source.connection, Platform::ToSqlWide(dataSource),
                                             Platform::ToSqlWide(user), Platform::ToSqlWide(password),
                                             connection.attributeValues.odbcDsnArchitecture))) {
    const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(source.environment, source.connection, KvOdbcHandle());
    return Fail(L"ODBC Connection failed.\n" + diagnostic.state + L" " + diagnostic.message);
  }
  source.connected = true;
  return true;
}

bool CObjLoadTeraCom::AskSourceColumns(const OdbcSourceHandles& source, const std::optional<std::wstring>& namedSchema,
                                       const std::optional<std::wstring>& from,
                                       const std::optional<LoadSelectShape>& shape,
                                       const std::vector<SelectItem>& items, const std::wstring& heading,
                                       std::vector<bool>& present, std::wstring& missing) {
  const std::wstring lookupFailure = L"Attempt to look up the source's columns has failed!\n";
  SourceCatalog catalog(source, namedSchema, from);
  std::vector<std::wstring> asked(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SelectItem& item = items[i];
    bool found = true;
    if (item.asked) {
      const Platform::Lookup<Platform::Present> column = catalog.HasColumn(item.sourceTable, item.sourceColumn);
      // A column that could not be looked up is not taken for a missing one.
      if (column.IsFailed()) return Fail(lookupFailure + LoadColumnLookupFailure(item.loadColumn, column.Failure()));
      found = column.IsFound();
      if (!found) asked[i] = catalog.AskedTable();
    }
    present.push_back(found);
  }
  if (shape) {
    const Platform::Lookup<Platform::Present> confirmed =
        ConfirmMissingColumns(source.environment, source.connection, *shape, items, present, asked);
    if (confirmed.IsFailed()) return Fail(lookupFailure + confirmed.Failure());
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (present[i]) continue;
    missing += missing.empty() ? heading : L",";
    missing += items[i].sourceTable + L"." + items[i].sourceColumn;
  }
  return true;
}

Platform::Lookup<Platform::Present> CObjLoadTeraCom::ConfirmMissingColumns(KvOdbcHandle environment,
                                                                           KvOdbcHandle connection,
                                                                           const LoadSelectShape& shape,
                                                                           const std::vector<SelectItem>& items,
                                                                           const std::vector<bool>& present,
                                                                           const std::vector<std::wstring>& asked) {
  using Answer = Platform::Lookup<Platform::Present>;
  std::vector<std::wstring> list;
  for (std::size_t i = 0; i < items.size(); ++i) list.push_back(present[i] ? items[i].present : items[i].missing);
  PreparedColumnCheck check(environment, connection, shape, std::move(list));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (present[i]) continue;
    const SelectItem& item = items[i];
    const Answer column = check.Confirm(i, item.read, item.qualifier, item.sourceColumn, asked[i]);
    if (column.IsFailed()) return Answer::Failed(LoadColumnLookupFailure(item.loadColumn, column.Failure()));
  }
  return Answer::Found({});
}

bool CObjLoadTeraCom::OdbcTransferLoad(const LoadTableRow& row, TransferRun& run) {
  OdbcSourceHandles& source = run.source;
  const std::wstring& select = run.select;
  std::wstring audit = run.audit + select;

  if (!Succeeded(SQLAllocStmt(source.connection, &source.statement)) ||
      !Succeeded(ExecuteText(source.statement, select))) {
    const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(source.environment, source.connection, source.statement);
    Report(1, select);
    Report(1, diagnostic.message);
    return Fail(L"Attempt to read source tables has failed!\n" + diagnostic.message);
  }
  SQLSMALLINT columnCount = 0;
  // A count that cannot be read is no select without columns, whose rows would never be read.
  if (!Succeeded(SQLNumResultCols(source.statement, &columnCount))) {
    return Fail(L"Attempt to read source tables has failed!\n" +
                ReadFirstDiagnostic(source.environment, source.connection, source.statement).message);
  }
  if (columnCount > kMostSourceColumns) return Fail(Format(L"Sorry can only process %d columns max.", kMostSourceColumns));
  std::vector<std::unique_ptr<TextColumn>> values;
  RowReader reader(source.statement, {});
  for (SQLSMALLINT i = 0; i < columnCount; ++i) {
    values.push_back(std::make_unique<TextColumn>(kSourceValueLength));
    reader.Add(*values.back(), static_cast<SQLUSMALLINT>(i + 1));
  }
  if (!run.missing.empty()) {
    audit += L"\r\n" + MissingColumnWord(row.missingColumnAction) + L"\r\n" + run.missing + L"\r\n\r\n";
  }
  // The audit row keeps only the start of the audit text, which a long select fills: the list is said
  // whole in rows of its own as well.
  ReportMissingColumns(row.missingColumnAction, run.missing, true);

  const std::wstring& head = run.insertHead;
  OwnedStatement insert(frame->connection1);
  std::int32_t inserted = 0;
  while (!values.empty()) {
    const SQLRETURN fetched = reader.Fetch();
    if (fetched == SQL_NO_DATA) break;
    if (!Succeeded(fetched)) {
      return Fail(L"Unexpected error during data fetch. Aborting...\n" +
                  ReadFirstDiagnostic(source.environment, source.connection, source.statement).message);
    }
    DataStatement statement(head);
    for (std::size_t m = 0; m < values.size(); ++m) {
      if (m > 0) statement.Sql(L",");
      const std::wstring value = values[m]->Value();
      // Every source value is data, a derived date value as well: a value of the source never
      // becomes SQL text of the warehouse, and it arrives as the source holds it, a NUL in it too.
      if (value.empty()) {
        statement.Sql(L"NULL");
      } else {
        statement.Value(value);
      }
    }
    statement.Sql(L")");
    OdbcDiagnostic diagnostic;
    if (!statement.Execute(frame->environment, frame->connection1, insert.Handle(), &diagnostic)) {
      std::wstring message = L"Attempt to insert load data has failed. Aborting!\n" + diagnostic.message;
      if (diagnostic.nativeError == kBadDateFormatError) {
        message += L"\n\nPossibly due to bad date format.\nNote: Dates are expected as YYYY-MM-DD\n"
                   L"      Times are expected as YYYY-MM-DD HH24:MI:SS\n      DateTimes as YYYY-MM-DD HH24:MI:SS";
      }
      Report(1, statement.Text());
      return FailStatement(statement.Text(), message);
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

// XML file loads: the records of an XML file become rows of the load table, one INSERT each on
// the repository connection (the load tables live in the warehouse that holds the repository),
// after the load table's trigger file has been turned into repository parameters. Both files are
// read before the pre-load action, each byte as it stands: a file that cannot be opened, one that
// is no XML document or does not end as one, and a value that holds a byte that is not UTF-8, stop
// the load before anything is changed.

#include "loads/CObjLoadTeraCom.h"
#include "loads/LoadTexts.h"
#include "loads/UtilityScriptNames.h"
#include "loads/XmlRecordScanner.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::size_t kMostXmlColumns = 300;
constexpr std::size_t kXmlColumnText = 301;

}  // namespace

bool CObjLoadTeraCom::FailAfterPrevious(const std::wstring& statement, const std::wstring& text,
                                        const std::wstring& diagnostic) {
  frame->LastStatement() = statement;
  return Fail(text + frame->lastError + diagnostic);
}

bool CObjLoadTeraCom::SubstitutedFilePath(const std::wstring& folder, const std::wstring& name, std::wstring& path) {
  path = Platform::TrimRight(folder);
  if (!Platform::EndsWith(path, L"/")) path += L"/";
  path += name;
  return SubstituteParameters(path);
}

std::int32_t CObjLoadTeraCom::XmlLoad(std::int32_t key, std::int32_t connectionKey, std::int32_t interactive) {
  XmlLoadRun run;
  return MakeXmlLoad(key, connectionKey, run) ? RunXmlLoad(run, interactive) : 0;
}

bool CObjLoadTeraCom::MakeXmlLoad(std::int32_t key, std::int32_t connectionKey, XmlLoadRun& run) {
  structKvlObject& object = run.object;
  object.objectKey = key;
  if (frame->metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastErrorWithDiagnostic());
  }

  const std::wstring p = MetaPrefix();
  const std::wstring tableText =
      L"Select lt_table_name, lt_file_wait, lt_wait_action, lt_file_name, lt_file_path, lt_file_name_rename, "
      L"lt_file_path_rename, lt_trig_name, lt_trig_path,lt_trig_name_rename, lt_trig_path_rename, lt_trig_delimiter, "
      L"lt_trig_prefix, lt_file_delimiter, lt_file_header_line, lt_file_parsed  from " +
      p + L"kv_load_tab where lt_obj_key = " + Format(L"%d ", key) + L";";
  OwnedStatement tableStatement(frame->connection1);
  RepositoryRead table(frame->environment, frame->connection1, tableStatement.Handle());
  const std::size_t tableName = table.BindText(64);
  table.BindInteger();
  table.BindText(1);
  const std::size_t fileName = table.BindText(256), filePath = table.BindText(256);
  table.BindText(256);
  table.BindText(256);
  const std::size_t triggerName = table.BindText(256), triggerPath = table.BindText(256);
  table.BindText(256);
  table.BindText(256);
  const std::size_t triggerDelimiter = table.BindText(64), triggerPrefix = table.BindText(64);
  table.BindText(64);
  table.BindText(1);
  table.BindText(1);
  switch (table.Run(tableText)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailAfterPrevious(tableText, L"Attempt to find load table has failed!\n", table.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailAfterPrevious(tableText, L"Attempt to read load table has failed!\n", table.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  if (table.RowCount() == 0) return Fail(L"The specified Load table could not be found");
  run.loadTableName = table.Text(tableName);
  run.fileName = table.Text(fileName);
  run.filePath = table.Text(filePath);
  run.triggerName = table.Text(triggerName);
  run.triggerPath = table.Text(triggerPath);
  run.triggerDelimiter = table.Text(triggerDelimiter);
  run.triggerPrefix = table.Text(triggerPrefix);
  // The file layer refuses a name that holds a NUL too, but only when the load opens it.
  if (!SubstitutedFilePath(run.filePath, run.fileName, run.dataFile) ||
      !SubstitutedFilePath(run.triggerPath, run.triggerName, run.triggerFile)) {
    return false;
  }
  const auto pathRefusal = [](const wchar_t* what, const std::wstring& path) {
    return Platform::PathNulRefusal(what, Platform::ToUtf8(path), L"nothing is loaded.");
  };
  if (auto refusal = pathRefusal(L"data file name", run.dataFile)) return Fail(*refusal);
  if (auto refusal = pathRefusal(L"trigger file name", run.triggerFile)) return Fail(*refusal);

  structKvlConnection connection;
  if (!ReadNeededConnection(connectionKey, L"load table's connection", connection)) return false;
  if (connection.connectionType != ConnectionType::Windows) return Fail(L"Xml loads require a Windows connection");

  const std::wstring columnText = L"Select lc_col_name, lc_data_type, lc_transform_code, lc_src_column  from " + p +
                                  L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) + L" order by lc_order;";
  OwnedStatement columnStatement(frame->connection1);
  RepositoryRead columnRead(frame->environment, frame->connection1, columnStatement.Handle());
  const std::size_t name = columnRead.BindText(kXmlColumnText), dataType = columnRead.BindText(kXmlColumnText);
  columnRead.BindText(4000);
  const std::size_t source = columnRead.BindText(kXmlColumnText);
  switch (columnRead.Run(columnText, [&] {
    run.columns.push_back({columnRead.Text(name), columnRead.Text(dataType), columnRead.Text(source)});
  })) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailAfterPrevious(columnText, L"Attempt to browse kv_load_col has failed!\n",
                               columnRead.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailAfterPrevious(columnText, L"Attempt to read kv_load_col has failed!\n",
                               columnRead.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  if (run.columns.empty()) return Fail(L"The specified Load table could not be found");
  if (run.columns.size() > kMostXmlColumns) {
    return Fail(Format(L"In excess of %zd columns in Load table\nthis is our limit", kMostXmlColumns));
  }
  // The statements run on the repository connection, a Teradata session: every name goes in
  // quoted as Teradata reads names, so that no text of a name becomes SQL of its own.
  run.target = QuoteTeradataTableName(Platform::TrimRight(object.database), object.name);

  // The trigger's values and the records' come from the files once they are read: the rest of the
  // statements is the load's own.
  std::wstring names;
  for (const XmlLoadColumn& column : run.columns) {
    names += (names.empty() ? L"" : L", ") + QuoteTeradataName(column.name);
  }
  if (auto refusal = StatementRefusal(L"Attempt to insert load table row has failed!\n",
                                      L"INSERT INTO " + run.target + L" (" + names + L") VALUES (")) {
    return Fail(*refusal);
  }
  if (!run.triggerName.empty() && !run.triggerPrefix.empty()) {
    if (auto refusal = TriggerStatementsRefusal(run.triggerPrefix, run.loadTableName)) return Fail(*refusal);
    if (!ReadTriggerValues(run.triggerFile, run.triggerDelimiter, run.triggerPrefix, run.triggerValues)) return false;
  }
  return ReadXmlDocument(run);
}

bool CObjLoadTeraCom::ReadXmlDocument(XmlLoadRun& run) {
  if (!ReadDataFile(run.dataFile, L"xml file", false, run.document)) return false;
  // A file that is no document, or does not end as one, is refused here, before the pre-load
  // action: the target keeps its rows, and no record before the fault is inserted.
  XmlRecordScanner scanner(run.document);
  if (!scanner.FindRoot()) {
    return Fail(Format(L"The root element of the xml file could not be found\nThe xml file %s holds no XML document "
                       L"(%s): nothing is loaded.",
                       run.dataFile, scanner.Fault()));
  }
  while (const std::optional<std::wstring_view> text = scanner.NextRecord()) {
    // The record is a view of the document: its place is kept, for the load to read it there.
    run.records.push_back({static_cast<std::size_t>(text->data() - run.document.data()), text->size()});
    for (const XmlLoadColumn& column : run.columns) {
      std::wstring value;
      if (FindXmlElement(*text, column.sourceColumn, value) != XmlElementPresence::Present) continue;
      const std::wstring what =
          Format(L"value of %s in record %zu of the xml file %s", Platform::EscapeControlCharacters(column.name),
                 run.records.size(), run.dataFile);
      if (auto refusal = Platform::NonUtf8ByteRefusal(what, value, L"nothing is loaded.")) return Fail(*refusal);
    }
  }
  if (!scanner.EndsWithRootEnd()) {
    return Fail(Format(L"Xml file load failed\nThe xml file %s does not end as an XML document (%s): nothing is "
                       L"loaded.",
                       run.dataFile, scanner.Fault()));
  }
  return true;
}

std::int32_t CObjLoadTeraCom::RunXmlLoad(const XmlLoadRun& run, std::int32_t interactive) {
  const structKvlObject& object = run.object;
  const std::wstring& loadTableName = run.loadTableName;
  const std::wstring& prefix = run.triggerPrefix;
  if (!run.triggerName.empty() && !prefix.empty() &&
      !WriteXmlTriggerParameters(prefix, run.triggerValues, loadTableName)) {
    return 0;
  }

  const std::wstring& target = run.target;
  std::int32_t rows = 0;
  for (const XmlRecordPlace& place : run.records) {
    const std::wstring_view record = std::wstring_view(run.document).substr(place.start, place.length);
    std::wstring names;
    DataStatement values;
    for (const XmlLoadColumn& column : run.columns) {
      std::wstring text;
      const XmlElementPresence presence = FindXmlElement(record, column.sourceColumn, text);
      // An element without its end tag leaves the column to its default.
      if (presence == XmlElementPresence::Unclosed) continue;
      if (!names.empty()) {
        names += L", ";
        values.Sql(L", ");
      }
      names += QuoteTeradataName(column.name);
      if (presence == XmlElementPresence::Missing) {
        values.Sql(L"NULL");
      } else {
        AddXmlColumnValue(values, column.dataType, text, object.databaseType);
      }
    }
    DataStatement insert(L"INSERT INTO " + target + L" (" + names + L") VALUES (");
    insert.Append(values).Sql(L")" + Terminator());
    OdbcDiagnostic failure;
    if (!ExecuteOnRepository(insert, &failure)) {
      return FailAfterPrevious(insert.Text(), L"Attempt to insert load table row has failed!\n", failure.message);
    }
    ++rows;
  }

  if (interactive == 0 && rows > 0) CallTaskCounts(rows, 0);
  Report(1, Format(L"\n%d rows successfully loaded into %s.%s", rows, object.database, loadTableName));
  outcomeClass = kOutcomeSuccess;
  resultCode = 1;
  resultText = Format(L"Load Completed Normally. %d rows inserted.", rows);
  return 1;
}

bool CObjLoadTeraCom::WriteXmlTriggerParameters(const std::wstring& prefix, const std::vector<TriggerValue>& values,
                                                const std::wstring& loadTableName) {
  std::wstring statement;
  OdbcDiagnostic failure;
  if (!ClearTriggerParameters(prefix, false, statement, failure)) {
    return FailAfterPrevious(statement, L"Attempt to update dw_parameter table has failed!\n", failure.message);
  }
  if (values.empty()) return true;
  const std::wstring loadedAt = TriggerLoadedAt(loadTableName);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    if (WriteTriggerParameter(prefix, index, values[i].value, loadedAt, &failure)) continue;
    if (values[i].remainder) {
      return FailAfterPrevious(frame->LastStatement(), L"Attempt to set final parameter has failed!\n",
                               failure.message);
    }
    // The load goes on; what was not cut into values yet is kept as one more parameter.
    FailAfterPrevious(frame->LastStatement(), L"Attempt to set parameter has failed!\n", failure.message);
    if (values[i].rest.empty() || WriteTriggerParameter(prefix, index + 1, values[i].rest, loadedAt, &failure)) {
      return true;
    }
    return FailAfterPrevious(frame->LastStatement(), L"Attempt to set final parameter has failed!\n",
                             failure.message);
  }
  return true;
}

}  // namespace Kelvarin

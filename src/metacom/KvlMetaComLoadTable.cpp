// The load-table reader: the load table with its source connection, script and procedure, the
// plain source credentials, the parsed options and the flags derived from them.

#include <algorithm>

#include "metacom/AttributeOptions.h"
#include "metacom/ConnectionAttributes.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/LoadTableAttributes.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {

// Works in three stages: the joined row is copied into loadTable, the source credentials are
// replaced by their plain form, and then the derived fields are computed from both. The caller
// must set loadTableKey and targetDatabaseType beforehand, since both are read here and neither is
// filled. Absent means there is no such load table; Failed carries the error text, and loadTable
// may then be partly filled.
Platform::Lookup<Platform::Present> CKvlMetaCom::GetLoadTableInfo(structKvlLoadTable& loadTable) {
  using Read = Platform::Lookup<Platform::Present>;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring& p = settings.schemaPrefix;
  // The outer joins keep the load table's row when it names no connection, script, procedure or
  // language; the columns of the missing side then come back as NULL. An inner join in their place
  // would make such a load table look as if it did not exist.
  const std::wstring text =
      L"SELECT lt_type, lt_source_schema, lt_source_table, lt_source_columns, lt_where_clause, lt_view_name, "
      L"lt_view_where, lt_load_statement, srcCon.dc_name, srcCon.dc_dblink_id, sh_name, lt_pre_action, lt_pre_sql, "
      L"srcCon.dc_extract_userid, srcCon.dc_extract_pwd, lt_from_table, lt_view_table, lt_view_columns, "
      L"lt_connect_key, lt_script_key, sh_type, dc_type, lt_procedure_key, lt_transform_ind, lt_non_mandatory_ind, "
      L"lt_missing_col_act, srcCon.dc_database_id, srcCon.dc_host_id, lt_load_options, srcCon.dc_attributes, "
      L"lt_file_wait, lt_wait_action, lt_file_name, lt_file_path, lt_file_name_rename, lt_file_path_rename, "
      L"lt_trig_name, lt_trig_path,lt_trig_name_rename, lt_trig_path_rename, lt_trig_delimiter, lt_trig_prefix, "
      L"lt_file_delimiter, lt_file_header_line, lt_file_parsed, ph_name, lt_script_connect_key, "
      L"sh_script_language_key, sl_name FROM " +
      p + L"kv_load_tab LEFT OUTER JOIN " + p + L"kv_dbc_connect srcCon ON lt_connect_key = srcCon.dc_obj_key " +
      L"LEFT OUTER JOIN " + p + L"kv_scr_header ON lt_script_key = sh_obj_key LEFT OUTER JOIN " + p +
      L"kv_pro_header ON lt_procedure_key = ph_obj_key LEFT OUTER JOIN " + p +
      L"kv_script_language ON sh_script_language_key = sl_key " +
      Platform::Format(L"WHERE lt_obj_key = %d ", loadTable.loadTableKey) + settings.statementTerminator;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return Read::Failed(LastErrorWithDiagnostic());
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find load table has failed!\n", kReaderCheck)) {
    return Read::Failed(LastErrorWithDiagnostic());
  }

  // The widths of the repository's columns, the first read of each value; a longer one is read whole.
  TextColumn loadType(64), sourceSchema(64), sourceTable(4000), sourceColumns(4000), whereClause(4000),
      viewName(64), viewWhere(4000), loadStatement(4000), connectionName(64), dblinkId(1024), scriptName(64),
      preAction(1), preSql(4000), userId(1024), password(1024), fromTable(4000), viewTable(4000),
      viewColumns(4000), scriptCode(1), connectionTypeLetter(1), transform(1), nonMandatory(1), missingColumn(1),
      databaseId(1024), hostId(64), loadOptions(4000), connectionAttributes(4000), waitAction(1), fileName(256),
      filePath(1024), fileNameRename(256), filePathRename(1024), triggerName(256), triggerPath(1024),
      triggerNameRename(256), triggerPathRename(1024), triggerDelimiter(10), triggerPrefix(64), fileDelimiter(10),
      headerLine(1), parsed(1), procedureName(64), languageName(64);
  IntegerColumn connectionKey, scriptKey, procedureKey, fileWait, scriptConnectionKey, languageKey;
  // The nth column here receives the nth item of the SELECT list: lt_connect_key stands nineteenth
  // there and connectionKey nineteenth here. A column added to the query needs its partner at the
  // same position, or every later value lands in the wrong field.
  RowReader reader(statement.Handle(),
                   {&loadType,        &sourceSchema,     &sourceTable,    &sourceColumns,     &whereClause,
                    &viewName,        &viewWhere,        &loadStatement,  &connectionName,    &dblinkId,
                    &scriptName,      &preAction,        &preSql,         &userId,            &password,
                    &fromTable,       &viewTable,        &viewColumns,    &connectionKey,     &scriptKey,
                    &scriptCode,      &connectionTypeLetter, &procedureKey, &transform,       &nonMandatory,
                    &missingColumn,   &databaseId,       &hostId,         &loadOptions,       &connectionAttributes,
                    &fileWait,        &waitAction,       &fileName,       &filePath,          &fileNameRename,
                    &filePathRename,  &triggerName,      &triggerPath,    &triggerNameRename, &triggerPathRename,
                    &triggerDelimiter, &triggerPrefix,   &fileDelimiter,  &headerLine,        &parsed,
                    &procedureName,   &scriptConnectionKey, &languageKey, &languageName});

  // Counts the rows so that a load table that does not exist can be told from one whose columns
  // are all empty.
  int rows = 0;
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read load table has failed!\n", kReaderCheck)) {
      return Read::Failed(LastErrorWithDiagnostic());
    }
    ++rows;
    structKvlLoadTable& l = loadTable;
    l.loadType = loadType.Value();
    l.sourceSchema = sourceSchema.Value();
    l.sourceTable = sourceTable.Value();
    l.sourceColumns = sourceColumns.Value();
    l.whereClause = whereClause.Value();
    l.viewName = viewName.Value();
    l.viewWhere = viewWhere.Value();
    l.loadStatement = loadStatement.Value();
    l.sourceConnectionName = connectionName.Value();
    l.sourceDblinkId = dblinkId.Value();
    l.scriptName = scriptName.Value();
    l.preAction = preAction.Value();
    l.preSql = preSql.Value();
    // This pair is still in its stored, scrambled form; ReadConnection below supplies the plain
    // one.
    l.sourceUserId = userId.Value();
    l.sourcePassword = password.Value();
    l.fromTable = fromTable.Value();
    l.viewTable = viewTable.Value();
    l.viewColumns = viewColumns.Value();
    l.sourceConnectionKey = connectionKey.Value();
    l.scriptKey = scriptKey.Value();
    l.sourceConnectionTypeLetter = connectionTypeLetter.Value();
    l.procedureKey = procedureKey.Value();
    l.transformIndicator = transform.Value();
    l.nonMandatoryIndicator = nonMandatory.Value();
    l.missingColumnAction = missingColumn.Value();
    l.sourceDatabaseId = databaseId.Value();
    l.sourceHostId = hostId.Value();
    l.loadOptions = loadOptions.Value();
    l.sourceConnectionAttributes = connectionAttributes.Value();
    l.fileWait = fileWait.Value();
    l.waitAction = waitAction.Value();
    l.fileName = fileName.Value();
    l.filePath = filePath.Value();
    l.fileNameRename = fileNameRename.Value();
    l.filePathRename = filePathRename.Value();
    l.triggerName = triggerName.Value();
    l.triggerPath = triggerPath.Value();
    l.triggerNameRename = triggerNameRename.Value();
    l.triggerPathRename = triggerPathRename.Value();
    l.triggerDelimiter = triggerDelimiter.Value();
    l.triggerPrefix = triggerPrefix.Value();
    l.fileDelimiter = fileDelimiter.Value();
    l.fileHeaderLine = headerLine.Value();
    l.fileParsed = parsed.Value();
    l.procedureName = procedureName.Value();
    l.scriptConnectionKey = scriptConnectionKey.Value();
    // The third argument tells a NULL language key (-1, as ODBC's SQL_NULL_DATA) from a key that
    // is present (0), which the key's value alone may not show.
    l.scriptType = ScriptType::FromLanguage(scriptCode.Value(), languageKey.Value(), languageKey.IsNull() ? -1 : 0,
                                            languageName.Value());
  }
  // Everything needed has been copied into loadTable, so the statement is given up before
  // ReadConnection starts its own work.
  statement.Release();
  if (rows == 0) {
    // LastError is set although the answer is Absent and not Failed, so a caller that treats a
    // missing load table as an error has its text ready.
    LastError = L"The specified Load table could not be found";
    return Read::Absent();
  }

  // Without a source connection there are no credentials to read, and the step is skipped.
  if (loadTable.sourceConnectionKey != 0) {
    structKvlConnection source;
    source.connectionKey = loadTable.sourceConnectionKey;
    // Only a connection that was read supplies credentials. Unreadable credentials end the whole
    // call just as a failed read does, while a connection row that is missing lets the load table
    // through.
    switch (ReadConnection(source)) {
      case ConnectionReadOutcome::Read:
        loadTable.sourceUserId = source.credentials.plainExtractUserId;
        loadTable.sourcePassword = source.credentials.plainExtractPassword;
        break;
      case ConnectionReadOutcome::CredentialsUnreadable:
      case ConnectionReadOutcome::Failed:
        // The stored values are scrambled: never hand them on as if they were plain.
        loadTable.sourceUserId.clear();
        loadTable.sourcePassword.clear();
        return Read::Failed(LastErrorWithDiagnostic());
      case ConnectionReadOutcome::Missing: break;  // the row's empty values stay
    }
  }

  // A load table with no connection type is treated as loading from a database. This has to come
  // before the type code and the load kind, which are both worked out from the letter.
  if (loadTable.sourceConnectionTypeLetter.empty()) {
    loadTable.sourceConnectionTypeLetter = GetConnectionTypeLetter(ConnectionType::Database);
  }
  loadTable.sourceConnectionType = GetConnectionTypeCode(loadTable.sourceConnectionTypeLetter);
  loadTable.loadKind =
      GetLoadKind(loadTable.loadType, loadTable.sourceConnectionTypeLetter, loadTable.scriptKey > 0);
  // Only these two target types settle fastLoad here; for any other target the field goes into the
  // parse with the value it had before the call.
  if (loadTable.targetDatabaseType == DatabaseType::SqlServer) loadTable.transferOptions.fastLoad = 1;
  if (loadTable.targetDatabaseType == DatabaseType::Custom) loadTable.transferOptions.fastLoad = 0;
  // Has to run between the copying of the row and the conversions below. The session, commit and
  // batch texts, the target case and the split-by column are not set from the row's own columns,
  // so the code below would otherwise work on whatever they held before.
  ParseLoadTableAttributes(loadTable);

  structKvlLoadTable& l = loadTable;
  l.waitForFile = l.fileWait > 0;
  // Only an exact "Y" switches an indicator on. An empty one therefore means that the table is
  // mandatory and the file has no header line.
  l.nonMandatory = l.nonMandatoryIndicator == L"Y";
  l.hasHeaderLine = l.fileHeaderLine == L"Y";
  // The sense is reversed here: an empty indicator, like "N", gives noTransform as true.
  l.noTransform = l.transformIndicator != L"Y";
  // The minimum is never below 1: a text of "0" gives 1 and "4" gives 4. The maximum is kept as
  // read, and maxSessionsGiven tells whether it is a usable figure of 1 or more.
  l.minSessions = std::max(1, ReadAttributeNumber(l.minSessionsText));
  l.maxSessions = ReadAttributeNumber(l.maxSessionsText);
  l.maxSessionsGiven = l.maxSessions >= 1;
  l.transferOptions.commitSize = ReadAttributeNumber(l.transferOptions.commitSizeText);
  l.transferOptions.batchSize = ReadAttributeNumber(l.transferOptions.batchSizeText);
  // As with the sessions, the flag separates a real batch size from a zero or negative one, so
  // that the number need not be tested again.
  l.transferOptions.batchSizeGiven = l.transferOptions.batchSize >= 1;
  // A target case of 4 leaves the choice to the target's database type: on Oracle or Db2 it
  // becomes 1, on SQL Server or any other type 3. The other values pass through unchanged, so no 4
  // is left after this step.
  if (l.transferOptions.targetCase == 4) {
    l.transferOptions.targetCase =
        l.targetDatabaseType == DatabaseType::Db2 || l.targetDatabaseType == DatabaseType::Oracle ? 1 : 3;
  }
  // Each line feed gains a carriage return, so a statement of three lines, with two line feeds in
  // it, grows by two characters.
  if (!l.loadStatement.empty()) l.loadStatement = Platform::Replace(l.loadStatement, L"\n", L"\r\n");
  l.tptHadoopHost = GetConnectionAttributeValue(l.sourceConnectionAttributes, L"TPTHadoopHost~", l.sourceHostId);
  l.hasSplitBy = !l.sqoopSplitBy.empty();
  // Found carries no data of its own; the result is in loadTable.
  return Read::Found({});
}

}  // namespace Kelvarin

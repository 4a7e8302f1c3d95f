// The export of one export object: its row, connection and script read, the pre-action, the
// routine chosen by the export type and connection type, and the post-export procedure.

#include "exports/CObjExportTeraCom.h"

#include "metacom/EnumerationTexts.h"
#include "metacom/ScriptType.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/JobSequence.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// Goes with the export's object key to RunObjectProcedure at the end of Export, as the type of the
// object the procedure is run for.
constexpr std::int32_t kExportObjectType = 13;

}  // namespace

CObjExportTeraCom::CObjExportTeraCom() = default;
CObjExportTeraCom::~CObjExportTeraCom() = default;

// The result is false whatever the message, so a caller can refuse and leave in one statement. In
// the routines that return a number, such as FastExport, that false becomes 0, their value for an
// export that could not be prepared or run.
bool CObjExportTeraCom::Fail(const std::wstring& message) {
  frame->lastError = message;
  return false;
}

// Used where a statement is to blame. Plain Fail leaves the frame's last statement as it was, so
// it may still hold the text of an earlier one.
bool CObjExportTeraCom::FailStatement(const std::wstring& statement, const std::wstring& message) {
  frame->LastStatement() = statement;
  return Fail(message);
}

// Takes the object from objectKey_ and the task from the taskName field, not from the name passed
// to Export. Both must be set before the first message: Export sets the key, the job thread the
// task name.
void CObjExportTeraCom::Report(std::int32_t kind, const std::wstring& text) {
  owner->ReportMessage(kind, objectKey_, taskName, L"Export", text, L"", 0);
}

Platform::Lookup<std::int32_t> CObjExportTeraCom::GetNextSequence() { return NextJobSequence(*frame, jobSequence); }

// True means that the chosen routine ran, not that the export went well: the caller still has to
// read resultCode and resultText. On false the reason is in the frame's last error, and the
// post-export procedure has not been run.
bool CObjExportTeraCom::Export(std::int32_t objectKey, const std::wstring& exportTaskName, std::int32_t, std::int32_t) {
  objectKey_ = objectKey;
  const std::wstring p = frame->metaDatabasePrefix;
  // The outer joins keep the export row even when its connection, script or script language is
  // missing. Those columns then come back null, and the checks further down decide whether that
  // matters for this export type.
  const std::wstring text =
      L"Select et_schema, et_type, et_source_schema, et_source_table, et_source_columns, et_where_clause, "
      L"et_view_name, et_view_where, et_export_statement, dc_name, dc_dblink_id, sh_name, et_pre_action, et_pre_sql, "
      L"dc_odbc_source, dc_extract_userid, dc_extract_pwd, et_from_table, et_view_table, et_view_columns, "
      L"et_connect_key, et_script_key, sh_type, dc_type, et_procedure_key, et_transform_ind, et_non_mandatory_ind, "
      L"et_missing_col_act, dc_database_id, dc_host_id, et_tablespace, et_export_routine, sh_script_language_key, "
      L"sl_name from " +
      p + L"kv_export_tab LEFT OUTER JOIN " + p + L"kv_dbc_connect ON et_connect_key = dc_obj_key  LEFT OUTER JOIN " +
      p + L"kv_scr_header  ON et_script_key = sh_obj_key LEFT OUTER JOIN " + p +
      L"kv_script_language  ON sh_script_language_key = sl_key where et_obj_key = " + Format(L"%d ", objectKey);
  std::wstring exportType;
  std::wstring preAction;
  std::wstring preSql;
  std::wstring connectionTypeLetter;
  std::wstring exportRoutine;
  std::int32_t connectionKey = 0;
  std::int32_t scriptKey = 0;
  std::int32_t procedureKey = 0;
  ScriptType scriptType;
  std::int32_t connectionType = ConnectionType::None;
  {
    // The statement lives only in this block, so the values needed later are copied into the
    // locals above before it ends.
    OwnedStatement statement(frame->connection1);
    RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
    // The binds follow the select list by position, 34 columns in all. Columns nobody reads are
    // bound as well, to keep the later ones in place; a column added to or taken from the query
    // needs the same change here.
    read.BindText(64);
    const std::size_t type = read.BindText(64);
    for (std::size_t size : {64, 2048, 4000, 2048, 64, 2048, 4000, 64, 1024, 64}) read.BindText(size);
    const std::size_t action = read.BindText(1), sql = read.BindText(2048);
    for (std::size_t size : {64, 1024, 1024, 2048, 2048, 4000}) read.BindText(size);
    const std::size_t connection = read.BindInteger(), script = read.BindInteger();
    const std::size_t scriptCode = read.BindText(1),
                      dcType = read.BindText(1), procedure = read.BindInteger();
    for (std::size_t size : {1, 1, 1, 1024, 64, 64}) read.BindText(size);
    const std::size_t routine = read.BindText(64), languageKey = read.BindInteger(), languageName = read.BindText(64);
    const RepositoryRead::Outcome outcome = read.Run(text, [&] {
      // A null language key is passed on as the indicator -1 and any other as 0, so that a script
      // without a language can be told from one whose key is 0.
      scriptType = ScriptType::FromLanguage(read.Text(scriptCode), read.Integer(languageKey),
                                            read.IsNull(languageKey) ? -1 : 0, read.Text(languageName));
      connectionType = GetConnectionTypeCode(read.Text(dcType));
    });
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      return FailStatement(text, L"Attempt to find Export table has failed!\n" + read.Diagnostic().message);
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      return FailStatement(text, L"Attempt to read Export table has failed!\n" + read.Diagnostic().message);
    }
    // A read that ends well may still have found nothing, so the row count is tested before the
    // values are taken.
    if (read.RowCount() == 0) return Fail(L"The specified export table was not found.");
    exportType = read.Text(type);
    preAction = read.Text(action);
    preSql = read.Text(sql);
    connectionTypeLetter = read.Text(dcType);
    exportRoutine = read.Text(routine);
    connectionKey = read.Integer(connection);
    scriptKey = read.Integer(script);
    procedureKey = read.Integer(procedure);
  }
  // Refused only when both are missing. With a key but no type letter the export goes on, and the
  // connection type checks in the switch decide.
  if (connectionTypeLetter.empty() && connectionKey == 0) {
    return Fail(L"No connection is defined for this Export table.\nPlease set the connection in the table properties");
  }

  // Without a pre-action the message is still reported, with just a line break as its text.
  std::wstring preActionText = L"\n";
  const wchar_t preLetter = Platform::FirstCharacter(preAction);
  if (preLetter == L'B' || preLetter == L'E' || preLetter == L'T') {
    if (preLetter == L'T') ShowOperatorNotice(*frame, L"Truncate of Exports is not Supported!\n");
    const std::wstring executed = preSql + L";";
    OwnedStatement statement(frame->connection1);
    // A failure here ends the export before any routine is chosen. The driver's message is read
    // while the statement is still open, since the diagnostic is taken from its handle.
    if (!Succeeded(ExecuteText(statement.Handle(), executed))) {
      frame->LastStatement() = executed;
      const std::wstring message =
          ReadFirstDiagnostic(frame->environment, frame->connection1, statement.Handle()).message;
      return Fail(L"Attempt to execute Pre-SQL for Export table has failed!\n" + executed + L"\n" + message);
    }
    preActionText = L"\n" + executed + L"\n\n";
  }
  Report(2, preActionText);

  const std::wstring typeName = GetConnectionTypeName(connectionType);
  // The pre-action has already run by now, so an export refused in this switch has still had its
  // pre-SQL executed.
  switch (Platform::FirstCharacter(exportType)) {
    case L'S':
      if ((connectionType == ConnectionType::UnixLinux || connectionType == ConnectionType::Hadoop) &&
          scriptType.IsUnix()) {
        return Fail(L"Unix script exports are not supported in the Windows scheduler");
      }
      if (connectionType == ConnectionType::Windows && scriptType.IsWindows()) {
        // ExpWinScript leaves its own reason in the frame when it returns 0, so nothing is added
        // here.
        if (ExpWinScript(objectKey, connectionKey, scriptKey, scriptType, exportTaskName, 0) == 0) return false;
        resultText += L"\n";
        break;
      }
      return Fail(L"Unable to execute a " + scriptType.GetDescription() + L" over a " + typeName + L" connection");
    case L'F': {
      // Tested before the general check below, so that a Unix connection gets its own message
      // rather than the advice to change the connection.
      if (connectionType == ConnectionType::UnixLinux) return Fail(L"For Unix, only script based export is supported\n");
      if (connectionType != ConnectionType::Windows) {
        return Fail(L"A File Export is specified but the connection is of type " + typeName +
                    L"\n\n Change the connection to a Unix or Windows connection");
      }
      // Only this exact text selects the TPT job; any other routine, an empty one included, goes
      // to FastExport.
      if (exportRoutine == L"TPT Data Connector") {
        if (!TptExport(objectKey, connectionKey)) return false;
      } else if (FastExport(objectKey, connectionKey) == 0) {
        return false;
      }
      resultText += L"\n";
      // Code 1 is reported as kind 2, -1 as kind 4 and -3 as kind 5; another code sends no message
      // from here. A TPT job that failed has already returned above and does not reach this.
      if (resultCode == 1) {
        Report(2, resultText);
      } else if (resultCode == -1) {
        Report(4, resultText);
      } else if (resultCode == -3) {
        Report(5, resultText);
      }
      break;
    }
    case L'I':
      if (connectionType != ConnectionType::Windows) {
        return Fail(L"An Integration Services Export is specified but the connection is of type " + typeName +
                    L"\n\n Change the connection to a Windows connection");
      }
      if (SsisExport(objectKey, exportTaskName, 1, 0, connectionKey) == 0) return false;
      break;
    case L'X': return Fail(L"Not xx implemented");
    case L'E': return Fail(L"Not yy implemented");
    case L'O': return Fail(L"Not zz implemented");
    default: return Fail(L"Not aa implemented");
  }

  if (procedureKey > 0) {
    // Both are kept before the call because the procedure's outcome is read from the same two
    // fields. A lower code is the worse one: an export at -1 followed by a procedure at 1 is put
    // back to -1 with its text, while an export at 1 followed by a procedure at -3 stays at -3.
    const std::int32_t keptCode = resultCode;
    const std::wstring keptText = resultText;
    Report(2, L"Executing post Export procedure...");
    owner->RunObjectProcedure(objectKey, exportTaskName, kExportObjectType, 1, 1, 1);
    // The worse of the export's and the procedure's outcomes stands.
    if (keptCode < resultCode) {
      resultCode = keptCode;
      resultText = keptText;
    }
  }
  return true;
}

}  // namespace Kelvarin

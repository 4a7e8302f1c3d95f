// The load of one load table: its row, columns and connection read, the road chosen by the load
// type, what it needs read and all it will send made and judged before the pre-load action, the
// road run on what was made, and the after-load steps (transforms, post-load procedure, row
// counts); the sequence the roads name their files and tokens with.

#include "loads/CObjLoadTeraCom.h"

#include <algorithm>

#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "loads/UtilityScriptNames.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/ScriptType.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "scripts/MadeWork.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "job_host/IResultMessageReporter.h"
#include "job_host/JobSequence.h"
#include "job_host/RepositoryStatement.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// CountLoadColumns accepts exactly this many columns and refuses one more.
constexpr std::int32_t kMostLoadColumns = 2048;
// Handed to MakeNativeLoad and to RunObjectProcedure, so that the native road and the post-load
// procedure name the table's type alike.
constexpr std::int32_t kLoadTableType = 8;

}  // namespace

// The reporter must not be null, as Report calls it directly. The frame and the owner are not
// passed here and have to be in place before Load is called.
CObjLoadTeraCom::CObjLoadTeraCom(IResultMessageReporter* resultReporter) : reporter(resultReporter) {}
CObjLoadTeraCom::~CObjLoadTeraCom() = default;

// Each item gives one entry, its present or its missing text, so the list keeps the number and
// order of the items. With items a/NULL and b/NULL, separator "," and only the first present, the
// result is "a,NULL".
std::wstring CObjLoadTeraCom::JoinSelectItems(const std::vector<SelectItem>& items, std::wstring_view separator,
                                             const std::function<bool(std::size_t)>& present) {
  std::wstring list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += separator;
    list += present(i) ? items[i].present : items[i].missing;
  }
  return list;
}

// Returns false so that a caller can leave the reason and give up in one expression, "return
// Fail(...)".
bool CObjLoadTeraCom::Fail(const std::wstring& message) {
  frame->lastError = message;
  return false;
}

// Also leaves the statement that failed in the frame, beside the reason. Failures that come from
// no statement use Fail alone and leave the frame's last statement as it was.
bool CObjLoadTeraCom::FailStatement(const std::wstring& statement, const std::wstring& message) {
  frame->LastStatement() = statement;
  return Fail(message);
}

// The owner works on the text in place and answers with a reason only when it failed, which then
// becomes the frame's last error.
bool CObjLoadTeraCom::SubstituteParameters(std::wstring& text) {
  const std::optional<std::wstring> failure = owner->SubstituteParametersIn(text);
  return !failure || Fail(*failure);
}

// The key has to be in the structure before the read, since it tells which connection is wanted.
// On failure the statement metaCom ran last is passed on to the frame with the reason.
bool CObjLoadTeraCom::ReadNeededConnection(std::int32_t key, std::wstring_view role, structKvlConnection& connection) {
  connection.connectionKey = key;
  const std::optional<std::wstring> failure = frame->metaCom->ReadNeededConnection(connection, role);
  return !failure || FailStatement(frame->metaCom->LastStatement, *failure);
}

// Messages carry reportName_, which Load sets once it has found the object, so nothing should be
// reported before that.
void CObjLoadTeraCom::Report(std::int32_t kind, const std::wstring& text) {
  reporter->WriteResultMessage(kind, reportName_, L"Load", text, 0);
}

// An action other than W or E gets no word, and its columns are reported as plain information.
std::wstring CObjLoadTeraCom::MissingColumnWord(const std::wstring& action) {
  return action == L"W" ? L"Warning: " : action == L"E" ? L"ERROR: " : L"";
}

// W reports as kind 3, E as kind 4 and anything else as kind 1. The word is put before every
// piece, so the room for a piece shrinks by its length: "Warning: " takes 9 characters off the
// longest audit message, "ERROR: " takes 7.
void CObjLoadTeraCom::ReportMissingColumns(const std::wstring& action, const std::wstring& missing, bool worded) {
  if (missing.empty()) return;
  const std::int32_t kind = action == L"W" ? 3 : action == L"E" ? 4 : 1;
  const std::wstring word = worded ? MissingColumnWord(action) : L"";
  for (const std::wstring& piece : ListReportPieces(missing, kLongestAuditMessage - word.size())) {
    Report(kind, word + piece);
  }
}

// Code 1 is reported as kind 1, -1 as kind 3, -2 and -3 as kind 4. With another code, 0 among
// them, nothing is reported and resultText stays unseen.
void CObjLoadTeraCom::ReportResult() {
  if (resultCode == 1) {
    Report(1, resultText);
  } else if (resultCode == -1) {
    Report(3, resultText);
  } else if (resultCode == -2 || resultCode == -3) {
    Report(4, resultText);
  }
}

std::wstring CObjLoadTeraCom::MetaPrefix() const { return frame->metaDatabasePrefix; }
std::wstring CObjLoadTeraCom::Terminator() const { return frame->statementTerminator; }

// The text goes out as it stands, with no bound values. Data that may hold a quote or a NUL
// belongs in a DataStatement, passed to the other overload.
bool CObjLoadTeraCom::ExecuteOnRepository(const std::wstring& text, OdbcDiagnostic* failure, SQLLEN* rowCount) {
  return ExecuteOnRepository(DataStatement(text), failure, rowCount);
}

// Each call allocates its own statement on connection1 and drops it on return, so it does not
// disturb the cursor or the bindings of a read held by a caller.
bool CObjLoadTeraCom::ExecuteOnRepository(const DataStatement& statement, OdbcDiagnostic* failure, SQLLEN* rowCount) {
  OwnedStatement owned(frame->connection1);
  return statement.Execute(frame->environment, frame->connection1, owned.Handle(), failure, rowCount);
}

// Audit job 5, task 7, sequence 12, 100 rows inserted and none updated give "KvWrkTask(5, 7, 12,
// 100, 0, 0, 0, 0, 0, 0)". The rows read and deleted are not passed: the last five arguments are
// fixed zeros.
void CObjLoadTeraCom::CallTaskCounts(std::int32_t inserted, std::int32_t updated) {
  // What the repository records for the task is its own business; a failed call changes nothing.
  ExecuteOnRepository(L"call " + MetaPrefix() +
                          Format(L"KvWrkTask(%d, %d, %d, %d, %d, 0, 0, 0, 0, 0)", auditJobKey, auditTaskKey,
                                 jobSequence, inserted, updated),
                      nullptr);
}

// False means the load stopped, with the reason in the frame's lastError. True means the road ran
// to its end, not that it went well: a script or file road that ended with resultCode -2 still
// returns true, so a caller has to look at resultCode too.
bool CObjLoadTeraCom::Load(std::int32_t key, const std::wstring& tableName, std::int32_t, std::int32_t) {
  // Cleared before the first possible return, so that a load refused early does not show the
  // counts of the one before.
  rowsRead = rowsInserted = rowsUpdated = rowsDeleted = 0;
  // The owner answers -1 when no background task is active; any other number stops the load here,
  // before the repository is read.
  if (owner->GetBackgroundTaskNumber() != -1) {
    return Fail(L"Unable to perform Load\nA background task is already active");
  }
  structKvlObject object;
  object.objectKey = key;
  if (frame->metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    frame->LastStatement() = frame->metaCom->LastStatement;
    return Fail(frame->metaCom->LastError);
  }
  // From here on Report names its messages after this object.
  reportName_ = object.name;

  LoadTableRow row;
  if (!ReadLoadTable(key, row) || !CountLoadColumns(key)) return false;
  // A NULL language key reads as 0, so its NULL state goes along separately, as an ODBC indicator:
  // -1 for NULL, 0 for a value. It is NULL for a load table without a script, because of the outer
  // join.
  const ScriptType scriptType = ScriptType::FromLanguage(
      row.scriptCode, row.scriptLanguageKey, row.scriptLanguageKeyIsNull ? -1 : 0, row.scriptLanguageName);
  // A NULL key in the table reads as 0 as well, so both cases end here.
  if (row.connectionKey == 0) {
    return Fail(L"No connection is defined for this load table.\nPlease set the connection in the table properties");
  }
  // A load that cannot run stops before its pre-load action changes the target.
  structKvlConnection connection;
  if (!ReadNeededConnection(row.connectionKey, L"load table's connection", connection)) return false;
  // Only script loads need a script. For the other types a script key in the row is not looked at
  // here.
  if (Platform::FirstCharacter(row.loadType) == L'S') {
    if (row.scriptKey == 0) {
      return Fail(L"No script is defined for this load table.\nPlease set the script in the table properties");
    }
    const std::int32_t type = connection.connectionType;
    // Elsewhere than on a host connection the script runs over its own connection.
    if (type != ConnectionType::UnixLinux && type != ConnectionType::Windows && type != ConnectionType::Hadoop) {
      structKvlScript script;
      script.scriptKey = row.scriptKey;
      if (!frame->metaCom->GetScriptInfo(script)) {
        return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastError);
      }
      if (script.connectionKey == 0) {
        return Fail(
            L"No script connection is defined for this load table.\nPlease set the script connection in the table "
            L"properties");
      }
      // From here "connection" is the script's, cleared first so that nothing of the load table's
      // connection remains in it. ReadRoadNeeds judges the script by this one, while
      // row.connectionKey still names the load table's.
      connection.Reset();
      if (!ReadNeededConnection(script.connectionKey, L"script connection", connection)) return false;
    }
  }
  // The pre-load action's settings are read and judged before anything is made: a load table that
  // cannot be read fails with the read's reason, whatever its road, and an action that would fail
  // before it changes anything (it names no pre-SQL to run, or its pre-SQL would be refused) fails
  // the load with that action's own words.
  structKvlLoadTable preLoad;
  if (!ReadPreLoadSettings(object, preLoad)) return false;
  if (const auto refusal = frame->targetOperations->LoadPreActionRefusal(object, preLoad.preAction, preLoad.preSql)) {
    return FailPreLoadAction(refusal->resultText, refusal->reason);
  }
  // All the load will send is made and judged first: the pre-load action runs only when all of it
  // was accepted, and the road then sends what was made.
  RoadNeeds needs;
  // Evaluated from left to right and stopped at the first failure, which has left its reason in
  // the frame. The transform's UPDATE is made here as well, so that a refused one stops the load
  // while the target is still untouched.
  if (!ReadRoadNeeds(key, tableName, row, object, connection, scriptType, needs) ||
      !MakeAfterLoadTransforms(key, tableName, row.transformIndicator == L"Y", object.database,
                               needs.afterLoadUpdate)) {
    return false;
  }
  // The first step that may change the target. A failure from here on no longer leaves the table
  // as it was found.
  if (!RunPreLoadAction(object, preLoad)) return false;
  Report(1, L"\n");

  // Set by Dispatch; it decides only whether the post-load procedure runs.
  bool continueAfterLoad = false;
  if (!Dispatch(key, tableName, row, needs, continueAfterLoad)) return false;
  return AfterLoad(key, tableName, row, needs, continueAfterLoad);
}

// The outer joins keep a load table without a script or a script language: its script columns come
// back NULL and read as empty or 0.
bool CObjLoadTeraCom::ReadLoadTable(std::int32_t key, LoadTableRow& row) {
  const std::wstring p = MetaPrefix();
  const std::wstring text =
      L"Select lt_type, lt_source_schema, lt_source_table, lt_source_columns, lt_where_clause, lt_view_name, "
      L"lt_view_where, lt_load_statement, sh_name, lt_pre_action, lt_pre_sql, lt_from_table, lt_view_table, "
      L"lt_view_columns, lt_connect_key, lt_script_key, sh_type, lt_procedure_key, lt_transform_ind, "
      L"lt_non_mandatory_ind, lt_missing_col_act, lt_short_name, lt_load_options, sh_script_language_key, sl_name "
      L"from " +
      p + L"kv_load_tab LEFT OUTER JOIN " + p + L"kv_scr_header  ON lt_script_key = sh_obj_key LEFT OUTER JOIN " + p +
      L"kv_script_language  ON sh_script_language_key = sl_key where lt_obj_key = " + Format(L"%d ", key) +
      Terminator();
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  // The binds must follow the select list one for one, because a column's number is its place in
  // the order of the calls. Values nobody uses are bound too, without keeping their number:
  // leaving out the one for lt_source_table would shift lt_source_columns from 4 to 3 and every
  // later value with it.
  const std::size_t type = read.BindText(64), schema = read.BindText(64);
  read.BindText(2048);
  const std::size_t columns = read.BindText(4000), where = read.BindText(2048), view = read.BindText(64);
  read.BindText(2048);
  const std::size_t loadStatement = read.BindText(4000);
  read.BindText(64);
  read.BindText(1);
  read.BindText(2048);
  const std::size_t from = read.BindText(2048);
  read.BindText(2048);
  read.BindText(4000);
  const std::size_t connectionKey = read.BindInteger(), scriptKey = read.BindInteger(), scriptCode = read.BindText(1),
                    procedureKey = read.BindInteger(), transform = read.BindText(1), nonMandatory = read.BindText(1),
                    missing = read.BindText(1);
  read.BindText(22);
  read.BindText(4000);
  const std::size_t languageKey = read.BindInteger(), languageName = read.BindText(64);
  // The failed statement is kept in the frame in both cases; the wording tells whether it could
  // not be run or its rows could not be read.
  switch (read.Run(text)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailStatement(text, L"Attempt to find load table has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailStatement(text, L"Attempt to read load table has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  // Tested before the values are taken: without a row every text would read as empty and every key
  // as 0, and the load would fail later for a misleading reason.
  if (read.RowCount() == 0) return Fail(L"The specified Load table could not be found");
  // With several rows the last one counts: the bound values are the last row's.
  row.loadType = read.Text(type);
  row.sourceSchema = read.Text(schema);
  row.sourceColumns = read.Text(columns);
  row.whereClause = read.Text(where);
  row.viewName = read.Text(view);
  row.loadStatement = read.Text(loadStatement);
  row.fromTable = read.Text(from);
  row.connectionKey = read.Integer(connectionKey);
  row.scriptKey = read.Integer(scriptKey);
  row.scriptCode = read.Text(scriptCode);
  row.procedureKey = read.Integer(procedureKey);
  row.transformIndicator = read.Text(transform);
  row.nonMandatoryIndicator = read.Text(nonMandatory);
  row.missingColumnAction = read.Text(missing);
  row.scriptLanguageKey = read.Integer(languageKey);
  // Kept beside the key, because Integer gives 0 for NULL and the two could not be told apart
  // afterwards.
  row.scriptLanguageKeyIsNull = read.IsNull(languageKey);
  row.scriptLanguageName = read.Text(languageName);
  return true;
}

// Only the number of rows matters. The names and types are fetched because Run reads every
// declared column, and are then dropped.
bool CObjLoadTeraCom::CountLoadColumns(std::int32_t key) {
  const std::wstring text = L"Select lc_col_name, lc_data_type  from " + MetaPrefix() +
                            L"kv_load_col where lc_obj_key = " + Format(L"%d ", key) + L" order by lc_order";
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  read.BindText(64);
  read.BindText(256);
  switch (read.Run(text)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailStatement(text, L"Attempt to find load table columns has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailStatement(text, L"Attempt to scan columns has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  // 2048 columns pass, 2049 fail.
  if (read.RowCount() > static_cast<std::size_t>(kMostLoadColumns)) {
    return Fail(Format(L"Maximum of %d columns supported", kMostLoadColumns));
  }
  return true;
}

// Picks the road by the first letter of the load type and the kind of connection, and fills the
// one member of needs that Dispatch will use for it. False comes with the reason already in the
// frame. Some combinations return true without setting a road; Dispatch then has nothing to run
// and the load goes on to its after-load steps.
bool CObjLoadTeraCom::ReadRoadNeeds(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                    const structKvlObject& object, const structKvlConnection& connection,
                                    const ScriptType& scriptType, RoadNeeds& needs) {
  const std::int32_t type = connection.connectionType;
  // Called only for Unix, Database and ODBC connections, which is why the last choice can name
  // ODBC without testing for it.
  auto wrongConnection = [&](const std::wstring& load, const std::wstring& fitting) {
    const std::wstring kind = type == ConnectionType::UnixLinux  ? L"a Unix"
                              : type == ConnectionType::Database ? L"a Database"
                                                                 : L"an ODBC";
    return Fail(load + L" is specified but the connection is " + kind + L" connection\n\n Change the connection to " +
                fitting + L" connection");
  };
  switch (Platform::FirstCharacter(row.loadType)) {
    case L'S':
      // Host and script language must agree. A Unix script on a Windows connection matches neither
      // test and ends in the refusal below.
      if ((type == ConnectionType::UnixLinux || type == ConnectionType::Hadoop) && scriptType.IsUnix()) {
        // The remote-execution program reads the load's connections itself.
        needs.road = LoadRoad::UnixScript;
        return MakeUnixScriptLoad(key, needs.unixScript.emplace());
      }
      // The run is built inside needs, as it has to last until Dispatch, while the factory and the
      // lines are needed only here. The order matters: MakeScriptLoad works on the prepared run
      // and the lines read, and each step runs only when the one before succeeded.
      if (type == ConnectionType::Windows && scriptType.IsWindows()) {
        needs.road = LoadRoad::ScriptHere;
        TwoConnectionMetadataDaoFactory factory(frame->environment, frame->connection1, frame->connection1);
        std::vector<std::wstring> lines;
        ScriptLoadRun& run = needs.script.emplace();
        return PrepareScriptLoad(key, row.connectionKey, connection.connectionKey, tableName, 0, factory, run) &&
               ReadScriptLines(factory, row.scriptKey, lines) &&
               MakeScriptLoad(run, lines, scriptType, tableName, factory);
      }
      return Fail(L"Unable to execute a " + scriptType.GetDescription() + L" over a " + GetConnectionTypeName(type) +
                  L" connection");
    case L'F':
      if (type == ConnectionType::Windows) {
        needs.road = LoadRoad::File;
        return PrepareFileLoad(key, row.connectionKey, needs.file.emplace());
      }
      if (type == ConnectionType::UnixLinux) return Fail(L"Unix File loading not supported\n");
      if (type == ConnectionType::Database || type == ConnectionType::Odbc) {
        return wrongConnection(L"A File load", L"a Unix or Windows");
      }
      // Reached by connection types not named above, such as Hadoop: no error, but no road either.
      return true;
    case L'X':
      if (type == ConnectionType::Windows) {
        needs.road = LoadRoad::Xml;
        return MakeXmlLoad(key, row.connectionKey, needs.xml.emplace());
      }
      if (type == ConnectionType::UnixLinux || type == ConnectionType::Database || type == ConnectionType::Odbc) {
        return wrongConnection(L"An XML load", L"a Windows");
      }
      // As with the File load, a connection type not named above passes without a road.
      return true;
    // Nothing to prepare: Dispatch only reports that the table is loaded from outside.
    case L'E': needs.road = LoadRoad::External; return true;
    case L'O':
      needs.road = LoadRoad::OdbcTransfer;
      return MakeOdbcTransfer(key, tableName, row, object, connection, needs.transfer.emplace());
    // The work folder comes first, because the files of the native load are made for it.
    case L'N': {
      needs.road = LoadRoad::Native;
      std::wstring work;
      return ReadNativeLoadFolder(row.connectionKey, work) &&
             MakeNativeLoad(key, tableName, work, kLoadTableType, needs.native.emplace());
    }
    case L'T': {
      needs.road = LoadRoad::TptOdbc;
      // The source is read into the run itself, where MakeTptOdbcLoad then finds it.
      TptOdbcRun& run = needs.tptOdbc.emplace();
      return ReadTptOdbcSource(row.connectionKey, run.source) &&
             MakeTptOdbcLoad(key, tableName, row, run);
    }
    case L'I': {
      needs.road = LoadRoad::Ssis;
      structKvlConnection source;
      // MakeSsisLoad gets the optional itself, not a value placed in it. It has to fill it
      // whenever it returns true, since Dispatch dereferences it unchecked.
      return ReadSsisLoadConnection(row.connectionKey, source) && MakeSsisLoad(key, tableName, source, needs.ssis);
    }
    case L'A': {
      needs.road = LoadRoad::AdapterService;
      // The service's settings, the shared secret and the request that starts its job are made
      // here; only the service's answers come after the pre-load action.
      std::wstring error;
      // No service means that error holds the reason. With one, the request is judged at once, so
      // that a refused job fails before the target is changed.
      needs.adapterService = frame->metaCom->MakeVynService(row.connectionKey, error);
      if (!needs.adapterService) return FailAdapterServiceLoad(error);
      const std::optional<std::wstring> refusal = needs.adapterService->InvokeJobRefusal();
      return !refusal || FailAdapterServiceLoad(*refusal);
    }
    // Every load type without a case of its own is taken as a database link load, so a new type
    // needs its case above this one.
    default:
      needs.road = LoadRoad::DatabaseLink;
      return MakeDatabaseLinkLoad(key, tableName, row, object, connection, needs.link.emplace());
  }
}

// Runs the road chosen by ReadRoadNeeds, which must have returned true: each case dereferences the
// member filled for its road. The roads report failure in two ways, some as false and some as 0,
// and both end the load here.
bool CObjLoadTeraCom::Dispatch(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                               RoadNeeds& needs, bool& continueAfterLoad) {
  // For the script and file roads, which leave their outcome in resultCode. One that ran but ended
  // with -1, -2 or -3 is reported and holds back the post-load procedure, without making the load
  // return false; 0 and 1 let it run.
  auto reportedRoad = [&](bool ran) {
    if (!ran) return false;
    ReportResult();
    continueAfterLoad = resultCode != -1 && resultCode != -2 && resultCode != -3;
    return true;
  };
  switch (needs.road) {
    case LoadRoad::UnixScript: return reportedRoad(RunUnixScriptLoad(*needs.unixScript));
    case LoadRoad::ScriptHere: return reportedRoad(RunScriptLoad(*needs.script, tableName, 0) != 0);
    case LoadRoad::File: return reportedRoad(RunFileLoad(*needs.file));
    case LoadRoad::Xml:
      if (RunXmlLoad(*needs.xml, 0) == 0) return false;
      break;
    case LoadRoad::External: Report(1, L"Externally loaded table. No Action.\r\n"); break;
    case LoadRoad::OdbcTransfer:
      if (!OdbcTransferLoad(row, *needs.transfer)) return false;
      break;
    case LoadRoad::Native:
      if (RunNativeLoad(tableName, *needs.native) == 0) return false;
      break;
    case LoadRoad::TptOdbc:
      if (!RunTptOdbcLoad(row, *needs.tptOdbc)) return false;
      break;
    case LoadRoad::Ssis:
      if (RunSsisLoad(tableName, *needs.ssis) == 0) return false;
      break;
    case LoadRoad::AdapterService:
      if (!RunAdapterServiceLoad(key, reportName_, *needs.adapterService)) return false;
      break;
    case LoadRoad::DatabaseLink:
      if (!RunDatabaseLinkLoad(row, *needs.link)) return false;
      break;
    case LoadRoad::None: break;
  }
  // The roads that arrive here failed above or count as done; their resultCode is neither looked
  // at nor reported.
  continueAfterLoad = true;
  return true;
}

// Returns true whatever happens here: a failed transform is reported, and a failed procedure shows
// in resultCode and resultText.
bool CObjLoadTeraCom::AfterLoad(std::int32_t key, const std::wstring& tableName, const LoadTableRow& row,
                                const RoadNeeds& needs, bool continueAfterLoad) {
  // Not tied to continueAfterLoad: the update runs even after a road that ended with an error
  // code. Only the procedure below is held back.
  RunAfterLoadTransforms(needs.afterLoadUpdate);
  if (row.procedureKey > 0 && continueAfterLoad) {
    // The procedure's outcome would replace the road's, so the road's is kept and joined to it
    // afterwards. The lower code wins: 1 from the road and -2 from the procedure give -2. The
    // texts are joined with a space, the road's first.
    const std::int32_t keptCode = resultCode;
    const std::wstring keptText = resultText;
    resultCode = 0;
    Report(1, L"Executing post load procedure...");
    owner->RunObjectProcedure(key, tableName, kLoadTableType, 1, 1, 1);
    resultCode = std::min(keptCode, resultCode);
    resultText = keptText + L" " + resultText;
  }
  // Outside the procedure's condition, so the counts are recorded also when the procedure was
  // skipped. A load that inserted and updated nothing records none.
  if (rowsInserted > 0 || rowsUpdated > 0) CallTaskCounts(rowsInserted, rowsUpdated);
  return true;
}

// The key and the target's database type are set before the call, as input for the read. A failed
// read brings its own reason; when the table is just not found, metaCom's last error is used.
bool CObjLoadTeraCom::ReadPreLoadSettings(const structKvlObject& object, structKvlLoadTable& loadTable) {
  loadTable.loadTableKey = object.objectKey;
  loadTable.targetDatabaseType = object.databaseType;
  const Platform::Lookup<Platform::Present> read = frame->metaCom->GetLoadTableInfo(loadTable);
  if (read.IsFound()) return true;
  // The load fails with the reason the read left.
  frame->lastError = read.IsFailed() ? read.Failure() : frame->metaCom->LastError;
  return false;
}

// The context carries the job's sequence and the object's name into the action and brings back its
// result text, which on failure stands before the target's last error.
bool CObjLoadTeraCom::RunPreLoadAction(const structKvlObject& object, const structKvlLoadTable& loadTable) {
  TargetAccess::TaskContext context{0, 0, jobSequence, L"Load", object.name, 0, object.objectKey, L"", 1, jobSequence, -1};
  TargetAccess::TargetOperations& target = *frame->targetOperations;
  if (target.RunLoadPreAction(object, context, loadTable.preAction, loadTable.preSql, loadTable.truncateOption)) {
    return true;
  }
  return FailPreLoadAction(context.resultText, target.LastError);
}

// Shared by the check before anything is made and by the action itself, so both fail in the same
// form. "Truncate failed " and "no access" become "Truncate failed" and, on the next line, "no
// access"; without a reason the first line stands alone.
bool CObjLoadTeraCom::FailPreLoadAction(const std::wstring& resultText, const std::wstring& reason) {
  std::wstring message = Platform::TrimRight(resultText);
  if (!reason.empty()) message += L"\n" + Platform::TrimRight(reason);
  return Fail(message);
}

// While jobSequence is unknown, two calls give two different numbers, so a road that names several
// files alike has to call once and keep the answer.
Platform::Lookup<std::int32_t> CObjLoadTeraCom::GetNextSequence() { return NextJobSequence(*frame, jobSequence); }

// Makes and runs the update in one go, for a caller with no step between the two. False means it
// could not be made; an update that was sent and failed is only reported, and the answer is still
// true.
bool CObjLoadTeraCom::ApplyAfterLoadTransforms(std::int32_t key, const std::wstring& tableName, bool transformsOn,
                                               const std::wstring& targetDatabase) {
  std::wstring update;
  if (!MakeAfterLoadTransforms(key, tableName, transformsOn, targetDatabase, update)) return false;
  RunAfterLoadTransforms(update);
  return true;
}

// Builds a single UPDATE from the transform codes but does not send it. On success an empty update
// means there is nothing to run, and RunAfterLoadTransforms takes it that way.
bool CObjLoadTeraCom::MakeAfterLoadTransforms(std::int32_t key, const std::wstring& tableName, bool transformsOn,
                                              const std::wstring& targetDatabase, std::wstring& update) {
  // Cleared first, so that every early return leaves no statement from an earlier call.
  update.clear();
  if (!transformsOn) return true;
  const std::wstring text = L"SELECT lc_src_table, lc_src_column, lc_col_name, lc_transform_code  FROM " + MetaPrefix() +
                            Format(L"kv_load_col WHERE lc_obj_key = %d", key) +
                            L" AND lc_transform_type = 'A' ORDER BY lc_order " + Terminator();
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  // The two source columns are not used, but must be bound to keep the name at 3 and the code at
  // 4.
  read.BindText(1024);
  read.BindText(1024);
  const std::size_t name = read.BindText(64), code = read.BindText(4000);
  std::vector<std::wstring> columns;
  std::wstring assignments;
  // Called for each row while it is the current one. The name is kept even when the code is empty,
  // so columns lists every after-load column while assignments has only those with a code. Rows A
  // with no code, B with TRIM(B) and C with 0 give B = TRIM(B),C = 0, the names quoted.
  switch (read.Run(text, [&] {
    const std::wstring column = Platform::Trim(read.Text(name));
    columns.push_back(column);
    const std::wstring expression = read.Text(code);
    if (expression.empty()) return;
    if (!assignments.empty()) assignments += L",";
    assignments += QuoteTeradataName(column) + L" = " + expression;
  })) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailStatement(text, L"Attempt to find load columns has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return Fail(L"Attempt to read load columns has failed!\n" + read.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  // No column has a code, so update stays empty and the load-date column's name is not needed.
  if (assignments.empty()) return true;
  // Which rows the update may touch depends on the load-date column's name: one the start could
  // not read is never taken for the built-in one.
  const Platform::Lookup<std::wstring>& loadDateColumnName = frame->loadDateColumnName;
  if (loadDateColumnName.IsFailed()) return Fail(loadDateColumnName.Failure());
  const std::wstring& loadDateColumn = loadDateColumnName.Value();
  // An exact comparison, upper and lower case told apart. A load-date column listed without a code
  // counts here too, as its name was kept.
  const bool loadDateTransformed = std::find(columns.begin(), columns.end(), loadDateColumn) != columns.end();
  // The codes are SQL by design; the names stay names.
  update = L"UPDATE " + QuoteTeradataTableName(targetDatabase, tableName) + L" SET " + assignments;
  // With the load date among the transformed columns, only rows that have none yet are updated;
  // without this, rows that already carry a date would be transformed again. When it is not among
  // them, the update covers the whole table.
  if (loadDateTransformed) update += L" WHERE " + QuoteTeradataName(loadDateColumn) + L" IS NULL";
  update += Terminator();
  // Judged while the statement is made, so that Load learns of a refusal before its pre-load
  // action.
  const std::optional<std::wstring> refusal = StatementRefusal(L"After transformation update has FAILED.\n", update);
  return !refusal || Fail(*refusal);
}

// Failures go to the reporter only, so the caller cannot tell from the call whether the update
// worked.
void CObjLoadTeraCom::RunAfterLoadTransforms(const std::wstring& update) {
  if (update.empty()) return;
  OdbcDiagnostic failure;
  SQLLEN updated = 0;
  const bool ran = ExecuteOnRepository(update, &failure, &updated);
  // Reported after the execution but before its outcome, so the log shows the statement first,
  // whether it worked or not.
  Report(1, update);
  if (!ran) {
    frame->LastStatement() = update;
    Report(4, L"After transformation update has FAILED.");
    Report(4, failure.message);
    // The count may be -1 when the update ran but its rows could not be counted. Set to 0, the
    // closing line does not show a negative number.
    updated = 0;
  }
  Report(1, Format(L"%d rows updated", static_cast<long long>(updated)));
}

}  // namespace Kelvarin

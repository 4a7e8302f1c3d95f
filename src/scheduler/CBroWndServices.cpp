// The job thread's services for the job classes (IBroWnd, IResultMessageReporter) and the
// lookups of object names, keys and procedures that task dispatch uses.

#include <optional>

#include "exports/CObjExportTeraCom.h"
#include "loads/CObjLoadTeraCom.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// This limit cuts only the audit row. The log and the returned failure keep the whole message, so
// a text of 1500 characters is complete there and loses its last 476 in the row.
constexpr std::size_t kLookupAuditLength = 1024;

// Both members point at string literals, so a value can be copied and kept freely. Callers build
// names from them: for type 7 the table is metaDatabasePrefix followed by kv_stage_tab, and the
// key column is st_obj_key. A wrong prefix therefore shows only when the database rejects the
// statement.
struct ObjectTable {
  const wchar_t* table;
  const wchar_t* prefix;  // of its columns
};

// The detail table of an object type, for its procedure keys.
std::optional<ObjectTable> ProcedureTable(std::int32_t objectType) {
  // Types that share a label pair share a table. A type without an entry, such as 20, ends as
  // nullopt, which callers take as "has no procedure" and not as an error.
  switch (objectType) {
    case 2:
    case 5:
      return ObjectTable{L"kv_fact_tab", L"ft"};
    case 6:
    case 12:
      return ObjectTable{L"kv_dim_tab", L"dt"};
    case 7:
      return ObjectTable{L"kv_stage_tab", L"st"};
    case 8:
      return ObjectTable{L"kv_load_tab", L"lt"};
    case 9:
      return ObjectTable{L"kv_agg_tab", L"at"};
    case 13:
      return ObjectTable{L"kv_export_tab", L"et"};
    case 18:
      return ObjectTable{L"kv_view_tab", L"vt"};
    case 21:
    case 22:
      return ObjectTable{L"kv_retro_tab", L"rt"};
    case 26:
      return ObjectTable{L"kv_ods_tab", L"ot"};
    default:
      break;
  }
  // Both ends belong to the range: 27 and 32 give kv_normal_tab, while 33 falls through to
  // nullopt.
  if (objectType >= 27 && objectType <= 32) return ObjectTable{L"kv_normal_tab", L"nt"};
  return std::nullopt;
}

// The column table of an object type.
std::optional<ObjectTable> ColumnTable(std::int32_t objectType, bool withExports) {
  // withExports works in opposite directions for two cases: true admits type 13 and shuts out 21
  // and 22, false does the reverse. GetFirstColumnName passes true and GetPrimaryIndexColumns
  // passes false, so a new type has to be checked against both callers.
  switch (objectType) {
    case 2:
    case 5:
      return ObjectTable{L"kv_fact_col", L"fc"};
    case 6:
    case 12:
      return ObjectTable{L"kv_dim_col", L"dc"};
    case 7:
      return ObjectTable{L"kv_stage_col", L"sc"};
    case 8:
      return ObjectTable{L"kv_load_col", L"lc"};
    case 9:
      return ObjectTable{L"kv_agg_col", L"ac"};
    case 13:
      if (withExports) return ObjectTable{L"kv_export_col", L"ec"};
      break;
    case 18:
      return ObjectTable{L"kv_view_col", L"vc"};
    case 20:
      return ObjectTable{L"kv_join_col", L"jc"};
    case 21:
    case 22:
      if (!withExports) return ObjectTable{L"kv_retro_col", L"rc"};
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

// Shared end of the primary index lookups. The driver's message is taken from read and not from
// the statement handle, so a caller may already have freed its statement. Message and statement
// text are logged separately, but only the message goes to the audit row.
Platform::Lookup<std::wstring> CBroWnd::LookupFailure(const std::wstring& failure, const RepositoryRead& read,
                                           const std::wstring& text) {
  std::wstring message = failure + read.Diagnostic().message;
  Log(message, 2);
  Log(text, 2);
  WriteAuditRow(message.substr(0, kLookupAuditLength), L"w");
  return Platform::Lookup<std::wstring>::Failed(message);
}

// Only the object key selects the index; the other two arguments are ignored. No row gives Absent,
// whereas a row with an empty name is still Found, with an empty text.
Platform::Lookup<std::wstring> CBroWnd::GetPrimaryIndexName(std::int32_t, std::int32_t key, const std::wstring&) {
  const std::wstring text = L"Select ih_index_name from " + metaDatabasePrefix +
                            L"kv_index_header where ih_obj_key = " + Format(L"%d", key) + L" and ih_index_type = 'P'";
  KvOdbcHandle statement = NewStatement(connection2);
  RepositoryRead read = NewRead(statement, connection2);
  read.BindText(64);
  auto outcome = read.Run(text);
  // Freed before the outcome is looked at, so that success and failure both release the handle.
  // The row count, text and diagnostic used below come from read.
  FreeStatement(statement);
  if (outcome != RepositoryRead::Outcome::Done) {
    return LookupFailure(outcome == RepositoryRead::Outcome::ExecuteFailed
                                           ? L"Attempt to read primary index name has failed!\n"
                                           : L"Attempt to scan primary index name has failed!\n",
                                       read, text);
  }
  if (read.RowCount() == 0) return Platform::Lookup<std::wstring>::Absent();
  return Platform::Lookup<std::wstring>::Found(read.Text(1));
}

// Runs one query that returns column names and joins them with commas in row order. The statement
// belongs to the caller, who runs two such queries on it and frees it afterwards, so it must not
// be freed here. The two failure texts tell the log which of those queries went wrong.
Platform::Lookup<std::wstring> CBroWnd::ReadPrimaryIndexColumnList(KvOdbcHandle statement, const std::wstring& text,
                                                                   const wchar_t* readFailure,
                                                                   const wchar_t* scanFailure) {
  std::wstring list;
  RepositoryRead read = NewRead(statement, connection2);
  read.BindText(64);
  auto outcome = read.Run(text, [&] {
    std::wstring name = read.Text(1);
    // An empty name adds no comma: the rows A, empty, B give "A,B".
    if (!name.empty()) {
      if (!list.empty()) list += L",";
      list += name;
    }
    // Trimming after every row takes the padding off the name just added, before the next comma
    // follows it. "CUST_ID  " and then "ORD_ID" become "CUST_ID,ORD_ID"; one trim after the last
    // row would leave the blanks in the middle.
    list = Platform::TrimRight(list);
  });
  // A scan that breaks off drops the names collected so far, so a partial column list is never
  // returned as the index.
  if (outcome != RepositoryRead::Outcome::Done) {
    return LookupFailure(outcome == RepositoryRead::Outcome::ExecuteFailed ? readFailure : scanFailure,
                                       read, text);
  }
  // No rows and rows with only empty names both count as Absent, which is what sends
  // GetPrimaryIndexColumns on to its second source.
  if (list.empty()) return Platform::Lookup<std::wstring>::Absent();
  return Platform::Lookup<std::wstring>::Found(list);
}

// Looks in up to three places, in order: the active flag of the primary index, its column rows,
// and then the indicator on the object's own columns. All of them use one statement, which every
// way out has to free exactly once.
Platform::Lookup<std::wstring> CBroWnd::GetPrimaryIndexColumns(std::int32_t key, std::int32_t type) {
  const std::wstring keyText = Format(L"%d", key);
  KvOdbcHandle statement = NewStatement(connection2);
  const std::wstring activeText = L"SELECT ih_active FROM " + metaDatabasePrefix +
                                  L"kv_index_header WHERE ih_obj_key = " + keyText + L" AND ih_index_type = 'P'";
  RepositoryRead active = NewRead(statement, connection2);
  active.BindText(1);
  auto outcome = active.Run(activeText);
  if (outcome != RepositoryRead::Outcome::Done) {
    FreeStatement(statement);
    return LookupFailure(outcome == RepositoryRead::Outcome::ExecuteFailed
                                           ? L"Attempt to get index primary Active status has failed!\n"
                                           : L"Attempt to browse index primary Active status has failed!\n",
                                       active, activeText);
  }
  // Only an exact N ends the search here. An object without a primary index header, or with
  // another flag value, goes on to the column queries. For types other than 20 the answer KV_NOPI
  // is a Found value, so a caller has to tell it apart from a real column list.
  if (active.RowCount() > 0 && active.Text(1) == L"N") {
    FreeStatement(statement);
    // A join index whose primary index is switched off has none: it takes its first column.
    return type == 20 ? Platform::Lookup<std::wstring>::Absent() : Platform::Lookup<std::wstring>::Found(L"KV_NOPI");
  }
  // If an object has several primary index headers, max(ih_index_key) picks the one with the
  // highest key, so columns of two indexes are not mixed. The order by ic_column_no sets the order
  // of names in the list.
  const std::wstring indexText = L"Select ic_column from " + metaDatabasePrefix + L"kv_index_col where ic_obj_key = " +
                                 keyText + L" and ic_index_key = (Select max(ih_index_key) from " + metaDatabasePrefix +
                                 L"kv_index_header where ih_obj_key = " + keyText +
                                 L" and ih_index_type = 'P') order by ic_column_no";
  Platform::Lookup<std::wstring> list = ReadPrimaryIndexColumnList(
      statement, indexText, L"Attempt to read primary key has failed!\n", L"Attempt to scan primary key has failed!\n");
  // Only Absent leads to the second source. A failed read is returned as it is, because the column
  // indicators could otherwise name a different index than the one that could not be read.
  if (list.IsAbsent()) {
    std::wstring flaggedText = indexText;
    if (auto table = ColumnTable(type, false)) {
      const std::wstring c = table->prefix;
      // A column belongs to the index unless its indicator is null, N, 0 or blank, and the same
      // indicator orders the list. For type 7 and key 42 this selects sc_col_name from
      // kv_stage_col where sc_obj_key = 42.
      flaggedText = L"Select " + c + L"_col_name from " + metaDatabasePrefix + table->table + L" where " + c +
                    L"_obj_key = " + keyText + L" and COALESCE(" + c + L"_primary_index_ind,'N') <> 'N' and COALESCE(" +
                    c + L"_primary_index_ind,'N') <> '0' and COALESCE( TRIM ( BOTH FROM " + c +
                    L"_primary_index_ind),'N') <> '' order by " + c + L"_primary_index_ind";
    }
    list = ReadPrimaryIndexColumnList(statement, flaggedText, L"Attempt to read primary key column has failed!\n",
                                      L"Attempt to scan primary key column has failed!\n");
  }
  // Freed only now because both list queries ran on this statement.
  FreeStatement(statement);
  return list;
}

Platform::Lookup<std::wstring> CBroWnd::GetFirstColumnName(std::int32_t key, std::int32_t type) {
  std::wstring text = L";";
  if (auto table = ColumnTable(type, true)) {
    const std::wstring c = table->prefix;
    text = L"Select " + c + L"_col_name from " + metaDatabasePrefix + table->table + L" where " + c + L"_obj_key = " +
           Format(L"%d", key) + L" order by " + c + L"_order;";
  }
  KvOdbcHandle statement = NewStatement(connection2);
  RepositoryRead read = NewRead(statement, connection2);
  read.BindText(64);
  std::optional<std::wstring> first;
  auto outcome = read.Run(text, [&] {
    // The query sorts by the order column, so the first row is the answer and later rows are
    // passed over. The optional keeps "no rows" apart from "a row with an empty name": the first
    // ends as Absent, the second as Found with an empty text.
    if (!first) first = Platform::TrimRight(read.Text(1));
  });
  FreeStatement(statement);
  if (outcome != RepositoryRead::Outcome::Done) {
    // Nobody waits at a screen for this program: the failure goes to the log.
    mainFrame->LastStatement() = text;
    mainFrame->lastError = read.Diagnostic().message;
    // Unlike LookupFailure, this path writes no audit row. A caller that wants one has to write it
    // from the returned text.
    const std::wstring failure = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                      ? L"Attempt to read first column has failed!\n"
                                      : L"Attempt to scan first column has failed!\n") +
                                 read.Diagnostic().message;
    Log(failure, 2);
    return Platform::Lookup<std::wstring>::Failed(failure);
  }
  if (!first) return Platform::Lookup<std::wstring>::Absent();
  return Platform::Lookup<std::wstring>::Found(*first);
}

// Reads the names of the object's build and update procedures, picks one by runUpdate and hands it
// to RunObjectProcedureCall. False covers a failed read and a missing procedure. True does not
// mean the procedure succeeded, since most call forms return it after a failure too; the kept
// result text and code decide.
bool CBroWnd::RunObjectProcedure(std::int32_t key, const std::wstring& objectName, std::int32_t type, std::int32_t,
                                 std::int32_t runUpdate, std::int32_t) {
  resultText = L"Unable to execute procedure";
  resultCode = -2;
  std::optional<ObjectTable> table;
  // Types 18, 26 and 27 to 32 have an entry in ProcedureTable, and ReadProcedureKey uses it, but
  // they run no procedure from here. Their table stays empty, both names stay empty, and the call
  // ends with "No custom procedure defined" or its update counterpart.
  if (type != 18 && type != 26 && !(type >= 27 && type <= 32)) table = ProcedureTable(type);
  KvOdbcHandle readStatement = NewStatement(connection1);
  RepositoryRead read = NewRead(readStatement, connection1);
  // The bindings go by position and must stay in the order of the select list: build name, update
  // name, type of the update procedure.
  const std::size_t build = read.BindText(64);
  const std::size_t update = read.BindText(64);
  const std::size_t updateType = read.BindText(1);
  // A type without a procedure table has no procedure: nothing to read.
  auto outcome = RepositoryRead::Outcome::Done;
  if (table) {
    const std::wstring p = table->prefix;
    // For types 8 and 13 one column, such as lt_procedure_key, holds the only procedure, and it is
    // read as the update procedure. The build join then compares the constant 0 with ph_obj_key,
    // so it finds a name only if a procedure header has key 0.
    const bool noBuildKey = type == 8 || type == 13;
    const std::wstring updateColumn = p + (noBuildKey ? L"_procedure_key" : L"_update_key");
    // The outer joins keep the object's row even when neither key matches a procedure. A row count
    // of zero therefore means that the object itself is missing, not that it has no procedure.
    const std::wstring text = L"Select a.ph_name, b.ph_name, b.ph_type from " + metaDatabasePrefix + table->table +
                              L" LEFT OUTER JOIN " + metaDatabasePrefix + L"kv_pro_header a ON " +
                              (noBuildKey ? std::wstring(L"0") : p + L"_build_key") + L" = a.ph_obj_key LEFT OUTER JOIN " +
                              metaDatabasePrefix + L"kv_pro_header b ON " + updateColumn + L" = b.ph_obj_key where " +
                              p + L"_obj_key = " + Format(L"%d", key) + L";";
    outcome = read.Run(text);
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) mainFrame->LastStatement() = text;
  }
  FreeStatement(readStatement);
  if (outcome != RepositoryRead::Outcome::Done) {
    // Which procedure runs, and in which form, is never taken from a read that failed: the caller
    // fails with the reason.
    const std::wstring failure = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                      ? L"Attempt to find table has failed!\n"
                                      : L"Attempt to read table has failed!\n") +
                                 read.Diagnostic().message;
    // The outcome has to go through KeepProcedureOutcome because for types 8 and 13 it belongs on
    // the load or export object, not in this class's own fields.
    KeepProcedureOutcome(type, failure, -2);
    ReportMessage(5, key, objectName, L"Update", failure, L"Update Failed", 0);
    return false;
  }
  if (read.RowCount() == 0) resultText = L"The specified load table could not be found";
  const std::wstring buildName = read.Text(build);
  const std::wstring updateName = read.Text(update);
  // A missing name is an answer and not an error: the reason is left in resultText with code -2,
  // and no message row is written.
  if (runUpdate != 0 && updateName.empty()) {
    resultText = L"No update procedure defined\n";
    resultCode = -2;
    return false;
  }
  if (runUpdate == 0 && buildName.empty()) {
    resultText = L"No custom procedure defined\n";
    resultCode = -2;
    return false;
  }
  return RunObjectProcedureCall(runUpdate != 0 ? updateName : buildName, read.Text(updateType), key, objectName, type);
}

// Stores text and code together in one place only: loadObject for type 8, exportObject for type
// 13, this class for the rest. Setting one without the other would pair a new text with an old
// code.
void CBroWnd::KeepProcedureOutcome(std::int32_t objectTypeOfCall, const std::wstring& text, std::int32_t code) {
  if (objectTypeOfCall == 8) {
    loadObject->resultText = text;
    loadObject->resultCode = code;
  } else if (objectTypeOfCall == 13) {
    exportObject->resultText = text;
    exportObject->resultCode = code;
  } else {
    resultText = text;
    resultCode = code;
  }
}

// The first letter of type picks the way to run: T through RunBteqProcedure, B through
// RunSqlBlock, M as a plain text call, and anything else, an empty type included, as a call with
// outputs. Only T returns the real result; the other forms return true and leave success or
// failure in the kept text and code.
bool CBroWnd::RunObjectProcedureCall(const std::wstring& name, const std::wstring& type, std::int32_t key,
                                     const std::wstring& objectName, std::int32_t objectTypeOfCall) {
  const wchar_t letter = type.empty() ? L' ' : type.front();
  if (letter == L'T') return RunBteqProcedure(name, jobSequence, key, 0);
  if (letter == L'B') {
    Log(Format(L"Processing Task %s, Sequence %d, TaskKey %d", taskName, jobSequence, objectKey), 9);
    RunSqlBlock(name, jobSequence, objectKey, 0);
    // RunSqlBlock's outcome is taken from this class's own fields, so it is copied to the object
    // that owns the result for types 8 and 13.
    if (objectTypeOfCall == 8) {
      loadObject->resultText = resultText;
      loadObject->resultCode = resultCode;
    } else if (objectTypeOfCall == 13) {
      exportObject->resultText = resultText;
      exportObject->resultCode = resultCode;
    }
    return true;
  }
  auto keep = [&](const std::wstring& text, std::int32_t code) {
    if (objectTypeOfCall == 8) {
      loadObject->resultText = text;
      loadObject->resultCode = code;
    } else {
      resultText = text;
      resultCode = code;
    }
  };
  // The M form is executed as text, without handing over outputs. What is kept after its success
  // is therefore what CallFormResult set up, not something the procedure returned.
  const bool escaped = letter == L'M';
  const std::wstring call =
      ProcedureCallText(metaDatabasePrefix, name, escaped, jobSequence, jobName, name, jobKey, currentTaskKey);
  KvOdbcHandle statement = NewStatement(connection2);
  ProcedureOutputs outputs = ProcedureOutputs::CallFormResult();
  // The name becomes part of the call text, so it is checked before anything is sent. A name that
  // does not pass sets SQL_ERROR without using the statement, and the driver then has no
  // diagnostic to offer.
  const std::optional<std::wstring> nameRefusal = ProcedureNameRefusal(name);
  const bool validName = !nameRefusal && IsPlainProcedureName(name);
  const SQLRETURN rc = !validName ? SQL_ERROR : escaped ? ExecuteText(statement, call) : outputs.Call(statement, call);
  // A call can succeed for the driver and still be refused by its outputs, so they are asked only
  // after a success, and a refusal is then handled like a failed call.
  const std::optional<std::wstring> refused = Succeeded(rc) ? outputs.Refusal() : std::nullopt;
  if (Succeeded(rc) && !refused.has_value()) {
    std::int32_t code = 0;
    ParseLeadingInteger(Platform::Trim(outputs.Value(1)), code);
    keep(outputs.Value(0), code);
  } else {
    // The reason comes from one of three sources: the refusal, the driver, or the name check. For
    // the first and last a diagnostic is made up with native error 0 and a state other than 37000,
    // so both pass the two special cases below and end in the general "Failed" text.
    const OdbcDiagnostic diagnostic =
        refused.has_value() ? OdbcDiagnostic{true, L"", 0, *refused}
        : validName         ? ReadFirstDiagnostic(environment, connection2, statement)
                            : OdbcDiagnostic{true, L"42000", 0, nameRefusal.value_or(L"It is not a valid procedure name.")};
    std::wstring failure;
    // This case replaces the driver's message altogether, while the next one keeps it at the end.
    // Only the general case records the call as the last statement.
    if (diagnostic.nativeError == 20003) {
      failure = L"Procedure " + name + L" is in an Invalid state\n" + L"Please re-compile the procedure and try again";
    } else if (diagnostic.state == L"37000" && diagnostic.nativeError == 0 &&
               diagnostic.message.find(L"Syntax error or access violation") != std::wstring::npos) {
      failure = L"Procedure " + name + L" was not found.\n" +
                L"This procedure has either not been compiled or is in some other form of invalid state\n" +
                L"The error returned was: " + diagnostic.message;
    } else {
      failure = L"Procedure " + name + L" Failed.\n" + diagnostic.message + L"\n";
      mainFrame->LastStatement() = call;
    }
    // A call that failed is a failure, whatever the presets of its outputs say.
    keep(failure, -2);
    ReportMessage(5, key, objectName, L"Update", failure, L"Update Failed", 0);
  }
  // Drops the parameter bindings while outputs still exists, before the handle is given back.
  SQLFreeStmt(statement, SQL_RESET_PARAMS);
  FreeStatement(statement);
  return true;
}

Platform::Lookup<std::wstring> CBroWnd::SubstituteParameters(const std::wstring& text) {
  return metaCom->SubstituteParameters(text);
}

void CBroWnd::ReportMessage(std::int32_t messageType, std::int32_t, const std::wstring&, const std::wstring&,
                            const std::wstring& message, const std::wstring& detail, std::int32_t) {
  // A report whose message is empty (a statement's status line) says it in its detail. One that says
  // nothing at all (a driver's diagnostic without text) is no row: the row before it says what failed.
  const std::wstring& text = message.empty() ? detail : message;
  if (text.empty()) return;
  // Type 1 alone goes to an error row, and it is marked I; the others become audit rows. A type
  // not listed is written as E, which is how the type 5 used for failed procedures gets its mark.
  switch (messageType) {
    case 1:
      return WriteErrorRow(text, L"I");
    case 2:
    case 3:
      return WriteAuditRow(text, L"I");
    case 4:
      return WriteAuditRow(text, L"W");
    default:
      return WriteAuditRow(text, L"E");
  }
}

void CBroWnd::WriteObjectMessage(std::int32_t messageType, std::int32_t key, const std::wstring& category,
                                 const std::wstring& message, std::int32_t context) {
  WriteObjectMessage(messageType, key, category, message, message, context);
}

// The message travels from here through WriteResultMessage to ReportMessage. Object name,
// category, detail and context are dropped on the way, so the row holds nothing but the message.
void CBroWnd::WriteObjectMessage(std::int32_t messageType, std::int32_t key, const std::wstring& category,
                                 const std::wstring& message, const std::wstring& detail, std::int32_t context) {
  structKvlObject object;
  object.objectKey = key;
  // Only an object the repository does not have drops its message; one that could not be looked up
  // keeps it, as the message does not name the object.
  if (metaCom->LookupObject(object, true, false) == KvlObjectLookupResult::NotFound) return;
  WriteResultMessage(messageType, object.name, category, message, detail, context);
}

void CBroWnd::WriteResultMessage(std::int32_t messageType, const std::wstring&, const std::wstring&,
                                 const std::wstring& message, const std::wstring&, std::int32_t) {
  // One lower than ReportMessage's types.
  ReportMessage(messageType + 1, 0, L"", L"", message, L"", 0);
}

void CBroWnd::WriteResultMessage(std::int32_t messageType, const std::wstring& objectName, const std::wstring& category,
                                 const std::wstring& message, std::int32_t context) {
  WriteResultMessage(messageType, objectName, category, message, message, context);
}

// The load object does the work and holds the outcome, which is copied here after success and
// failure alike, so callers can read this class's fields whatever the object type is.
bool CBroWnd::RunBteqProcedure(const std::wstring& procedureName, std::int32_t sequence,
                               std::int32_t procedureObjectKey, std::int32_t number) {
  const bool result = loadObject->RunBteqProcedure(procedureName, sequence, procedureObjectKey, number);
  resultText = loadObject->resultText;
  resultCode = loadObject->resultCode;
  if (!result) {
    Log(resultText, 5);
    // The run row's message is gone after a RESTART: the reason stays in an error row.
    WriteErrorRow(resultText, L"E");
  }
  return result;
}

// Finds the key without running anything. A key of 0 in the row comes back as Found with 0 and not
// as Absent, so callers have to handle that value themselves.
Platform::Lookup<std::int32_t> CBroWnd::ReadProcedureKey(std::int32_t type, std::int32_t key, bool update) {
  using Key = Platform::Lookup<std::int32_t>;
  std::wstring text;
  // Type 69 has no entry in ProcedureTable, and its key is matched against smt_source_mapping_key
  // instead of an object key column, so it needs its own statement.
  if (type == 69) {
    text = std::wstring(L"SELECT ") + (update ? L"smt_update_key" : L"smt_build_key") + L" FROM " + metaDatabasePrefix +
           L"kv_source_mapping_tab WHERE smt_source_mapping_key = " + Format(L"%d", key);
  } else {
    auto table = ProcedureTable(type);
    // Exports have no build or update procedure here; load tables only an update procedure.
    if (!table || type == 13 || (type == 8 && !update)) return Key::Absent();
    const std::wstring p = table->prefix;
    // For type 7, key 42 and update set, this reads st_update_key from kv_stage_tab where
    // st_obj_key = 42. Type 8 gets this far only with update set and uses its single
    // lt_procedure_key.
    text = L"Select " + p +
           (type == 8 ? L"_procedure_key"
            : update  ? L"_update_key"
                      : L"_build_key") +
           L" from " + metaDatabasePrefix + table->table + L" where " + p + L"_obj_key = " + Format(L"%d", key);
  }
  KvOdbcHandle statement = NewStatement(connection1);
  RepositoryRead read = NewRead(statement, connection1);
  read.BindInteger();
  std::optional<std::int32_t> first;
  auto outcome = read.Run(text, [&] {
    if (!first) first = read.Integer(1);
  });
  FreeStatement(statement);
  const wchar_t* what = update ? L"update procedure key" : L"custom procedure key";
  if (outcome != RepositoryRead::Outcome::Done) return Key::Failed(ReadFailureText(outcome, what, read));
  return first ? Key::Found(*first) : Key::Absent();
}

Platform::Lookup<std::int32_t> CBroWnd::GetCustomProcedureKey(std::int32_t type, std::int32_t key) {
  return ReadProcedureKey(type, key, false);
}

Platform::Lookup<std::int32_t> CBroWnd::GetUpdateProcedureKey(std::int32_t type, std::int32_t key) {
  return ReadProcedureKey(type, key, true);
}

// The driver's message is appended after formatting, so a percent sign in it is not taken as a
// format directive.
std::wstring CBroWnd::ReadFailureText(RepositoryRead::Outcome outcome, const wchar_t* what,
                                      const RepositoryRead& read) {
  return Format(outcome == RepositoryRead::Outcome::ExecuteFailed ? L"Attempt to read %s has failed!\n"
                                                                  : L"Attempt to scan %s has failed!\n",
                what) +
         read.Diagnostic().message;
}

// Returns the first row's text and passes over the rest. A failure is only returned, neither
// logged nor written to a row, so reporting it is up to the caller.
Platform::Lookup<std::wstring> CBroWnd::ReadFirstText(const std::wstring& text, std::size_t characters,
                                                      const wchar_t* what) {
  KvOdbcHandle statement = NewStatement(connection1);
  RepositoryRead read = NewRead(statement, connection1);
  read.BindText(characters);
  std::optional<std::wstring> first;
  auto outcome = read.Run(text, [&] {
    if (!first) first = read.Text(1);
  });
  FreeStatement(statement);
  if (outcome != RepositoryRead::Outcome::Done) {
    return Platform::Lookup<std::wstring>::Failed(ReadFailureText(outcome, what, read));
  }
  return first ? Platform::Lookup<std::wstring>::Found(*first) : Platform::Lookup<std::wstring>::Absent();
}

Platform::Lookup<std::wstring> CBroWnd::GetProcedureType(std::int32_t procedureKey) {
  Platform::Lookup<std::wstring> type = ReadFirstText(
      L"Select ph_type from " + metaDatabasePrefix + L"kv_pro_header where ph_obj_key = " + Format(L"%d", procedureKey),
      1, L"procedure type");
  // Failed and Absent go back unchanged. The default below applies only to a procedure that
  // exists, so an unknown key is not reported as type P.
  if (!type.IsFound()) return type;
  // A procedure without a type is a stored procedure.
  if (Platform::Trim(type.Value()).empty()) return Platform::Lookup<std::wstring>::Found(L"P");
  // Upper case lets callers compare with capital letters only: a stored b is returned as B.
  return Platform::Lookup<std::wstring>::Found(Platform::ToUpper(type.Value()));
}

Platform::Lookup<std::wstring> CBroWnd::GetObjectName(std::int32_t key) {
  return ReadFirstText(
      L"Select oo_name from " + metaDatabasePrefix + L"kv_obj_object where oo_obj_key = " + Format(L"%d", key), 64,
      L"object name");
}

Platform::Lookup<std::int32_t> CBroWnd::GetObjectKeyByName(const std::wstring& name) {
  // The database trims and upper-cases both sides, so " sales " finds SALES. Quotes in the name
  // are doubled to keep them inside the literal: A'B is sent as A''B.
  const std::wstring text = L"Select oo_obj_key from " + metaDatabasePrefix +
                            L"kv_obj_object where upper( TRIM ( BOTH FROM oo_name)) = upper( TRIM ( BOTH FROM '" +
                            DoubleSingleQuotesInData(name) + L"'))";
  KvOdbcHandle statement = NewStatement(connection1);
  RepositoryRead read = NewRead(statement, connection1);
  read.BindInteger();
  std::optional<std::int32_t> first;
  auto outcome = read.Run(text, [&] {
    // The query has no order, so if several objects match the name, the database decides whose key
    // comes first and is returned.
    if (!first) first = read.Integer(1);
  });
  FreeStatement(statement);
  if (outcome != RepositoryRead::Outcome::Done) {
    return Platform::Lookup<std::int32_t>::Failed(ReadFailureText(outcome, L"object key", read));
  }
  return first ? Platform::Lookup<std::int32_t>::Found(*first) : Platform::Lookup<std::int32_t>::Absent();
}

}  // namespace Kelvarin

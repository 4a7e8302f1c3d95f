/*
 * Carries ODBC calls on connection and statement handles to the engine session and hands the
 * results back through the application's buffers. A connection reads its data source settings,
 * checks the logon and then owns the session; a statement reaches the session, settings, journal
 * and scripted answers through its connection. A request or catalog answer first resets the
 * statement and then fills results_, which fetching, describing and counting read by current_ and
 * nextRow_. Failures are recorded in the handle's diagnostics. Environment variables can make the
 * process die, stop or fail at chosen calls.
 */
#include "testing/tdlite/driver/Handles.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "testing/tdlite/driver/InfoValues.h"
#include "testing/tdlite/driver/OdbcTypes.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"

#include "testing/repository/RepositoryProcedures.h"

namespace Kelvarin::Testing::TdLite::Driver {

namespace {

// "KEY=value;KEY={value;with;semicolons};..."
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& text) {
  // Pairs keep their order and their duplicates, so the caller decides which one wins.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t equals = text.find('=', i);
    // Blanks after the last semicolon hold no '=' and end the parse here.
    if (equals == std::string::npos) break;
    std::string key = Platform::Trim(text.substr(i, equals - i));
    std::size_t start = equals + 1;
    std::string value;
    // In braces a value keeps its semicolons and blanks: PWD={a;b};X=1 gives "a;b", and the parse
    // goes on at X. Whatever stands between the closing brace and the next semicolon is skipped.
    // Without a closing brace the rest of the text is the value.
    if (start < text.size() && text[start] == '{') {
      std::size_t close = text.find('}', start);
      value = text.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
      i = close == std::string::npos ? text.size() : close + 1;
      std::size_t semicolon = text.find(';', i);
      i = semicolon == std::string::npos ? text.size() : semicolon + 1;
    } else {
      std::size_t semicolon = text.find(';', start);
      value = Platform::Trim(text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
      i = semicolon == std::string::npos ? text.size() : semicolon + 1;
    }
    if (!key.empty()) pairs.emplace_back(key, value);
  }
  return pairs;
}

// Scripted answers use NameType too, for each of their columns.
TypeInfo NameType() { return TypeFromDeclaration("VARCHAR(128)"); }
TypeInfo ShortType() { return TypeFromDeclaration("SMALLINT"); }
TypeInfo IntegerType() { return TypeFromDeclaration("INTEGER"); }

ColumnInfo ResultColumn(const char* name, TypeInfo type) {
  ColumnInfo column;
  column.name = name;
  column.type = std::move(type);
  return column;
}

Value Text(const std::string& text) { return Value::Of(text); }
Value Number(long long number) { return Value::Of(number); }

// A catalog argument as the engine's search pattern (MatchesPattern). With SQL_ATTR_METADATA_ID it is
// an identifier, matched as written; else an ODBC search pattern, whose "\\" escapes the next
// character only when the data source has a search escape (NoSearchPatternEscape): without one it
// is an ordinary character, while "_" and "%" stay wildcards all the same.
std::string PatternOf(const std::optional<std::string>& argument, bool identifier, bool searchEscape) {
  // A missing argument restricts nothing, while an empty one stays an empty pattern.
  if (!argument) return "%";
  if (!identifier && searchEscape) return *argument;
  // As an identifier, A_B becomes A\_B, so the underscore matches just itself. For a pattern
  // without a search escape only the backslash is escaped: A\_B becomes A\\_B, where the
  // underscore is still a wildcard.
  std::string escaped;
  for (char c : *argument) {
    if (c == '\\' || (identifier && (c == '%' || c == '_'))) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// How the catalog calls match and name a table, as the data source says (IdentifierCase,
// NoSchemas, NoCatalogs, AnySchema): a table of a data source without schemas stands in none, which
// only a pattern that matches an empty name matches, or, AnySchema, every pattern.
struct CatalogNames {
  // The last two flags take effect only without schemas. A data source that has schemas names no
  // catalog and tests the schema pattern, whatever its noCatalogs and anySchema settings say.
  explicit CatalogNames(const DataSourceSettings& settings)
      : byCase(settings.identifierCase != DataSourceSettings::IdentifierCase::Mixed),
        noSchemas(settings.noSchemas),
        namedCatalogs(settings.noSchemas && !settings.noCatalogs),
        anySchema(settings.noSchemas && settings.anySchema) {}
  bool Matches(const CatalogTable& table, const std::string& schemaPattern, const std::string& tablePattern) const {
    return (anySchema || MatchesPattern(noSchemas ? std::string() : table.database, schemaPattern, byCase)) &&
           MatchesPattern(table.name, tablePattern, byCase);
  }
  Value Schema(const CatalogTable& table) const { return noSchemas ? Value::Null() : Text(table.database); }
  // Without schemas, each database is a catalog, as a driver whose databases are catalogs names it,
  // unless the data source names no catalogs either.
  Value Catalog(const CatalogTable& table) const { return namedCatalogs ? Text(table.database) : Value::Null(); }
  // Handed to MatchesPattern for schema, table and column names; false just for the Mixed
  // identifier case.
  bool byCase;
  bool noSchemas;
  bool namedCatalogs;
  bool anySchema;
};

// KV_TDLITE_KILL_AT_STATEMENT (README.md, "The test data source's settings"): the process dies
// just before its N-th request.
void CountRequestOrDie() {
  // Read once per process. An unset variable or one that does not start with a number gives 0,
  // which turns the count off.
  static const long long killAt = [] {
    const char* text = std::getenv("KV_TDLITE_KILL_AT_STATEMENT");
    return text == nullptr ? 0LL : std::atoll(text);
  }();
  static std::atomic<long long> sent{0};
  // fetch_add returns the count before this request, so adding 1 gives the request's own number:
  // with 3, the third request finds 2 and the process dies. The atomic lets just one thread reach
  // that number. SIGKILL cannot be caught, so no destructor or rollback runs.
  if (killAt > 0 && sent.fetch_add(1) + 1 == killAt) ::kill(::getpid(), SIGKILL);
}

// KV_TDLITE_STOP_BEFORE (README.md, "The test data source's settings"): the process stops before a
// request holding one of the texts, one a line.
void StopBeforeMatchingRequest(std::string_view request) {
  static const std::vector<std::string> stopBefore = [] {
    std::vector<std::string> texts;
    const char* value = std::getenv("KV_TDLITE_STOP_BEFORE");
    std::string_view lines = value == nullptr ? std::string_view() : std::string_view(value);
    while (!lines.empty()) {
      // The smaller of the two turns "not found" into the end of the text, so the last line needs
      // no line break. Empty lines are dropped, because an empty text would be found in every
      // request.
      const std::size_t end = std::min(lines.find('\n'), lines.size());
      if (end > 0) texts.emplace_back(lines.substr(0, end));
      lines.remove_prefix(std::min(end + 1, lines.size()));
    }
    return texts;
  }();
  for (const std::string& text : stopBefore) {
    if (request.find(text) != std::string_view::npos) {
      ::kill(::getpid(), SIGSTOP);
      // A continued process resumes here. Returning keeps a request that holds several of the
      // texts from stopping it a second time.
      return;
    }
  }
}

// KV_TDLITE_FAIL_CALL (README.md, "The test data source's settings"): whether this process fails
// this call of the kind named, each of which it counts: every one, or ("NAME@N") the N-th and every
// later one.
bool FailsCall(std::string_view call) {
  struct Failing {
    std::string name;
    long from = 1;
  };
  // The list is read once, at the first call that asks, so later changes of the variable have no
  // effect.
  static const std::vector<Failing> failing = [] {
    std::vector<Failing> items;
    const char* variable = std::getenv("KV_TDLITE_FAIL_CALL");
    std::string_view text = variable == nullptr ? std::string_view() : std::string_view(variable);
    while (!text.empty()) {
      // The last item needs no comma: substr takes the rest of the text when none is found.
      const std::string_view item = text.substr(0, text.find(','));
      text.remove_prefix(std::min(text.size(), item.size() + 1));
      const std::size_t at = item.find('@');
      // "rollback@2,prepare" fails rollbacks from the second one on and prepares from the first
      // one on.
      items.push_back({std::string(item.substr(0, at)),
                       at == std::string_view::npos ? 1 : std::atol(std::string(item.substr(at + 1)).c_str())});
    }
    return items;
  }();
  // The driver's calls may come from several threads.
  static std::mutex mutex;
  // Calls made so far under each name, for the whole process and not for one connection. A call
  // counts only when its code asks here, and some callers ask under a condition, such as a
  // disconnect while a transaction is open.
  static std::map<std::string, long, std::less<>> made;
  std::lock_guard lock(mutex);
  // Counted whether or not the name is listed, and under the lock, so two threads cannot get the
  // same number.
  const long ordinal = ++made[std::string(call)];
  return std::any_of(failing.begin(), failing.end(),
                     [&](const Failing& item) { return item.name == call && ordinal >= item.from; });
}

}  // namespace

// ---- Connection ---------------------------------------------------------------------------------

SQLRETURN DriverConnection::Connect(const std::string& dataSource, const std::string& user, const std::string& password) {
  // Refused before the settings are touched, so an open connection keeps those its session was
  // made from.
  if (session) return diagnostics.Error("08002", "The connection is already open.");
  // An unknown name leaves default settings instead of failing here; Open refuses settings without
  // databases and uses the name in its message.
  settings = DataSourceSettings::Read(dataSource).value_or(DataSourceSettings{});
  settings.name = dataSource;
  return Open(user, password);
}

SQLRETURN DriverConnection::DriverConnect(const std::string& connectionString, std::string& completed) {
  if (session) return diagnostics.Error("08002", "The connection is already open.");
  auto pairs = ParseConnectionString(connectionString);
  std::string user, password, dataSource;
  // The data source is looked for first, wherever it stands in the string, because its settings
  // must be in place before the other keys change them: in "SETTING=x;DSN=y" the x still wins over
  // what y says. Of several DSN keys the last one counts.
  for (const auto& [key, value] : pairs) {
    std::string k = UpperAscii(key);
    if (k == "DSN") dataSource = value;
  }
  settings = dataSource.empty() ? DataSourceSettings{} : DataSourceSettings::Read(dataSource).value_or(DataSourceSettings{});
  settings.name = dataSource;
  for (const auto& [key, value] : pairs) {
    std::string k = UpperAscii(key);
    // Keys are compared in upper case, so uid and UID are the same. The remaining keys, DSN
    // included, go to Apply as they were written.
    if (k == "UID") user = value;
    else if (k == "PWD") password = value;
    else settings.Apply(key, value);
  }
  // The application gets its own string back, with nothing added from the data source, and gets it
  // even when the logon then fails.
  completed = connectionString;
  return Open(user, password);
}

// The common end of both connect calls, which must have filled the settings before. The session is
// made last, so an EngineError on the way leaves it null and the connection still counts as
// closed.
SQLRETURN DriverConnection::Open(const std::string& user, const std::string& password) {
  if (settings.databases.empty()) {
    return diagnostics.Error("IM002", "Data source '" + settings.name + "' not found, or it names no Databases.");
  }
  // Written before the logon is checked, so refused attempts stand in the journal too.
  Journal("CONNECT " + user);
  try {
    settings.CheckLogon(user, password);
    if (!settings.answers.empty()) answers = ScriptedAnswers::Read(settings.answers);
    // An omitted user becomes the data source's logonUser for the session, after CheckLogon has
    // seen the user as given.
    userName = user.empty() ? settings.logonUser : user;
    SessionOptions options = settings.ToSessionOptions(userName);
    options.procedures = RepositoryProcedures();
    session = std::make_unique<Session>(std::move(options));
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  return SQL_SUCCESS;
}

void DriverConnection::Journal(std::string_view text) const {
  if (!settings.journal.empty()) AppendToJournal(settings.journal, text);
}

SQLRETURN DriverConnection::Disconnect() {
  if (!session) return diagnostics.Error("08003", "The connection is not open.");
  // FailsCall stands second so that a disconnect outside a transaction is neither counted nor
  // failed. After a failure the session stays open, and the application can end the transaction
  // and try again.
  if (session->InTransaction() && FailsCall("disconnect")) {
    return diagnostics.Error("25000", "Invalid transaction state: a transaction is open (KV_TDLITE_FAIL_CALL).");
  }
  session.reset();
  return SQL_SUCCESS;
}

SQLRETURN DriverConnection::GetInfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* stringLength, Encoding encoding) {
  // Tested before the lookup, so a type listed as failing gives HY000 even where LookupInfo would
  // know no value for it.
  if (settings.FailsInformation(type)) {
    return diagnostics.Error("HY000", "Information type " + std::to_string(type) + " could not be read (FailingInformation).");
  }
  auto info = LookupInfo(type, *this);
  if (!info) return diagnostics.Error("HY096", "Information type " + std::to_string(type) + " is not supported.");
  // The type held by the value decides what is written: text through PutText with its length in
  // bytes, otherwise a 16-bit or a 32-bit number. A null value pointer still gets the length, so
  // an application can ask for the size first.
  if (auto* text = std::get_if<std::string>(&*info)) {
    if (!PutText(*text, value, bufferLength, encoding, LengthUnit::Bytes, stringLength)) {
      // The cut is recorded as a warning, while the return value here stays SQL_SUCCESS.
      diagnostics.Warning("01004", "String data, right truncated.");
    }
  } else if (auto* small = std::get_if<SQLUSMALLINT>(&*info)) {
    if (value) std::memcpy(value, small, sizeof *small);
    if (stringLength) *stringLength = sizeof *small;
  } else {
    SQLUINTEGER number = std::get<SQLUINTEGER>(*info);
    if (value) std::memcpy(value, &number, sizeof number);
    if (stringLength) *stringLength = sizeof number;
  }
  return SQL_SUCCESS;
}

SQLRETURN DriverConnection::SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, Encoding) {
  // For numeric attributes the pointer argument is the number itself, not an address to read from.
  SQLULEN number = reinterpret_cast<SQLULEN>(value);
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      if (!session) return diagnostics.Error("08003", "Auto-commit is set on an open connection.");
      // Counted only when auto-commit really goes from off to on; switching it on when it already
      // is on is neither counted nor failed.
      if (number != SQL_AUTOCOMMIT_OFF && !session->AutoCommit() && FailsCall("autocommit-on")) {
        return diagnostics.Error("HY000", "Auto-commit could not be switched on (KV_TDLITE_FAIL_CALL).");
      }
      try {
        session->SetAutoCommit(number != SQL_AUTOCOMMIT_OFF);
      } catch (const EngineError& error) {
        return diagnostics.Error(error);
      }
      return SQL_SUCCESS;
    // The timeouts, access mode and packet size are stored for GetAttribute to give back; nothing
    // is passed to the session, so they can be set before connecting.
    case SQL_ATTR_LOGIN_TIMEOUT: loginTimeout = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_TIMEOUT: connectionTimeout = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    case SQL_ATTR_ACCESS_MODE: accessMode = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    case SQL_ATTR_PACKET_SIZE: packetSize = static_cast<SQLUINTEGER>(number); return SQL_SUCCESS;
    // Accepted without effect. Of these, GetAttribute answers the isolation level and the current
    // catalog with fixed values and refuses the rest.
    case SQL_ATTR_TXN_ISOLATION:
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
    case SQL_ATTR_TRANSLATE_OPTION:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_CURRENT_CATALOG: return SQL_SUCCESS;
    default: return diagnostics.Error("HY092", "Connection attribute " + std::to_string(attribute) + " is not supported.");
  }
}

SQLRETURN DriverConnection::GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                         SQLINTEGER* stringLength, Encoding encoding) {
  auto put = [&](SQLUINTEGER number) {
    if (value) std::memcpy(value, &number, sizeof number);
    if (stringLength) *stringLength = sizeof number;
    return SQL_SUCCESS;
  };
  switch (attribute) {
    // Before the connection is open this gives ODBC's default, which is on.
    case SQL_ATTR_AUTOCOMMIT: return put(!session || session->AutoCommit() ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
    case SQL_ATTR_LOGIN_TIMEOUT: return put(loginTimeout);
    case SQL_ATTR_CONNECTION_TIMEOUT: return put(connectionTimeout);
    case SQL_ATTR_ACCESS_MODE: return put(accessMode);
    case SQL_ATTR_PACKET_SIZE: return put(packetSize);
    case SQL_ATTR_TXN_ISOLATION: return put(SQL_TXN_SERIALIZABLE);
    case SQL_ATTR_CONNECTION_DEAD: return put(session ? SQL_CD_FALSE : SQL_CD_TRUE);
    case SQL_ATTR_CURRENT_CATALOG: {
      // PutText stores a 16-bit length or an SQLLEN, and this call has a 32-bit one, so the length
      // goes through a local variable.
      SQLLEN length = 0;
      bool fits = PutText("", value, bufferLength, encoding, LengthUnit::Bytes, &length);
      if (stringLength) *stringLength = static_cast<SQLINTEGER>(length);
      if (!fits) diagnostics.Warning("01004", "String data, right truncated.");
      return SQL_SUCCESS;
    }
    default: return diagnostics.Error("HY092", "Connection attribute " + std::to_string(attribute) + " is not supported.");
  }
}

SQLRETURN DriverConnection::EndTransaction(SQLSMALLINT completion) {
  if (!session) return diagnostics.Error("08003", "The connection is not open.");
  // Ending a transaction counts as a request just as Run does, so the process can be made to die
  // right before a commit.
  CountRequestOrDie();
  // Each completion other than SQL_COMMIT is a rollback. A failed one returns before the engine is
  // called, so the transaction stays open there.
  if (completion != SQL_COMMIT && FailsCall("rollback")) {
    return diagnostics.Error("08S01", "Communication link failure: the rollback did not reach the database "
                                      "(KV_TDLITE_FAIL_CALL).");
  }
  try {
    if (completion == SQL_COMMIT) session->Commit();
    else session->Rollback();
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  return SQL_SUCCESS;
}

// ---- Statement ----------------------------------------------------------------------------------

void DriverStatement::Reset() {
  // Drops the results, the place in them and the scripted failures. Bindings, attributes and the
  // prepared text stay, so a prepared statement can run again into the same buffers.
  results_.clear();
  current_ = 0;
  cursorOpen_ = false;
  catalogFetchFails_ = false;
  fetchFails_.reset();
  rowCountFails_.reset();
  columnCountFails_.reset();
  nextRow_ = 0;
  getDataColumn_ = 0;
  getDataOffset_ = 0;
  getDataDone_ = false;
}

SQLRETURN DriverStatement::ExecDirect(const std::string& text) {
  // A direct request ends an earlier prepare, so a later Execute is refused instead of running the
  // old text.
  prepared_ = false;
  return Run(text);
}

SQLRETURN DriverStatement::Prepare(const std::string& text) {
  Reset();
  prepared_ = false;  // a prepare that fails leaves no statement prepared, not even an earlier one
  // Each name counts every prepare, whichever fails it.
  const bool lost = FailsCall("prepare");
  const bool general = FailsCall("prepare-general");
  if (lost) {
    return diagnostics.Error("08S01", "Communication link failure: the prepare did not reach the database "
                                      "(KV_TDLITE_FAIL_CALL).");
  }
  if (general) return diagnostics.Error("HY000", "General error: the prepare failed (KV_TDLITE_FAIL_CALL).");
  try {
    CountParameterMarkers(text);  // refuses unterminated literals now, as a real prepare would
    // A select is checked now, as Teradata checks it, unless the data source defers it or a scripted
    // answer stands in for it.
    const bool answered = connection.answers && connection.answers->Matches(text);
    // Without a session just the markers are checked; the missing connection is reported when the
    // statement runs.
    if (connection.session && !connection.settings.deferredPrepare && !answered) connection.session->Prepare(text);
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  // Stored after the checks have passed, since Execute and NumParams trust prepared_ to mean that
  // this text is usable.
  preparedText_ = text;
  prepared_ = true;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::Execute() {
  if (!prepared_) return diagnostics.Error("HY010", "Function sequence error: no statement is prepared.");
  return Run(preparedText_);
}

// Both ways of running a request end here. Input parameters are read, the request is journaled, a
// scripted answer is looked up, and then either the script or the engine gives the results. Output
// parameters are written last, before the first result becomes the current one.
SQLRETURN DriverStatement::Run(const std::string& text) {
  Reset();
  if (!connection.session) return diagnostics.Error("08003", "The connection is not open.");
  // Counted before the parameters are read, so a request that fails on a parameter counts although
  // it never reaches the journal.
  CountRequestOrDie();
  StopBeforeMatchingRequest(text);
  std::vector<Parameter> parameters;
  // The last key is the highest bound number, and BindParameter refuses 0, so number - 1 is a
  // valid index below. With 1 and 3 bound there are three entries, and the second keeps its
  // defaults.
  if (!parameters_.empty()) parameters.resize(parameters_.rbegin()->first);
  for (const auto& [number, bound] : parameters_) {
    Parameter& parameter = parameters[number - 1];
    // Each test rules out just the opposite direction, so an input-output parameter is both.
    parameter.isInput = bound.ioType != SQL_PARAM_OUTPUT;
    parameter.isOutput = bound.ioType != SQL_PARAM_INPUT;
    if (parameter.isInput &&
        !ReadParameter(bound.cType, bound.sqlType, bound.value, bound.bufferLength, bound.indicator, parameter.value, diagnostics)) {
      return SQL_ERROR;
    }
  }
  connection.Journal(text);
  const ScriptedAnswer* answer = connection.answers ? connection.answers->Find(text) : nullptr;
  try {
    if (answer) {
      // Requests the script wants done first run without parameters. Their results are dropped,
      // and they are neither journaled nor counted as requests of the application.
      for (const std::string& request : answer->first) connection.session->Execute(request);
    }
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  if (answer) {
    // Set after Reset, which clears them, so a scripted failure lasts for the results of this one
    // run.
    fetchFails_ = answer->fetchFails;
    rowCountFails_ = answer->rowCountFails;
    columnCountFails_ = answer->columnCountFails;
  }
  // Without engine the script stands in for the request. With it the request runs as well, and the
  // script adds its failures and, after success, its infos.
  if (answer && !answer->engine) return Answer(*answer);
  try {
    results_ = connection.session->Execute(text, parameters);
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  if (answer) {
    for (const ScriptedDiagnostic& info : answer->infos) diagnostics.Add({info.sqlState, info.nativeError, info.message});
  }
  // Outputs can be written only after the run. They are described as VARCHAR whatever SQL type was
  // bound, and PutValue converts them to the bound C type; an output that was not set is given as
  // NULL.
  for (const auto& [number, bound] : parameters_) {
    if (bound.ioType == SQL_PARAM_INPUT) continue;
    const Parameter& parameter = parameters[number - 1];
    Value value = parameter.output ? Value::Of(*parameter.output) : Value::Null();
    Conversion conversion = PutValue(value, TypeFromDeclaration("VARCHAR(64000)"), Odbc3(), bound.cType, bound.value,
                                     bound.bufferLength, bound.indicator, nullptr, diagnostics);
    if (conversion == Conversion::Failed) return SQL_ERROR;
    if (conversion == Conversion::Truncated) diagnostics.Warning("01004", "String data, right truncated.");
  }
  for (StatementResult& result : results_) {
    // A limit of 0 means none. The rows are cut after the run, so RowsTouched counts the remaining
    // rows and not those the engine found.
    if (maxRows_ > 0 && result.resultSet && result.resultSet->rows.size() > maxRows_) result.resultSet->rows.resize(maxRows_);
  }
  // Relies on the engine giving at least one result for a request.
  const StatementResult& first = results_.front();
  cursorOpen_ = first.resultSet.has_value();
  bool searched = first.kind == StatementKind::Update || first.kind == StatementKind::Delete || first.kind == StatementKind::Merge;
  // A searched change that touched no row is "no data" to an ODBC 3 application only.
  if (searched && first.rowCount == 0 && Odbc3()) return SQL_NO_DATA;
  return SQL_SUCCESS;
}

// Builds from the script the same kind of result an engine run leaves in results_, so fetching,
// describing and counting work on it unchanged. Infos are recorded before a scripted error, so
// they come first when the records are read.
SQLRETURN DriverStatement::Answer(const ScriptedAnswer& answer) {
  for (const ScriptedDiagnostic& info : answer.infos) diagnostics.Add({info.sqlState, info.nativeError, info.message});
  if (answer.error) {
    diagnostics.Add({answer.error->sqlState, answer.error->nativeError, answer.error->message});
    // No result is stored, so the cursor stays closed and RowCount gives -1.
    return SQL_ERROR;
  }
  StatementResult result;
  if (answer.hasRows) {
    result.kind = StatementKind::Query;
    result.resultSet.emplace();
    for (const std::string& name : answer.columns) result.resultSet->columns.push_back(ResultColumn(name.c_str(), NameType()));
    for (const auto& row : answer.rows) {
      std::vector<Value> values;
      // The column list sets the width. With two columns, a row of one value gets NULL for the
      // second, and a third value would be ignored.
      for (std::size_t c = 0; c < answer.columns.size(); ++c) {
        values.push_back(c < row.size() && row[c] ? Value::Of(*row[c]) : Value::Null());
      }
      result.resultSet->rows.push_back(std::move(values));
    }
  } else {
    // A script without rows acts as a statement with a row count, 0 when it names none. Its kind
    // is not a searched change, and Run returns this answer directly, so a count of 0 is plain
    // success here.
    result.kind = StatementKind::Ddl;
    result.rowCount = answer.count.value_or(0);
  }
  results_.push_back(std::move(result));
  cursorOpen_ = answer.hasRows;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::BindColumn(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                                      SQLLEN* indicator) {
  if (column == 0) return diagnostics.Error("07009", "Bookmark columns are not supported.");
  if (bufferLength < 0) return diagnostics.Error("HY090", "Invalid string or buffer length.");
  // Only two null pointers unbind the column. A null target with an indicator is kept as a
  // binding.
  if (!target && !indicator) {
    columns_.erase(column);
  } else {
    // The addresses are stored, and each Fetch writes through them, so the buffers must stay valid
    // until the column is unbound or bound anew.
    columns_[column] = BoundColumn{cType, target, bufferLength, indicator};
  }
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::BindParameter(SQLUSMALLINT number, const BoundParameter& parameter) {
  if (number == 0) return diagnostics.Error("07009", "Invalid descriptor index.");
  if (parameter.ioType != SQL_PARAM_INPUT && parameter.ioType != SQL_PARAM_OUTPUT && parameter.ioType != SQL_PARAM_INPUT_OUTPUT) {
    return diagnostics.Error("HY105", "Invalid parameter type.");
  }
  // The value is read when the statement runs, not now. The application can change the buffer
  // between two runs, and must keep it alive for them.
  parameters_[number] = parameter;
  return SQL_SUCCESS;
}

const ResultSet* DriverStatement::CurrentResultSet() const {
  // Asks for an open cursor, while Column and NumResultColumns go by the current result alone. The
  // pointer holds until results_ changes, as it does in Reset.
  if (!cursorOpen_ || current_ >= results_.size() || !results_[current_].resultSet) return nullptr;
  return &*results_[current_].resultSet;
}

// Gives null after recording the reason, so callers return SQL_ERROR without adding a record of
// their own.
const ColumnInfo* DriverStatement::Column(SQLUSMALLINT column) {
  const ResultSet* rows = current_ < results_.size() && results_[current_].resultSet ? &*results_[current_].resultSet : nullptr;
  if (!rows) {
    diagnostics.Error("07005", "The statement did not return a result set.");
    return nullptr;
  }
  if (column < 1 || column > rows->columns.size()) {
    diagnostics.Error("07009", "Invalid descriptor index " + std::to_string(column) + ".");
    return nullptr;
  }
  return &rows->columns[column - 1];
}

void DriverStatement::HideTextLength(SQLSMALLINT cType, SQLLEN* indicator) const {
  const bool text = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
  // A length of 12 becomes SQL_NO_TOTAL, while negative marks such as SQL_NULL_DATA stay, so the
  // application can still tell a NULL. Numbers and dates keep their lengths.
  if (connection.settings.unknownLengths && text && indicator != nullptr && *indicator >= 0) *indicator = SQL_NO_TOTAL;
}

SQLRETURN DriverStatement::Fetch() {
  const ResultSet* rows = CurrentResultSet();
  if (!rows) return diagnostics.Error("24000", "Invalid cursor state: no result set is open.");
  // The catalog call itself succeeded; its failure shows at the first row read, and at each
  // further try.
  if (catalogFetchFails_) {
    return diagnostics.Error("08S01", "Communication link failure while the catalog's answer was read "
                                      "(FailingCatalogFetch).");
  }
  // With afterRows 2 and enough rows, two fetches succeed and the third fails. The test comes
  // before the end of the rows, so the failure can also stand right behind the last one. nextRow_
  // does not move, so fetching again fails again.
  if (fetchFails_ && nextRow_ >= fetchFails_->afterRows) {
    return diagnostics.Error(fetchFails_->diagnostic.sqlState, fetchFails_->diagnostic.message, fetchFails_->diagnostic.nativeError);
  }
  if (nextRow_ >= rows->rows.size()) {
    if (rowsFetched_) *rowsFetched_ = 0;
    return SQL_NO_DATA;
  }
  // From here on nextRow_ is the current row's number counted from 1, as GetData and
  // SQL_ATTR_ROW_NUMBER use it. It moves before the conversion, so a row that fails to convert is
  // passed over by the next fetch.
  const std::vector<Value>& row = rows->rows[nextRow_++];
  // Parts read of the previous row mean nothing for this one, so GetData starts anew.
  getDataColumn_ = 0;
  getDataOffset_ = 0;
  getDataDone_ = false;
  bool truncated = false;
  for (const auto& [number, bound] : columns_) {
    // Bindings outlive a result set, so some may lie past this one's last column. They are
    // skipped, and their buffers keep what they held.
    if (number > row.size()) continue;
    // No offset is passed, unlike in GetData: a bound column is written once for each row and has
    // no later parts.
    Conversion conversion = PutValue(row[number - 1], rows->columns[number - 1].type, Odbc3(), bound.cType, bound.target,
                                     bound.bufferLength, bound.indicator, nullptr, diagnostics,
                                     connection.settings.wholeCharacterParts);
    HideTextLength(bound.cType, bound.indicator);
    // The fetch ends at once, so bound columns not yet reached are left unwritten.
    if (conversion == Conversion::Failed) {
      if (rowStatus_) rowStatus_[0] = SQL_ROW_ERROR;
      return SQL_ERROR;
    }
    truncated = truncated || conversion == Conversion::Truncated;
  }
  // One warning stands for the row, however many of its columns were cut.
  if (truncated) diagnostics.Warning("01004", "String data, right truncated.");
  if (rowsFetched_) *rowsFetched_ = 1;
  if (rowStatus_) rowStatus_[0] = truncated ? SQL_ROW_SUCCESS_WITH_INFO : SQL_ROW_SUCCESS;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::FetchScroll(SQLSMALLINT orientation, SQLLEN) {
  if (orientation != SQL_FETCH_NEXT) return diagnostics.Error("HY106", "Only SQL_FETCH_NEXT is supported: the cursor is forward-only.");
  return Fetch();
}

SQLRETURN DriverStatement::GetData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                                   SQLLEN* indicator) {
  const ResultSet* rows = CurrentResultSet();
  // nextRow_ is 0 until the first fetch, so there is no row to read before that.
  if (!rows || nextRow_ == 0 || nextRow_ > rows->rows.size()) return diagnostics.Error("24000", "Invalid cursor state: no current row.");
  if (column < 1 || column > rows->columns.size()) return diagnostics.Error("07009", "Invalid descriptor index " + std::to_string(column) + ".");
  // The same column may be read again for its next part; only going back is refused. After column
  // 3, column 2 fails and columns 3 and 4 are allowed. A fetch sets getDataColumn_ to 0, so a new
  // row can start anywhere.
  if (connection.settings.ascendingGetData && column < getDataColumn_) {
    return diagnostics.Error("07009", "Invalid descriptor index " + std::to_string(column) + ": columns are read in "
                             "ascending order, and column " + std::to_string(getDataColumn_) + " was read before it.");
  }
  // Another column starts at its beginning, while a repeated call for the same one goes on at
  // getDataOffset_.
  if (column != getDataColumn_) {
    getDataColumn_ = column;
    getDataOffset_ = 0;
    getDataDone_ = false;
  }
  // An earlier call gave the last part. Answering no data is what ends an application's loop over
  // the parts.
  if (getDataDone_) return SQL_NO_DATA;
  const Value& value = rows->rows[nextRow_ - 1][column - 1];
  Conversion conversion = PutValue(value, rows->columns[column - 1].type, Odbc3(), cType, target, bufferLength, indicator,
                                   &getDataOffset_, diagnostics, connection.settings.wholeCharacterParts);
  HideTextLength(cType, indicator);
  if (conversion == Conversion::Failed) return SQL_ERROR;
  // More text is left, so the column is not done. Ten letters read as SQL_C_CHAR through a 5-byte
  // buffer come as 4, 4 and 2, because each part needs a terminator, and the call after that gives
  // no data.
  if (conversion == Conversion::Truncated) {
    diagnostics.Warning("01004", "String data, right truncated.");
    return SQL_SUCCESS;
  }
  getDataDone_ = true;
  const bool text = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
  // This warning goes with a complete text, so under this setting a warning does not by itself
  // mean that another part follows; the SQLSTATE tells the two apart. A NULL gets none.
  if (connection.settings.wholeTextWarning && text && !value.IsNull()) {
    diagnostics.Warning("01000", "General warning: the text was given whole.");
  }
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::NumResultColumns(SQLSMALLINT* count) {
  if (columnCountFails_) {
    return diagnostics.Error(columnCountFails_->sqlState, columnCountFails_->message, columnCountFails_->nativeError);
  }
  // A statement without a result set has 0 columns and no error, which is how ODBC applications
  // tell a query from other statements.
  SQLSMALLINT n = 0;
  if (current_ < results_.size() && results_[current_].resultSet) {
    n = static_cast<SQLSMALLINT>(results_[current_].resultSet->columns.size());
  }
  if (count) *count = n;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::RowCount(SQLLEN* count) {
  if (rowCountFails_) return diagnostics.Error(rowCountFails_->sqlState, rowCountFails_->message, rowCountFails_->nativeError);
  if (count) *count = RowsTouched();
  return SQL_SUCCESS;
}

SQLLEN DriverStatement::RowsTouched() const {
  // ODBC's mark for a count that is not available: nothing has run, or the results were dropped.
  if (current_ >= results_.size()) return -1;
  const StatementResult& result = results_[current_];
  // Like Teradata's activity count, a query counts the rows it selected.
  return result.resultSet ? static_cast<SQLLEN>(result.resultSet->rows.size()) : static_cast<SQLLEN>(result.rowCount);
}

SQLRETURN DriverStatement::MoreResults() {
  // Run stored the results of the whole request at once, so this just moves to the next one.
  // Column bindings stay and apply to it as well.
  if (current_ + 1 < results_.size()) {
    ++current_;
    cursorOpen_ = results_[current_].resultSet.has_value();
    nextRow_ = 0;
    // Column 0 matches no request, so the next GetData resets the offset and the done mark itself.
    getDataColumn_ = 0;
    return SQL_SUCCESS;
  }
  // Past the last result nothing is kept, so RowCount gives -1 and NumResultColumns 0 from here
  // on.
  Reset();
  return SQL_NO_DATA;
}

SQLRETURN DriverStatement::DescribeColumn(SQLUSMALLINT column, SQLPOINTER name, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                                          SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable, Encoding encoding) {
  const ColumnInfo* info = Column(column);
  if (!info) return SQL_ERROR;
  OdbcType type = DescribeType(info->type, Odbc3());
  // Lengths count characters here but bytes in ColumnAttribute: the wide name ABC has length 3
  // here and 6 there.
  if (!PutText(info->name, name, bufferLength, encoding, LengthUnit::Characters, nameLength)) {
    diagnostics.Warning("01004", "String data, right truncated.");
  }
  if (dataType) *dataType = type.sqlType;
  if (columnSize) *columnSize = type.columnSize;
  if (decimalDigits) *decimalDigits = type.decimalDigits;
  if (nullable) *nullable = info->nullable ? SQL_NULLABLE : SQL_NO_NULLS;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::ColumnAttribute(SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text, SQLSMALLINT bufferLength,
                                           SQLSMALLINT* textLength, SQLLEN* number, Encoding encoding) {
  // The count belongs to the whole result, so it is answered before the column number is looked
  // at. Without a result set it is 0, where the other fields fail with 07005.
  if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
    SQLSMALLINT count = 0;
    NumResultColumns(&count);
    if (number) *number = count;
    return SQL_SUCCESS;
  }
  const ColumnInfo* info = Column(column);
  if (!info) return SQL_ERROR;
  OdbcType type = DescribeType(info->type, Odbc3());
  // Text fields leave the number argument untouched, and numeric fields leave the text buffer
  // untouched.
  auto putText = [&](const std::string& value) {
    if (!PutText(value, text, bufferLength, encoding, LengthUnit::Bytes, textLength)) {
      diagnostics.Warning("01004", "String data, right truncated.");
    }
    return SQL_SUCCESS;
  };
  auto putNumber = [&](SQLLEN value) {
    if (number) *number = value;
    return SQL_SUCCESS;
  };
  switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_COLUMN_NAME: return putText(info->name);
    case SQL_DESC_BASE_COLUMN_NAME: return putText(info->baseColumnName);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME: return putText(info->tableName);
    case SQL_DESC_SCHEMA_NAME: return putText(info->databaseName);
    case SQL_DESC_CATALOG_NAME: return putText("");
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME: return putText(type.typeName);
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX: return putText(type.text ? "'" : "");
    case SQL_DESC_CONCISE_TYPE: return putNumber(type.sqlType);
    // An ODBC 3 application gets the general type, with the kind of date or time in
    // SQL_DESC_DATETIME_INTERVAL_CODE. An ODBC 2 one gets the same type as under
    // SQL_DESC_CONCISE_TYPE.
    case SQL_DESC_TYPE: return putNumber(Odbc3() ? type.verboseType : type.sqlType);
    case SQL_DESC_DATETIME_INTERVAL_CODE: return putNumber(type.datetimeCode);
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_PRECISION: return putNumber(static_cast<SQLLEN>(type.columnSize));
    case SQL_COLUMN_LENGTH:
    case SQL_DESC_OCTET_LENGTH: return putNumber(type.octetLength);
    // For types with a radix the precision is the column size, that is, the digits; other types
    // give their decimal digits.
    case SQL_DESC_PRECISION: return putNumber(type.numericRadix ? static_cast<SQLLEN>(type.columnSize) : type.decimalDigits);
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE: return putNumber(type.decimalDigits);
    case SQL_DESC_DISPLAY_SIZE: return putNumber(type.displaySize);
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE: return putNumber(info->nullable ? SQL_NULLABLE : SQL_NO_NULLS);
    // ODBC wants SQL_TRUE for types that are not numeric as well, and a missing radix marks those.
    case SQL_DESC_UNSIGNED: return putNumber(type.numericRadix ? SQL_FALSE : SQL_TRUE);
    case SQL_DESC_FIXED_PREC_SCALE: return putNumber(SQL_FALSE);
    case SQL_DESC_AUTO_UNIQUE_VALUE: return putNumber(SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE: return putNumber(SQL_FALSE);
    case SQL_DESC_SEARCHABLE: return putNumber(SQL_PRED_SEARCHABLE);
    case SQL_DESC_UPDATABLE: return putNumber(SQL_ATTR_READWRITE_UNKNOWN);
    case SQL_DESC_UNNAMED: return putNumber(info->name.empty() ? SQL_UNNAMED : SQL_NAMED);
    case SQL_DESC_NUM_PREC_RADIX: return putNumber(type.numericRadix);
    default: return diagnostics.Error("HY091", "Column attribute " + std::to_string(field) + " is not supported.");
  }
}

// Makes rows built by a catalog call the open result, so Fetch and GetData serve them like those
// of a query. The reset must come first: it would otherwise clear the new result and the failure
// mark set below.
SQLRETURN DriverStatement::ShowCatalog(ResultSet rows) {
  Reset();
  StatementResult result;
  result.kind = StatementKind::Query;
  result.resultSet = std::move(rows);
  results_.push_back(std::move(result));
  cursorOpen_ = true;
  catalogFetchFails_ = connection.settings.failingCatalogFetch;
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::Tables(const std::optional<std::string>& catalog, const std::optional<std::string>& schema,
                                  const std::optional<std::string>& table, const std::optional<std::string>& types) {
  if (!connection.session) return diagnostics.Error("08003", "The connection is not open.");
  connection.Journal("SQLTables");
  ResultSet rows;
  rows.columns = {ResultColumn("TABLE_CAT", NameType()), ResultColumn("TABLE_SCHEM", NameType()),
                  ResultColumn("TABLE_NAME", NameType()), ResultColumn("TABLE_TYPE", NameType()),
                  ResultColumn("REMARKS", NameType())};
  bool identifiers = metadataId_ == SQL_TRUE;
  // True for a given but empty argument. A missing one does not count, so the special listings
  // below need real empty strings.
  auto empty = [](const std::optional<std::string>& s) { return s && s->empty(); };
  // The form of SQLTables that lists schemas: one row a database, with nothing but TABLE_SCHEM
  // filled.
  if (schema && *schema == SQL_ALL_SCHEMAS && empty(catalog) && empty(table)) {
    for (const DatabaseFile& database : connection.session->Databases()) {
      rows.rows.push_back({Value::Null(), Text(database.name), Value::Null(), Value::Null(), Value::Null()});
    }
    // Index 1 is TABLE_SCHEM, so the databases come in the order of their names.
    std::sort(rows.rows.begin(), rows.rows.end(), [](const auto& a, const auto& b) { return a[1].text < b[1].text; });
    return ShowCatalog(std::move(rows));
  }
  // The form that lists table types: just TABLE_TYPE is filled, and no table is read.
  if (types && *types == SQL_ALL_TABLE_TYPES && empty(catalog) && empty(schema) && empty(table)) {
    for (const char* type : {"TABLE", "VIEW"}) rows.rows.push_back({Value::Null(), Value::Null(), Value::Null(), Text(type), Value::Null()});
    return ShowCatalog(std::move(rows));
  }
  if (catalog && !catalog->empty() && *catalog != "%") return ShowCatalog(std::move(rows));  // no catalogs here
  // Stays empty when the types are missing, empty or "%", and then no table is left out for its
  // type.
  std::vector<std::string> wanted;
  if (types && !types->empty() && *types != "%") {
    // The added comma closes the last item, so the loop treats it like the others. From "'TABLE',
    // view" come TABLE and VIEW: blanks and quotes go, and letters become upper case.
    std::string list = *types + ",";
    std::size_t start = 0, comma;
    while ((comma = list.find(',', start)) != std::string::npos) {
      std::string type = UpperAscii(Platform::Trim(list.substr(start, comma - start)));
      if (type.size() >= 2 && type.front() == '\'' && type.back() == '\'') type = type.substr(1, type.size() - 2);
      if (!type.empty()) wanted.push_back(type);
      start = comma + 1;
    }
  }
  const bool escapes = !connection.settings.noSearchPatternEscape;
  std::string schemaPattern = PatternOf(schema, identifiers, escapes),
              tablePattern = PatternOf(table, identifiers, escapes);
  const CatalogNames names(connection.settings);
  try {
    for (const CatalogTable& t : connection.session->Tables()) {
      // Each kind but V counts as a table, so a request for another type, such as SYSTEM TABLE,
      // finds no rows.
      std::string type = t.kind == "V" ? "VIEW" : "TABLE";
      if (!names.Matches(t, schemaPattern, tablePattern)) continue;
      if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), type) == wanted.end()) continue;
      rows.rows.push_back({names.Catalog(t), names.Schema(t), Text(t.name), Text(type), Value::Null()});
    }
  } catch (const EngineError& error) {
    // The statement was not reset yet, so an earlier result stays as it was.
    return diagnostics.Error(error);
  }
  return ShowCatalog(std::move(rows));
}

SQLRETURN DriverStatement::Columns(const std::optional<std::string>& catalog, const std::optional<std::string>& schema,
                                   const std::optional<std::string>& table, const std::optional<std::string>& column) {
  if (!connection.session) return diagnostics.Error("08003", "The connection is not open.");
  // Keeps a missing argument apart from an empty one in the journal: no schema, table T and an
  // empty column give "SQLColumns <NULL>|T|".
  const auto argument = [](const std::optional<std::string>& name) { return name.value_or("<NULL>"); };
  connection.Journal("SQLColumns " + argument(schema) + "|" + argument(table) + "|" + argument(column));
  ResultSet rows;
  // The order is the one ODBC sets for SQLColumns, as applications read these columns by number.
  rows.columns = {ResultColumn("TABLE_CAT", NameType()),         ResultColumn("TABLE_SCHEM", NameType()),
                  ResultColumn("TABLE_NAME", NameType()),        ResultColumn("COLUMN_NAME", NameType()),
                  ResultColumn("DATA_TYPE", ShortType()),        ResultColumn("TYPE_NAME", NameType()),
                  ResultColumn("COLUMN_SIZE", IntegerType()),    ResultColumn("BUFFER_LENGTH", IntegerType()),
                  ResultColumn("DECIMAL_DIGITS", ShortType()),   ResultColumn("NUM_PREC_RADIX", ShortType()),
                  ResultColumn("NULLABLE", ShortType()),         ResultColumn("REMARKS", NameType()),
                  ResultColumn("COLUMN_DEF", NameType()),        ResultColumn("SQL_DATA_TYPE", ShortType()),
                  ResultColumn("SQL_DATETIME_SUB", ShortType()), ResultColumn("CHAR_OCTET_LENGTH", IntegerType()),
                  ResultColumn("ORDINAL_POSITION", IntegerType()), ResultColumn("IS_NULLABLE", NameType())};
  // The columns are described before this return, so an answer without rows still has its full
  // width.
  if (catalog && !catalog->empty() && *catalog != "%") return ShowCatalog(std::move(rows));
  bool identifiers = metadataId_ == SQL_TRUE;
  const bool escapes = !connection.settings.noSearchPatternEscape;
  std::string schemaPattern = PatternOf(schema, identifiers, escapes), tablePattern = PatternOf(table, identifiers, escapes),
              columnPattern = PatternOf(column, identifiers, escapes);
  const CatalogNames names(connection.settings);
  try {
    for (const CatalogTable& t : connection.session->Tables()) {
      if (!names.Matches(t, schemaPattern, tablePattern)) continue;
      // Columns are read just for the tables that passed the schema and table patterns.
      for (const CatalogColumn& c : connection.session->Columns(t)) {
        if (!MatchesPattern(c.name, columnPattern, names.byCase)) continue;
        OdbcType type = DescribeType(c.type, Odbc3());
        // Decides which fields apply: DECIMAL_DIGITS is filled for numbers, dates and times,
        // SQL_DATETIME_SUB for dates and times alone, and the rest get NULL.
        bool dateTime = type.verboseType == SQL_DATETIME;
        // The values match rows.columns by position, so a change to either list needs the same
        // change in the other. DATA_TYPE takes the concise type, SQL_DATA_TYPE the general one.
        rows.rows.push_back({names.Catalog(t), names.Schema(t), Text(c.table), Text(c.name), Number(type.sqlType),
                             Text(type.typeName), Number(static_cast<long long>(type.columnSize)), Number(type.octetLength),
                             type.numericRadix || dateTime ? Number(type.decimalDigits) : Value::Null(),
                             type.numericRadix ? Number(type.numericRadix) : Value::Null(),
                             Number(c.nullable ? SQL_NULLABLE : SQL_NO_NULLS), Value::Null(),
                             c.defaultValue.empty() ? Value::Null() : Text(c.defaultValue), Number(type.verboseType),
                             dateTime ? Number(type.datetimeCode) : Value::Null(),
                             type.text ? Number(type.octetLength) : Value::Null(), Number(c.ordinal),
                             Text(c.nullable ? "YES" : "NO")});
      }
    }
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  return ShowCatalog(std::move(rows));
}

SQLRETURN DriverStatement::Free(SQLUSMALLINT option) {
  switch (option) {
    // SQL_CLOSE is no error without an open cursor; mustBeOpen asks for the strict form.
    case SQL_CLOSE: return CloseCursor(false);
    // Closing and running leave bindings alone, so an application that wants them gone has to ask
    // for it here.
    case SQL_UNBIND: columns_.clear(); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: parameters_.clear(); return SQL_SUCCESS;
    default: return diagnostics.Error("HY092", "Invalid SQLFreeStmt option " + std::to_string(option) + ".");
  }
}

SQLRETURN DriverStatement::CloseCursor(bool mustBeOpen) {
  if (mustBeOpen && !cursorOpen_) return diagnostics.Error("24000", "Invalid cursor state: no cursor is open.");
  // Drops each result still waiting, not just the current one. A prepared statement stays prepared
  // and can be executed again.
  Reset();
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  SQLULEN number = reinterpret_cast<SQLULEN>(value);
  // An unsupported value is not refused: the warning tells the application that the fixed value
  // stays, and GetAttribute then gives that value.
  auto onlyOne = [&](SQLULEN allowed, const char* what) {
    if (number != allowed) diagnostics.Warning("01S02", std::string("Option value changed: only ") + what + " is supported.");
    return SQL_SUCCESS;
  };
  switch (attribute) {
    // Makes Tables and Columns take their name arguments as identifiers, in which "%" and "_" are
    // ordinary characters.
    case SQL_ATTR_METADATA_ID: metadataId_ = number; return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS: maxRows_ = number; return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT: queryTimeout_ = number; return SQL_SUCCESS;
    // Fetch writes through these two addresses, so the variables must live as long as they are
    // set; a null pointer ends the reporting.
    case SQL_ATTR_ROWS_FETCHED_PTR: rowsFetched_ = static_cast<SQLULEN*>(value); return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR: rowStatus_ = static_cast<SQLUSMALLINT*>(value); return SQL_SUCCESS;
    case SQL_ATTR_NOSCAN: noScan_ = number; return SQL_SUCCESS;
    case SQL_ATTR_RETRIEVE_DATA: retrieveData_ = number; return SQL_SUCCESS;
    case SQL_ATTR_MAX_LENGTH:
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
    case SQL_ATTR_PARAM_STATUS_PTR:
    case SQL_ATTR_PARAM_BIND_TYPE:
    case SQL_ATTR_CURSOR_SENSITIVITY: return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
    case SQL_ATTR_PARAMSET_SIZE: return onlyOne(1, "one row at a time");
    case SQL_ATTR_CURSOR_TYPE: return onlyOne(SQL_CURSOR_FORWARD_ONLY, "a forward-only cursor");
    case SQL_ATTR_CONCURRENCY: return onlyOne(SQL_CONCUR_READ_ONLY, "read-only concurrency");
    case SQL_ATTR_CURSOR_SCROLLABLE: return onlyOne(SQL_NONSCROLLABLE, "a cursor that does not scroll");
    case SQL_ATTR_ASYNC_ENABLE: return onlyOne(SQL_ASYNC_ENABLE_OFF, "synchronous execution");
    case SQL_ATTR_USE_BOOKMARKS: return onlyOne(SQL_UB_OFF, "a cursor without bookmarks");
    case SQL_ATTR_ROW_BIND_TYPE:
      // An error and not a warning: with row-wise binding the application would look for its
      // values at other addresses than those Fetch writes to.
      if (number != SQL_BIND_BY_COLUMN) return diagnostics.Error("HYC00", "Only column-wise binding is supported.");
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      // A null pointer means no offset, which is what the driver does anyway.
      if (value) return diagnostics.Error("HYC00", "Binding offsets are not supported.");
      return SQL_SUCCESS;
    default: return diagnostics.Error("HY092", "Statement attribute " + std::to_string(attribute) + " is not supported.");
  }
}

SQLRETURN DriverStatement::GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, SQLINTEGER* stringLength) {
  // Writes a whole SQLULEN, while the connection's GetAttribute writes an SQLUINTEGER, so the
  // application's variable must have the wider type here.
  auto put = [&](SQLULEN number) {
    if (value) std::memcpy(value, &number, sizeof number);
    if (stringLength) *stringLength = sizeof number;
    return SQL_SUCCESS;
  };
  auto putPointer = [&](void* pointer) {
    if (value) std::memcpy(value, &pointer, sizeof pointer);
    if (stringLength) *stringLength = sizeof pointer;
    return SQL_SUCCESS;
  };
  switch (attribute) {
    case SQL_ATTR_METADATA_ID: return put(metadataId_);
    case SQL_ATTR_MAX_ROWS: return put(maxRows_);
    case SQL_ATTR_QUERY_TIMEOUT: return put(queryTimeout_);
    case SQL_ATTR_NOSCAN: return put(noScan_);
    case SQL_ATTR_RETRIEVE_DATA: return put(retrieveData_);
    // From here to the row binding type the values are fixed; where SetAttribute checks a value,
    // it is the one accepted there without a warning.
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
    case SQL_ATTR_PARAMSET_SIZE: return put(1);
    case SQL_ATTR_CURSOR_TYPE: return put(SQL_CURSOR_FORWARD_ONLY);
    case SQL_ATTR_CONCURRENCY: return put(SQL_CONCUR_READ_ONLY);
    case SQL_ATTR_CURSOR_SCROLLABLE: return put(SQL_NONSCROLLABLE);
    case SQL_ATTR_CURSOR_SENSITIVITY: return put(SQL_INSENSITIVE);
    case SQL_ATTR_ASYNC_ENABLE: return put(SQL_ASYNC_ENABLE_OFF);
    case SQL_ATTR_USE_BOOKMARKS: return put(SQL_UB_OFF);
    case SQL_ATTR_ROW_BIND_TYPE: return put(SQL_BIND_BY_COLUMN);
    case SQL_ATTR_MAX_LENGTH: return put(0);
    // The current row counted from 1, or 0 before the first fetch.
    case SQL_ATTR_ROW_NUMBER: return put(nextRow_);
    case SQL_ATTR_ROWS_FETCHED_PTR: return putPointer(rowsFetched_);
    case SQL_ATTR_ROW_STATUS_PTR: return putPointer(rowStatus_);
    default: return diagnostics.Error("HY092", "Statement attribute " + std::to_string(attribute) + " is not supported.");
  }
}

SQLRETURN DriverStatement::NumParams(SQLSMALLINT* count) {
  if (!prepared_) return diagnostics.Error("HY010", "Function sequence error: no statement is prepared.");
  try {
    // Counted from the text each time, as Prepare checks the markers but does not keep their
    // number.
    if (count) *count = static_cast<SQLSMALLINT>(CountParameterMarkers(preparedText_));
  } catch (const EngineError& error) {
    return diagnostics.Error(error);
  }
  return SQL_SUCCESS;
}

SQLRETURN DriverStatement::DescribeParam(SQLUSMALLINT number, SQLSMALLINT* dataType, SQLULEN* size, SQLSMALLINT* digits,
                                         SQLSMALLINT* nullable) {
  SQLSMALLINT count = 0;
  // NumParams also refuses a statement that is not prepared, and its record and return code are
  // passed on.
  SQLRETURN rc = NumParams(&count);
  if (rc != SQL_SUCCESS) return rc;
  // With two markers, numbers 1 and 2 pass and 3 is refused.
  if (number < 1 || number > count) return diagnostics.Error("07009", "Invalid descriptor index.");
  // Parameters take their type from where they are used; describe them as text, which converts to any.
  if (dataType) *dataType = SQL_VARCHAR;
  // The same length that Run declares for the text of output parameters.
  if (size) *size = 64000;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

}  // namespace Kelvarin::Testing::TdLite::Driver

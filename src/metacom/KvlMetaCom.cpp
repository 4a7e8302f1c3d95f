/*
 * Runs a fixed pool of ODBC statement slots for the metadata repository, each slot with its own
 * connection under one shared environment. A reader takes a slot through PooledStatement, which
 * connects or repairs it on demand, executes its text, and gives the slot back with its handles
 * kept for the next user. Return codes that are checked go through CheckReturnCode, which fills
 * the shared last-error fields and writes an error row. That row is itself written through the
 * pool, so acquiring, connecting and error handling can all be entered again while a failure is
 * being handled.
 */
#include "metacom/KvlMetaCom.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "metacom/EnumerationTexts.h"
#include "metacom/ForwardedLogLine.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr wchar_t kNoStatementsText[] = L"No Statements available for meta connectivity. Please contact Support.";

// Column lengths of the log procedures' text arguments.
constexpr std::size_t kStatusLength = 1;
constexpr std::size_t kNameLength = 64;
constexpr std::size_t kMessageLength = 1024;
constexpr std::size_t kCodeLength = 10;

// SQL_INVALID_HANDLE also serves AcquireStatement as the starting value for "no call made", so an
// absent handle and a dead one take the same path.
bool IsDeadOrAbsent(SQLRETURN code) { return code == SQL_ERROR || code == SQL_INVALID_HANDLE; }

// The environment, or none when the access layer cannot make one (the driver manager cannot
// be loaded): acquisitions then fail and report it.
KvOdbcHandle AllocateEnvironment(SQLRETURN& returnCode) {
  KvOdbcHandle environment;
  try {
    returnCode = SQLAllocEnv(&environment);
  } catch (const std::exception&) {
    returnCode = SQL_ERROR;
  }
  return Succeeded(returnCode) ? environment : KvOdbcHandle();
}

// A quoted literal of a procedure argument: cut to its column length, quotes doubled.
std::wstring Argument(const std::wstring& text, std::size_t length) {
  // The trailing comma is part of the result, so this cannot build the last argument of a call. A
  // text O'Neil comes out as 'O''Neil', with the comma attached.
  return Format(L"'%s',", CutAndDoubleSingleQuotesInRecord(text, length));
}

// A failure's message followed by the driver's diagnostic, on its own line when the message ends one.
std::wstring WithDiagnostic(const std::wstring& message, const std::wstring& diagnostic) {
  if (diagnostic.empty()) return message;
  return message + (message.ends_with(L'\n') ? L"" : L" ") + diagnostic;
}

template <std::size_t N>
std::wstring FromBuffer(std::array<SQLWCHAR, N>& buffer) {
  // The length -1 below asks for reading up to the terminating zero, so the last element is forced
  // to zero in case the buffer was filled completely.
  buffer.back() = 0;
  return Platform::FromSqlWide(buffer.data(), -1);
}

}  // namespace

// ---- The slot a reader holds ----

bool CKvlMetaCom::PooledStatement::Acquire() {
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  // Only the statement is kept; the environment and connection handles are dropped here because
  // later checks find them again through the slot index.
  held_ = owner_.AcquireStatement(slot_, environment, connection, statement_);
  return held_;
}

SQLRETURN CKvlMetaCom::PooledStatement::Execute(const std::wstring& text) {
  // The converted text needs a name of its own: the driver reads it through a pointer, so it has
  // to live until the call returns.
  const std::u16string wide = Platform::ToSqlWide(text);
  return SQLExecDirectW(statement_, AsSqlWChar(wide), SqlTextLength(wide));
}

bool CKvlMetaCom::PooledStatement::Run(const std::wstring& text, const std::wstring& message, OdbcErrorCheck check) {
  // Acquires a slot only when none is held, so successive runs share one statement. The SQL text
  // doubles as the label, which puts it in LastStatement.
  if (!held_ && !Acquire()) return false;
  return !Failed(Execute(text), text, message, check);
}

bool CKvlMetaCom::PooledStatement::Failed(SQLRETURN returnCode, const std::wstring& label, const std::wstring& message,
                                          OdbcErrorCheck check) {
  const bool failed = owner_.HandleOdbcError(slot_, returnCode, label, message, check);
  // With releaseOnError the owner has already given the slot back. Were held_ left set, a later
  // Release would free the slot again, possibly after another reader had taken it.
  if (failed && check.releaseOnError) held_ = false;
  return failed;
}

void CKvlMetaCom::PooledStatement::Release() {
  if (!held_) return;
  held_ = false;
  owner_.ReleaseStatement(slot_);
}

// ---- Job context ----

void CKvlMetaComBase::SetJobContext(std::int32_t sequence, const std::wstring& jobName, const std::wstring& taskName,
                                    std::int32_t jobKey, std::int32_t taskKey) {
  // Starting from a fresh context also resets whatever members the five assignments below do not
  // name.
  jobContext_ = JobContext{};
  jobContext_.sequence = sequence;
  jobContext_.jobName = jobName;
  jobContext_.taskName = taskName;
  jobContext_.jobKey = jobKey;
  jobContext_.taskKey = taskKey;
}

void CKvlMetaComBase::ClearLastError() {
  lastReturnCode = 0;
  sqlState.clear();
  diagnosticMessage.clear();
  diagnosticMessageLength = 0;
  nativeError = 0;
  diagnosticFetchResult = 0;
  LastError.clear();
  LastStatement.clear();
}

std::wstring CKvlMetaComBase::LastErrorWithDiagnostic() const {
  // A check that appended the diagnostic has it in LastError already.
  if (!diagnosticMessage.empty() && LastError.ends_with(diagnosticMessage)) return LastError;
  return WithDiagnostic(LastError, diagnosticMessage);
}

// ---- Life ----

CKvlMetaCom::CKvlMetaCom() {
  environment_ = AllocateEnvironment(lastReturnCode);
  if (environment_.IsNull()) LastError = L"Unable to allocate Meta ODBC Environment";
}

CKvlMetaCom::~CKvlMetaCom() {
  // The client support goes before the pool is torn down, so it does not outlive the handles;
  // ReleaseConnections keeps the same order.
  templateEngineSupport_.reset();
  DropEveryHandle();
  logCallback_ = nullptr;
}

void CKvlMetaCom::SetTemplateEngineSupportFactory(TemplateEngine::ClientSupportFactory factory) {
  templateEngineFactory_ = std::move(factory);
}

void CKvlMetaCom::SetLogCallback(std::function<void(const std::wstring&, int)> callback) {
  logCallback_ = std::move(callback);
}

// Makes the support object on first use and keeps it, so the factory and the warehouse user are
// read only then. It is stored only after the null check, so a failed attempt is repeated by the
// next call. The reference is good until ReleaseConnections or destruction, which both delete the
// object.
TemplateEngine::ClientSupport& CKvlMetaCom::GetTemplateEngineSupport() {
  if (!templateEngineSupport_) {
    if (!templateEngineFactory_) throw std::logic_error("No template-engine client support has been provided");
    std::unique_ptr<TemplateEngine::ClientSupport> made = templateEngineFactory_(3, GetMetadataSettings().warehouseUser);
    if (!made) throw std::logic_error("The template-engine client support could not be made");
    templateEngineSupport_ = std::move(made);
  }
  return *templateEngineSupport_;
}

// ---- Statement pool ----

bool CKvlMetaCom::AcquireStatement(int& slotIndex, KvOdbcHandle& environment, KvOdbcHandle& connection,
                                   KvOdbcHandle& statement) {
  // Takes the free slot with the lowest index and brings it into one of three states: a dead or
  // missing connection is made anew, a live statement is closed for reuse, and a missing or
  // unclosable statement is replaced. The output handles are set only on success.
  slotIndex = 0;
  const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.inUse; });
  if (free == slots_.end()) {
    LastError = kNoStatementsText;
    // No call was made: an earlier one's diagnostic is not this failure's.
    diagnosticMessage.clear();
    return false;
  }
  slotIndex = static_cast<int>(free - slots_.begin());
  Slot& slot = *free;

  // A connection the server has dropped fails the driver-name probe.
  SQLRETURN probe = SQL_INVALID_HANDLE;
  if (!slot.connection.IsNull()) {
    std::array<SQLWCHAR, 65> driverName{};
    SQLSMALLINT length = 0;
    // SQLGetInfoW takes the buffer size in bytes, not characters: 65 elements of two bytes make
    // 130. SQLErrorW further down takes a character count instead.
    probe = SQLGetInfoW(slot.connection, SQL_DRIVER_NAME, driverName.data(),
                        static_cast<SQLSMALLINT>(driverName.size() * sizeof(SQLWCHAR)), &length);
    lastReturnCode = probe;
  }

  // Stays at this value after a reconnect or when the slot has no statement, which sends both
  // cases into the allocation branch below.
  SQLRETURN closed = SQL_INVALID_HANDLE;
  if (IsDeadOrAbsent(probe)) {
    // The slot is not yet marked in use, so a failed connect leaves it free for another attempt.
    if (!ConnectSlot(slotIndex)) return false;
  } else if (!slot.statement.IsNull()) {
    closed = SQLFreeStmt(slot.statement, SQL_CLOSE);
    lastReturnCode = closed;
  } else {
    lastReturnCode = closed;
  }

  if (IsDeadOrAbsent(closed)) {
    // A statement that cannot be closed is dropped before a new one takes its place.
    if (!slot.statement.IsNull()) SQLFreeStmt(slot.statement, SQL_DROP);
    slot.statement = KvOdbcHandle();
    KvOdbcHandle fresh;
    if (Succeeded(SQLAllocStmt(slot.connection, &fresh))) slot.statement = fresh;
    const MetadataSettings& settings = GetMetadataSettings();
    // Reached only when a statement was newly made. That covers each new connection too, since
    // reconnecting leaves the slot without a statement, so a new Oracle session gets its
    // identifier before a reader uses it.
    if (!slot.statement.IsNull() && settings.repositoryType == DatabaseType::Oracle &&
        !settings.sessionIdentifier.empty()) {
      IdentifyOracleSession(slot.statement);
    }
  }

  // Also reached when the connection is alive but SQLAllocStmt failed; the slot stays free and
  // keeps its connection.
  if (slot.statement.IsNull()) {
    LastError = L"The connection to the metadata database could not be established.";
    diagnosticMessage.clear();
    return false;
  }
  // Marked only now, after the last failing exit, so no early return has to undo it.
  slot.inUse = true;
  slot.acquiredAt = Platform::TickCount32();
  environment = environment_;
  connection = slot.connection;
  statement = slot.statement;
  return true;
}

bool CKvlMetaCom::ConnectSlot(int slotIndex) {
  Slot& slot = slots_[slotIndex];
  // What is left of a dropped connection is freed before the slot connects afresh.
  DropSlotHandles(slot);

  // The new connection joins the slot only once it is connected: the error row that a failure
  // writes goes through the pool and may try this very slot again meanwhile.
  KvOdbcHandle connection;
  SQLRETURN code = SQLAllocConnect(environment_, &connection);
  // A failed allocation leaves no handle to rely on; the null value keeps the check and the
  // cleanup below from using one.
  if (!Succeeded(code)) connection = KvOdbcHandle();
  // The handles are passed directly because the slot does not hold this connection yet;
  // HandleOdbcError would look in the slot and miss its diagnostic.
  if (CheckReturnCode({environment_, connection, {}}, slotIndex, code, L"Allocate ODBC Connection",
                      L"Unable to allocate ODBC Connection for Meta database.\n", kConnectCheck)) {
    if (!connection.IsNull()) SQLFreeConnect(connection);
    return false;
  }

  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring architecture = Format(L"(%sbit)", DsnArchitectureToText(settings.dsnArchitecture));
  const std::u16string dsn = Platform::ToSqlWide(settings.dsn);
  const std::u16string user = Platform::ToSqlWide(settings.userName);
  const std::u16string password = Platform::ToSqlWide(settings.password);
  code = SQLConnectWithArchitectureW(connection, dsn, user, password,
                                     settings.dsnArchitecture);
  lastReturnCode = code;
  // Names the user, the data source and the bitness but not the password, since this text goes
  // into the error row and possibly the log callback.
  const std::wstring message =
      Format(L"ODBC Meta Connection failed. %s on %s %s -", settings.userName, settings.dsn, architecture) +
      L"The error returned from the odbc connection attempt is:\n";
  // The check has to come before SQLFreeConnect, because the driver's diagnostic is read from the
  // connection handle and is gone once that is freed.
  if (CheckReturnCode({environment_, connection, {}}, slotIndex, code, L"Meta Connect", message, kConnectCheck)) {
    SQLFreeConnect(connection);
    return false;
  }
  slot.connection = connection;
  return true;
}

// Sets the session identifier as best effort: return codes are ignored, so a failed call still
// leaves the reader its statement.
void CKvlMetaCom::IdentifyOracleSession(KvOdbcHandle statement) {
  SQLINTEGER returned = 0;
  SQLLEN indicator = 0;
  SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &returned, sizeof returned,
                   &indicator);
  const std::u16string text = Platform::ToSqlWide(
      Format(L"{?=CALL DBMS_SESSION.set_identifier('%s')}",
             DoubleSingleQuotesInRecord(GetMetadataSettings().sessionIdentifier)));
  SQLExecDirectW(statement, AsSqlWChar(text), SqlTextLength(text));
  SQLFreeStmt(statement, SQL_CLOSE);
  // The bound parameter points at locals of this method, so it must be unbound before returning;
  // otherwise a later execution could write to stack memory that is no longer theirs.
  SQLFreeStmt(statement, SQL_RESET_PARAMS);
}

// Gives a slot back but keeps its connection and statement, so the next reader saves the connect.
// An index outside the pool returns false and changes nothing.
bool CKvlMetaCom::ReleaseStatement(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= kPoolSize) return false;
  Slot& slot = slots_[slotIndex];
  bool released = true;
  if (!slot.statement.IsNull()) {
    // In this order; the codes are judged together.
    const SQLRETURN closed = SQLFreeStmt(slot.statement, SQL_CLOSE);
    const SQLRETURN unbound = SQLFreeStmt(slot.statement, SQL_UNBIND);
    const SQLRETURN reset = SQLFreeStmt(slot.statement, SQL_RESET_PARAMS);
    // Success is 0, success with information 1, and the error codes are negative, so one error
    // makes the combined value negative: 0, 1 and 0 give 1, while 0, -1 and 0 give -1.
    released = Succeeded(static_cast<SQLRETURN>(closed | unbound | reset));
  }
  // The slot becomes free even when a call above failed; the next AcquireStatement probes the
  // connection and replaces a statement that will not close.
  slot.inUse = false;
  slot.acquiredAt = 0;
  return released;
}

// The order is statement, disconnect, connection, as ODBC requires. Clearing both handles
// afterwards makes a second call harmless, and inUse is left to the caller.
void CKvlMetaCom::DropSlotHandles(Slot& slot) {
  if (!slot.statement.IsNull()) SQLFreeStmt(slot.statement, SQL_DROP);
  if (!slot.connection.IsNull()) {
    SQLDisconnect(slot.connection);
    SQLFreeConnect(slot.connection);
  }
  slot.statement = KvOdbcHandle();
  slot.connection = KvOdbcHandle();
}

// Slots in use are dropped as well, so no reader may keep a statement across this call. The
// environment goes last because its connections must be freed first.
void CKvlMetaCom::DropEveryHandle() {
  for (Slot& slot : slots_) {
    DropSlotHandles(slot);
    slot.inUse = false;
    slot.acquiredAt = 0;
  }
  if (!environment_.IsNull()) SQLFreeEnv(environment_);
  environment_ = KvOdbcHandle();
}

// With final set, no environment remains and later connects cannot succeed. Otherwise a new one is
// made at once, while the slots stay empty until AcquireStatement connects them on demand.
bool CKvlMetaCom::ReleaseConnections(bool final) {
  templateEngineSupport_.reset();
  DropEveryHandle();
  if (final) return true;
  SQLRETURN code = SQL_SUCCESS;
  environment_ = AllocateEnvironment(code);
  return !environment_.IsNull();
}

// ---- Error handling ----

bool CKvlMetaCom::HandleOdbcError(int slotIndex, SQLRETURN returnCode, const std::wstring& label,
                                  const std::wstring& message, OdbcErrorCheck check) {
  // Without a valid slot index only the environment is left to ask for a diagnostic.
  DiagnosticSource source{environment_, {}, {}};
  if (slotIndex >= 0 && slotIndex < kPoolSize) {
    source.connection = slots_[slotIndex].connection;
    source.statement = slots_[slotIndex].statement;
  }
  return CheckReturnCode(source, slotIndex, returnCode, label, message, check);
}

bool CKvlMetaCom::CheckReturnCode(DiagnosticSource source, int slotIndex, SQLRETURN returnCode,
                                  const std::wstring& label, const std::wstring& message, OdbcErrorCheck check) {
  // An empty label keeps the previous LastStatement. The other fields are cleared even when the
  // code is a success, so a caller must read an earlier failure before the next check.
  if (!label.empty()) LastStatement = label;
  LastError.clear();
  lastReturnCode = returnCode;
  sqlState.clear();
  diagnosticMessage.clear();
  nativeError = 0;
  diagnosticMessageLength = 0;

  // A disabled check still records the code but never reports failure. SQL_NO_DATA counts as a
  // failure at this point and can be accepted only further down.
  const bool failure = check.enabled && returnCode != SQL_SUCCESS &&
                       !(returnCode == SQL_SUCCESS_WITH_INFO && check.informationIsSuccess);
  if (!failure) return false;

  std::array<SQLWCHAR, 256> state{};
  std::array<SQLWCHAR, 512> text{};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  diagnosticFetchResult = SQLErrorW(source.environment, source.connection, source.statement, state.data(), &native,
                                    text.data(), static_cast<SQLSMALLINT>(text.size()), &length);
  sqlState = FromBuffer(state);
  diagnosticMessage = FromBuffer(text);
  nativeError = native;
  // The driver reports the full length even when it had to cut the text, so this can exceed the
  // stored message: 700 against at most 511 characters.
  diagnosticMessageLength = length;
  // Needs the native error, hence after the diagnostic is fetched. On this exit the diagnostic
  // fields stay filled while LastError is empty.
  if (IsAcceptedNoData(check, returnCode, nativeError)) return false;

  LastError = check.appendDiagnostic ? message + L" " + diagnosticMessage : message;
  const std::wstring codeText = Format(L"%d", nativeError);

  // Depth 1 is the caller's failure. A failure while its row is written arrives here at depth 2
  // and only leaves its text, which keeps a broken repository from causing endless error rows.
  if (++errorLoggingDepth_ == 1) {
    // The row's own statements pass through this handler too; what the failure left for the
    // caller is put back afterwards.
    const auto kept = std::make_tuple(lastReturnCode, sqlState, diagnosticMessage, diagnosticMessageLength,
                                      nativeError, diagnosticFetchResult, LastError, LastStatement);
    errorRowFailure_.clear();
    const bool written = WriteErrorLog(L"E", jobContext_.jobName, jobContext_.taskName, jobContext_.sequence, message,
                                       codeText, diagnosticMessage, jobContext_.taskKey, jobContext_.jobKey, L"");
    // A writer that could not get a slot says why in LastError alone.
    const std::wstring rowFailure = errorRowFailure_.empty() ? LastError : errorRowFailure_;
    std::tie(lastReturnCode, sqlState, diagnosticMessage, diagnosticMessageLength, nativeError,
             diagnosticFetchResult, LastError, LastStatement) = kept;
    // Without its row the failure would be known to its caller alone: the log keeps it, and why
    // the row was not written (a repository database that does not exist, a lost connection).
    if (!written && logCallback_) {
      logCallback_(WithDiagnostic(message, diagnosticMessage) + L"\nIts error row could not be written: " + rowFailure,
                   2);
    }
  } else {
    // Entered while the error row was being written: that row failed. The outer call reports it.
    errorRowFailure_ = WithDiagnostic(message, diagnosticMessage);
  }
  // A nested call resets the depth too. That holds because CallLogProcedure gives up at its first
  // failed check; a second failure within the same row would count as depth 1 and start a row of
  // its own.
  errorLoggingDepth_ = 0;

  // Released only after the row is written: until then a slot in use stays taken, so the row uses
  // another one and the failed statement is not disturbed.
  if (check.releaseOnError) ReleaseStatement(slotIndex);
  return true;
}

// ---- Log procedures ----

bool CKvlMetaCom::CallLogProcedure(const std::wstring& call, const std::wstring& failureMessage) {
  const MetadataSettings& settings = GetMetadataSettings();
  const bool teradata = settings.repositoryType == DatabaseType::Teradata;
  const bool oracle = settings.repositoryType == DatabaseType::Oracle;
  // Oracle gets "{?=call ...}" with a result marker, Teradata a bare "call ..." without braces,
  // and other repositories "{call ...}".
  const std::wstring text = std::wstring(teradata ? L"" : L"{") + (oracle ? L"?=" : L"") + L"call " +
                            settings.schemaPrefix + call + (teradata ? L"" : L"}");

  // Declared before the pooled statement and so destroyed after it, which keeps the bound
  // addresses valid for as long as that object exists.
  SQLINTEGER returned = 0;  // the procedure's result on Oracle, not read
  SQLLEN indicator = 0;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (oracle) {
    SQLBindParameter(statement.Handle(), 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &returned,
                     sizeof returned, &indicator);
  }
  return !statement.Failed(statement.Execute(text), text, failureMessage, kWriterCheck);
}

// The arguments are positional. Text arguments bring their own commas and jobKey closes the
// parenthesis, so the end of a call reads like "'detail', 7 , 3 )" for task 7 and job 3.
bool CKvlMetaCom::WriteAuditLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                                std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                                const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey) {
  const std::wstring call = Format(L"KvWrkAudit(\t '%s',", CutAndDoubleSingleQuotesInRecord(status, kStatusLength)) +
                            Argument(jobName, kNameLength) + Argument(taskName, kNameLength) +
                            Format(L" %d ,", sequence) + Argument(message, kMessageLength) +
                            Argument(code, kCodeLength) + Argument(detail, kMessageLength) +
                            Format(L" %d ,", taskKey) + Format(L" %d )", jobKey);
  return CallLogProcedure(call, L"Attempt to insert audit log has failed!\n");
}

// Unlike the audit call, jobKey is followed by a comma here and the message type, cut to 10
// characters, closes the list as tenth argument. CheckReturnCode passes it empty, which gives ''.
bool CKvlMetaCom::WriteErrorLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                                std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                                const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey,
                                const std::wstring& messageType) {
  const std::wstring call = Format(L"KvWrkError(\t '%s',", CutAndDoubleSingleQuotesInRecord(status, kStatusLength)) +
                            Argument(jobName, kNameLength) + Argument(taskName, kNameLength) +
                            Format(L" %d ,", sequence) + Argument(message, kMessageLength) +
                            Argument(code, kCodeLength) + Argument(detail, kMessageLength) +
                            Format(L" %d ,", taskKey) + Format(L" %d ,", jobKey) +
                            Format(L"'%s')", CutAndDoubleSingleQuotesInRecord(messageType, kCodeLength));
  return CallLogProcedure(call, L"Attempt to insert error log has failed!\n");
}

bool CKvlMetaCom::WriteTaskLog(const std::array<std::int32_t, 10>& values) {
  std::wstring call = Format(L"KvWrkTask(\t %d ,", values[0]);
  // The first value opens the call and the last closes it, so this loop covers indexes 1 to 8 and
  // ten values get nine commas.
  for (std::size_t i = 1; i + 1 < values.size(); ++i) call += Format(L"%d ,", values[i]);
  call += Format(L"%d )", values.back());
  return CallLogProcedure(call, L"Attempt to insert KvWrkTask log for job has failed!\n");
}

// Clears the line only once its row is written. A line that does not parse, or whose write failed,
// stays as it came and the result is false.
bool CKvlMetaCom::ForwardLogLine(std::wstring& line) {
  const std::optional<ForwardedLogLine> row = ParseForwardedLogLine(line);
  if (!row) return false;
  bool written = false;
  switch (row->kind) {
    case ForwardedLogLine::Kind::Audit:
      written = WriteAuditLog(row->status, row->jobName, row->taskName, row->sequence, row->message, row->code,
                              row->detail, row->taskKey, row->jobKey);
      break;
    case ForwardedLogLine::Kind::Error:
      written = WriteErrorLog(row->status, row->jobName, row->taskName, row->sequence, row->message, row->code,
                              row->detail, row->taskKey, row->jobKey, row->tenthText);
      break;
    case ForwardedLogLine::Kind::Task: written = WriteTaskLog(row->taskValues); break;
  }
  if (written) line.clear();
  return written;
}

}  // namespace Kelvarin

// The pool of target connections: up to 11 sessions kept open for the life of the process and
// leased by connection key, checked before reuse, kept alive after long idle times, evicted
// least recently used first, and prepared per database type after a connect.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/LogonValueRefusals.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/DriverInformation.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcDiagnostic.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

// SQL_INVALID_HANDLE also serves as the mark for "nothing there yet": AcquireTargetConnection and
// ConnectSlot set it themselves to lead into the connect and the new statement.
bool IsDeadOrAbsent(SQLRETURN code) { return code == SQL_ERROR || code == SQL_INVALID_HANDLE; }

constexpr std::size_t kProbeBytes = 128;
constexpr std::size_t kDatabaseNameCharacters = 255;

// A session the server has dropped fails the driver-name probe: only its code counts.
SQLRETURN ProbeConnection(KvOdbcHandle connection) {
  // SQLGetInfoW takes the buffer's size in bytes, so the element count is divided: 128 bytes are
  // 64 two-byte characters.
  std::vector<SQLWCHAR> buffer(kProbeBytes / sizeof(SQLWCHAR), 0);
  SQLSMALLINT length = 0;
  return SQLGetInfoW(connection, SQL_DRIVER_NAME, buffer.data(), static_cast<SQLSMALLINT>(kProbeBytes), &length);
}

// The keep-alive statement of a database type; empty for the types kept alive by a catalog call.
std::wstring KeepAliveStatement(std::int32_t databaseType) {
  switch (databaseType) {
    case DatabaseType::Db2: return L"SELECT 1 FROM sysibm.sysdummy1;";
    case DatabaseType::Oracle: return L"SELECT 1 FROM DUAL";
    case DatabaseType::SqlServer:
    case DatabaseType::Teradata:
    case DatabaseType::Netezza:
    case DatabaseType::Greenplum: return L"SELECT 1;";
    // An empty text sends SendKeepAlive to SQLTablesW, so a type added without a statement here is
    // still kept alive.
    default: return {};
  }
}

// What one connect needs, from either source. ConnectSlot fills it by position, so a change in the
// order of the fields must be made in both of its lists.
struct ConnectSettings {
  std::wstring dataSource;
  std::wstring user;
  std::wstring password;
  std::int32_t databaseType = 0;
  DsnArchitecture architecture = DsnArchitecture::Bits32;
};

}  // namespace

// Picks a slot in three steps: an unleased one with the same key, then a free one, then the least
// recently used. The slot is then probed, connected if needed and given a usable statement. The
// handles handed out still belong to the slot, so the caller gives them back through
// ReleaseTargetConnection and never frees them.
bool TargetOperations::AcquireTargetConnection(std::int32_t connectionKey, int& slotNumber, KvOdbcHandle& environment,
                                               KvOdbcHandle& connection, KvOdbcHandle& statement) {
  // On failure this stays 0, which is also a real slot, so a caller may release only after a true
  // result.
  slotNumber = 0;
  int chosen = -1;
  // A leased slot is passed over even when its key matches, so two leases of one key held at once
  // run on two sessions.
  for (int i = 0; i < kPoolSize; ++i) {
    if (slots_[i].connectionKey == connectionKey && !slots_[i].leased) {
      chosen = i;
      break;
    }
  }
  if (chosen >= 0) {
    const TargetConnectionSlot& slot = slots_[chosen];
    // The unsigned difference stays right when the tick counter wraps: a last use at 0xFFFFFF00
    // and a tick of 0x00000100 give 512 milliseconds.
    if (!slot.statement.IsNull() &&
        static_cast<std::uint32_t>(clock_->TickCount() - slot.lastUse) >= kKeepAliveAfterMilliseconds) {
      // This may close the slot. Its connection is then null, the probe below is skipped and the
      // same slot connects again.
      SendKeepAlive(chosen);
    }
  } else {
    for (int i = 0; i < kPoolSize && chosen < 0; ++i) {
      if (slots_[i].connectionKey == TargetConnectionSlot::kFree) chosen = i;
    }
    if (chosen < 0) {
      // The least recently used slot that is not leased; a minimum of 0 is no minimum yet.
      std::uint32_t minimum = 0;
      for (int i = 0; i < kPoolSize; ++i) {
        if (slots_[i].leased) continue;
        // With last uses of 500, 300 and 900 the slot at 300 is taken; if that one is leased, the
        // slot at 500 is.
        if (minimum == 0 || slots_[i].lastUse < minimum) {
          minimum = slots_[i].lastUse;
          chosen = i;
        }
      }
      if (chosen < 0) {
        view_.ShowWarning(L"A request to close a target connection could not be completed");
        LastError = L"Failed to release oldest target connection";
        return false;
      }
      // Closing leaves null handles behind, so the evicted session can't pass the probe and be
      // leased under the new key.
      CloseConnectionSlot(chosen);
    }
  }

  TargetConnectionSlot& slot = slots_[chosen];
  SQLRETURN code = SQL_INVALID_HANDLE;
  if (!slot.connection.IsNull()) code = ProbeConnection(slot.connection);
  lastReturnCode = code;
  if (IsDeadOrAbsent(code)) {
    if (!ConnectSlot(chosen, connectionKey)) return false;
  } else {
    // A live session may still hold the cursor of the keep-alive. If even this close fails, only
    // the statement is replaced and the connection is kept.
    lastReturnCode = SQLFreeStmt(slot.statement, SQL_CLOSE);
  }
  if (IsDeadOrAbsent(lastReturnCode)) PrepareNewStatement(chosen);
  if (slot.statement.IsNull()) {
    LastError = L"The connection to the tgt data database could not be established.";
    view_.ShowError(LastError);
    CloseConnectionSlot(chosen);
    return false;
  }
  // Read once per connect: ConnectSlot and CloseConnectionSlot clear the name, and a session that
  // is reused keeps the one it has.
  if (slot.databaseType == DatabaseType::Pdw && slot.initialDatabase.empty()) {
    // Each release puts the session back into this database: one that could not be read would
    // leave the session wherever a statement took it, for the next lease's statements.
    const std::wstring text = L"SELECT DB_NAME()";
    TextColumn name(kDatabaseNameCharacters);
    SQLRETURN code = Execute(slot.statement, text);
    if (Succeeded(code)) code = RowReader(slot.statement, {&name}).Fetch();
    if (!Succeeded(code)) {
      ClearErrorState();
      if (code != SQL_NO_DATA) ReadFirstDiagnostic(slot.environment, slot.connection, slot.statement);
      LastSql = text;
      LastError = L"The current database of the target connection could not be read!\n" +
                  (code == SQL_NO_DATA ? std::wstring(L"The query gave no row.") : diagnosticText);
      view_.ShowError(LastError);
      CloseConnectionSlot(chosen);
      return false;
    }
    slot.initialDatabase = name.Value();
    SQLFreeStmt(slot.statement, SQL_CLOSE);
  }

  // The key is written only once everything above has worked. A failed attempt closes the slot,
  // which leaves it marked free.
  slot.connectionKey = connectionKey;
  slot.connected = true;
  slot.leased = true;
  // The time is taken when the lease begins and ReleaseTargetConnection doesn't renew it, so a
  // long lease counts towards the idle time.
  slot.lastUse = clock_->TickCount();
  slotNumber = chosen;
  environment = slot.environment;
  connection = slot.connection;
  statement = slot.statement;
  return true;
}

// Leaves its outcome in lastReturnCode and reports nothing to the user. The result set it opens is
// closed by AcquireTargetConnection before the statement is handed out.
void TargetOperations::SendKeepAlive(int slotNumber) {
  TargetConnectionSlot& slot = slots_[slotNumber];
  const std::wstring text = KeepAliveStatement(slot.databaseType);
  if (text.empty()) {
    // The catalog call needs no SQL text, so it works without knowing the dialect. Its rows are
    // never fetched.
    lastReturnCode = SQLTablesW(slot.statement, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS, nullptr, SQL_NTS);
  } else {
    lastReturnCode = Execute(slot.statement, text);
  }
  // A session that died while idle is connected afresh in the same slot.
  if (IsDeadOrAbsent(lastReturnCode)) CloseConnectionSlot(slotNumber);
}

// Builds the session in order: environment, connection handle, logon values, connect. Each failure
// closes the slot, so no half-built session stays in the pool. It allocates no statement and
// doesn't set the key; both are left to AcquireTargetConnection.
bool TargetOperations::ConnectSlot(int slotNumber, std::int32_t connectionKey) {
  TargetConnectionSlot& slot = slots_[slotNumber];
  // What is left of a dead session goes before the slot connects again.
  if (!slot.environment.IsNull() || !slot.connection.IsNull() || !slot.statement.IsNull()) {
    CloseConnectionSlot(slotNumber);
  }
  if (!Succeeded(SQLAllocEnv(&slot.environment))) {
    // A handle from a failed allocation is set to null, or CloseConnectionSlot would try to free
    // it.
    slot.environment = KvOdbcHandle();
    LastError = L"Unable to re-allocate ODBC Environment";
    view_.ShowError(LastError);
    CloseConnectionSlot(slotNumber);
    return false;
  }
  SQLRETURN code = SQLAllocConnect(slot.environment, &slot.connection);
  if (!Succeeded(code)) slot.connection = KvOdbcHandle();
  if (ReportSqlError(slotNumber, code, L"Allocate ODBC Connection",
                     L"Unable to allocate ODBC Connection for Tgt database.\n", kConnectCheck)) {
    CloseConnectionSlot(slotNumber);
    return false;
  }

  ConnectSettings settings;
  // A positive key names a stored connection. Zero or a negative key connects to the metadata
  // repository itself with its own settings.
  if (connectionKey > 0) {
    structKvlConnection record;
    record.connectionKey = connectionKey;
    std::wstring failure;
    // The first check that fails supplies the text and the later ones are skipped. An empty text
    // is the only way on to the connect.
    if (metaCom_ == nullptr) {
      failure = L"Failed to retrieve Connection info.";
    } else if (auto unread = metaCom_->ReadNeededConnection(record, L"target connection")) {
      failure = L"Failed to retrieve Connection info. " + *unread;
    } else if (record.odbcSource.empty()) {
      failure = L"No ODBC connection defined for the target database";
    } else if (auto refusal = KvOdbcDispatcher::LogonRefusal(NamedConnection(L"target connection", record.name),
                                                             record.odbcSource, record.credentials.effectiveUser,
                                                             record.credentials.effectivePassword)) {
      failure = *refusal;
    }
    if (!failure.empty()) {
      LastError = failure;
      view_.ShowError(LastError);
      CloseConnectionSlot(slotNumber);
      return false;
    }
    settings = {record.odbcSource, record.credentials.effectiveUser, record.credentials.effectivePassword,
                record.workingDatabaseType, record.attributeValues.odbcDsnArchitecture};
  } else {
    const MetadataSettings& metadata = GetMetadataSettings();
    settings = {metadata.dsn, metadata.userName, metadata.password, metadata.repositoryType,
                metadata.dsnArchitecture};
  }

  const std::u16string dataSource = Platform::ToSqlWide(settings.dataSource);
  const std::u16string user = Platform::ToSqlWide(settings.user);
  const std::u16string password = Platform::ToSqlWide(settings.password);
  const auto connect = [&] {
    return SQLConnectWithArchitectureW(slot.connection, dataSource, user,
                                       password, settings.architecture);
  };
  view_.BeginWait(
      Format(L"Connecting to %s (%s-bit) ...", settings.dataSource, DsnArchitectureToText(settings.architecture)),
      true);
  // The login timeout must be set before the connect that it limits; the retry sets its own for
  // the same reason.
  SQLSetConnectOptionW(slot.connection, SQL_LOGIN_TIMEOUT, static_cast<SQLULEN>(view_.GetLoginTimeout()));
  code = connect();
  view_.EndWait();
  // Only an interactive session is asked, and an answer of 0 means to go on waiting. There is one
  // retry at most; its code replaces the first and is what gets reported.
  if (view_.IsInteractive() && !Succeeded(code) &&
      view_.AskQuestion(L"The database appears to not be responding, continue to wait for a connection?") == 0) {
    SQLSetConnectOptionW(slot.connection, SQL_LOGIN_TIMEOUT, static_cast<SQLULEN>(view_.GetRetryLoginTimeout()));
    code = connect();
  }
  if (ReportSqlError(slotNumber, code, L"Tgt Connect",
                     L"ODBC Tgt Connection failed. The error returned from the odbc connection attempt is:\n",
                     kConnectCheck)) {
    CloseConnectionSlot(slotNumber);
    return false;
  }
  // The type is taken over only after a successful connect. It later decides the keep-alive, the
  // Oracle identifier and the database that is restored.
  slot.databaseType = settings.databaseType;
  slot.dbmsVersion = DriverInformation(slot.connection, SQL_DBMS_VER);
  slot.initialDatabase.clear();
  SQLSetConnectOptionW(slot.connection, SQL_LOGIN_TIMEOUT, 0);
  // Makes AcquireTargetConnection prepare a statement, since the new session has none.
  lastReturnCode = SQL_INVALID_HANDLE;
  return true;
}

// Replaces the slot's statement and, on Oracle, sets the session's identifier to the repository
// user. It returns nothing: a failed allocation shows as a null statement, which
// AcquireTargetConnection tests.
void TargetOperations::PrepareNewStatement(int slotNumber) {
  TargetConnectionSlot& slot = slots_[slotNumber];
  if (!slot.statement.IsNull()) SQLFreeStmt(slot.statement, SQL_DROP);
  slot.statement = KvOdbcHandle();
  KvOdbcHandle fresh;
  if (Succeeded(SQLAllocStmt(slot.connection, &fresh))) slot.statement = fresh;
  const MetadataSettings& metadata = GetMetadataSettings();
  if (slot.statement.IsNull() || slot.databaseType != DatabaseType::Oracle || metadata.userName.empty()) return;
  SQLINTEGER returned = 0;
  SQLLEN indicator = 0;
  // Parameter 1 is the return value of the call. It is bound because the call has a marker for it,
  // but it is never looked at: a failed identifier doesn't stop the lease.
  SQLBindParameter(slot.statement, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 4, 0, &returned, sizeof returned,
                   &indicator);
  Execute(slot.statement,
          Format(L"{?=CALL DBMS_SESSION.set_identifier('%s')}", DoubleSingleQuotesInRecord(metadata.userName)));
  SQLFreeStmt(slot.statement, SQL_CLOSE);
  SQLFreeStmt(slot.statement, SQL_UNBIND);
  // The output buffer lives only here: the statement must not keep it bound.
  SQLFreeStmt(slot.statement, SQL_RESET_PARAMS);
}

// Ends the lease but keeps the session open for the next one. Cursor, columns and parameters are
// cleared first, so nothing stays bound to the caller's buffers. A slot number out of range is
// ignored and counts as success.
bool TargetOperations::ReleaseTargetConnection(int slotNumber) {
  if (slotNumber < 0 || slotNumber >= kPoolSize) return true;
  TargetConnectionSlot& slot = slots_[slotNumber];
  if (!slot.statement.IsNull()) {
    SQLFreeStmt(slot.statement, SQL_CLOSE);
    SQLFreeStmt(slot.statement, SQL_UNBIND);
    SQLFreeStmt(slot.statement, SQL_RESET_PARAMS);
    // A session that cannot go back is closed (the next lease connects afresh); the work done on
    // the lease stands, and what it reported is not touched.
    const std::wstring error = LastError, sql = LastSql;
    // This may close the slot, so only the lease flag is touched afterwards.
    RestoreInitialDatabase(slotNumber, slot.initialDatabase);
    LastError = error;
    LastSql = sql;
  }
  slot.leased = false;
  return true;
}

// Frees what the slot holds and resets it to free, leased or not. The result tells whether there
// was anything to close, so a second call gives false.
bool TargetOperations::CloseConnectionSlot(int slotNumber) {
  if (slotNumber < 0 || slotNumber >= kPoolSize) return false;
  TargetConnectionSlot& slot = slots_[slotNumber];
  bool closed = slot.connected;
  if (!slot.statement.IsNull()) {
    SQLFreeStmt(slot.statement, SQL_DROP);
    closed = true;
  }
  // ODBC wants this order: the statement goes before its connection, the disconnect before the
  // handle is freed, and the environment last.
  if (!slot.connection.IsNull()) {
    SQLDisconnect(slot.connection);
    SQLFreeConnect(slot.connection);
    closed = true;
  }
  if (!slot.environment.IsNull()) {
    SQLFreeEnv(slot.environment);
    closed = true;
  }
  slot.statement = slot.connection = slot.environment = KvOdbcHandle();
  slot.connectionKey = TargetConnectionSlot::kFree;
  slot.leased = slot.connected = false;
  slot.lastUse = 0;
  slot.databaseType = 1;
  slot.initialDatabase.clear();
  return closed;
}

// Gives true when there is nothing to restore: another database type, no name read, or no
// statement.
bool TargetOperations::RestoreInitialDatabase(int slotNumber, const std::wstring& database) {
  TargetConnectionSlot& slot = slots_[slotNumber];
  if (slot.databaseType != DatabaseType::Pdw || database.empty() || slot.statement.IsNull()) return true;
  const std::wstring use = Format(L"USE %s", database);
  const SQLRETURN code = Execute(slot.statement, use);
  if (!Succeeded(code)) {
    // The name passed by ReleaseTargetConnection is the slot's own field, which
    // CloseConnectionSlot clears. The message must therefore be built before the close.
    LastSql = use;
    LastError = Format(L"Attempt to switch to database %s has failed!\n", database) +
                Kelvarin::ReadFirstDiagnostic(slot.environment, slot.connection, slot.statement).message;
    CloseConnectionSlot(slotNumber);
    return false;
  }
  SQLFreeStmt(slot.statement, SQL_CLOSE);
  SQLFreeStmt(slot.statement, SQL_UNBIND);
  return true;
}

// Stored values come first; a connection is leased only when they don't suffice. Failures are told
// apart in the answer: one text for a connect that failed, another for a name the driver couldn't
// give.
ConnectionServerAndDatabase TargetOperations::GetConnectionServerAndDatabase(const structKvlConnection& record) {
  ConnectionServerAndDatabase answer;
  if (record.odbcSource.empty()) {
    LastError = L"No ODBC source string set";
    return answer;
  }
  answer.server = record.attributeValues.dbServer;
  answer.port = record.attributeValues.dbPort;
  answer.database = record.databaseId;
  answer.user = record.credentials.plainExtractUserId;
  answer.password = record.credentials.plainExtractPassword;
  if (record.workingDatabaseType != DatabaseType::Hive && !answer.Known()) {
    int slot = 0;
    KvOdbcHandle environment, connection, statement;
    if (AcquireTargetConnection(record.connectionKey, slot, environment, connection, statement)) {
      // A name the driver could not tell is no empty name.
      const std::pair<SQLUSMALLINT, std::wstring*> names[] = {{SQL_SERVER_NAME, &answer.server},
                                                              {SQL_DATABASE_NAME, &answer.database}};
      for (const auto& [type, name] : names) {
        // A stored value is never overwritten: with a server stored and no database, only the
        // database is asked for. After one failure the remaining name isn't asked.
        if (!name->empty() || !answer.askFailure.empty()) continue;
        const Platform::Lookup<std::wstring> told = DriverInformation(connection, type);
        if (told.IsFailed()) {
          answer.askFailure = told.Failure();
        } else {
          *name = told.Value();
        }
      }
      ReleaseTargetConnection(slot);
    } else {
      // Never empty: an empty text says the connection was made.
      answer.connectFailure = LastError.empty() ? L"The connection could not be made." : LastError;
    }
  }
  return answer;
}

}  // namespace Kelvarin::TargetAccess

#pragma once
// The one process-wide object behind the ODBC entry points. It gives out handles of its own (one
// counter for environments, connections and statements, never reused), binds a connection to a
// back end when it connects, and routes every later call by handle to that back end with the
// back end's own handle. An unknown handle answers -2. A failure that belongs to the call
// (OdbcCallError: the system could not give the connection or statement what it needs) answers
// -1 with one diagnostic record of the dispatcher's own on the call's handle, which the
// diagnostic calls serve until the next call on that handle; any other failure inside ends the
// process through the fatal handler, so no exception leaves an entry point.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "odbc_client/IKvOdbcBackEnd.h"

namespace Kelvarin {

class KvOdbcDispatcher {
 public:
  class InvalidHandleException : public std::logic_error {
   public:
    InvalidHandleException(SQLSMALLINT handleType, KvOdbcHandle handle);
  };

  // Where a fatal message goes besides standard error (the program's log), called on the failing
  // thread just before the process ends. Set it before the first ODBC call; an empty one writes
  // nowhere else.
  using FatalMessageSink = std::function<void(const std::wstring& message)>;
  static void SetFatalMessageSink(FatalMessageSink sink);

  // Why SQLExecDirectW would refuse a statement's text (SQLSTATE HY090): it holds a NUL, at which a
  // driver would cut it ("The statement holds a NUL (U+0000) at character N, which would cut it
  // short: it was not sent."); nothing when it would not. A caller may judge a statement it made
  // before it sends it.
  static std::optional<std::wstring> StatementRefusal(std::wstring_view text);
  // Why a catalog call would refuse a name it looks up (`kind` "catalog", "schema", "table",
  // "column"): it holds a NUL, or is longer than the 32767 characters its 16-bit length carries; a
  // caller judges a name with it before it makes the call, and the call itself judges it again.
  static std::optional<std::wstring> CatalogNameRefusal(std::wstring_view kind, std::wstring_view name);
  // Why SQLConnectWithArchitectureW refuses a logon (SQLSTATE HY090): its data source name, user or
  // password (judged in that order) holds a NUL, at which it would be cut, or is longer than the
  // 32767 characters its 16-bit length carries ("The password of the source connection "Src" is
  // longer than ...: nothing was connected."); nothing when it does not. `connection` says whose
  // logon it is; the connect itself, which knows no connection, judges with it empty. A caller that
  // reads a connection judges its logon with it before anything of its run is changed.
  static std::optional<std::wstring> LogonRefusal(std::wstring_view connection, std::wstring_view dataSource,
                                                  std::wstring_view user, std::wstring_view password);

  // Built on first use with this build's back ends; a failure to build (the driver manager
  // cannot be loaded) leaves the calling entry point, and the next call tries again.
  static KvOdbcDispatcher& Instance();

  // A dispatcher over the given back ends; a connect takes the first one of its architecture.
  explicit KvOdbcDispatcher(std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds);
  ~KvOdbcDispatcher();
  KvOdbcDispatcher(const KvOdbcDispatcher&) = delete;
  KvOdbcDispatcher& operator=(const KvOdbcDispatcher&) = delete;

  // The operations behind the entry points of the same names (KvOdbcEntryPoints.h).
  SQLRETURN SQLAllocEnv(KvOdbcHandle* environment);
  SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection);
  SQLRETURN SQLConnectWithArchitectureW(KvOdbcHandle connection, std::u16string_view dataSource,
                                        std::u16string_view user, std::u16string_view password,
                                        DsnArchitecture architecture);
  SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement);
  SQLRETURN SQLDisconnect(KvOdbcHandle connection);
  SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option);
  SQLRETURN SQLFreeConnect(KvOdbcHandle connection);
  SQLRETURN SQLFreeEnv(KvOdbcHandle environment);
  SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value);
  SQLRETURN SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER stringLength);
  SQLRETURN SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType);
  SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLWCHAR* state,
                      SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength);
  SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* state,
                           SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                           SQLSMALLINT* textLength);
  SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                             SQLSMALLINT* stringLength);
  SQLRETURN SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                        SQLSMALLINT* stringLength);
  SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength);
  SQLRETURN SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength);
  SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                       SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN SQLFetch(KvOdbcHandle statement);
  SQLRETURN SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                       SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount);
  SQLRETURN SQLMoreResults(KvOdbcHandle statement);
  SQLRETURN SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                             SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value,
                             SQLLEN bufferLength, SQLLEN* indicator);
  SQLRETURN SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                        const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                        SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength);
  SQLRETURN SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount);
  SQLRETURN SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                              SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                              SQLLEN* numericValue);
  SQLRETURN SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);
  SQLRETURN SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                       const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                       SQLSMALLINT tableLength, const SQLWCHAR* tableType, SQLSMALLINT tableTypeLength);

 private:
  // The diagnostic of a call that failed inside the dispatcher (an OdbcCallError); the handle's
  // only record until its next call. SQLError takes it, as it takes what it returns.
  struct OwnDiagnostic {
    std::string state;
    std::string message;
    SQLINTEGER nativeError = 0;
    bool taken = false;
  };
  // A back end and a handle of that back end.
  struct Binding {
    IKvOdbcBackEnd* backEnd = nullptr;
    KvOdbcHandle handle;
  };
  // One back-end environment, shared by the connections of one environment that connect
  // through the same back end; freed once, after the last of them lets it go.
  struct BackEndEnvironment {
    IKvOdbcBackEnd* backEnd = nullptr;
    KvOdbcHandle handle;
    KvOdbcHandle owner;            // the dispatcher's environment handle
    std::size_t connections = 0;   // connections bound to it, or binding
    bool freed = false;
  };
  struct PendingConnectOption {
    SQLUSMALLINT option = 0;
    SQLULEN value = 0;
  };
  struct EnvironmentRecord {
    std::vector<std::shared_ptr<BackEndEnvironment>> backEndEnvironments;
    std::optional<OwnDiagnostic> diagnostic;
  };
  struct ConnectionRecord {
    IKvOdbcBackEnd* backEnd = nullptr;  // none while not connected
    KvOdbcHandle backEndHandle;
    KvOdbcHandle environment;
    std::shared_ptr<BackEndEnvironment> backEndEnvironment;
    std::vector<PendingConnectOption> pendingOptions;
    std::optional<OwnDiagnostic> diagnostic;
  };
  struct StatementRecord {
    KvOdbcHandle connection;
    IKvOdbcBackEnd* backEnd = nullptr;
    KvOdbcHandle backEndHandle;
    std::optional<OwnDiagnostic> diagnostic;
  };
  // What an unbinding leaves to free outside the mutex: the back-end connection, then, when it
  // was the last user, the back-end environment.
  struct ReleasedBinding {
    Binding connection;
    Binding environment;
  };

  // Runs a call on `handle`, of `handleType`: the handle's own diagnostic goes first, and an
  // OdbcCallError becomes -1 with that error as the handle's own diagnostic.
  template <typename Body>
  SQLRETURN Guarded(SQLSMALLINT handleType, KvOdbcHandle handle, Body&& body);
  // Runs a diagnostic call, which neither clears nor posts diagnostics: an OdbcCallError is -1.
  template <typename Body>
  SQLRETURN GuardedDiagnosticCall(Body&& body);
  [[noreturn]] void HandleFatalException(std::exception_ptr exception);

  IKvOdbcBackEnd& FindBackEnd(DsnArchitecture architecture) const;
  KvOdbcHandle TakeNextHandle();
  EnvironmentRecord& LookUpEnvironment(KvOdbcHandle environment);
  ConnectionRecord& LookUpConnection(KvOdbcHandle connection);
  Binding FindConnectionBinding(KvOdbcHandle connection);
  Binding FindStatementBinding(KvOdbcHandle statement);
  Binding ResolveDiagnosticBinding(SQLSMALLINT handleType, KvOdbcHandle handle);

  std::shared_ptr<BackEndEnvironment> AcquireBackEndEnvironment(KvOdbcHandle connection, IKvOdbcBackEnd& backEnd);
  Binding ReleaseBackEndEnvironmentLocked(const std::shared_ptr<BackEndEnvironment>& shared);
  void ReleaseBackEndEnvironment(const std::shared_ptr<BackEndEnvironment>& shared);
  std::vector<PendingConnectOption> BindConnection(KvOdbcHandle connection, IKvOdbcBackEnd& backEnd,
                                                   KvOdbcHandle backEndConnection,
                                                   std::shared_ptr<BackEndEnvironment> shared);
  ReleasedBinding UnbindConnectionLocked(KvOdbcHandle connection, ConnectionRecord& record);
  SQLRETURN ReleaseEarlierBinding(KvOdbcHandle connection);
  static void FreeReleased(const ReleasedBinding& released);
  // Under the mutex: where a handle's own diagnostic is kept; none for an unknown handle.
  std::optional<OwnDiagnostic>* OwnDiagnosticLocked(SQLSMALLINT handleType, KvOdbcHandle handle);
  void SetOwnDiagnostic(SQLSMALLINT handleType, KvOdbcHandle handle, std::optional<OwnDiagnostic> diagnostic);
  // A copy of the handle's own diagnostic, if its last call ended in one; `take` marks it taken
  // (SQLError) after the copy.
  std::optional<OwnDiagnostic> FindOwnDiagnostic(SQLSMALLINT handleType, KvOdbcHandle handle, bool take);
  SQLRETURN RouteDiagRec(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* state,
                         SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                         SQLSMALLINT* textLength);

  std::vector<std::unique_ptr<IKvOdbcBackEnd>> backEnds_;
  std::uint64_t nextHandle_ = 1;
  std::unordered_map<KvOdbcHandle, EnvironmentRecord> environments_;
  std::unordered_map<KvOdbcHandle, ConnectionRecord> connections_;
  std::unordered_map<KvOdbcHandle, StatementRecord> statements_;
  std::mutex mutex_;
};

}  // namespace Kelvarin

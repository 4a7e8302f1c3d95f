// An ODBC driver for tests whose connections a test can drop as a server drops them: it hands
// every call on to the tdlite driver, except that once KvTestDropConnections() has been called
// the connections open at that moment answer SQLGetInfo with SQL_ERROR, as a connection does
// whose server has gone. Disconnecting and freeing them still works.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <dlfcn.h>

#include <mutex>
#include <set>
#include <stdexcept>

namespace {

// The static is initialised on the first call, once even when several threads arrive together. If
// the load throws, the static stays uninitialised and the next call tries again. The handle is
// never closed, so function pointers taken from it stay valid until the process ends.
void* TdLiteLibrary() {
  static void* library = [] {
    // RTLD_NOW makes an unresolved function symbol fail here rather than in the middle of a later
    // call. RTLD_LOCAL keeps the driver's SQL functions, which bear the same names as the ones
    // exported below, out of the symbol lookup of other libraries.
    void* handle = ::dlopen(TDLITE_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    // dlerror() gives the text of the latest failure, so it has to be read before another dl call.
    if (handle == nullptr) throw std::runtime_error(::dlerror());
    return handle;
  }();
  return library;
}

// Looks the name up through the driver's own handle, so it finds the driver's function and not the
// one of the same name defined here; a lookup in the global scope could make a forwarder call
// itself. The cast is unchecked: Function has to be the true signature of the name, which is why
// callers derive it from the ODBC header with decltype.
template <typename Function>
Function* Real(const char* name) {
  auto* function = reinterpret_cast<Function*>(::dlsym(TdLiteLibrary(), name));
  if (function == nullptr) throw std::runtime_error(std::string("the tdlite driver has no ") + name);
  return function;
}

// The handles that SQLConnectW has connected and SQLDisconnect has not yet taken out. A handle
// enters dropped only by being copied from open and leaves both together on disconnecting, so
// dropped stays a subset of open. The one mutex guards both sets and has to be held for any access
// to either.
struct Connections {
  std::mutex mutex;
  std::set<SQLHDBC> open;
  std::set<SQLHDBC> dropped;
};

// One instance serves all the exported functions; it is built on first use, so it does not depend
// on the order in which static objects are initialised.
Connections& TheConnections() {
  static Connections connections;
  return connections;
}

// The answer holds for the moment of the check: the lock is released on return, so a drop that
// comes just afterwards does not stop a call already on its way to the driver. A handle that was
// never connected counts as not dropped.
bool IsDropped(SQLHDBC connection) {
  Connections& c = TheConnections();
  std::lock_guard lock(c.mutex);
  return c.dropped.count(connection) > 0;
}

}  // namespace

// Defines an exported function that passes its arguments on unchanged. Both lists come with their
// parentheses, so "real arguments" becomes a call: KV_FORWARD(SQLFetch, (SQLHSTMT statement),
// (statement)) defines SQLFetch(SQLHSTMT statement), which returns real(statement). The static
// looks the driver's function up on the first call and keeps the pointer for later ones.
#define KV_FORWARD(name, parameters, arguments)                           \
  SQLRETURN SQL_API name parameters {                                     \
    static auto* real = Real<decltype(::name)>(#name);                    \
    return real arguments;                                                \
  }

extern "C" {

// The C linkage and default visibility let the function be found by its plain name in the loaded
// library. It marks a snapshot: with A and B open, a call marks these two, and a connection C made
// afterwards still answers. A second call without new connections changes nothing.
__attribute__((visibility("default"))) void KvTestDropConnections() {
  Connections& c = TheConnections();
  std::lock_guard lock(c.mutex);
  c.dropped.insert(c.open.begin(), c.open.end());
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC connection, SQLWCHAR* dataSource, SQLSMALLINT dataSourceLength, SQLWCHAR* user,
                              SQLSMALLINT userLength, SQLWCHAR* password, SQLSMALLINT passwordLength) {
  static auto* real = Real<decltype(::SQLConnectW)>("SQLConnectW");
  const SQLRETURN code = real(connection, dataSource, dataSourceLength, user, userLength, password, passwordLength);
  // SQL_SUCCEEDED accepts SQL_SUCCESS_WITH_INFO as well as SQL_SUCCESS. A failed attempt leaves
  // both sets as they were.
  if (SQL_SUCCEEDED(code)) {
    Connections& c = TheConnections();
    std::lock_guard lock(c.mutex);
    c.open.insert(connection);
    // A handle that connects counts as new, so a mark left on the same handle value must not make
    // it fail at once.
    c.dropped.erase(connection);
  }
  return code;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC connection) {
  static auto* real = Real<decltype(::SQLDisconnect)>("SQLDisconnect");
  {
    // The block ends the lock before the driver is called, so a slow disconnect does not hold up
    // calls on other connections. Both entries go, since the handle may later be connected again
    // or its value be given to another connection.
    Connections& c = TheConnections();
    std::lock_guard lock(c.mutex);
    c.open.erase(connection);
    c.dropped.erase(connection);
  }
  return real(connection);
}

// For a dropped connection the driver is not called at all: value and stringLength stay unwritten,
// and this call adds no diagnostic record in the driver.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC connection, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT length,
                              SQLSMALLINT* stringLength) {
  static auto* real = Real<decltype(::SQLGetInfoW)>("SQLGetInfoW");
  if (IsDropped(connection)) return SQL_ERROR;
  return real(connection, type, value, length, stringLength);
}

// The narrow form makes the same check as the wide one, so a dropped connection refuses the
// question whichever form it arrives in.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC connection, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT length,
                             SQLSMALLINT* stringLength) {
  static auto* real = Real<decltype(::SQLGetInfo)>("SQLGetInfo");
  if (IsDropped(connection)) return SQL_ERROR;
  return real(connection, type, value, length, stringLength);
}

// The handles passed here are the driver's own, so none needs translating. None of these
// forwarders looks at the dropped set: a statement on a dropped connection still reaches the
// driver.
KV_FORWARD(SQLAllocHandle, (SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output), (type, input, output))
KV_FORWARD(SQLFreeHandle, (SQLSMALLINT type, SQLHANDLE handle), (type, handle))
KV_FORWARD(SQLSetEnvAttr, (SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length),
           (environment, attribute, value, length))
KV_FORWARD(SQLGetEnvAttr,
           (SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, SQLINTEGER* stringLength),
           (environment, attribute, value, length, stringLength))
KV_FORWARD(SQLSetConnectAttrW, (SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length),
           (connection, attribute, value, length))
KV_FORWARD(SQLGetConnectAttrW,
           (SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, SQLINTEGER* stringLength),
           (connection, attribute, value, length, stringLength))
KV_FORWARD(SQLSetStmtAttrW, (SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length),
           (statement, attribute, value, length))
KV_FORWARD(SQLGetStmtAttrW,
           (SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, SQLINTEGER* stringLength),
           (statement, attribute, value, length, stringLength))
KV_FORWARD(SQLExecDirectW, (SQLHSTMT statement, SQLWCHAR* text, SQLINTEGER length), (statement, text, length))
KV_FORWARD(SQLPrepareW, (SQLHSTMT statement, SQLWCHAR* text, SQLINTEGER length), (statement, text, length))
KV_FORWARD(SQLExecute, (SQLHSTMT statement), (statement))
KV_FORWARD(SQLBindCol,
           (SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value, SQLLEN length,
            SQLLEN* indicator),
           (statement, column, type, value, length, indicator))
KV_FORWARD(SQLBindParameter,
           (SQLHSTMT statement, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
            SQLULEN size, SQLSMALLINT digits, SQLPOINTER value, SQLLEN length, SQLLEN* indicator),
           (statement, parameter, ioType, cType, sqlType, size, digits, value, length, indicator))
KV_FORWARD(SQLFetch, (SQLHSTMT statement), (statement))
KV_FORWARD(SQLGetData,
           (SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER value, SQLLEN length,
            SQLLEN* indicator),
           (statement, column, type, value, length, indicator))
KV_FORWARD(SQLFreeStmt, (SQLHSTMT statement, SQLUSMALLINT option), (statement, option))
KV_FORWARD(SQLCloseCursor, (SQLHSTMT statement), (statement))
KV_FORWARD(SQLCancel, (SQLHSTMT statement), (statement))
KV_FORWARD(SQLNumResultCols, (SQLHSTMT statement, SQLSMALLINT* count), (statement, count))
KV_FORWARD(SQLNumParams, (SQLHSTMT statement, SQLSMALLINT* count), (statement, count))
KV_FORWARD(SQLRowCount, (SQLHSTMT statement, SQLLEN* count), (statement, count))
KV_FORWARD(SQLMoreResults, (SQLHSTMT statement), (statement))
KV_FORWARD(SQLEndTran, (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion), (type, handle, completion))
KV_FORWARD(SQLDescribeColW,
           (SQLHSTMT statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT length, SQLSMALLINT* nameLength,
            SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable),
           (statement, column, name, length, nameLength, type, size, digits, nullable))
KV_FORWARD(SQLColAttributeW,
           (SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text, SQLSMALLINT length,
            SQLSMALLINT* textLength, SQLLEN* number),
           (statement, column, field, text, length, textLength, number))
KV_FORWARD(SQLGetDiagRecW,
           (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state, SQLINTEGER* nativeError,
            SQLWCHAR* message, SQLSMALLINT length, SQLSMALLINT* messageLength),
           (type, handle, record, state, nativeError, message, length, messageLength))
KV_FORWARD(SQLGetDiagFieldW,
           (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
            SQLSMALLINT length, SQLSMALLINT* valueLength),
           (type, handle, record, field, value, length, valueLength))

}  // extern "C"

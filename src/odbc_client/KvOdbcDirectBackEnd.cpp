/*
 * Forwards ODBC calls made through the back-end interface to driver manager functions found at run
 * time. The constructor opens the two libraries and fills one table of typed function pointers,
 * which the other methods then only read. A call checks its table slot, turns handles into native
 * pointers, invokes the function and hands the return code back unchanged. A missing library
 * therefore fails construction, while a missing function fails only the call that needs it. ODBC
 * errors travel as return codes, and exceptions are kept for libraries or functions that are
 * absent.
 */
#include "odbc_client/KvOdbcDirectBackEnd.h"

#include <dlfcn.h>
#include <odbcinst.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace Kelvarin {

// Every entry point the back end takes from the driver manager, in table order. Four of them
// (SQLConnectA, SQLDataSourcesA, SQLDriverConnectW, SQLFreeHandle) are loaded but used by no slot.
#define KV_ODBC_FUNCTIONS(X)                                                                          \
  X(SQLAllocConnect) X(SQLAllocEnv) X(SQLAllocStmt) X(SQLBindCol) X(SQLBindParameter) X(SQLCancel)    \
  X(SQLColAttributesW) X(SQLColumnsA) X(SQLColumnsW) X(SQLConfigDataSourceW) X(SQLConnectA)           \
  X(SQLConnectW) X(SQLDataSourcesA) X(SQLDataSourcesW) X(SQLDescribeColA) X(SQLDescribeColW)          \
  X(SQLDescribeParam) X(SQLDriversW) X(SQLDisconnect) X(SQLDriverConnectW) X(SQLEndTran) X(SQLErrorA) \
  X(SQLErrorW) X(SQLExecDirectA) X(SQLExecDirectW) X(SQLFetch) X(SQLFreeConnect) X(SQLFreeEnv)        \
  X(SQLFreeHandle) X(SQLFreeStmt) X(SQLGetConnectAttrW) X(SQLGetData) X(SQLGetDiagFieldA)             \
  X(SQLGetDiagFieldW) X(SQLGetDiagRecA) X(SQLGetDiagRecW) X(SQLGetInfoA) X(SQLGetInfoW)               \
  X(SQLInstallerErrorW)                                                                               \
  X(SQLMoreResults) X(SQLNumParams) X(SQLNumResultCols) X(SQLPrepareW) X(SQLRowCount)                 \
  X(SQLSetConnectAttrW) X(SQLSetConnectOptionW) X(SQLSetStmtAttrW) X(SQLTablesW)

// One slot per name in the list above, plus the two library handles the slots were looked up in.
// The slots are usable only while those libraries stay open.
struct OdbcFunctionTable {
#define KV_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
  // For SQLFetch this expands to a member SQLFetch of type decltype(&::SQLFetch), starting as
  // null. The operand of decltype is never evaluated, so the header's prototype gives the type
  // without making the linker look for the function.
  KV_ODBC_FUNCTIONS(KV_DECLARE_ENTRY)
#undef KV_DECLARE_ENTRY
  void* odbcModule = nullptr;
  void* installerModule = nullptr;
};

namespace {

constexpr const char* kOdbcLibrary = "libodbc.so.2";
constexpr const char* kInstallerLibrary = "libodbcinst.so.2";

// dlerror hands out the latest failure once and then forgets it, so call this directly after the
// failing call and only once. The result is a string of its own because later loader calls may
// overwrite the loader's text.
std::string LastLoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "unknown error";
}

// A name exported by both libraries is taken from the driver manager proper.
void* FindEntry(const OdbcFunctionTable& table, const char* name) {
  // A null result here only means that the search goes on in the installer library. If that fails
  // too, the caller gets null and no error is raised at this point.
  if (void* entry = ::dlsym(table.odbcModule, name)) return entry;
  return ::dlsym(table.installerModule, name);
}

// Passes a table slot through with its exact function type, so the result can be called at once
// with checked arguments.
template <typename Function>
Function Require(Function function, const char* name) {
  // The test runs at each call because the constructor accepts null slots. Without it, a function
  // that the installed driver manager lacks would be a jump through a null pointer instead of an
  // error that names it.
  if (function == nullptr) {
    throw std::runtime_error(std::string("The ODBC driver manager does not provide ") + name);
  }
  return function;
}

// Converts in the direction of the driver manager; the allocating methods use FromPointer for the
// way back.
SQLHANDLE Native(KvOdbcHandle handle) { return handle.ToPointer(); }

// The length of a null-terminated text for the driver manager. Its SQLConnectW reads past the
// terminator of a text given with SQL_NTS, so connect texts go with their counted length.
SQLSMALLINT CountedLength(const SQLWCHAR* text) {
  // A null text has no characters to count, so it goes on as a null pointer with SQL_NTS. An empty
  // text differs: it is passed with length 0.
  if (text == nullptr) return SQL_NTS;
  // Counts SQLWCHAR units, not bytes, and leaves out the terminator: a text of "abc" gives 3.
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  // The length parameter is a 16-bit signed number, so the count stops at 32767. A text of 40000
  // units is passed as 32767; a plain cast would turn 40000 into -25536, and negative lengths are
  // not counts.
  return static_cast<SQLSMALLINT>(std::min<std::size_t>(length, std::numeric_limits<SQLSMALLINT>::max()));
}

// The driver manager's prototypes take texts that it only reads as non-const pointers.
template <typename Char>
Char* Writable(const Char* text) {
  // Use this only for arguments that the called function reads. Writing through the result would
  // be undefined behaviour if the caller's text is really constant.
  return const_cast<Char*>(text);
}

}  // namespace

// Works only inside members of the class, since it reads functions_. KV_ENTRY(SQLFetch) becomes
// Require(functions_->SQLFetch, "SQLFetch"), so the slot and the name in the error text cannot
// drift apart.
#define KV_ENTRY(name) Require(functions_->name, #name)

KvOdbcDirectBackEnd::KvOdbcDirectBackEnd() : functions_(std::make_unique<OdbcFunctionTable>()) {
  // RTLD_NOW resolves the library's undefined symbols now, so an unusable library fails here with
  // a reason rather than in the middle of a later call. RTLD_LOCAL keeps its symbols from being
  // used to resolve those of libraries loaded afterwards.
  functions_->odbcModule = ::dlopen(kOdbcLibrary, RTLD_NOW | RTLD_LOCAL);
  if (functions_->odbcModule == nullptr) {
    throw std::runtime_error(std::string("Error loading ") + kOdbcLibrary + ": " + LastLoaderError());
  }
  functions_->installerModule = ::dlopen(kInstallerLibrary, RTLD_NOW | RTLD_LOCAL);
  if (functions_->installerModule == nullptr) {
    // The reason is saved before dlclose, which is itself a loader call and may replace the
    // pending message. The first library has to be closed by hand because no destructor runs for
    // an object whose constructor throws; the table itself is freed by its unique_ptr.
    std::string reason = LastLoaderError();
    ::dlclose(functions_->odbcModule);
    throw std::runtime_error(std::string("Error loading ") + kInstallerLibrary + ": " + reason);
  }
// dlsym returns an untyped pointer, and the cast gives it the type declared for the slot. A name
// found in neither library leaves null in its slot.
#define KV_LOAD_ENTRY(name) \
  functions_->name = reinterpret_cast<decltype(functions_->name)>(FindEntry(*functions_, #name));
  // This has to follow both dlopen calls, because FindEntry searches through both handles in the
  // table.
  KV_ODBC_FUNCTIONS(KV_LOAD_ENTRY)
#undef KV_LOAD_ENTRY
}

// Both handles are valid here, since a constructor that failed to open either library leaves no
// object to destroy. The slots must not be called afterwards, so work on ODBC handles obtained
// through this object has to be over by then.
KvOdbcDirectBackEnd::~KvOdbcDirectBackEnd() {
  ::dlclose(functions_->odbcModule);
  ::dlclose(functions_->installerModule);
}

DsnArchitecture KvOdbcDirectBackEnd::GetArchitecture() const { return DsnArchitecture::Bits64; }

// The item count makes no difference: buffers go to the driver manager by pointer and are not
// packed into a message that could have a largest size.
std::optional<std::uint64_t> KvOdbcDirectBackEnd::GetMaxPayloadSize(std::uint16_t) const { return std::nullopt; }

// The handle comes by value, so the caller's copy keeps its old value and must not be used again
// after a successful call.
SQLRETURN KvOdbcDirectBackEnd::SQLFreeEnv(KvOdbcHandle environment) {
  return KV_ENTRY(SQLFreeEnv)(Native(environment));
}

SQLRETURN KvOdbcDirectBackEnd::SQLFreeConnect(KvOdbcHandle connection) {
  return KV_ENTRY(SQLFreeConnect)(Native(connection));
}

SQLRETURN KvOdbcDirectBackEnd::SQLAllocEnv(KvOdbcHandle* environment) {
  // Starting from null gives the caller a defined handle even when the driver manager fails
  // without writing one.
  SQLHENV native = SQL_NULL_HENV;
  // The result is kept while the handle is converted, because the output is written on failure as
  // well as on success. The caller must pass a valid address and judge the outcome by the return
  // code.
  SQLRETURN result = KV_ENTRY(SQLAllocEnv)(&native);
  *environment = KvOdbcHandle::FromPointer(native);
  return result;
}

SQLRETURN KvOdbcDirectBackEnd::SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) {
  // The null start serves the same purpose as in SQLAllocEnv: the conversion below never reads an
  // unset variable.
  SQLHDBC native = SQL_NULL_HDBC;
  SQLRETURN result = KV_ENTRY(SQLAllocConnect)(Native(environment), &native);
  *connection = KvOdbcHandle::FromPointer(native);
  return result;
}

SQLRETURN KvOdbcDirectBackEnd::SQLConnectW(KvOdbcHandle connection, const SQLWCHAR* dataSource,
                                           const SQLWCHAR* user, const SQLWCHAR* password) {
  // The three lengths are worked out separately. A data source "Sales" with a null user and an
  // empty password is sent with the lengths 5, SQL_NTS and 0.
  return KV_ENTRY(SQLConnectW)(Native(connection), Writable(dataSource), CountedLength(dataSource), Writable(user),
                               CountedLength(user), Writable(password), CountedLength(password));
}

SQLRETURN KvOdbcDirectBackEnd::SQLDisconnect(KvOdbcHandle connection) {
  return KV_ENTRY(SQLDisconnect)(Native(connection));
}

// The option decides what is released. SQL_DROP ends the statement handle itself, while SQL_CLOSE,
// SQL_UNBIND and SQL_RESET_PARAMS leave it usable.
SQLRETURN KvOdbcDirectBackEnd::SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) {
  return KV_ENTRY(SQLFreeStmt)(Native(statement), option);
}

SQLRETURN KvOdbcDirectBackEnd::SQLDataSourcesW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* name,
                                               SQLSMALLINT nameBufferLength, SQLSMALLINT* nameLength,
                                               SQLWCHAR* description, SQLSMALLINT descriptionBufferLength,
                                               SQLSMALLINT* descriptionLength) {
  // The position in the list belongs to the environment on the driver manager's side; nothing is
  // remembered here. The buffer lengths count characters, not bytes.
  return KV_ENTRY(SQLDataSourcesW)(Native(environment), direction, name, nameBufferLength, nameLength, description,
                                   descriptionBufferLength, descriptionLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) {
  // As with the other allocations, the caller receives a null statement if the driver manager
  // writes none.
  SQLHSTMT native = SQL_NULL_HSTMT;
  SQLRETURN result = KV_ENTRY(SQLAllocStmt)(Native(connection), &native);
  *statement = KvOdbcHandle::FromPointer(native);
  return result;
}

// Row data does not pass through this method: the driver puts it into the buffers set by
// SQLBindCol, or it is read afterwards with SQLGetData.
SQLRETURN KvOdbcDirectBackEnd::SQLFetch(KvOdbcHandle statement) { return KV_ENTRY(SQLFetch)(Native(statement)); }

SQLRETURN KvOdbcDirectBackEnd::SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) {
  return KV_ENTRY(SQLRowCount)(Native(statement), rowCount);
}

// Leaves the current result set for the next one, so rows not yet fetched from the current one are
// lost.
SQLRETURN KvOdbcDirectBackEnd::SQLMoreResults(KvOdbcHandle statement) {
  return KV_ENTRY(SQLMoreResults)(Native(statement));
}

SQLRETURN KvOdbcDirectBackEnd::SQLCancel(KvOdbcHandle statement) { return KV_ENTRY(SQLCancel)(Native(statement)); }

SQLRETURN KvOdbcDirectBackEnd::SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) {
  return KV_ENTRY(SQLNumResultCols)(Native(statement), columnCount);
}

// Depending on the option, the value is a number or the address of a text carried in an integer.
// It is forwarded without being interpreted.
SQLRETURN KvOdbcDirectBackEnd::SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) {
  return KV_ENTRY(SQLSetConnectOptionW)(Native(connection), option, value);
}

SQLRETURN KvOdbcDirectBackEnd::SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                                         SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // The driver manager reports on the most specific handle given: the statement before the
  // connection, the connection before the environment. Each call takes the record it returns off
  // the list, so repeated calls walk through the errors.
  return KV_ENTRY(SQLErrorW)(Native(environment), Native(connection), Native(statement), state, nativeError, message,
                             bufferLength, textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLErrorA(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                                         SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return KV_ENTRY(SQLErrorA)(Native(environment), Native(connection), Native(statement), state, nativeError, message,
                             bufferLength, textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLExecDirectA(KvOdbcHandle statement, const SQLCHAR* text, SQLINTEGER textLength) {
  // The length goes through as given, either a count or SQL_NTS. Unlike the connect texts,
  // statement texts are not counted here.
  return KV_ENTRY(SQLExecDirectA)(Native(statement), Writable(text), textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  return KV_ENTRY(SQLExecDirectW)(Native(statement), Writable(text), textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                          SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  // The buffer and indicator addresses are remembered beyond this call and written by later
  // fetches. Both must stay valid until the column is unbound or the statement is dropped.
  return KV_ENTRY(SQLBindCol)(Native(statement), column, cType, buffer, bufferLength, indicator);
}

SQLRETURN KvOdbcDirectBackEnd::SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                                SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                                SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                                SQLLEN* indicator) {
  // Binding stores only addresses; the value and indicator are read when the statement is
  // executed. They must still be alive then, and a change made before execution takes effect.
  return KV_ENTRY(SQLBindParameter)(Native(statement), parameter, ioType, cType, sqlType, columnSize, decimalDigits,
                                    value, bufferLength, indicator);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetInfoA(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  return KV_ENTRY(SQLGetInfoA)(Native(connection), infoType, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                           SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  // The information type decides whether the value receives a number or a text. For a text the
  // buffer length counts bytes even in this wide version, so 64 two-byte characters need 128.
  return KV_ENTRY(SQLGetInfoW)(Native(connection), infoType, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog,
                                           SQLSMALLINT catalogLength, const SQLWCHAR* schema,
                                           SQLSMALLINT schemaLength, const SQLWCHAR* table, SQLSMALLINT tableLength,
                                           const SQLWCHAR* column, SQLSMALLINT columnLength) {
  // The name arguments only filter, and the answer is a result set on the statement, to be read
  // with SQLFetch like that of a query.
  return KV_ENTRY(SQLColumnsW)(Native(statement), Writable(catalog), catalogLength, Writable(schema), schemaLength,
                               Writable(table), tableLength, Writable(column), columnLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLColumnsA(KvOdbcHandle statement, const SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                           const SQLCHAR* schema, SQLSMALLINT schemaLength, const SQLCHAR* table,
                                           SQLSMALLINT tableLength, const SQLCHAR* column, SQLSMALLINT columnLength) {
  return KV_ENTRY(SQLColumnsA)(Native(statement), Writable(catalog), catalogLength, Writable(schema), schemaLength,
                               Writable(table), tableLength, Writable(column), columnLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLDescribeParam(KvOdbcHandle statement, SQLUSMALLINT parameter,
                                                SQLSMALLINT* sqlType, SQLULEN* size, SQLSMALLINT* decimalDigits,
                                                SQLSMALLINT* nullable) {
  return KV_ENTRY(SQLDescribeParam)(Native(statement), parameter, sqlType, size, decimalDigits, nullable);
}

SQLRETURN KvOdbcDirectBackEnd::SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  return KV_ENTRY(SQLPrepareW)(Native(statement), Writable(text), textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column,
                                                 SQLUSMALLINT descriptorType, SQLPOINTER text,
                                                 SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                                                 SQLLEN* numericValue) {
  // The descriptor type decides which output is filled: text for character attributes,
  // numericValue for the others.
  return KV_ENTRY(SQLColAttributesW)(Native(statement), column, descriptorType, text, bufferLength, textLength,
                                     numericValue);
}

SQLRETURN KvOdbcDirectBackEnd::SQLDescribeColA(KvOdbcHandle statement, SQLUSMALLINT column, SQLCHAR* name,
                                               SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                               SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                               SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  return KV_ENTRY(SQLDescribeColA)(Native(statement), column, name, bufferLength, nameLength, sqlType, columnSize,
                                   decimalDigits, nullable);
}

SQLRETURN KvOdbcDirectBackEnd::SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name,
                                               SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                               SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                               SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  // The name buffer length counts characters here. The reported length is that of the full name,
  // so a value not below the buffer length means that the name was cut.
  return KV_ENTRY(SQLDescribeColW)(Native(statement), column, name, bufferLength, nameLength, sqlType, columnSize,
                                   decimalDigits, nullable);
}

SQLRETURN KvOdbcDirectBackEnd::SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                          const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                          SQLSMALLINT tableLength, const SQLWCHAR* tableType,
                                          SQLSMALLINT tableTypeLength) {
  // The list of tables comes back as a result set on the statement, so a cursor still open on it
  // has to be closed first.
  return KV_ENTRY(SQLTablesW)(Native(statement), Writable(catalog), catalogLength, Writable(schema), schemaLength,
                              Writable(table), tableLength, Writable(tableType), tableTypeLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                              SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                              SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // Records are numbered from 1, and reading one does not remove it, in contrast to SQLErrorW. The
  // handle type must describe the handle that is passed, because the pointer alone does not tell
  // its kind.
  return KV_ENTRY(SQLGetDiagRecW)(handleType, Native(handle), record, state, nativeError, message, bufferLength,
                                  textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetDiagRecA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                              SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                              SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return KV_ENTRY(SQLGetDiagRecA)(handleType, Native(handle), record, state, nativeError, message, bufferLength,
                                  textLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                                SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                                SQLSMALLINT* stringLength) {
  // Record number 0 addresses the header fields, and numbers from 1 the single diagnostic records.
  // The identifier determines what type the value buffer must have.
  return KV_ENTRY(SQLGetDiagFieldW)(handleType, Native(handle), record, identifier, value, bufferLength,
                                    stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetDiagFieldA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                                SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                                SQLSMALLINT* stringLength) {
  return KV_ENTRY(SQLGetDiagFieldA)(handleType, Native(handle), record, identifier, value, bufferLength,
                                    stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLSetStmtAttrW(KvOdbcHandle statement, SQLINTEGER attribute, SQLPOINTER value,
                                               SQLINTEGER stringLength) {
  // Integer attributes travel inside the pointer argument itself, so the value must not be
  // dereferenced or tested for null here.
  return KV_ENTRY(SQLSetStmtAttrW)(Native(statement), attribute, value, stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLDriversW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* description,
                                           SQLSMALLINT descriptionBufferLength, SQLSMALLINT* descriptionLength,
                                           SQLWCHAR* attributes, SQLSMALLINT attributesBufferLength,
                                           SQLSMALLINT* attributesLength) {
  // The attributes of a driver arrive as several null-terminated texts in a row, closed by an
  // additional null. The reported length, not the first terminator, tells where they end.
  return KV_ENTRY(SQLDriversW)(Native(environment), direction, description, descriptionBufferLength,
                               descriptionLength, attributes, attributesBufferLength, attributesLength);
}

BOOL KvOdbcDirectBackEnd::SQLConfigDataSourceW(HWND window, WORD request, LPCWSTR driver, LPCWSTR attributes) {
  // An installer function, so its slot is normally filled by the second lookup in FindEntry. It
  // takes its texts as const, which is why Writable is not needed.
  return KV_ENTRY(SQLConfigDataSourceW)(window, request, driver, attributes);
}

SQLRETURN KvOdbcDirectBackEnd::SQLInstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message,
                                                  WORD bufferLength, WORD* messageLength) {
  return KV_ENTRY(SQLInstallerErrorW)(errorNumber, errorCode, message, bufferLength, messageLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) {
  // With an environment handle the commit or rollback covers all connections of that environment,
  // with a connection handle just the one.
  return KV_ENTRY(SQLEndTran)(handleType, Native(handle), completionType);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                                  SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
  return KV_ENTRY(SQLGetConnectAttrW)(Native(connection), attribute, value, bufferLength, stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                                  SQLINTEGER stringLength) {
  // As with statement attributes, the value is either a number held in the pointer or a real
  // address, depending on the attribute.
  return KV_ENTRY(SQLSetConnectAttrW)(Native(connection), attribute, value, stringLength);
}

SQLRETURN KvOdbcDirectBackEnd::SQLNumParams(KvOdbcHandle statement, SQLSMALLINT* parameterCount) {
  return KV_ENTRY(SQLNumParams)(Native(statement), parameterCount);
}

SQLRETURN KvOdbcDirectBackEnd::SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType,
                                          SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
  // Repeated calls for the same column continue where the last one stopped. Ten narrow characters
  // read as SQL_C_CHAR into a 5-byte buffer arrive as 4, 4 and 2 characters, each piece with its
  // terminator.
  return KV_ENTRY(SQLGetData)(Native(statement), column, cType, buffer, bufferLength, indicator);
}

#undef KV_ENTRY

}  // namespace Kelvarin

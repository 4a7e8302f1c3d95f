/*
 * Gives callers of the back-end interface an implementation that runs in their own process.
 * Constructing the object makes the ODBC calls available, and destroying it closes the libraries
 * behind them, so it must outlive the environments, connections and statements obtained through
 * it. Handles cross the interface as KvOdbcHandle values and are converted on each call; the
 * object keeps no list of them. The only state is the table of loaded functions, which no method
 * changes after construction.
 */
#pragma once
// The in-process back end: the ODBC calls of 64-bit data sources go straight to the system's
// driver manager, loaded at run time (libodbc.so.2 and libodbcinst.so.2) with its entry points
// taken by name. The program has no link-time dependency on either library.

#include <memory>

#include "odbc_client/IKvOdbcBackEnd.h"

namespace Kelvarin {

// Declared but not defined here, so that users of this header do not see the library handles or
// function pointer types. The definition is in the source file.
struct OdbcFunctionTable;

// Adds no locking and no checks of ODBC arguments. A call may throw a runtime error if the driver
// manager lacks the function; other failures show in the return value.
class KvOdbcDirectBackEnd final : public IKvOdbcBackEnd {
 public:
  // Loads both libraries; a library that cannot be loaded is a runtime error naming it.
  KvOdbcDirectBackEnd();
  // Defined in the source file because destroying the unique_ptr needs the complete
  // OdbcFunctionTable, which is only forward-declared here.
  ~KvOdbcDirectBackEnd() override;
  // The destructor closes the library handles, so they must have exactly one owner. With the copy
  // operations deleted and none declared for moving, the object cannot be moved either; hold it by
  // pointer to pass it on.
  KvOdbcDirectBackEnd(const KvOdbcDirectBackEnd&) = delete;
  KvOdbcDirectBackEnd& operator=(const KvOdbcDirectBackEnd&) = delete;

  // Fixed at 64 bits, without asking the driver manager.
  DsnArchitecture GetArchitecture() const override;
  // Returns an empty optional for every item count.
  std::optional<std::uint64_t> GetMaxPayloadSize(std::uint16_t itemCount) const override;

  SQLRETURN SQLFreeEnv(KvOdbcHandle environment) override;
  SQLRETURN SQLFreeConnect(KvOdbcHandle connection) override;
  // The first step of a session: the environment is needed for SQLAllocConnect, the connection for
  // SQLAllocStmt. They are released in the opposite order.
  SQLRETURN SQLAllocEnv(KvOdbcHandle* environment) override;
  SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) override;
  // Takes null-terminated texts without lengths, and each of them may be null.
  SQLRETURN SQLConnectW(KvOdbcHandle connection, const SQLWCHAR* dataSource, const SQLWCHAR* user,
                        const SQLWCHAR* password) override;
  // Ends the session but keeps the connection handle, which still has to go to SQLFreeConnect.
  SQLRETURN SQLDisconnect(KvOdbcHandle connection) override;
  SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) override;
  // Lists one data source per call. The direction selects the first or the next entry, and
  // SQL_NO_DATA marks the end.
  SQLRETURN SQLDataSourcesW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* name,
                            SQLSMALLINT nameBufferLength, SQLSMALLINT* nameLength, SQLWCHAR* description,
                            SQLSMALLINT descriptionBufferLength, SQLSMALLINT* descriptionLength) override;
  SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) override;
  SQLRETURN SQLFetch(KvOdbcHandle statement) override;
  // The driver may report -1 when it does not know the count, as is common for queries.
  SQLRETURN SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) override;
  SQLRETURN SQLMoreResults(KvOdbcHandle statement) override;
  // May be called from another thread while a call on the same statement is running, as no lock
  // here would hold it back.
  SQLRETURN SQLCancel(KvOdbcHandle statement) override;
  // Gives 0 for a statement that produces no result set.
  SQLRETURN SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) override;
  SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) override;
  // Handles that do not matter for the error are passed as null handles.
  SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLWCHAR* state,
                      SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                      SQLSMALLINT* textLength) override;
  SQLRETURN SQLErrorA(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLCHAR* state,
                      SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT bufferLength,
                      SQLSMALLINT* textLength) override;
  SQLRETURN SQLExecDirectA(KvOdbcHandle statement, const SQLCHAR* text, SQLINTEGER textLength) override;
  SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) override;
  // A null buffer removes the binding of the column.
  SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                       SQLLEN bufferLength, SQLLEN* indicator) override;
  SQLRETURN SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                             SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value,
                             SQLLEN bufferLength, SQLLEN* indicator) override;
  SQLRETURN SQLGetInfoA(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                        SQLSMALLINT* stringLength) override;
  SQLRETURN SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                        SQLSMALLINT* stringLength) override;
  SQLRETURN SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                        const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                        SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength) override;
  SQLRETURN SQLColumnsA(KvOdbcHandle statement, const SQLCHAR* catalog, SQLSMALLINT catalogLength,
                        const SQLCHAR* schema, SQLSMALLINT schemaLength, const SQLCHAR* table, SQLSMALLINT tableLength,
                        const SQLCHAR* column, SQLSMALLINT columnLength) override;
  // Parameters are numbered from 1, and the statement must have been prepared. Not every driver
  // can describe parameters, so callers need to cope with an error code.
  SQLRETURN SQLDescribeParam(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT* sqlType, SQLULEN* size,
                             SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
  // This class has no SQLExecute. Prepared text serves to ask about parameters and columns, while
  // SQLExecDirectA and SQLExecDirectW run statements.
  SQLRETURN SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) override;
  SQLRETURN SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                              SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                              SQLLEN* numericValue) override;
  SQLRETURN SQLDescribeColA(KvOdbcHandle statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
  SQLRETURN SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                            SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) override;
  SQLRETURN SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                       const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                       SQLSMALLINT tableLength, const SQLWCHAR* tableType, SQLSMALLINT tableTypeLength) override;
  // Ask for records 1, 2 and so on until SQL_NO_DATA is returned.
  SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* state,
                           SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                           SQLSMALLINT* textLength) override;
  SQLRETURN SQLGetDiagRecA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLCHAR* state,
                           SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT bufferLength,
                           SQLSMALLINT* textLength) override;
  SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                             SQLSMALLINT* stringLength) override;
  SQLRETURN SQLGetDiagFieldA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                             SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                             SQLSMALLINT* stringLength) override;
  SQLRETURN SQLSetStmtAttrW(KvOdbcHandle statement, SQLINTEGER attribute, SQLPOINTER value,
                            SQLINTEGER stringLength) override;
  SQLRETURN SQLDriversW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* description,
                        SQLSMALLINT descriptionBufferLength, SQLSMALLINT* descriptionLength, SQLWCHAR* attributes,
                        SQLSMALLINT attributesBufferLength, SQLSMALLINT* attributesLength) override;
  // Returns a BOOL, so FALSE means failure, whereas the value 0 of an SQLRETURN is SQL_SUCCESS.
  // The reasons for a failure are read with SQLInstallerErrorW.
  BOOL SQLConfigDataSourceW(HWND window, WORD request, LPCWSTR driver, LPCWSTR attributes) override;
  // Reads the errors of the installer functions, which the diagnostics of ODBC handles do not
  // contain. Error numbers start at 1.
  SQLRETURN SQLInstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD bufferLength,
                               WORD* messageLength) override;
  // The completion type is SQL_COMMIT or SQL_ROLLBACK.
  SQLRETURN SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) override;
  SQLRETURN SQLGetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER bufferLength, SQLINTEGER* stringLength) override;
  SQLRETURN SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                               SQLINTEGER stringLength) override;
  // The count sets the range for SQLDescribeParam: with 3 parameters, the valid numbers are 1 to
  // 3.
  SQLRETURN SQLNumParams(KvOdbcHandle statement, SQLSMALLINT* parameterCount) override;
  SQLRETURN SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                       SQLLEN bufferLength, SQLLEN* indicator) override;

 private:
  // Never null once construction has succeeded, though single function slots in the table can be.
  std::unique_ptr<OdbcFunctionTable> functions_;
};

}  // namespace Kelvarin

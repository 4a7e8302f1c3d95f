/*
 * Declares the ODBC calls as one abstract interface, so that the caller works the same way
 * whichever driver manager answers. An environment is allocated first, then connections in it,
 * then statements on a connected connection; handles are freed in the reverse order. Results come
 * back through pointer arguments, while the return code tells only success or failure: the reason
 * is read with a separate diagnostic call on the same handle, before another call on that handle
 * replaces it. Methods ending in W carry wide text, those ending in A 8-bit text.
 */
#pragma once
// A back end carries the dispatcher's ODBC calls to a driver manager: in this process, or through
// the shared-memory server program. The slots keep one fixed order, which the shared-memory
// request list follows too; slots that the dispatcher never calls keep that order complete.
// A back end returns the ODBC function's return code and lets its own failures out as exceptions.

#include <cstdint>
#include <optional>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

// Apart from the destructor every method is pure virtual, so a back end has to define them all,
// even those its callers do not use, before it can be created.
class IKvOdbcBackEnd {
 public:
  // Virtual, so that deleting a back end through this interface runs the destructor of the actual
  // class.
  virtual ~IKvOdbcBackEnd() = default;

  virtual DsnArchitecture GetArchitecture() const = 0;
  // The most bytes one reply row of `itemCount` values may carry; no value means no limit.
  virtual std::optional<std::uint64_t> GetMaxPayloadSize(std::uint16_t itemCount) const = 0;

  // ODBC refuses this while the environment still has connections allocated.
  virtual SQLRETURN SQLFreeEnv(KvOdbcHandle environment) = 0;
  // The connection must be disconnected first, or ODBC reports a function sequence error.
  virtual SQLRETURN SQLFreeConnect(KvOdbcHandle connection) = 0;
  virtual SQLRETURN SQLAllocEnv(KvOdbcHandle* environment) = 0;
  virtual SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) = 0;
  // The three texts are null-terminated.
  virtual SQLRETURN SQLConnectW(KvOdbcHandle connection, const SQLWCHAR* dataSource, const SQLWCHAR* user,
                                const SQLWCHAR* password) = 0;
  // Also frees the statements still allocated on the connection, so their handles must not be used
  // afterwards. It fails while a manual-commit transaction is open.
  virtual SQLRETURN SQLDisconnect(KvOdbcHandle connection) = 0;
  // The option decides how much goes: SQL_CLOSE ends only the cursor and keeps the statement for
  // another execution, while SQL_DROP frees the statement itself.
  virtual SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) = 0;
  // One data source per call: SQL_FETCH_FIRST starts the list, SQL_FETCH_NEXT goes on until
  // SQL_NO_DATA. The buffer lengths count characters, not bytes.
  virtual SQLRETURN SQLDataSourcesW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* name,
                                    SQLSMALLINT nameBufferLength, SQLSMALLINT* nameLength, SQLWCHAR* description,
                                    SQLSMALLINT descriptionBufferLength, SQLSMALLINT* descriptionLength) = 0;
  virtual SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) = 0;
  // Writes the next row into the buffers bound with SQLBindCol, which must therefore still exist.
  // SQL_NO_DATA marks the end of the rows and is not a failure.
  virtual SQLRETURN SQLFetch(KvOdbcHandle statement) = 0;
  // The count may be -1 when the driver does not know it, so it cannot be taken for a size
  // unchecked.
  virtual SQLRETURN SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) = 0;
  virtual SQLRETURN SQLMoreResults(KvOdbcHandle statement) = 0;
  virtual SQLRETURN SQLCancel(KvOdbcHandle statement) = 0;
  // Gives 0 for a statement that yields no result set, which tells an update from a query.
  virtual SQLRETURN SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) = 0;
  // Has no length argument: a text option is passed as a pointer cast to the integer, and its text
  // must be null-terminated.
  virtual SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) = 0;
  // Reads from the statement if one is given, else from the connection, else from the environment.
  // Each record read is taken off the list, so repeated calls walk through the records until
  // SQL_NO_DATA.
  virtual SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                              SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                              SQLSMALLINT bufferLength, SQLSMALLINT* textLength) = 0;
  virtual SQLRETURN SQLErrorA(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                              SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT bufferLength,
                              SQLSMALLINT* textLength) = 0;
  virtual SQLRETURN SQLExecDirectA(KvOdbcHandle statement, const SQLCHAR* text, SQLINTEGER textLength) = 0;
  virtual SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) = 0;
  // Only notes the addresses: `buffer` and `indicator` are written by later fetches and must
  // outlive them or be unbound first. A null buffer unbinds the column.
  virtual SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                               SQLLEN bufferLength, SQLLEN* indicator) = 0;
  // The value and its indicator are read when the statement is executed, not here, so both must
  // stay valid until then and may be changed between executions.
  virtual SQLRETURN SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType,
                                     SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                     SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                                     SQLLEN* indicator) = 0;
  virtual SQLRETURN SQLGetInfoA(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) = 0;
  // The buffer length counts bytes even for wide text. DriverInformation first passes a null value
  // to learn the length; for 20 bytes it then makes room for 20 / 2 + 1 = 11 units and passes 22.
  virtual SQLRETURN SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value,
                                SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) = 0;
  // Schema, table and column are search patterns by default, in which "_" matches any one
  // character, so an unescaped name such as A_B also finds AXB.
  virtual SQLRETURN SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                                SQLSMALLINT tableLength, const SQLWCHAR* column, SQLSMALLINT columnLength) = 0;
  virtual SQLRETURN SQLColumnsA(KvOdbcHandle statement, const SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                const SQLCHAR* schema, SQLSMALLINT schemaLength, const SQLCHAR* table,
                                SQLSMALLINT tableLength, const SQLCHAR* column, SQLSMALLINT columnLength) = 0;
  virtual SQLRETURN SQLDescribeParam(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT* sqlType,
                                     SQLULEN* size, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) = 0;
  virtual SQLRETURN SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) = 0;
  // The descriptor type decides where the answer goes: texts into `text`, whose length counts
  // bytes, and numbers into `numericValue`.
  virtual SQLRETURN SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column, SQLUSMALLINT descriptorType,
                                      SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* textLength,
                                      SQLLEN* numericValue) = 0;
  virtual SQLRETURN SQLDescribeColA(KvOdbcHandle statement, SQLUSMALLINT column, SQLCHAR* name,
                                    SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                    SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) = 0;
  // Unlike in SQLColAttributesW, the name's buffer length counts characters.
  virtual SQLRETURN SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name,
                                    SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                                    SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) = 0;
  virtual SQLRETURN SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                               const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table,
                               SQLSMALLINT tableLength, const SQLWCHAR* tableType, SQLSMALLINT tableTypeLength) = 0;
  // Records count from 1, and reading one does not remove it, unlike SQLErrorW. The state needs
  // room for 6 units, five and a terminator; the message's length counts characters.
  virtual SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                   SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* textLength) = 0;
  virtual SQLRETURN SQLGetDiagRecA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                   SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* textLength) = 0;
  // Here the buffer length counts bytes, and the identifier decides whether `value` receives a
  // text or a number.
  virtual SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                     SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                     SQLSMALLINT* stringLength) = 0;
  virtual SQLRETURN SQLGetDiagFieldA(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                     SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT bufferLength,
                                     SQLSMALLINT* stringLength) = 0;
  // Depending on the attribute, `value` is a real pointer or an integer carried in the pointer, so
  // it must not be dereferenced without knowing which.
  virtual SQLRETURN SQLSetStmtAttrW(KvOdbcHandle statement, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER stringLength) = 0;
  // ShmRequest has no code for this call. The attributes come as a run of null-terminated texts
  // closed by an empty one, so the first null does not end them.
  virtual SQLRETURN SQLDriversW(KvOdbcHandle environment, SQLUSMALLINT direction, SQLWCHAR* description,
                                SQLSMALLINT descriptionBufferLength, SQLSMALLINT* descriptionLength,
                                SQLWCHAR* attributes, SQLSMALLINT attributesBufferLength,
                                SQLSMALLINT* attributesLength) = 0;
  // The installer's call: true (non-zero) on success.
  virtual BOOL SQLConfigDataSourceW(HWND window, WORD request, LPCWSTR driver, LPCWSTR attributes) = 0;
  // Installer failures belong to no ODBC handle, so they are read here by number, from 1, and not
  // through SQLGetDiagRecW.
  virtual SQLRETURN SQLInstallerErrorW(WORD errorNumber, DWORD* errorCode, LPWSTR message, WORD bufferLength,
                                       WORD* messageLength) = 0;
  // The handle must be of the kind that handleType names. Given an environment, it commits or
  // rolls back on all its connections.
  virtual SQLRETURN SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) = 0;
  virtual SQLRETURN SQLGetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                       SQLINTEGER bufferLength, SQLINTEGER* stringLength) = 0;
  virtual SQLRETURN SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                                       SQLINTEGER stringLength) = 0;
  // The statement must have been prepared or executed before its parameter markers can be counted.
  virtual SQLRETURN SQLNumParams(KvOdbcHandle statement, SQLSMALLINT* parameterCount) = 0;
  // A column of the current row, or its next part (a long value comes in parts, each call on
  // where the last one ended).
  virtual SQLRETURN SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                               SQLLEN bufferLength, SQLLEN* indicator) = 0;
};

}  // namespace Kelvarin

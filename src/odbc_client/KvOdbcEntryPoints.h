#pragma once
// The ODBC entry points of the program. Every subsystem makes its ODBC calls here, never to the
// driver manager directly. They have the shape of the ODBC functions of the same names, with
// `KvOdbcHandle` where ODBC has environment, connection and statement handles, plus a connect
// that names the data source's architecture. They are C++ functions of this namespace, so they
// never stand in for the driver manager's own symbols. None lets an exception out: an unknown
// handle gives -2, any other failure ends the process with a fatal message.

#include <cstdint>
#include <string_view>

#include "odbc_client/DsnArchitecture.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

SQLRETURN SQLAllocEnv(KvOdbcHandle* environment);
SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection);
// A text that holds a NUL is refused (SQLSTATE HY090) before anything is connected.
SQLRETURN SQLConnectWithArchitectureW(KvOdbcHandle connection, std::u16string_view dataSource,
                                      std::u16string_view user, std::u16string_view password,
                                      DsnArchitecture architecture);
SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement);
SQLRETURN SQLDisconnect(KvOdbcHandle connection);
SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option);
SQLRETURN SQLFreeConnect(KvOdbcHandle connection);
SQLRETURN SQLFreeEnv(KvOdbcHandle environment);
SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value);
// An attribute of a connected connection (the shared-memory back end carries SQL_ATTR_AUTOCOMMIT).
SQLRETURN SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER stringLength);
// Commits or rolls back the open transaction of a connection (SQL_HANDLE_DBC only).
SQLRETURN SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType);
SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLWCHAR* state,
                    SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength);
SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* state,
                         SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                         SQLSMALLINT* textLength);
SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLSMALLINT identifier,
                           SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength);
SQLRETURN SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                      SQLSMALLINT* stringLength);
// A statement that holds a NUL within its length is refused (SQLSTATE HY090) before it is sent,
// as are the names of a catalog call (SQLColumnsW, SQLTablesW).
SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength);
// Prepares a statement without running it, so that the source judges what it names; refused as
// SQLExecDirectW refuses a text that holds a NUL.
SQLRETURN SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength);
// How many statements SQLExecDirectW has been given in this process, by every thread: what the
// benchmarks count as repository statements.
std::uint64_t ExecutedStatementCount();
SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                     SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN SQLFetch(KvOdbcHandle statement);
// A column of the current row, or the next part of its value. Through the shared-memory back end
// only on a row fetched alone: a statement with a column left unbound is fetched a row at a time.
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
                            SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* textLength, SQLLEN* numericValue);
SQLRETURN SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                          SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                          SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);
SQLRETURN SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                     const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table, SQLSMALLINT tableLength,
                     const SQLWCHAR* tableType, SQLSMALLINT tableTypeLength);

}  // namespace Kelvarin

/*
 * Gives the ODBC operations the form of free functions over one shared dispatcher. Each SQL
 * function fetches KvOdbcDispatcher::Instance(), passes its arguments on unchanged and returns the
 * dispatcher's code as it stands. The handles taken and given out here are therefore the
 * dispatcher's own and mean nothing to a driver called directly. A session allocates an
 * environment, a connection and, once connected, statements, and gives them up in the reverse
 * order. The one piece of state kept here is a process-wide count of direct executions.
 */
#include "odbc_client/KvOdbcEntryPoints.h"

#include <atomic>

#include "odbc_client/KvOdbcDispatcher.h"

namespace Kelvarin {
namespace {

// Atomic because statements may run on several threads at once. Nothing here resets it, so the
// count for one run is the difference of two readings: 40 before and 47 after means 7 calls.
std::atomic<std::uint64_t> executedStatements{0};

}  // namespace

SQLRETURN SQLAllocEnv(KvOdbcHandle* environment) { return KvOdbcDispatcher::Instance().SQLAllocEnv(environment); }

SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) {
  return KvOdbcDispatcher::Instance().SQLAllocConnect(environment, connection);
}

// The architecture decides which back end serves the connection from here on. The three texts are
// views with their own lengths, so they need no terminator, but their memory must last through the
// call.
SQLRETURN SQLConnectWithArchitectureW(KvOdbcHandle connection, std::u16string_view dataSource,
                                      std::u16string_view user, std::u16string_view password,
                                      DsnArchitecture architecture) {
  return KvOdbcDispatcher::Instance().SQLConnectWithArchitectureW(connection, dataSource, user, password, architecture);
}

// The connection must be connected first: a statement's record holds a back end, which is how
// later calls can do with the statement handle alone.
SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) {
  return KvOdbcDispatcher::Instance().SQLAllocStmt(connection, statement);
}

SQLRETURN SQLDisconnect(KvOdbcHandle connection) { return KvOdbcDispatcher::Instance().SQLDisconnect(connection); }

// Under ODBC, SQL_DROP ends the statement handle itself, while SQL_CLOSE, SQL_UNBIND and
// SQL_RESET_PARAMS leave it usable.
SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) {
  return KvOdbcDispatcher::Instance().SQLFreeStmt(statement, option);
}

SQLRETURN SQLFreeConnect(KvOdbcHandle connection) { return KvOdbcDispatcher::Instance().SQLFreeConnect(connection); }

SQLRETURN SQLFreeEnv(KvOdbcHandle environment) { return KvOdbcDispatcher::Instance().SQLFreeEnv(environment); }

SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) {
  return KvOdbcDispatcher::Instance().SQLSetConnectOptionW(connection, option, value);
}

// An integer attribute travels in the pointer `value` itself; `stringLength` matters for string
// and binary attributes.
SQLRETURN SQLSetConnectAttrW(KvOdbcHandle connection, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER stringLength) {
  return KvOdbcDispatcher::Instance().SQLSetConnectAttrW(connection, attribute, value, stringLength);
}

// `handleType` says whether `handle` is an environment or a connection, as the dispatcher keeps a
// separate table for each.
SQLRETURN SQLEndTran(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT completionType) {
  return KvOdbcDispatcher::Instance().SQLEndTran(handleType, handle, completionType);
}

// Takes the dispatcher's own record as it returns it, so a second call does not get it again;
// SQLGetDiagRecW reads by record number instead, counted from 1.
SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLWCHAR* state,
                    SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return KvOdbcDispatcher::Instance().SQLErrorW(environment, connection, statement, state, nativeError, message,
                                                bufferLength, textLength);
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR* state,
                         SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                         SQLSMALLINT* textLength) {
  return KvOdbcDispatcher::Instance().SQLGetDiagRecW(handleType, handle, record, state, nativeError, message,
                                                     bufferLength, textLength);
}

// `bufferLength` counts bytes here, but characters in SQLGetDiagRecW.
SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLSMALLINT identifier,
                           SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  return KvOdbcDispatcher::Instance().SQLGetDiagFieldW(handleType, handle, record, identifier, value, bufferLength,
                                                       stringLength);
}

SQLRETURN SQLGetInfoW(KvOdbcHandle connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                      SQLSMALLINT* stringLength) {
  return KvOdbcDispatcher::Instance().SQLGetInfoW(connection, infoType, value, bufferLength, stringLength);
}

SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  // Counted before the call, so a statement that is refused or fails counts too. Relaxed order is
  // enough: no increment is lost, and no other data depends on the count.
  executedStatements.fetch_add(1, std::memory_order_relaxed);
  return KvOdbcDispatcher::Instance().SQLExecDirectW(statement, text, textLength);
}

SQLRETURN SQLPrepareW(KvOdbcHandle statement, const SQLWCHAR* text, SQLINTEGER textLength) {
  return KvOdbcDispatcher::Instance().SQLPrepareW(statement, text, textLength);
}

// Attempts through SQLExecDirectW, not successes: three calls of which one fails give 3. Prepares
// and catalog calls are not in it.
std::uint64_t ExecutedStatementCount() { return executedStatements.load(std::memory_order_relaxed); }

// The buffer and indicator are written by later SQLFetch calls, so both must stay valid until the
// column is unbound or the statement dropped.
SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                     SQLLEN bufferLength, SQLLEN* indicator) {
  return KvOdbcDispatcher::Instance().SQLBindCol(statement, column, cType, buffer, bufferLength, indicator);
}

SQLRETURN SQLFetch(KvOdbcHandle statement) { return KvOdbcDispatcher::Instance().SQLFetch(statement); }

// Repeated calls on one column continue long text: with an 8-byte wide-character buffer, "ABCDE"
// arrives as "ABC" and then "DE", each with its terminator.
SQLRETURN SQLGetData(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                     SQLLEN bufferLength, SQLLEN* indicator) {
  return KvOdbcDispatcher::Instance().SQLGetData(statement, column, cType, buffer, bufferLength, indicator);
}

SQLRETURN SQLRowCount(KvOdbcHandle statement, SQLLEN* rowCount) {
  return KvOdbcDispatcher::Instance().SQLRowCount(statement, rowCount);
}

SQLRETURN SQLMoreResults(KvOdbcHandle statement) { return KvOdbcDispatcher::Instance().SQLMoreResults(statement); }

// The value and indicator are read when the statement executes, not here, so they must still be
// valid then.
SQLRETURN SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits, SQLPOINTER value,
                           SQLLEN bufferLength, SQLLEN* indicator) {
  return KvOdbcDispatcher::Instance().SQLBindParameter(statement, parameter, ioType, cType, sqlType, columnSize,
                                                       decimalDigits, value, bufferLength, indicator);
}

// The answer is a result set on `statement`, read with SQLFetch like that of a query.
SQLRETURN SQLColumnsW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                      const SQLWCHAR* schema, SQLSMALLINT schemaLength, const SQLWCHAR* table, SQLSMALLINT tableLength,
                      const SQLWCHAR* column, SQLSMALLINT columnLength) {
  return KvOdbcDispatcher::Instance().SQLColumnsW(statement, catalog, catalogLength, schema, schemaLength, table,
                                                  tableLength, column, columnLength);
}

SQLRETURN SQLNumResultCols(KvOdbcHandle statement, SQLSMALLINT* columnCount) {
  return KvOdbcDispatcher::Instance().SQLNumResultCols(statement, columnCount);
}

SQLRETURN SQLColAttributesW(KvOdbcHandle statement, SQLUSMALLINT column, SQLUSMALLINT descriptorType, SQLPOINTER text,
                            SQLSMALLINT bufferLength, SQLSMALLINT* textLength, SQLLEN* numericValue) {
  return KvOdbcDispatcher::Instance().SQLColAttributesW(statement, column, descriptorType, text, bufferLength,
                                                        textLength, numericValue);
}

// `bufferLength` counts characters here, while SQLColAttributesW counts bytes.
SQLRETURN SQLDescribeColW(KvOdbcHandle statement, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                          SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                          SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  return KvOdbcDispatcher::Instance().SQLDescribeColW(statement, column, name, bufferLength, nameLength, sqlType,
                                                      columnSize, decimalDigits, nullable);
}

SQLRETURN SQLTablesW(KvOdbcHandle statement, const SQLWCHAR* catalog, SQLSMALLINT catalogLength, const SQLWCHAR* schema,
                     SQLSMALLINT schemaLength, const SQLWCHAR* table, SQLSMALLINT tableLength,
                     const SQLWCHAR* tableType, SQLSMALLINT tableTypeLength) {
  return KvOdbcDispatcher::Instance().SQLTablesW(statement, catalog, catalogLength, schema, schemaLength, table,
                                                 tableLength, tableType, tableTypeLength);
}

}  // namespace Kelvarin

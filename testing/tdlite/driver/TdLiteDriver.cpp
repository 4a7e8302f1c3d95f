// tdlite: an ODBC driver for unixODBC that speaks the Teradata subset of this system over SQLite
// files. Test infrastructure only.
//
// Its data-source attributes (odbc.ini, or keywords of a SQLDriverConnect string) and the
// environment variables of the fault-injection tests (KV_TDLITE_*) are described in README.md,
// "The test data source's settings".

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "testing/tdlite/driver/Handles.h"
#include "testing/tdlite/engine/EngineError.h"

using namespace Kelvarin::Testing::TdLite;
using namespace Kelvarin::Testing::TdLite::Driver;

namespace {

// Exports the ODBC C entry points and forwards them to the driver's environment, connection and
// statement objects, whose pointers serve as the opaque handles. OnStatement and OnConnection
// check the handle, take the connection's mutex and run the call inside Guard, which turns
// exceptions and warnings into return codes and diagnostic records. The narrow and wide variants
// of a function differ at most in how text is converted. The diagnostic functions bypass Guard, so
// that the records of the previous call survive being read. An environment comes first, then a
// connection, and statements can be allocated only while that connection has a session.
DriverEnvironment* Env(SQLHANDLE handle) { return static_cast<DriverEnvironment*>(handle); }
// The cast checks nothing, so a handle must be of the kind its entry point expects; the callers
// test for null before they dereference the result.
DriverConnection* Dbc(SQLHANDLE handle) { return static_cast<DriverConnection*>(handle); }
DriverStatement* Stmt(SQLHANDLE handle) { return static_cast<DriverStatement*>(handle); }

// Runs one call: clears the handle's diagnostics first, turns exceptions into diagnostics, and
// reports warnings as SQL_SUCCESS_WITH_INFO.
template <typename Call>
SQLRETURN Guard(Diagnostics& diagnostics, Call&& call) {
  // Records describe the latest call only, so those of the previous call on this handle go away
  // before the new call can add its own.
  diagnostics.Clear();
  SQLRETURN rc;
  try {
    // Exceptions that are caught here become an error return, because the callers of these C entry
    // points cannot handle C++ exceptions.
    rc = call();
  } catch (const EngineError& error) {
    // An engine error is passed on whole, not just as its text, so Diagnostics can take what it
    // needs from the object.
    rc = diagnostics.Error(error);
  } catch (const std::bad_alloc&) {
    // This handler has to precede the one for std::exception, the base class of std::bad_alloc, or
    // running out of memory would be reported as the general HY000.
    rc = diagnostics.Error("HY001", "Memory allocation error.");
  } catch (const std::exception& error) {
    rc = diagnostics.Error("HY000", error.what());
  }
  // Only a plain SQL_SUCCESS is raised. A call that returns SQL_NO_DATA or SQL_ERROR keeps that
  // code even when it also recorded warnings, because the application depends on it for control
  // flow.
  if (rc == SQL_SUCCESS && diagnostics.HasWarnings()) rc = SQL_SUCCESS_WITH_INFO;
  // Kept for DiagField, which reports it as SQL_DIAG_RETURNCODE. It is stored after the warning
  // adjustment, so it equals what the application received.
  diagnostics.lastReturn = rc;
  return rc;
}

// Runs `call` on the statement under the mutex of its connection, so statements of one connection
// take turns with each other and with calls on the connection itself. The lock is taken before
// Guard clears the diagnostics, so another thread's guarded call cannot have its records wiped
// halfway. The mutex is recursive, so the same thread may lock it again further down.
template <typename Call>
SQLRETURN OnStatement(SQLHSTMT handle, Call&& call) {
  if (!handle) return SQL_INVALID_HANDLE;
  DriverStatement& statement = *Stmt(handle);
  std::lock_guard<std::recursive_mutex> lock(statement.connection.mutex);
  return Guard(statement.diagnostics, [&] { return call(statement); });
}

// The counterpart of OnStatement for connection handles. It takes the same mutex but records
// diagnostics on the connection, so an error here is found by asking the connection handle, not
// one of its statements.
template <typename Call>
SQLRETURN OnConnection(SQLHDBC handle, Call&& call) {
  if (!handle) return SQL_INVALID_HANDLE;
  DriverConnection& connection = *Dbc(handle);
  std::lock_guard<std::recursive_mutex> lock(connection.mutex);
  return Guard(connection.diagnostics, [&] { return call(connection); });
}

// Keeps an argument that was not given (a null pointer, giving nullopt) apart from one given as
// empty text. SQLTables and SQLColumns need the difference, because in ODBC an omitted filter is
// not the same as an empty one.
std::optional<std::string> Optional(const void* text, SQLSMALLINT length, Encoding encoding) {
  if (!text) return std::nullopt;
  return FromApplication(text, length, encoding);
}

// Gives nullptr for a null handle and for handle types without an object here, such as
// descriptors; the callers turn that into SQL_INVALID_HANDLE. No mutex is taken on this path.
Diagnostics* DiagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
  if (!handle) return nullptr;
  switch (handleType) {
    case SQL_HANDLE_ENV: return &Env(handle)->diagnostics;
    case SQL_HANDLE_DBC: return &Dbc(handle)->diagnostics;
    case SQL_HANDLE_STMT: return &Stmt(handle)->diagnostics;
    default: return nullptr;
  }
}

// Shared body of SQLGetDiagRec and its wide form. It neither clears nor adds records, so an
// application can loop over the numbers from 1 until SQL_NO_DATA: with two records, numbers 1 and
// 2 succeed and 3 ends the loop.
SQLRETURN DiagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, void* sqlState, SQLINTEGER* nativeError,
                     void* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength, Encoding encoding) {
  Diagnostics* diagnostics = DiagnosticsOf(handleType, handle);
  if (!diagnostics) return SQL_INVALID_HANDLE;
  // Record numbers start at 1, and a negative buffer length is a misuse. Both give a bare
  // SQL_ERROR, since recording a diagnostic would alter the list being read.
  if (number < 1 || bufferLength < 0) return SQL_ERROR;
  const DiagnosticRecord* record = diagnostics->Record(number);
  if (!record) return SQL_NO_DATA;
  // Six characters hold the five of an SQLSTATE and the terminator. The typed null pointer says
  // that no length is wanted while still telling PutText which integer type the length would have.
  PutText(record->sqlState, sqlState, 6, encoding, LengthUnit::Characters, static_cast<SQLSMALLINT*>(nullptr));
  if (nativeError) *nativeError = record->nativeError;
  bool fits = PutText(record->message, message, bufferLength, encoding, LengthUnit::Characters, textLength);
  // A message cut to the buffer is signalled by the return code alone, with no 01004 record, again
  // so that reading leaves the list as it was.
  return fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// Shared body of SQLGetDiagField and its wide form. The first switch answers the header fields,
// which describe the whole call and ignore `number`; what is left needs an existing record. The
// width written depends on the field, so each case has to copy exactly the integer type that ODBC
// gives that field.
SQLRETURN DiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                    SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, Encoding encoding) {
  Diagnostics* diagnostics = DiagnosticsOf(handleType, handle);
  if (!diagnostics) return SQL_INVALID_HANDLE;
  auto putInteger = [&](SQLINTEGER v) {
    // A null `value` is accepted and just skips the copy. memcpy is used because `value` is an
    // untyped pointer that need not be aligned for the integer.
    if (value) std::memcpy(value, &v, sizeof v);
    return SQL_SUCCESS;
  };
  auto putText = [&](const std::string& text) {
    // The buffer length counts bytes here, while DiagRecord counts characters. With two-byte
    // SQLWCHARs, the wide state "08003" needs 12 bytes: five characters and the terminator.
    return PutText(text, value, bufferLength, encoding, LengthUnit::Bytes, stringLength) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  };
  switch (field) {
    case SQL_DIAG_NUMBER: return putInteger(diagnostics->Count());
    case SQL_DIAG_RETURNCODE: {
      // This field is an SQLRETURN, narrower than the SQLINTEGER of putInteger; using that helper
      // would write past a caller's variable of the right size.
      SQLRETURN rc = diagnostics->lastReturn;
      if (value) std::memcpy(value, &rc, sizeof rc);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT: {
      // Row counts exist for statements only. The check must come before the cast below, which
      // would otherwise treat an environment or connection as a statement.
      if (handleType != SQL_HANDLE_STMT) return SQL_ERROR;
      // The count is an SQLLEN, eight bytes on 64-bit platforms, so it too is copied without
      // putInteger. Both row count fields report the same number.
      const SQLLEN count = Stmt(handle)->RowsTouched();
      if (value) std::memcpy(value, &count, sizeof count);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_DYNAMIC_FUNCTION: return putText("");
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE: return putInteger(SQL_DIAG_UNKNOWN_STATEMENT);
    default: break;
  }
  // From here on the field belongs to one record, so a number without a record gives SQL_NO_DATA,
  // even if the field itself is unknown.
  const DiagnosticRecord* record = diagnostics->Record(number);
  if (!record) return SQL_NO_DATA;
  switch (field) {
    case SQL_DIAG_SQLSTATE: return putText(record->sqlState);
    case SQL_DIAG_NATIVE: return putInteger(record->nativeError);
    case SQL_DIAG_MESSAGE_TEXT: return putText(record->message);
    case SQL_DIAG_CLASS_ORIGIN:
    // rfind with start position 0 can match only at the beginning, so this is a prefix test:
    // "IM002" gives "ODBC 3.0", and "08003" gives "ISO 9075".
    case SQL_DIAG_SUBCLASS_ORIGIN: return putText(record->sqlState.rfind("IM", 0) == 0 ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME: return putText("tdlite");
    case SQL_DIAG_COLUMN_NUMBER: return putInteger(SQL_COLUMN_NUMBER_UNKNOWN);
    case SQL_DIAG_ROW_NUMBER: {
      // The row number is an SQLLEN, unlike the column number above, which is an SQLINTEGER. Both
      // are reported as unknown whatever the record.
      SQLLEN row = SQL_ROW_NUMBER_UNKNOWN;
      if (value) std::memcpy(value, &row, sizeof row);
      return SQL_SUCCESS;
    }
    default: return SQL_ERROR;
  }
}

// Shared body of the ODBC 2 function SQLError and its wide form. The call has no record number, so
// records are obtained through TakeFirst into a local copy instead of being looked up by position
// as in DiagRecord.
SQLRETURN Error(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, void* sqlState, SQLINTEGER* nativeError, void* message,
                SQLSMALLINT bufferLength, SQLSMALLINT* textLength, Encoding encoding) {
  // The most specific handle that is not null wins: with both a statement and a connection given,
  // only the statement's records are read.
  Diagnostics* diagnostics = stmt ? &Stmt(stmt)->diagnostics : dbc ? &Dbc(dbc)->diagnostics : env ? &Env(env)->diagnostics : nullptr;
  if (!diagnostics) return SQL_INVALID_HANDLE;
  DiagnosticRecord record;
  if (!diagnostics->TakeFirst(record)) return SQL_NO_DATA;
  PutText(record.sqlState, sqlState, 6, encoding, LengthUnit::Characters, static_cast<SQLSMALLINT*>(nullptr));
  if (nativeError) *nativeError = record.nativeError;
  return PutText(record.message, message, bufferLength, encoding, LengthUnit::Characters, textLength) ? SQL_SUCCESS
                                                                                                       : SQL_SUCCESS_WITH_INFO;
}

// The functions that SQLGetFunctions reports as supported. An entry point added below must be
// listed here too, or applications and the driver manager will be told that it is missing. The
// wide variants have no identifiers of their own and are covered by the plain ones.
const SQLUSMALLINT kFunctions[] = {
    SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,   SQL_API_SQLFREESTMT,     SQL_API_SQLSETENVATTR,
    SQL_API_SQLGETENVATTR,    SQL_API_SQLCONNECT,      SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,
    SQL_API_SQLGETINFO,       SQL_API_SQLGETFUNCTIONS, SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLSETSTMTATTR,   SQL_API_SQLGETSTMTATTR,  SQL_API_SQLEXECDIRECT,   SQL_API_SQLPREPARE,
    SQL_API_SQLEXECUTE,       SQL_API_SQLNUMPARAMS,    SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLBINDCOL,
    SQL_API_SQLBINDPARAMETER, SQL_API_SQLFETCH,        SQL_API_SQLFETCHSCROLL,  SQL_API_SQLGETDATA,
    SQL_API_SQLROWCOUNT,      SQL_API_SQLMORERESULTS,  SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLCOLATTRIBUTE,  SQL_API_SQLCOLUMNS,      SQL_API_SQLTABLES,       SQL_API_SQLGETDIAGREC,
    SQL_API_SQLGETDIAGFIELD,  SQL_API_SQLERROR,        SQL_API_SQLENDTRAN,      SQL_API_SQLCANCEL,
    SQL_API_SQLCLOSECURSOR,   SQL_API_SQLNATIVESQL};

}  // namespace

extern "C" {

// ---- Handles --------------------------------------------------------------------------------------

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE input, SQLHANDLE* output) {
  // Without a place for the new handle nothing can be returned, so this is checked before an
  // object is created.
  if (!output) return SQL_ERROR;
  try {
    switch (handleType) {
      case SQL_HANDLE_ENV: *output = new DriverEnvironment(); return SQL_SUCCESS;
      case SQL_HANDLE_DBC:
        // The parent handle is the environment here, and the connection below for a statement. It
        // is dereferenced to build the child, so null must be turned away first.
        if (!input) return SQL_INVALID_HANDLE;
        *output = new DriverConnection(*Env(input));
        return SQL_SUCCESS;
      case SQL_HANDLE_STMT: {
        if (!input) return SQL_INVALID_HANDLE;
        DriverConnection& connection = *Dbc(input);
        // OnConnection is not used here, so the lock and the clearing of old records are done by
        // hand, in the same order as there.
        std::lock_guard<std::recursive_mutex> lock(connection.mutex);
        connection.diagnostics.Clear();
        // A statement can be made only once SQLConnect or SQLDriverConnect has opened a session.
        // The error is recorded on the connection, as there is no statement handle to ask, and
        // `*output` is left untouched.
        if (!connection.session) return connection.diagnostics.Error("08003", "The connection is not open.");
        *output = new DriverStatement(connection);
        return SQL_SUCCESS;
      }
      default: return SQL_ERROR;
    }
  } catch (const std::bad_alloc&) {
    // This function runs outside Guard, so it must catch the failed allocation itself. Only the
    // return code tells of it; no diagnostic is recorded.
    return SQL_ERROR;
  }
}

// Deletes the object behind the handle, after which the handle must not be used again, not even to
// read diagnostics. OnStatement cannot be used for the statement case: Guard stores the return
// code in the handle's diagnostics after the call, which by then would be freed memory.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
  if (!handle) return SQL_INVALID_HANDLE;
  switch (handleType) {
    case SQL_HANDLE_ENV: delete Env(handle); return SQL_SUCCESS;
    case SQL_HANDLE_DBC: delete Dbc(handle); return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
      DriverStatement* statement = Stmt(handle);
      // The mutex belongs to the connection, not to the statement, so it is still there to be
      // unlocked after the delete. The connection must therefore outlive its statements.
      std::lock_guard<std::recursive_mutex> lock(statement->connection.mutex);
      delete statement;
      return SQL_SUCCESS;
    }
    default: return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  // SQL_DROP destroys the statement, so it has to leave before OnStatement, which touches the
  // statement again after the call. The other options keep the handle alive and go to Free.
  if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, handle);
  return OnStatement(handle, [&](DriverStatement& s) { return s.Free(option); });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  if (!handle) return SQL_INVALID_HANDLE;
  DriverEnvironment& environment = *Env(handle);
  // Environments have no mutex here, so Guard is used directly. The return type is spelled out
  // because the lambda returns both int constants and the result of Error, which type deduction
  // would not reconcile.
  return Guard(environment.diagnostics, [&]() -> SQLRETURN {
    switch (attribute) {
      // ODBC passes integer attributes inside the pointer argument: the pointer is the number, not
      // its address. It is cast to the pointer-sized SQLLEN first and then narrowed, so
      // SQL_OV_ODBC3 arrives as 3.
      case SQL_ATTR_ODBC_VERSION: environment.odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value)); return SQL_SUCCESS;
      case SQL_ATTR_OUTPUT_NTS:
      case SQL_ATTR_CONNECTION_POOLING:
      // These settings are accepted but not stored; SQLGetEnvAttr reports fixed values for them
      // whatever was set.
      case SQL_ATTR_CP_MATCH: return SQL_SUCCESS;
      default: return environment.diagnostics.Error("HY092", "Environment attribute " + std::to_string(attribute) + " is not supported.");
    }
  });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, SQLINTEGER* stringLength) {
  if (!handle) return SQL_INVALID_HANDLE;
  DriverEnvironment& environment = *Env(handle);
  return Guard(environment.diagnostics, [&]() -> SQLRETURN {
    SQLINTEGER number = 0;
    switch (attribute) {
      case SQL_ATTR_ODBC_VERSION: number = environment.odbcVersion; break;
      case SQL_ATTR_OUTPUT_NTS: number = SQL_TRUE; break;
      case SQL_ATTR_CONNECTION_POOLING: number = SQL_CP_OFF; break;
      case SQL_ATTR_CP_MATCH: number = SQL_CP_STRICT_MATCH; break;
      default: return environment.diagnostics.Error("HY092", "Environment attribute " + std::to_string(attribute) + " is not supported.");
    }
    // The attributes handled above are all 32-bit integers, so one copy serves them all and the
    // reported length is 4. An unsupported attribute has already returned, leaving the caller's
    // variables unchanged.
    if (value) std::memcpy(value, &number, sizeof number);
    if (stringLength) *stringLength = sizeof number;
    return SQL_SUCCESS;
  });
}

// ---- Connections ----------------------------------------------------------------------------------

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user, SQLSMALLINT userLength,
                             SQLCHAR* password, SQLSMALLINT passwordLength) {
  // The three strings are converted inside the guarded call, so a failure during conversion also
  // ends up as a diagnostic on the connection.
  return OnConnection(handle, [&](DriverConnection& c) {
    return c.Connect(FromNarrow(dsn, dsnLength), FromNarrow(user, userLength), FromNarrow(password, passwordLength));
  });
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* user, SQLSMALLINT userLength,
                              SQLWCHAR* password, SQLSMALLINT passwordLength) {
  return OnConnection(handle, [&](DriverConnection& c) {
    return c.Connect(FromWide(dsn, dsnLength), FromWide(user, userLength), FromWide(password, passwordLength));
  });
}

// Shared body of SQLDriverConnect and its wide form. The window handle and the completion option
// are dropped by both callers, so nothing here can prompt the user: the connection string must be
// sufficient by itself.
static SQLRETURN DriverConnectCall(SQLHDBC handle, const void* in, SQLSMALLINT inLength, void* out, SQLSMALLINT outLength,
                                   SQLSMALLINT* outWritten, Encoding encoding) {
  return OnConnection(handle, [&](DriverConnection& c) {
    std::string completed;
    SQLRETURN rc = c.DriverConnect(FromApplication(in, inLength, encoding), completed);
    // The completed string is written only after a successful connect. If it does not fit, the
    // connection still stands: the warning makes Guard turn SQL_SUCCESS into SQL_SUCCESS_WITH_INFO
    // instead of failing the call.
    if (SQL_SUCCEEDED(rc) && !PutText(completed, out, outLength, encoding, LengthUnit::Characters, outWritten)) {
      c.diagnostics.Warning("01004", "String data, right truncated.");
    }
    return rc;
  });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outLength, SQLSMALLINT* outWritten, SQLUSMALLINT) {
  return DriverConnectCall(handle, in, inLength, out, outLength, outWritten, Encoding::Narrow);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                                    SQLSMALLINT outLength, SQLSMALLINT* outWritten, SQLUSMALLINT) {
  return DriverConnectCall(handle, in, inLength, out, outLength, outWritten, Encoding::Wide);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  return OnConnection(handle, [&](DriverConnection& c) { return c.Disconnect(); });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                             SQLSMALLINT* stringLength) {
  return OnConnection(handle, [&](DriverConnection& c) { return c.GetInfo(type, value, bufferLength, stringLength, Encoding::Narrow); });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                              SQLSMALLINT* stringLength) {
  return OnConnection(handle, [&](DriverConnection& c) { return c.GetInfo(type, value, bufferLength, stringLength, Encoding::Wide); });
}

// Answers from kFunctions in one of three forms chosen by `function`: a bitmap for ODBC 3, an
// array for ODBC 2, or a single flag. The caller's buffer must match the form, since its size is
// not passed in.
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
  return OnConnection(handle, [&](DriverConnection&) {
    if (!supported) return SQL_SUCCESS;
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
      std::memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
      // The identifier's upper bits choose a 16-bit word and its low four bits the bit within it.
      // SQL_API_SQLFETCHSCROLL is 1021, so it sets bit 13 of word 63 (63 * 16 + 13).
      for (SQLUSMALLINT f : kFunctions) supported[f >> 4] |= static_cast<SQLUSMALLINT>(1 << (f & 0xF));
    } else if (function == SQL_API_ALL_FUNCTIONS) {
      std::memset(supported, 0, sizeof(SQLUSMALLINT) * 100);
      for (SQLUSMALLINT f : kFunctions) {
        // The ODBC 2 array has 100 elements indexed by identifier. Later functions such as
        // SQLAllocHandle (1001) lie outside it and must be skipped, or the write would run past
        // the caller's array.
        if (f < 100) supported[f] = SQL_TRUE;
      }
    } else {
      *supported = SQL_FALSE;
      // An identifier that is not in the list keeps the SQL_FALSE set above; the call still
      // succeeds, since "not supported" is a valid answer.
      for (SQLUSMALLINT f : kFunctions) {
        if (f == function) *supported = SQL_TRUE;
      }
    }
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER stringLength) {
  // Connection attributes may be numbers or text, so the length and the encoding go along with the
  // pointer, and the wide form must differ from this one.
  return OnConnection(handle, [&](DriverConnection& c) { return c.SetAttribute(attribute, value, stringLength, Encoding::Narrow); });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER stringLength) {
  return OnConnection(handle, [&](DriverConnection& c) { return c.SetAttribute(attribute, value, stringLength, Encoding::Wide); });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                    SQLINTEGER* stringLength) {
  return OnConnection(handle, [&](DriverConnection& c) {
    return c.GetAttribute(attribute, value, bufferLength, stringLength, Encoding::Narrow);
  });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                     SQLINTEGER* stringLength) {
  return OnConnection(handle, [&](DriverConnection& c) {
    return c.GetAttribute(attribute, value, bufferLength, stringLength, Encoding::Wide);
  });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
  // Only a connection handle commits or rolls back here. `completion` is passed on unchanged for
  // EndTransaction to interpret.
  if (handleType == SQL_HANDLE_DBC) return OnConnection(handle, [&](DriverConnection& c) { return c.EndTransaction(completion); });
  // The driver manager ends the transactions of an environment connection by connection.
  return handle ? SQL_SUCCESS : SQL_INVALID_HANDLE;
}

// ---- Statements -----------------------------------------------------------------------------------

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  // Neither the length nor an encoding is passed on, so statement attributes are not treated as
  // text, and the wide form is the same call.
  return OnStatement(handle, [&](DriverStatement& s) { return s.SetAttribute(attribute, value); });
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.SetAttribute(attribute, value); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                 SQLINTEGER* stringLength) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.GetAttribute(attribute, value, bufferLength, stringLength); });
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                  SQLINTEGER* stringLength) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.GetAttribute(attribute, value, bufferLength, stringLength); });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  // FromNarrow gets the length as the application gave it, so the SQL_NTS marker for terminated
  // text is left for it to resolve.
  return OnStatement(handle, [&](DriverStatement& s) { return s.ExecDirect(FromNarrow(text, length)); });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.ExecDirect(FromWide(text, length)); });
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.Prepare(FromNarrow(text, length)); });
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.Prepare(FromWide(text, length)); });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.Execute(); });
}

// Hands the statement text back as it came in, apart from the conversion to the engine's string
// and back; no SQL is translated at this point. It works on a connection and does not need a
// statement.
SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER outLength,
                               SQLINTEGER* outWritten) {
  return OnConnection(handle, [&](DriverConnection& c) {
    SQLLEN written = 0;
    bool fits = PutText(FromNarrow(in, inLength), out, outLength, Encoding::Narrow, LengthUnit::Characters, &written);
    // PutText reports through an SQLLEN, but this function's length is an SQLINTEGER, so a local
    // takes the value first. The length is handed over even when the text was cut, before the
    // warning is added.
    if (outWritten) *outWritten = static_cast<SQLINTEGER>(written);
    if (!fits) c.diagnostics.Warning("01004", "String data, right truncated.");
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER outLength,
                                SQLINTEGER* outWritten) {
  return OnConnection(handle, [&](DriverConnection& c) {
    SQLLEN written = 0;
    // Both lengths count characters rather than bytes in the wide form too, hence
    // LengthUnit::Characters with Encoding::Wide.
    bool fits = PutText(FromWide(in, inLength), out, outLength, Encoding::Wide, LengthUnit::Characters, &written);
    if (outWritten) *outWritten = static_cast<SQLINTEGER>(written);
    if (!fits) c.diagnostics.Warning("01004", "String data, right truncated.");
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.NumParams(count); });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* dataType, SQLULEN* size,
                                   SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.DescribeParam(number, dataType, size, digits, nullable); });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                             SQLLEN* indicator) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.BindColumn(column, cType, target, bufferLength, indicator); });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN bufferLength, SQLLEN* indicator) {
  return OnStatement(handle, [&](DriverStatement& s) {
    // BoundParameter is filled by position, so this order must match the order of its fields. The
    // first three values are all SQLSMALLINT, and swapping two of them would still compile. The
    // value and indicator are stored as pointers, so the application has to keep those buffers
    // alive until the statement has executed.
    return s.BindParameter(number, BoundParameter{ioType, cType, sqlType, columnSize, digits, value, bufferLength, indicator});
  });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  // If Fetch returns SQL_NO_DATA at the end of the rows, Guard passes it on as it is, so the usual
  // fetch loop can stop on it.
  return OnStatement(handle, [&](DriverStatement& s) { return s.Fetch(); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.FetchScroll(orientation, offset); });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                             SQLLEN* indicator) {
  // The application may call this repeatedly for one long column and receive it in parts;
  // PutValue's `offset` is the position that makes this possible.
  return OnStatement(handle, [&](DriverStatement& s) { return s.GetData(column, cType, target, bufferLength, indicator); });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.RowCount(count); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.MoreResults(); });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.NumResultColumns(count); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT bufferLength,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  return OnStatement(handle, [&](DriverStatement& s) {
    // The encoding applies to the column name only; the type, size, digits and nullability are
    // numbers and come out the same in both variants.
    return s.DescribeColumn(column, name, bufferLength, nameLength, dataType, columnSize, digits, nullable, Encoding::Narrow);
  });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT bufferLength,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  return OnStatement(handle, [&](DriverStatement& s) {
    return s.DescribeColumn(column, name, bufferLength, nameLength, dataType, columnSize, digits, nullable, Encoding::Wide);
  });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT bufferLength, SQLSMALLINT* textLength, SQLLEN* number) {
  return OnStatement(handle, [&](DriverStatement& s) {
    // An attribute is either text or a number, so both destinations are passed on, and `field`
    // decides which of them is meant.
    return s.ColumnAttribute(column, field, text, bufferLength, textLength, number, Encoding::Narrow);
  });
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* textLength, SQLLEN* number) {
  return OnStatement(handle, [&](DriverStatement& s) {
    return s.ColumnAttribute(column, field, text, bufferLength, textLength, number, Encoding::Wide);
  });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types,
                            SQLSMALLINT typesLength) {
  return OnStatement(handle, [&](DriverStatement& s) {
    // Each filter is wrapped by Optional, so Tables can tell an omitted one (nullopt) from an
    // empty string.
    return s.Tables(Optional(catalog, catalogLength, Encoding::Narrow), Optional(schema, schemaLength, Encoding::Narrow),
                    Optional(table, tableLength, Encoding::Narrow), Optional(types, typesLength, Encoding::Narrow));
  });
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types,
                             SQLSMALLINT typesLength) {
  return OnStatement(handle, [&](DriverStatement& s) {
    return s.Tables(Optional(catalog, catalogLength, Encoding::Wide), Optional(schema, schemaLength, Encoding::Wide),
                    Optional(table, tableLength, Encoding::Wide), Optional(types, typesLength, Encoding::Wide));
  });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                             SQLSMALLINT columnLength) {
  return OnStatement(handle, [&](DriverStatement& s) {
    // The last filter is a column name here, where SQLTables has a list of table types. Omitted
    // filters arrive as nullopt in the same way.
    return s.Columns(Optional(catalog, catalogLength, Encoding::Narrow), Optional(schema, schemaLength, Encoding::Narrow),
                     Optional(table, tableLength, Encoding::Narrow), Optional(column, columnLength, Encoding::Narrow));
  });
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                              SQLSMALLINT columnLength) {
  return OnStatement(handle, [&](DriverStatement& s) {
    return s.Columns(Optional(catalog, catalogLength, Encoding::Wide), Optional(schema, schemaLength, Encoding::Wide),
                     Optional(table, tableLength, Encoding::Wide), Optional(column, columnLength, Encoding::Wide));
  });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  // Every call runs to its end before it returns; there is nothing to cancel.
  return OnStatement(handle, [&](DriverStatement&) { return SQL_SUCCESS; });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
  return OnStatement(handle, [&](DriverStatement& s) { return s.CloseCursor(true); });
}

// ---- Diagnostics ----------------------------------------------------------------------------------

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* sqlState,
                                SQLINTEGER* nativeError, SQLCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // This goes straight to DiagRecord, not through OnStatement or OnConnection: Guard would clear
  // the very records that are being asked for.
  return DiagRecord(handleType, handle, number, sqlState, nativeError, message, bufferLength, textLength, Encoding::Narrow);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLWCHAR* sqlState,
                                 SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return DiagRecord(handleType, handle, number, sqlState, nativeError, message, bufferLength, textLength, Encoding::Wide);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  // Bypasses Guard for the same reason, and also because Guard would overwrite the stored return
  // code that SQL_DIAG_RETURNCODE is meant to report.
  return DiagField(handleType, handle, number, field, value, bufferLength, stringLength, Encoding::Narrow);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
  return DiagField(handleType, handle, number, field, value, bufferLength, stringLength, Encoding::Wide);
}

SQLRETURN SQL_API SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* sqlState, SQLINTEGER* nativeError,
                           SQLCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // Up to three handles may be given, and Error picks one. The call bypasses Guard as well, so the
  // records that remain are still there for the next call.
  return Error(env, dbc, stmt, sqlState, nativeError, message, bufferLength, textLength, Encoding::Narrow);
}

SQLRETURN SQL_API SQLErrorW(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLWCHAR* sqlState, SQLINTEGER* nativeError,
                            SQLWCHAR* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  return Error(env, dbc, stmt, sqlState, nativeError, message, bufferLength, textLength, Encoding::Wide);
}

}  // extern "C"

/*
 * Stands in for an ODBC back end without reaching a driver: handles are made from a counter, and
 * calls become lines of text in a journal shared with the test. A call either answers with a
 * result field the test can set, or with a fixed result. Functions the tests do not expect are
 * journaled with a mark and fail. No handle is checked and no connection or statement state is
 * kept, so the order of calls is judged by the test from the journal, not enforced here.
 */
#pragma once
// A back end that writes each call the dispatcher makes into a journal and answers with
// results the test chooses. Used only for what a real driver cannot show: the order in which
// options and connects arrive, when environments are freed, and a back end refusing a free; and
// for the fuzzing of the server program's requests, a driver manager that is never reached; and a
// back end that finds no room for a call; and a statement refused before it is prepared, which
// leaves no trace in a driver.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/IKvOdbcBackEnd.h"

namespace Kelvarin::Testing {

class RecordingBackEnd final : public IKvOdbcBackEnd {
 public:
  // The journal must not be null, since every recorded call writes through it. Because it is
  // shared, the test can still read it after the back end is destroyed, and several back ends
  // given the same journal leave one common order of calls. Each of them counts its handles from
  // 100, though, so equal numbers in such a journal may belong to different back ends.
  explicit RecordingBackEnd(std::shared_ptr<std::vector<std::string>> journal,
                            DsnArchitecture architecture = DsnArchitecture::Bits64)
      : journal_(std::move(journal)), architecture_(architecture) {}

  // Results of the next calls of each kind.
  SQLRETURN allocConnectResult = SQL_SUCCESS;
  // These result fields are read at each call and never reset, so a value set by the test holds
  // for all later calls of that kind until the test changes it.
  SQLRETURN setOptionResult = SQL_SUCCESS;
  SQLRETURN connectResult = SQL_SUCCESS;
  SQLRETURN freeConnectResult = SQL_SUCCESS;
  SQLRETURN freeEnvResult = SQL_SUCCESS;
  // The statement calls, which no dispatcher test makes: for the server fuzzing.
  SQLRETURN bindResult = SQL_ERROR;  // SQLBindCol and SQLBindParameter
  // Setting this or the bind result to SQL_SUCCESS changes only the return code: nothing is
  // executed and no bound buffer is kept.
  SQLRETURN executeResult = SQL_ERROR;
  // With SQL_SUCCESS every fetch reports a row, so a caller that loops until SQL_NO_DATA ends only
  // once the test changes this value.
  SQLRETURN fetchResult = SQL_ERROR;
  // While set, thrown by the environment and statement allocations and the execute, as by a back
  // end whose channel finds no room.
  std::optional<OdbcCallError> noRoom;

  DsnArchitecture GetArchitecture() const override { return architecture_; }
  // Gives no value whatever the argument, so a lack of room is played only through noRoom.
  std::optional<std::uint64_t> GetMaxPayloadSize(std::uint16_t) const override { return std::nullopt; }

  SQLRETURN SQLAllocEnv(KvOdbcHandle* environment) override {
    // Thrown before a handle number is taken and before anything is journaled, so the failed call
    // leaves no entry and does not shift later handle numbers. The field is not cleared by the
    // throw: calls go on failing until the test resets it.
    if (noRoom.has_value()) throw *noRoom;
    *environment = KvOdbcHandle(nextHandle_++);
    return Record("SQLAllocEnv -> " + std::to_string(environment->Value()), SQL_SUCCESS);
  }
  // The handle is numbered and written even when allocConnectResult is a failure, so a refused
  // allocation still uses up a number and shows it in the journal. On a new back end, an
  // environment and then a connection give "SQLAllocConnect(100) -> 101".
  SQLRETURN SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) override {
    *connection = KvOdbcHandle(nextHandle_++);
    return Record("SQLAllocConnect(" + Text(environment) + ") -> " + Text(*connection), allocConnectResult);
  }
  // Option and value are journaled as decimal numbers, so a test can check both which options were
  // replayed and their order relative to SQLConnectW.
  SQLRETURN SQLSetConnectOptionW(KvOdbcHandle connection, SQLUSMALLINT option, SQLULEN value) override {
    return Record("SQLSetConnectOptionW(" + Text(connection) + ", " + std::to_string(option) + ", " +
                      std::to_string(value) + ")",
                  setOptionResult);
  }
  // The three strings are neither read nor journaled, so null pointers do no harm here and a test
  // cannot tell from the entry which data source was asked for.
  SQLRETURN SQLConnectW(KvOdbcHandle connection, const SQLWCHAR*, const SQLWCHAR*, const SQLWCHAR*) override {
    return Record("SQLConnectW(" + Text(connection) + ")", connectResult);
  }
  SQLRETURN SQLDisconnect(KvOdbcHandle connection) override {
    return Record("SQLDisconnect(" + Text(connection) + ")", SQL_SUCCESS);
  }
  // The attempt is journaled even when freeConnectResult refuses it, so a refused free and a later
  // retry show as two entries. SQLFreeEnv works the same way.
  SQLRETURN SQLFreeConnect(KvOdbcHandle connection) override {
    return Record("SQLFreeConnect(" + Text(connection) + ")", freeConnectResult);
  }
  SQLRETURN SQLFreeEnv(KvOdbcHandle environment) override {
    return Record("SQLFreeEnv(" + Text(environment) + ")", freeEnvResult);
  }
  SQLRETURN SQLAllocStmt(KvOdbcHandle connection, KvOdbcHandle* statement) override {
    if (noRoom.has_value()) throw *noRoom;
    *statement = KvOdbcHandle(nextHandle_++);
    return Record("SQLAllocStmt(" + Text(connection) + ") -> " + Text(*statement), SQL_SUCCESS);
  }
  // The option tells the uses of this call apart: dropping statement 102 with SQL_DROP, which is
  // 1, gives "SQLFreeStmt(102, 1)".
  SQLRETURN SQLFreeStmt(KvOdbcHandle statement, SQLUSMALLINT option) override {
    return Record("SQLFreeStmt(" + Text(statement) + ", " + std::to_string(option) + ")", SQL_SUCCESS);
  }
  // SQL_NO_DATA ends a caller's loop over diagnostic records at the first one. The output buffers
  // are left untouched, so they must not be read after this answer.
  SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record, SQLWCHAR*, SQLINTEGER*,
                           SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) override {
    return Record("SQLGetDiagRecW(" + std::to_string(handleType) + ", " + Text(handle) + ", " +
                      std::to_string(record) + ")",
                  SQL_NO_DATA);
  }
  // All three handles are journaled, so the entry shows at which level the caller asked for the
  // error.
  SQLRETURN SQLErrorW(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement, SQLWCHAR*,
                      SQLINTEGER*, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) override {
    return Record("SQLErrorW(" + Text(environment) + ", " + Text(connection) + ", " + Text(statement) + ")",
                  SQL_NO_DATA);
  }

  // Calls no test here makes.
  SQLRETURN SQLDataSourcesW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*, SQLSMALLINT,
                            SQLSMALLINT*) override { return Unexpected("SQLDataSourcesW"); }
  // Unlike its neighbours this call has a result the test can set. Success fills no bound column.
  SQLRETURN SQLFetch(KvOdbcHandle statement) override { return Record("SQLFetch(" + Text(statement) + ")", fetchResult); }
  SQLRETURN SQLRowCount(KvOdbcHandle, SQLLEN*) override { return Unexpected("SQLRowCount"); }
  SQLRETURN SQLMoreResults(KvOdbcHandle) override { return Unexpected("SQLMoreResults"); }
  SQLRETURN SQLCancel(KvOdbcHandle) override { return Unexpected("SQLCancel"); }
  SQLRETURN SQLNumResultCols(KvOdbcHandle, SQLSMALLINT*) override { return Unexpected("SQLNumResultCols"); }
  SQLRETURN SQLErrorA(KvOdbcHandle, KvOdbcHandle, KvOdbcHandle, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                      SQLSMALLINT*) override { return Unexpected("SQLErrorA"); }
  SQLRETURN SQLExecDirectA(KvOdbcHandle, const SQLCHAR*, SQLINTEGER) override { return Unexpected("SQLExecDirectA"); }
  // The statement text is not read, so entries for different texts on one statement look the same.
  SQLRETURN SQLExecDirectW(KvOdbcHandle statement, const SQLWCHAR*, SQLINTEGER) override {
    // Comes before the record, as in the allocations, so a call that found no room is absent from
    // the journal.
    if (noRoom.has_value()) throw *noRoom;
    return Record("SQLExecDirectW(" + Text(statement) + ")", executeResult);
  }
  // Only the column number is journaled; the buffer and indicator pointers are dropped, so nothing
  // is written through them later.
  SQLRETURN SQLBindCol(KvOdbcHandle statement, SQLUSMALLINT column, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override {
    return Record("SQLBindCol(" + Text(statement) + ", " + std::to_string(column) + ")", bindResult);
  }
  // Shares bindResult with SQLBindCol, so a test cannot make one succeed and the other fail at the
  // same time.
  SQLRETURN SQLBindParameter(KvOdbcHandle statement, SQLUSMALLINT parameter, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                             SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override {
    return Record("SQLBindParameter(" + Text(statement) + ", " + std::to_string(parameter) + ")", bindResult);
  }
  SQLRETURN SQLGetInfoA(KvOdbcHandle, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) override {
    return Unexpected("SQLGetInfoA");
  }
  SQLRETURN SQLGetInfoW(KvOdbcHandle, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) override {
    return Unexpected("SQLGetInfoW");
  }
  SQLRETURN SQLColumnsW(KvOdbcHandle, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*,
                        SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT) override { return Unexpected("SQLColumnsW"); }
  SQLRETURN SQLColumnsA(KvOdbcHandle, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                        SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) override { return Unexpected("SQLColumnsA"); }
  SQLRETURN SQLDescribeParam(KvOdbcHandle, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
                             SQLSMALLINT*) override { return Unexpected("SQLDescribeParam"); }
  // A prepare that gets this far leaves "unexpected SQLPrepareW" in the journal, so the absence of
  // that entry shows that the statement was refused earlier.
  SQLRETURN SQLPrepareW(KvOdbcHandle, const SQLWCHAR*, SQLINTEGER) override { return Unexpected("SQLPrepareW"); }
  SQLRETURN SQLColAttributesW(KvOdbcHandle, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*,
                              SQLLEN*) override { return Unexpected("SQLColAttributesW"); }
  SQLRETURN SQLDescribeColA(KvOdbcHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*,
                            SQLSMALLINT*, SQLSMALLINT*) override { return Unexpected("SQLDescribeColA"); }
  SQLRETURN SQLDescribeColW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*,
                            SQLSMALLINT*, SQLSMALLINT*) override { return Unexpected("SQLDescribeColW"); }
  SQLRETURN SQLTablesW(KvOdbcHandle, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*,
                       SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT) override { return Unexpected("SQLTablesW"); }
  SQLRETURN SQLGetDiagRecA(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                           SQLSMALLINT*) override { return Unexpected("SQLGetDiagRecA"); }
  SQLRETURN SQLGetDiagFieldW(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                             SQLSMALLINT*) override { return Unexpected("SQLGetDiagFieldW"); }
  SQLRETURN SQLGetDiagFieldA(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                             SQLSMALLINT*) override { return Unexpected("SQLGetDiagFieldA"); }
  SQLRETURN SQLSetStmtAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER) override {
    return Unexpected("SQLSetStmtAttrW");
  }
  SQLRETURN SQLDriversW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*, SQLSMALLINT,
                        SQLSMALLINT*) override { return Unexpected("SQLDriversW"); }
  BOOL SQLConfigDataSourceW(HWND, WORD, LPCWSTR, LPCWSTR) override { return Unexpected("SQLConfigDataSourceW"); }
  SQLRETURN SQLInstallerErrorW(WORD, DWORD*, LPWSTR, WORD, WORD*) override {
    return Unexpected("SQLInstallerErrorW");
  }
  SQLRETURN SQLEndTran(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT) override { return Unexpected("SQLEndTran"); }
  SQLRETURN SQLGetConnectAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*) override {
    return Unexpected("SQLGetConnectAttrW");
  }
  // Connection options are expected through SQLSetConnectOptionW, so a caller that switches to
  // this function shows up as unexpected.
  SQLRETURN SQLSetConnectAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER) override {
    return Unexpected("SQLSetConnectAttrW");
  }
  SQLRETURN SQLNumParams(KvOdbcHandle, SQLSMALLINT*) override { return Unexpected("SQLNumParams"); }
  SQLRETURN SQLGetData(KvOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override {
    return Unexpected("SQLGetData");
  }

 private:
  static std::string Text(KvOdbcHandle handle) { return std::to_string(handle.Value()); }
  // Every journal entry is added here, before the result goes back to the caller, so the entries
  // stand in the order of the calls. The vector is not locked: back ends that share a journal must
  // not be called from several threads at once.
  SQLRETURN Record(std::string call, SQLRETURN result) {
    journal_->push_back(std::move(call));
    return result;
  }
  // Does not fail the test by itself. The caller gets SQL_ERROR, and the test notices the entry,
  // such as "unexpected SQLRowCount", when it compares the journal.
  SQLRETURN Unexpected(const char* name) { return Record(std::string("unexpected ") + name, SQL_ERROR); }

  std::shared_ptr<std::vector<std::string>> journal_;
  DsnArchitecture architecture_;
  // One counter serves environments, connections and statements and numbers are never reused, so
  // within one back end a number in the journal names exactly one handle.
  std::uint64_t nextHandle_ = 100;
};

}  // namespace Kelvarin::Testing

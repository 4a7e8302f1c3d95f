// The calls KV_TDLITE_FAIL_CALL can fail, made in a process of their own, as the variable is read
// once a process: on one connection, `rounds` times, a prepare, auto-commit switched off, a
// rollback, auto-commit switched back on. Writes each counted call's outcome, one a line:
// "rollback ok", "autocommit-on HY000" (the SQLSTATE of a call that failed).
//
// Usage: tdlite_fail_call_worker <data source> <rounds>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The outcome of a call on a handle, whose first diagnostic holds the SQLSTATE of its failure.
void Say(const char* call, SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
  if (SQL_SUCCEEDED(rc)) {
    std::printf("%s ok\n", call);
    return;
  }
  SQLCHAR state[6] = {}, message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
  std::printf("%s %s\n", call, reinterpret_cast<const char*>(state));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tdlite_fail_call_worker <data source> <rounds>\n");
    return 1;
  }
  std::string dataSource = argv[1];
  const int rounds = std::atoi(argv[2]);
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dataSource.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>("dbc")), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>("secret")), SQL_NTS))) {
    std::fprintf(stderr, "cannot connect\n");
    return 2;
  }
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  for (int round = 0; round < rounds; ++round) {
    Say("prepare", SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS),
        SQL_HANDLE_STMT, stmt);
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                         0))) {
      std::fprintf(stderr, "auto-commit cannot be switched off\n");
      return 2;
    }
    Say("rollback", SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, dbc);
    Say("autocommit-on",
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, dbc);
  }
  std::fflush(stdout);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}

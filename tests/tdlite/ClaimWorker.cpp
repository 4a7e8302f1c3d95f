// One job thread's claiming of tasks, as the task loop does it: scan the waiting tasks, claim one
// with the conditional update "... and wtr_run_status = 'W'", re-read the row, and own the task
// only when the re-read shows this thread's number. Writes the claimed task keys, one a line.
//
// Usage: tdlite_claim_worker <data source> <job key> <thread number> <output file>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

SQLHSTMT statement = SQL_NULL_HSTMT;

[[noreturn]] void Fail(const std::string& what) {
  SQLCHAR state[6] = {}, message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, message, sizeof message, &length);
  std::fprintf(stderr, "%s failed: [%s] %s\n", what.c_str(), state, message);
  std::exit(2);
}

void Execute(const std::string& sql) {
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Fail(sql);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tdlite_claim_worker <data source> <job key> <thread number> <output file>\n");
    return 1;
  }
  std::string dataSource = argv[1], job = argv[2], thread = argv[3];
  SQLHENV env;
  SQLHDBC dbc;
  SQLAllocEnv(&env);  // an ODBC 2 environment, as the job runner's access layer makes
  SQLAllocConnect(env, &dbc);
  if (!SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dataSource.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>("dbc")), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>("secret")), SQL_NTS))) {
    std::fprintf(stderr, "cannot connect\n");
    return 2;
  }
  SQLAllocStmt(dbc, &statement);
  std::string where = " where wtr_job_key = " + job + " and wtr_sequence = 1";
  std::vector<int> claimed;
  while (true) {
    Execute("Select wtr_task_key from kvrepo.kv_wrk_task_run" + where + " and wtr_run_status = 'W' ORDER BY wtr_order, RANDOM(1,2) ");
    std::vector<int> candidates;
    SQLINTEGER key = 0;
    SQLLEN indicator = 0;
    SQLBindCol(statement, 1, SQL_C_SLONG, &key, sizeof key, &indicator);
    while (SQL_SUCCEEDED(SQLFetch(statement))) candidates.push_back(key);
    SQLFreeStmt(statement, SQL_UNBIND);
    if (candidates.empty()) break;
    for (int candidate : candidates) {
      std::string task = where + " and wtr_task_key = " + std::to_string(candidate);
      Execute("Update kvrepo.kv_wrk_task_run  set wtr_thread = " + thread +
              ", wtr_started = current_timestamp, wtr_run_status = 'R' " + task + " and wtr_run_status = 'W' ");
      Execute("Select wtr_run_status, wtr_thread from kvrepo.kv_wrk_task_run" + task);
      SQLCHAR status[2] = {};
      SQLINTEGER owner = -1;
      SQLLEN statusLength = 0, ownerLength = 0;
      SQLBindCol(statement, 1, SQL_C_CHAR, status, sizeof status, &statusLength);
      SQLBindCol(statement, 2, SQL_C_SLONG, &owner, sizeof owner, &ownerLength);
      bool found = SQL_SUCCEEDED(SQLFetch(statement));
      SQLFreeStmt(statement, SQL_UNBIND);
      if (found && status[0] == 'R' && std::to_string(owner) == thread) {
        claimed.push_back(candidate);
        break;  // a claimed task is run; the next pass scans afresh
      }
    }
  }
  std::ofstream out(argv[4]);
  for (int key : claimed) out << key << "\n";
  SQLFreeStmt(statement, SQL_DROP);
  SQLDisconnect(dbc);
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);
  return out ? 0 : 3;
}

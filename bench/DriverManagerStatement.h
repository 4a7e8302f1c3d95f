#pragma once
// A statement on a connection made straight on the driver manager, for the baselines that leave
// the job runner's access layer out. The programs that use it link the driver manager.

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace Kelvarin::Bench {

class DriverManagerStatement {
 public:
  DriverManagerStatement(const std::u16string& dataSource, const std::u16string& user, const std::u16string& password) {
    ::SQLAllocEnv(&environment_);
    ::SQLAllocConnect(environment_, &connection_);
    connected_ = SQL_SUCCEEDED(::SQLConnectW(connection_, Text(dataSource), SQL_NTS, Text(user), SQL_NTS,
                                             Text(password), SQL_NTS));
    if (connected_) ::SQLAllocStmt(connection_, &statement_);
  }
  ~DriverManagerStatement() {
    if (statement_ != SQL_NULL_HSTMT) ::SQLFreeStmt(statement_, SQL_DROP);
    if (connected_) ::SQLDisconnect(connection_);
    ::SQLFreeConnect(connection_);
    ::SQLFreeEnv(environment_);
  }
  DriverManagerStatement(const DriverManagerStatement&) = delete;
  DriverManagerStatement& operator=(const DriverManagerStatement&) = delete;

  bool Connected() const { return connected_; }
  SQLHSTMT Handle() const { return statement_; }
  SQLRETURN ExecDirect(const std::u16string& text) { return ::SQLExecDirectW(statement_, Text(text), SQL_NTS); }

 private:
  static SQLWCHAR* Text(const std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str()));
  }

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  bool connected_ = false;
};

}  // namespace Kelvarin::Bench

#pragma once
// An environment and a connection as a job thread holds them: allocated and connected through
// the access layer's entry points, and freed by their holder. Factories are made over them.

#include <gtest/gtest.h>

#include <string>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcTypes.h"
#include "platform/Text.h"
#include "rdbms/ExceptionBase.h"
#include "tests/dao/DaoDataSources.h"

namespace Kelvarin::Testing {

class CallerHandles {
 public:
  explicit CallerHandles(const DaoConnectionSettings& settings) {
    EXPECT_EQ(Kelvarin::SQLAllocEnv(&environment), SQL_SUCCESS);
    EXPECT_EQ(Kelvarin::SQLAllocConnect(environment, &connection), SQL_SUCCESS);
    EXPECT_EQ(Kelvarin::SQLConnectWithArchitectureW(connection, Platform::ToSqlWide(settings.dataSource),
                                                    Platform::ToSqlWide(settings.user),
                                                    Platform::ToSqlWide(settings.password),
                                                    settings.architecture),
              SQL_SUCCESS)
        << Platform::ToUtf8(
               Rdbms::FormatDiagnosticRecords(Rdbms::CollectDiagnosticRecords(SQL_HANDLE_DBC, connection)));
  }
  ~CallerHandles() {
    if (released_) return;
    Kelvarin::SQLDisconnect(connection);
    Kelvarin::SQLFreeConnect(connection);
    Kelvarin::SQLFreeEnv(environment);
  }
  CallerHandles(const CallerHandles&) = delete;
  CallerHandles& operator=(const CallerHandles&) = delete;

  // Runs a statement on a statement handle of the caller's own.
  SQLRETURN ExecuteOwnStatement(const std::wstring& sql) const {
    KvOdbcHandle statement;
    EXPECT_EQ(Kelvarin::SQLAllocStmt(connection, &statement), SQL_SUCCESS);
    SQLRETURN result = Kelvarin::SQLExecDirectW(statement, AsSqlWChar(Platform::ToSqlWide(sql)), SQL_NTS);
    Kelvarin::SQLFreeStmt(statement, SQL_DROP);
    return result;
  }
  // Disconnects and frees; each step must succeed, which it does only when nothing else still
  // uses the handles.
  void Release() {
    released_ = true;
    EXPECT_EQ(Kelvarin::SQLDisconnect(connection), SQL_SUCCESS);
    EXPECT_EQ(Kelvarin::SQLFreeConnect(connection), SQL_SUCCESS);
    EXPECT_EQ(Kelvarin::SQLFreeEnv(environment), SQL_SUCCESS);
  }

  KvOdbcHandle environment;
  KvOdbcHandle connection;

 private:
  bool released_ = false;
};

}  // namespace Kelvarin::Testing

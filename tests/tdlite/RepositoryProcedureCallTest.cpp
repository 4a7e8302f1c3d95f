// The repository's own procedures, called through the driver manager as the job runner calls them.
#include <gtest/gtest.h>

#include "testing/repository/RepositorySchema.h"
#include "tests/support/TempFolder.h"
#include "tests/tdlite/OdbcClient.h"

namespace Kelvarin::Testing::TdLite {
namespace {

TEST(RepositoryProcedureCall, AuditAndErrorRowsArriveThroughThePlainCall) {
  TempFolder folder;
  // The file must have the name and folder that WriteDataSource maps to the database kvrepo, and
  // it is made before the first logon so that the procedures' tables exist.
  Repository::CreateRepositoryDatabase(folder / "kvrepo.db");
  auto environment = WriteDataSource(folder.Path());
  OdbcConnection connection;
  ASSERT_TRUE(SQL_SUCCEEDED(connection.Connect())) << connection.ConnectionDiagnostic().message;
  OdbcStatement statement(connection);

  ASSERT_TRUE(SQL_SUCCEEDED(statement.Execute(
      "call kvrepo.KvWrkAudit('F','Nightly','LOAD_SALES',3,'Attempt to x has failed! O''Neil',NULL,NULL,7,42)")))
      << statement.LastDiagnostic().message;
  // Execute does not close a cursor, so whatever the call left open is closed before the statement
  // is used again.
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  // The same kind of call in ODBC's braced escape form; the one above is plain SQL.
  ASSERT_TRUE(SQL_SUCCEEDED(statement.Execute(
      "{call kvrepo.KvWrkError('I','Nightly','LOAD_SALES',3,'Index X Dropped.',NULL,NULL,7,42,NULL)}")))
      << statement.LastDiagnostic().message;
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);

  // Comparing whole Rows also proves that the call wrote exactly one row. The doubled quote in
  // O''Neil is stored as a single one.
  EXPECT_EQ(statement.Query("SELECT wa_status, wa_job, wa_task, wa_sequence, wa_message, wa_task_key, wa_job_key "
                            "FROM kvrepo.kv_wrk_audit_log"),
            (Rows{{"F", "Nightly", "LOAD_SALES", "3", "Attempt to x has failed! O'Neil", "7", "42"}}));
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  EXPECT_EQ(statement.Query("SELECT wd_status, wd_message, wd_job_key FROM kvrepo.kv_wrk_error_log"),
            (Rows{{"I", "Index X Dropped.", "42"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite

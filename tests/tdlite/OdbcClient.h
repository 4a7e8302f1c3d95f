#pragma once
// A small ODBC client for the tests: a test-local data source of the tdlite driver and handles that
// run statements through the real driver manager and read rows back as text.

#include <sql.h>
#include <sqlext.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/odbc_env/OdbcTestEnvironment.h"

namespace Kelvarin::Testing::TdLite {

using Rows = std::vector<std::vector<std::string>>;  // NULL reads as "<NULL>"

// odbcinst.ini with the tdlite driver and odbc.ini with the data source "tdlite" over the files
// kvrepo.db and dwh.db of `folder` (created on first logon), user "dbc" with password "secret".
OdbcTestEnvironment WriteDataSource(const std::filesystem::path& folder,
                                    const OdbcTestEnvironment::Attributes& extra = {});

// UTF-8 test text as the driver's wide (UTF-16) text.
std::u16string Wide(const std::string& text);

struct Diagnostic {
  std::string sqlState;
  SQLINTEGER nativeError = 0;
  std::string message;
};

class OdbcConnection {
 public:
  // SQL_OV_ODBC3 or SQL_OV_ODBC2 environment.
  explicit OdbcConnection(SQLINTEGER odbcVersion = SQL_OV_ODBC3);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  SQLRETURN Connect(const std::string& dataSource = "tdlite", const std::string& user = "dbc",
                    const std::string& password = "secret");
  Diagnostic ConnectionDiagnostic() const;
  SQLHDBC Handle() const { return dbc_; }
  SQLHENV Environment() const { return env_; }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

class OdbcStatement {
 public:
  explicit OdbcStatement(const OdbcConnection& connection);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // SQLExecDirectW.
  SQLRETURN Execute(const std::string& sql);
  // Executes, expects success, and reads the rows of the first result with SQLGetData.
  Rows Query(const std::string& sql);
  // Reads the rows of the current result.
  Rows FetchAll();
  Diagnostic LastDiagnostic() const;
  SQLHSTMT Handle() const { return stmt_; }

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

}  // namespace Kelvarin::Testing::TdLite

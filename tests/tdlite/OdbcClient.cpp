/*
 * Wraps ODBC handles so that tests can pass UTF-8 text in and get rows of UTF-8 text back.
 * WriteDataSource has to run first, because the connection looks its data source up by name; then
 * a connection is opened and statements are allocated on it. All text crosses the driver manager
 * through the wide functions. Execute and Connect return the raw ODBC code for the test to judge,
 * while Query throws.
 */
#include "tests/tdlite/OdbcClient.h"

#include <sqlucode.h>

#include <stdexcept>

#include "platform/Text.h"

namespace Kelvarin::Testing::TdLite {

std::u16string Wide(const std::string& text) { return Platform::ToSqlWide(Platform::FromUtf8(text)); }

namespace {

// Returns the first diagnostic record of a handle, or empty texts and native error 0 if there is
// none. Call it before using the handle again, since the next ODBC call on it discards the
// records.
Diagnostic Read(SQLSMALLINT type, SQLHANDLE handle) {
  Diagnostic diagnostic;
  SQLWCHAR state[6] = {};
  SQLWCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  // 1024 counts characters here, not bytes.
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &diagnostic.nativeError, message, 1024, &length))) {
    diagnostic.sqlState = Platform::ToUtf8(Platform::FromSqlWide(state, -1));
    diagnostic.message = Platform::ToUtf8(Platform::FromSqlWide(message, -1));
  }
  return diagnostic;
}

}  // namespace

OdbcTestEnvironment WriteDataSource(const std::filesystem::path& folder, const OdbcTestEnvironment::Attributes& extra) {
  OdbcTestEnvironment environment(folder / "odbc");
  environment.AddDriver("tdlite", TDLITE_DRIVER_PATH);
  OdbcTestEnvironment::Attributes attributes = {
      {"Databases", "kvrepo=" + (folder / "kvrepo.db").string() + ";dwh=" + (folder / "dwh.db").string()},
      {"CreateDatabases", "Yes"},
      {"LogonUser", "dbc"},
      {"LogonPassword", "secret"}};
  // An extra attribute replaces the default whose key is spelled exactly the same, and is appended
  // otherwise; passing "LogonPassword" therefore leaves a single entry.
  for (const auto& [key, value] : extra) {
    bool replaced = false;
    for (auto& attribute : attributes) {
      if (attribute.first == key) attribute.second = value, replaced = true;
    }
    if (!replaced) attributes.emplace_back(key, value);
  }
  environment.AddDataSource("tdlite", "tdlite", attributes);
  environment.Write();
  return environment;
}

OdbcConnection::OdbcConnection(SQLINTEGER odbcVersion) {
  if (odbcVersion == SQL_OV_ODBC2) {
    // SQLAllocEnv makes an ODBC 2 environment by itself. One from SQLAllocHandle has no version
    // yet and must be given it before a connection handle can be allocated.
    SQLAllocEnv(&env_);
  } else {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(odbcVersion)), 0);
  }
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

// ODBC requires this order: disconnect, free the connection, then the environment. Statements have
// to be destroyed earlier, which declaring them after the connection ensures.
OdbcConnection::~OdbcConnection() {
  if (connected_) SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

SQLRETURN OdbcConnection::Connect(const std::string& dataSource, const std::string& user, const std::string& password) {
  // Named locals keep the converted text alive until SQLConnectW returns.
  std::u16string d = Wide(dataSource), u = Wide(user), p = Wide(password);
  SQLRETURN rc = SQLConnectW(dbc_, reinterpret_cast<SQLWCHAR*>(d.data()), SQL_NTS, reinterpret_cast<SQLWCHAR*>(u.data()),
                             SQL_NTS, reinterpret_cast<SQLWCHAR*>(p.data()), SQL_NTS);
  connected_ = SQL_SUCCEEDED(rc);
  return rc;
}

Diagnostic OdbcConnection::ConnectionDiagnostic() const { return Read(SQL_HANDLE_DBC, dbc_); }

OdbcStatement::OdbcStatement(const OdbcConnection& connection) {
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &stmt_))) {
    throw std::runtime_error("cannot allocate a statement");
  }
}

OdbcStatement::~OdbcStatement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

// Leaves an open cursor as it is, so a caller that reuses the statement after a result must close
// it first; Query does that itself.
SQLRETURN OdbcStatement::Execute(const std::string& sql) {
  std::u16string text = Wide(sql);
  return SQLExecDirectW(stmt_, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
}

Rows OdbcStatement::Query(const std::string& sql) {
  // SQL_CLOSE does nothing when no cursor is open, so a first use is fine too.
  SQLFreeStmt(stmt_, SQL_CLOSE);
  SQLRETURN rc = Execute(sql);
  if (!SQL_SUCCEEDED(rc)) {
    Diagnostic d = LastDiagnostic();
    throw std::runtime_error(sql + ": [" + d.sqlState + "] " + d.message);
  }
  return FetchAll();
}

Rows OdbcStatement::FetchAll() {
  Rows rows;
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt_, &columns);
  while (SQL_SUCCEEDED(SQLFetch(stmt_))) {
    std::vector<std::string> row;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      SQLWCHAR buffer[4096];
      SQLLEN indicator = 0;
      // The size is in bytes here, unlike the character count SQLGetDiagRecW takes.
      SQLGetData(stmt_, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
      row.push_back(indicator == SQL_NULL_DATA ? "<NULL>" : Platform::ToUtf8(Platform::FromSqlWide(buffer, -1)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Diagnostic OdbcStatement::LastDiagnostic() const { return Read(SQL_HANDLE_STMT, stmt_); }

}  // namespace Kelvarin::Testing::TdLite

/*
 * Serves a test one ODBC connection that is opened on the first successful lease and kept until
 * the object is destroyed. Later leases hand out the same handles in slot 0, and a release merely
 * clears the statement so that the next lease can use it again. Failures end up in lastError,
 * which LastFailure returns, while the public counters and lists let a test check what was asked
 * for.
 */
#include "tests/metacom/TestTargetOperations.h"

#include <array>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin::Testing {

TestTargetOperations::~TestTargetOperations() {
  // Handles go in the reverse order of their allocation: the statement before its connection, the
  // connection before its environment. A connect that stopped halfway leaves the later ones null,
  // hence the separate checks.
  if (!statement_.IsNull()) SQLFreeStmt(statement_, SQL_DROP);
  if (!connection_.IsNull()) {
    SQLDisconnect(connection_);
    SQLFreeConnect(connection_);
  }
  if (!environment_.IsNull()) SQLFreeEnv(environment_);
}

void TestTargetOperations::UseDataSource(std::wstring dataSource, std::wstring user, std::wstring password) {
  dataSource_ = std::move(dataSource);
  user_ = std::move(user);
  password_ = std::move(password);
}

bool TestTargetOperations::AcquireTargetConnection(std::int32_t connectionKey, int& slot, KvOdbcHandle& environment,
                                                   KvOdbcHandle& connection, KvOdbcHandle& statement) {
  // Counted before anything can fail, so a refused lease also shows up in acquisitions and
  // leasedConnectionKeys.
  ++acquisitions;
  leasedConnectionKeys.push_back(connectionKey);
  if (dataSource_.empty()) {
    lastError = L"No ODBC connection defined for the target database";
    return false;
  }
  // The statement is allocated last, so a non-null one means that the connection is up and can be
  // handed out again.
  if (statement_.IsNull()) {
    const std::u16string dsn = Platform::ToSqlWide(dataSource_);
    const std::u16string user = Platform::ToSqlWide(user_);
    const std::u16string password = Platform::ToSqlWide(password_);
    if (!Succeeded(SQLAllocEnv(&environment_)) || !Succeeded(SQLAllocConnect(environment_, &connection_)) ||
        !Succeeded(SQLConnectWithArchitectureW(connection_, dsn, user, password,
                                               DsnArchitecture::Bits64)) ||
        !Succeeded(SQLAllocStmt(connection_, &statement_))) {
      lastError = L"The connection to the tgt data database could not be established.";
      return false;
    }
  }
  slot = 0;
  environment = environment_;
  connection = connection_;
  statement = statement_;
  return true;
}

bool TestTargetOperations::ReleaseTargetConnection(int) {
  ++releases;
  // Closes the cursor, the column bindings and the parameters but keeps the handle, because the
  // next lease returns this same statement.
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLFreeStmt(statement_, SQL_UNBIND);
  SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  return true;
}

bool TestTargetOperations::ReportSqlError(int, SQLRETURN returnCode, const std::wstring&, const std::wstring& message,
                                          OdbcErrorCheck check) {
  // With the check enabled, SQL_SUCCESS_WITH_INFO is a failure unless informationIsSuccess is set;
  // SQL_ERROR is one either way.
  const bool failure = check.enabled && returnCode != SQL_SUCCESS &&
                       !(returnCode == SQL_SUCCESS_WITH_INFO && check.informationIsSuccess);
  if (!failure) return false;
  reportedMessages.push_back(message);
  lastError = message;
  if (check.appendDiagnostic) {
    std::array<SQLWCHAR, 6> state{};
    std::array<SQLWCHAR, 512> text{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLErrorW(environment_, connection_, statement_, state.data(), &native, text.data(),
              static_cast<SQLSMALLINT>(text.size()), &length);
    // Ends the text within the buffer whatever the driver wrote, as no length is passed on.
    text.back() = 0;
    lastError += L" " + Platform::FromSqlWide(text.data(), -1);
  }
  return true;
}

TargetAccess::ConnectionServerAndDatabase TestTargetOperations::GetConnectionServerAndDatabase(
    const structKvlConnection& connection) {
  if (connection.odbcSource.empty()) {
    lastError = L"No ODBC source string set";
    return {};
  }
  return {.server = connection.attributeValues.dbServer,
          .port = connection.attributeValues.dbPort,
          .database = connection.databaseId,
          .user = connection.credentials.plainExtractUserId,
          .password = connection.credentials.plainExtractPassword,
          .connectFailure = L"",
          .askFailure = L""};
}

}  // namespace Kelvarin::Testing

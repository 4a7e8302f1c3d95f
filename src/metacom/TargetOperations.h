#pragma once
// What the metadata access object asks of the target operations: leases of target
// connections from their pool, the reporting of a failed statement on such a lease, and the
// server and database of a connection. The target operations implement this interface; the
// metadata access object only holds a pointer to it.

#include <cstdint>
#include <string>

#include "metacom/KvlConnection.h"
#include "metacom/OdbcErrorCheck.h"
#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::TargetAccess {

// Server, port, database, user and password of a connection.
struct ConnectionServerAndDatabase {
  std::wstring server;
  std::wstring port;
  std::wstring database;
  std::wstring user;
  std::wstring password;
  // Why the connection that was to tell the server or database could not be made; empty when it
  // was made or was not needed.
  std::wstring connectFailure;
  // Why its driver could not tell them; empty when it told them or was not asked.
  std::wstring askFailure;

  bool Known() const { return !server.empty() && !database.empty(); }
};

class ITargetOperations {
 public:
  virtual ~ITargetOperations() = default;

  // Leases a connection to the database of the connection `connectionKey`, with a statement
  // ready for one statement. False, with the target side's own last error, when none can be had.
  virtual bool AcquireTargetConnection(std::int32_t connectionKey, int& slot, KvOdbcHandle& environment,
                                       KvOdbcHandle& connection, KvOdbcHandle& statement) = 0;
  // Gives a lease back: cursor closed, columns unbound, parameters reset; the connection stays.
  virtual bool ReleaseTargetConnection(int slot) = 0;
  // True when `returnCode` counts as a failure under `check`; the failure has then been reported
  // with the slot's diagnostic.
  virtual bool ReportSqlError(int slot, SQLRETURN returnCode, const std::wstring& statementText,
                              const std::wstring& message, OdbcErrorCheck check) = 0;
  // What the target side last failed with: why the last lease could not be had, or what the last
  // failure ReportSqlError reported (with the driver's diagnostic when its check appends it).
  virtual std::wstring LastFailure() const = 0;
  // Server, port, database, user and password of a connection, asking the driver for a server or
  // database the repository leaves empty.
  virtual ConnectionServerAndDatabase GetConnectionServerAndDatabase(const structKvlConnection& connection) = 0;
};

}  // namespace Kelvarin::TargetAccess

#pragma once
// An ODBC environment of the Rdbms layer: makes connections and leases pooled
// connection-and-statement pairs.

#include <memory>
#include <string>

#include "odbc_client/DsnArchitecture.h"
#include "rdbms/ConnectionStatementPool.h"
#include "rdbms/ExceptionBase.h"

namespace Kelvarin::Rdbms {

class IConnection;

class IEnvironment {
 public:
  virtual ~IEnvironment() = default;

  // A new connection, connected; a failure throws ExceptionBase.
  virtual std::shared_ptr<IConnection> CreateConnection(const std::wstring& dataSource, const std::wstring& user,
                                                        const std::wstring& password,
                                                        DsnArchitecture architecture) = 0;
  virtual bool IsPoolExhausted() const = 0;
  virtual PooledStatementLease LeasePooledStatement(const std::wstring& dataSource, const std::wstring& user,
                                                    const std::wstring& password, DsnArchitecture architecture) = 0;
  virtual DiagnosticRecords GetDiagnostics() const = 0;
};

}  // namespace Kelvarin::Rdbms

#pragma once
// A bounded pool of connection-and-statement pairs on one environment. A lease hands out a pair
// (the most recently returned one first, else a new one) and gives it back when the last copy
// of the lease goes. Pairs stay connected as long as the pool lives; the pool never waits and
// never grows beyond its maximum.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "odbc_client/DsnArchitecture.h"

namespace Kelvarin::Rdbms {

class ConnectionStatementPool;
class IConnection;
class IEnvironment;
class IStatement;

// Copies of a lease share it: the pair goes back to the pool once, when the last copy goes
// (or at an explicit ConnectionStatementPool::Return). A default-made record holds no lease:
// its pool, connection and statement are empty until a lease is assigned to it.
class PooledStatementLease {
 public:
  PooledStatementLease() = default;

  const std::shared_ptr<ConnectionStatementPool>& GetPool() const;
  const std::shared_ptr<IConnection>& GetConnection() const;
  // The statement to build a data-access object on.
  const std::shared_ptr<IStatement>& GetStatement() const;

 private:
  friend class ConnectionStatementPool;
  struct Shared;
  explicit PooledStatementLease(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared_;
};

class ConnectionStatementPool : public std::enable_shared_from_this<ConnectionStatementPool> {
 public:
  static std::shared_ptr<ConnectionStatementPool> Create(std::shared_ptr<IEnvironment> environment,
                                                         std::uint64_t maximum);

  // The arguments are used only to connect a new pair; a free pair is handed out as it is.
  PooledStatementLease Lease(const std::wstring& dataSource, const std::wstring& user, const std::wstring& password,
                             DsnArchitecture architecture);
  // Gives the lease's pair back now; later copies of the lease no longer return it.
  void Return(const PooledStatementLease& lease);
  bool IsExhausted() const;

 private:
  friend struct PooledStatementLease::Shared;
  struct Pair {
    std::shared_ptr<IConnection> connection;
    std::shared_ptr<IStatement> statement;
  };

  ConnectionStatementPool(std::shared_ptr<IEnvironment> environment, std::uint64_t maximum);
  void ReturnPair(const Pair& pair);

  std::shared_ptr<IEnvironment> environment_;
  std::uint64_t maximum_;
  std::vector<Pair> leased_;
  std::vector<Pair> free_;
};

}  // namespace Kelvarin::Rdbms

/*
 * Lends connection-and-statement pairs and takes them back for reuse. A lease moves a pair from
 * the free list, or a newly connected one, to the leased list, and the state shared by the lease's
 * copies moves it back. That state holds the pool by shared_ptr, so the pool is still there when
 * the last copy goes.
 */
#include "rdbms/ConnectionStatementPool.h"

#include <algorithm>
#include <stdexcept>

#include "rdbms/IConnection.h"
#include "rdbms/IEnvironment.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Rdbms {

struct PooledStatementLease::Shared {
  std::shared_ptr<ConnectionStatementPool> pool;
  std::shared_ptr<IConnection> connection;
  std::shared_ptr<IStatement> statement;
  bool returned = false;

  // The flag makes an explicit return and the later destructor count as one. Without it, the
  // destructor could hand back a pair that has since been leased to another caller.
  void ReturnOnce() {
    if (returned) return;
    returned = true;
    pool->ReturnPair({connection, statement});
  }
  ~Shared() { ReturnOnce(); }
};

PooledStatementLease::PooledStatementLease(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

namespace {

// What a record without a lease answers.
template <typename T>
const std::shared_ptr<T>& None() {
  // The getters return references, so the empty answer must be an object that outlives the call.
  static const std::shared_ptr<T> none;
  return none;
}

}  // namespace

const std::shared_ptr<ConnectionStatementPool>& PooledStatementLease::GetPool() const {
  return shared_ != nullptr ? shared_->pool : None<ConnectionStatementPool>();
}
const std::shared_ptr<IConnection>& PooledStatementLease::GetConnection() const {
  return shared_ != nullptr ? shared_->connection : None<IConnection>();
}
const std::shared_ptr<IStatement>& PooledStatementLease::GetStatement() const {
  return shared_ != nullptr ? shared_->statement : None<IStatement>();
}

std::shared_ptr<ConnectionStatementPool> ConnectionStatementPool::Create(std::shared_ptr<IEnvironment> environment,
                                                                         std::uint64_t maximum) {
  return std::shared_ptr<ConnectionStatementPool>(new ConnectionStatementPool(std::move(environment), maximum));
}

ConnectionStatementPool::ConnectionStatementPool(std::shared_ptr<IEnvironment> environment, std::uint64_t maximum)
    : environment_(std::move(environment)), maximum_(maximum) {}

// Free pairs don't count. With a maximum of 2 and two leases out the pool is exhausted; after one
// return it can lease again.
bool ConnectionStatementPool::IsExhausted() const { return leased_.size() >= maximum_; }

PooledStatementLease ConnectionStatementPool::Lease(const std::wstring& dataSource, const std::wstring& user,
                                                    const std::wstring& password, DsnArchitecture architecture) {
  if (IsExhausted()) throw std::runtime_error("Connection statement pool is exhausted");
  Pair pair;
  // A new pair is made only when none is free, which keeps leased and free pairs together within
  // the maximum. If connecting throws, neither list has changed.
  if (free_.empty()) {
    pair.connection = environment_->CreateConnection(dataSource, user, password, architecture);
    pair.statement = pair.connection->CreateStatement();
  } else {
    pair = std::move(free_.back());
    free_.pop_back();
  }
  leased_.push_back(pair);
  return PooledStatementLease(std::shared_ptr<PooledStatementLease::Shared>(
      new PooledStatementLease::Shared{shared_from_this(), pair.connection, pair.statement, false}));
}

void ConnectionStatementPool::Return(const PooledStatementLease& lease) {
  if (lease.shared_ != nullptr) lease.shared_->ReturnOnce();
}

void ConnectionStatementPool::ReturnPair(const Pair& pair) {
  auto found = std::find_if(leased_.begin(), leased_.end(), [&pair](const Pair& leased) {
    return leased.connection == pair.connection && leased.statement == pair.statement;
  });
  // A pair that is not on the leased list is ignored, so it cannot enter the free list twice.
  if (found == leased_.end()) return;
  leased_.erase(found);
  free_.push_back(pair);
}

}  // namespace Kelvarin::Rdbms

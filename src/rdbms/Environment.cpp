#include "rdbms/Environment.h"

#include "odbc_client/KvOdbcEntryPoints.h"
#include "rdbms/Connection.h"

namespace Kelvarin::Rdbms {

Environment::Environment(KvOdbcHandle handle, bool notOwned, std::uint64_t poolSize)
    : handle_(handle), notOwned_(notOwned), poolSize_(poolSize) {}

// The pool holds the environment and, through its connections, the environment holds the pool.
// Callers therefore get a pointer of their own: when the last one goes, the pool is dropped,
// which ends the cycle; connections still in use keep the environment itself alive.
std::shared_ptr<Environment> Environment::MakeShared(KvOdbcHandle handle, bool notOwned, std::uint64_t poolSize) {
  std::shared_ptr<Environment> environment(new Environment(handle, notOwned, poolSize));
  return std::shared_ptr<Environment>(environment.get(), [environment](Environment* self) mutable {
    self->pool_.reset();
    environment.reset();
  });
}

std::shared_ptr<Environment> Environment::Create(std::uint64_t poolSize) {
  KvOdbcHandle handle;
  SQLRETURN result = Kelvarin::SQLAllocEnv(&handle);
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) {
    throw ExceptionBase(result, L"Failed to allocate a new SQL Environment handle", DiagnosticRecords{});
  }
  return MakeShared(handle, false, poolSize);
}

std::shared_ptr<Environment> Environment::CreateFromHandle(KvOdbcHandle environment, std::uint64_t poolSize) {
  return MakeShared(environment, true, poolSize);
}

Environment::~Environment() {
  if (!notOwned_) Kelvarin::SQLFreeEnv(handle_);
}

std::shared_ptr<IConnection> Environment::CreateConnection(const std::wstring& dataSource, const std::wstring& user,
                                                           const std::wstring& password,
                                                           DsnArchitecture architecture) {
  return Connection::Create(shared_from_this(), dataSource, user, password, architecture);
}

bool Environment::IsPoolExhausted() const { return pool_ != nullptr ? pool_->IsExhausted() : poolSize_ == 0; }

PooledStatementLease Environment::LeasePooledStatement(const std::wstring& dataSource, const std::wstring& user,
                                                       const std::wstring& password, DsnArchitecture architecture) {
  if (pool_ == nullptr) pool_ = ConnectionStatementPool::Create(shared_from_this(), poolSize_);
  return pool_->Lease(dataSource, user, password, architecture);
}

DiagnosticRecords Environment::GetDiagnostics() const { return CollectDiagnosticRecords(SQL_HANDLE_ENV, handle_); }

}  // namespace Kelvarin::Rdbms

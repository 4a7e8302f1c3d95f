#pragma once
// An ODBC environment of the Rdbms layer, allocated here or wrapped around a caller's handle
// (which is then never freed here). Its connection-statement pool is made on the first lease.

#include <cstdint>
#include <memory>

#include "odbc_client/KvOdbcHandle.h"
#include "rdbms/IEnvironment.h"

namespace Kelvarin::Rdbms {

class Environment final : public IEnvironment, public std::enable_shared_from_this<Environment> {
 public:
  // `poolSize` is the most pairs leased at one time.
  static std::shared_ptr<Environment> Create(std::uint64_t poolSize);
  static std::shared_ptr<Environment> CreateFromHandle(KvOdbcHandle environment, std::uint64_t poolSize);
  ~Environment() override;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  std::shared_ptr<IConnection> CreateConnection(const std::wstring& dataSource, const std::wstring& user,
                                                const std::wstring& password, DsnArchitecture architecture) override;
  // Before the first lease: exhausted only when no pair may be leased at all.
  bool IsPoolExhausted() const override;
  PooledStatementLease LeasePooledStatement(const std::wstring& dataSource, const std::wstring& user,
                                            const std::wstring& password, DsnArchitecture architecture) override;
  DiagnosticRecords GetDiagnostics() const override;

  KvOdbcHandle GetHandle() const { return handle_; }

 private:
  Environment(KvOdbcHandle handle, bool notOwned, std::uint64_t poolSize);
  static std::shared_ptr<Environment> MakeShared(KvOdbcHandle handle, bool notOwned, std::uint64_t poolSize);

  KvOdbcHandle handle_;
  bool notOwned_;
  std::uint64_t poolSize_;
  std::shared_ptr<ConnectionStatementPool> pool_;
};

}  // namespace Kelvarin::Rdbms

#pragma once
// The data-access factory over ODBC handles that the caller already holds: an environment and
// two connections to the repository (often the same one twice). It owns none of them: when it
// goes, the handles stay open and usable. The first connection is the active one; the second is
// kept for callers that hand over two.
//
// Its settings are copied when it is made from the process-wide metadata settings
// (InitialiseMetadataSettings); later changes do not reach it. A null handle counts as none:
// creation then fails with "Unable to retrieve an active connection" (or "... environment" for
// a lease) rather than with an ODBC error.

#include <memory>

#include "dao/MetadataDaoFactory.h"
#include "odbc_client/KvOdbcHandle.h"
#include "rdbms/IEnvironment.h"
#include "rdbms/MetadataRepository.h"

namespace Kelvarin {

class TwoConnectionMetadataDaoFactory : public Dao::MetadataDaoFactory {
 public:
  // Pooled pairs leased through the factory's environment, at most.
  static constexpr std::uint64_t kPoolSize = 10;

  TwoConnectionMetadataDaoFactory(KvOdbcHandle environment, KvOdbcHandle firstConnection,
                                  KvOdbcHandle secondConnection);
  // Data-access objects refer to the settings by address.
  TwoConnectionMetadataDaoFactory(const TwoConnectionMetadataDaoFactory&) = delete;
  TwoConnectionMetadataDaoFactory& operator=(const TwoConnectionMetadataDaoFactory&) = delete;

  const Rdbms::IMetadataRepository& GetMetadataRepository() const override { return repository_; }
  std::shared_ptr<Rdbms::IConnection> GetActiveConnection() const override { return firstConnection_; }

 private:
  Rdbms::MetadataRepository repository_;
  std::shared_ptr<Rdbms::IEnvironment> environment_;
  std::shared_ptr<Rdbms::IConnection> firstConnection_;
  std::shared_ptr<Rdbms::IConnection> secondConnection_;
};

}  // namespace Kelvarin

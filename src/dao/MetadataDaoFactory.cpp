#include "dao/MetadataDaoFactory.h"

#include <stdexcept>

#include "rdbms/IEnvironment.h"

namespace Kelvarin::Dao {
namespace {

std::shared_ptr<Rdbms::IConnection> RequireActiveConnection(const MetadataDaoFactory& factory) {
  std::shared_ptr<Rdbms::IConnection> connection = factory.GetActiveConnection();
  if (connection == nullptr) throw std::runtime_error("Unable to retrieve an active connection");
  return connection;
}

}  // namespace

std::shared_ptr<Rdbms::IStatement> MetadataDaoFactory::NewActiveStatement() const {
  return RequireActiveConnection(*this)->CreateStatement();
}

void MetadataDaoFactory::LeaseStatement(Rdbms::PooledStatementLease& lease) const {
  std::shared_ptr<Rdbms::IEnvironment> environment = RequireActiveConnection(*this)->GetEnvironment();
  if (environment == nullptr) throw std::runtime_error("Unable to retrieve an active environment");
  const Rdbms::IMetadataRepository& repository = GetMetadataRepository();
  lease = environment->LeasePooledStatement(repository.GetDataSourceName(), repository.GetUserName(),
                                            repository.GetPassword(), repository.GetDsnArchitecture());
}

}  // namespace Kelvarin::Dao

/*
 * Implements the shared part of the factory: it obtains statements and leases from the active
 * connection and defines the creation operations for each listed data-access class. Those
 * operations hand the factory itself to CreateDao together with the caller's statement or lease,
 * and the recipe type settles what is built.
 */
#include "dao/MetadataDaoFactory.h"

#include <stdexcept>

#include "dao/DaoCreation.h"
#include "dao/DaoFamilies.h"
#include "rdbms/IConnection.h"
#include "rdbms/IEnvironment.h"
#include "rdbms/IMetadataRepository.h"

namespace Kelvarin::Dao {
namespace {

// Turns a missing connection into an exception in one place, so that the members below can use the
// result without a test of their own.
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
  // The assignment comes last, so if a check above or the leasing itself throws, the caller's
  // record still holds its earlier lease.
  lease = environment->LeasePooledStatement(repository.GetDataSourceName(), repository.GetUserName(),
                                            repository.GetPassword(), repository.GetDsnArchitecture());
}

// Defines two overloads for one class, told apart by the type of the argument. The parameters must
// stay in the order in which the list supplies them: name, recipe, interface.
#define KV_DAO_DEFINE_CREATION_PAIR(Name, Recipe, Interface)                                                \
  std::shared_ptr<Interface> MetadataDaoFactory::Create##Name(const std::shared_ptr<Rdbms::IStatement>& statement) { \
    return CreateDao<Recipe>(*this, statement);                                                               \
  }                                                                                                           \
  std::shared_ptr<Interface> MetadataDaoFactory::Create##Name(Rdbms::PooledStatementLease& lease) {            \
    return CreateDao<Recipe>(*this, lease);                                                                   \
  }
// The header expands the same list for its declarations, so a pair added there is declared and
// defined together; its recipe must be visible here through the includes.
KV_DAO_CREATION_PAIRS(KV_DAO_DEFINE_CREATION_PAIR)
#undef KV_DAO_DEFINE_CREATION_PAIR

}  // namespace Kelvarin::Dao

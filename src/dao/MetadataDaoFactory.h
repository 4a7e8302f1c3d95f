#pragma once
// The factory of the repository's data-access objects. For each data-access class it has one
// pair of creation operations, Create<Class>:
//  - the statement form takes a statement that may be empty; the object works on that statement,
//    or on a new statement of the active connection when it is empty;
//  - the lease form takes the caller's lease record; it leases a pooled connection and statement
//    of the active connection's environment into the record (which keeps it until the record
//    goes) and builds the object on the leased statement, unless the class's recipe says to use
//    the statement the record already holds (DaoCreation.h).
// The class built depends on the repository type of the factory's settings. The pairs are listed
// in DaoCreationPairs.h; an implementation provides the settings and the active connection.

#include <memory>

#include "dao/DaoCreationPairs.h"

namespace Kelvarin::Rdbms {
class IConnection;
class IMetadataRepository;
class IStatement;
class PooledStatementLease;
}  // namespace Kelvarin::Rdbms

namespace Kelvarin::Dao {

// The interfaces the pairs build; a caller includes the header of each family it uses.
#define KV_DAO_DECLARE_INTERFACE(Name, Recipe, Interface) class Interface;
KV_DAO_CREATION_PAIRS(KV_DAO_DECLARE_INTERFACE)
#undef KV_DAO_DECLARE_INTERFACE

}  // namespace Kelvarin::Dao

// The two creation operations of one class, defined once in MetadataDaoFactory.cpp.
#define KV_DAO_CREATION_PAIR(Name, Recipe, Interface)                                                      \
  std::shared_ptr<Interface> Create##Name(const std::shared_ptr<::Kelvarin::Rdbms::IStatement>& statement); \
  std::shared_ptr<Interface> Create##Name(::Kelvarin::Rdbms::PooledStatementLease& lease);

namespace Kelvarin::Dao {

class MetadataDaoFactory {
 public:
  virtual ~MetadataDaoFactory() = default;

  KV_DAO_CREATION_PAIRS(KV_DAO_CREATION_PAIR)

  // The settings every data-access object consults; objects that refer to them must not be used
  // after the factory is gone.
  virtual const Rdbms::IMetadataRepository& GetMetadataRepository() const = 0;
  // Empty when there is none.
  virtual std::shared_ptr<Rdbms::IConnection> GetActiveConnection() const = 0;

  // A new statement of the active connection; std::runtime_error "Unable to retrieve an active
  // connection" when there is none.
  std::shared_ptr<Rdbms::IStatement> NewActiveStatement() const;
  // Leases a pooled pair of the active connection's environment into the record, with the
  // settings' credentials; std::runtime_error "Unable to retrieve an active connection" or
  // "Unable to retrieve an active environment" when there is none. A lease the record held
  // before is given up as the record's copy of it goes.
  void LeaseStatement(Rdbms::PooledStatementLease& lease) const;
};

}  // namespace Kelvarin::Dao

#undef KV_DAO_CREATION_PAIR

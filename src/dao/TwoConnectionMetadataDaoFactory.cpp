/*
 * Wraps the caller's ODBC handles and pairs them with a snapshot of the metadata settings, so that
 * data-access objects can be created over them. All of the work is done while the factory is
 * constructed; afterwards its members are only read.
 */
#include "dao/TwoConnectionMetadataDaoFactory.h"

#include "metacom/MetadataSettings.h"
#include "rdbms/Connection.h"
#include "rdbms/Environment.h"

namespace Kelvarin {
namespace {

Rdbms::MetadataRepository CopyProcessSettings() {
  const MetadataSettings& settings = GetMetadataSettings();
  // The schema prefix serves as both qualifiers; an unknown repository type is kept as 0.
  return Rdbms::MetadataRepository(settings.repositoryType, settings.dsn, settings.userName, settings.password,
                                   settings.schemaPrefix, settings.schemaPrefix, settings.statementTerminator,
                                   settings.dsnArchitecture, TwoConnectionMetadataDaoFactory::kPoolSize);
}

// A null handle becomes a null pointer instead of a wrapper, so a missing environment can be
// recognised by a plain pointer test.
std::shared_ptr<Rdbms::IEnvironment> WrapEnvironment(KvOdbcHandle handle) {
  if (handle.IsNull()) return nullptr;
  return Rdbms::Environment::CreateFromHandle(handle, TwoConnectionMetadataDaoFactory::kPoolSize);
}

std::shared_ptr<Rdbms::IConnection> WrapConnection(KvOdbcHandle handle,
                                                   const std::shared_ptr<Rdbms::IEnvironment>& environment) {
  if (handle.IsNull()) return nullptr;
  return Rdbms::Connection::CreateFromHandle(handle, environment);
}

}  // namespace

// Members are initialised in the order the class declares them, and both connections take
// environment_, so it must stay declared ahead of them. The same connection handle given twice is
// wrapped twice.
TwoConnectionMetadataDaoFactory::TwoConnectionMetadataDaoFactory(KvOdbcHandle environment,
                                                                 KvOdbcHandle firstConnection,
                                                                 KvOdbcHandle secondConnection)
    : repository_(CopyProcessSettings()),
      environment_(WrapEnvironment(environment)),
      firstConnection_(WrapConnection(firstConnection, environment_)),
      secondConnection_(WrapConnection(secondConnection, environment_)) {}

}  // namespace Kelvarin

#pragma once
// Repository settings of one type for the flavours that cannot run here: a class of such a
// flavour is built directly on a recording statement (tests/support/RecordingStatement.h).

#include <cstdint>
#include <memory>

#include "rdbms/IStatement.h"
#include "rdbms/MetadataRepository.h"

namespace Kelvarin::Testing {

// Qualifier "kvrepo."; terminator ";", none for Oracle (5).
inline std::unique_ptr<Rdbms::MetadataRepository> RepositoryOfType(std::int32_t repositoryType) {
  return std::make_unique<Rdbms::MetadataRepository>(repositoryType, L"kv_dsn", L"kv_user", L"kv_password",
                                                     L"kvrepo.", L"kvrepo.", repositoryType == 5 ? L"" : L";",
                                                     DsnArchitecture::Bits64, 1);
}

// The flavour of the repository type (2 SQL Server, 3 Db2, 4 Teradata, 5 Oracle) on the statement.
template <typename Interface, typename SqlServer, typename Db2, typename Teradata, typename Oracle>
std::unique_ptr<Interface> MakeFlavour(const Rdbms::MetadataRepository& settings,
                                       std::shared_ptr<Rdbms::IStatement> statement) {
  switch (settings.GetRepositoryType()) {
    case 2: return std::make_unique<SqlServer>(settings, std::move(statement));
    case 3: return std::make_unique<Db2>(settings, std::move(statement));
    case 4: return std::make_unique<Teradata>(settings, std::move(statement));
    default: return std::make_unique<Oracle>(settings, std::move(statement));
  }
}

}  // namespace Kelvarin::Testing

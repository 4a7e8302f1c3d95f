/*
 * Builds the repository description from the caller's settings, together with an ODBC environment
 * of its own.
 */
#include "rdbms/MetadataRepository.h"

#include "rdbms/Environment.h"

namespace Kelvarin::Rdbms {
namespace {

// Keeps 2 through 5 and maps the rest to 0, so 1 and 6 both become 0.
std::int32_t KnownRepositoryType(std::int32_t type) { return type >= 2 && type <= 5 ? type : 0; }

}  // namespace

// No connection is opened here, but creating the environment allocates its handle and throws
// ExceptionBase on failure. The pool size is only passed on to that environment.
MetadataRepository::MetadataRepository(std::int32_t repositoryType, std::wstring dataSourceName,
                                       std::wstring userName, std::wstring password, std::wstring tableQualifier,
                                       std::wstring secondTableQualifier, std::wstring statementTerminator,
                                       DsnArchitecture architecture, std::uint64_t poolSize)
    : environment_(Environment::Create(poolSize)),
      repositoryType_(KnownRepositoryType(repositoryType)),
      dataSourceName_(std::move(dataSourceName)),
      userName_(std::move(userName)),
      password_(std::move(password)),
      tableQualifier_(std::move(tableQualifier)),
      secondTableQualifier_(std::move(secondTableQualifier)),
      statementTerminator_(std::move(statementTerminator)),
      architecture_(architecture) {}

}  // namespace Kelvarin::Rdbms

#pragma once
// Repository settings of one type for the flavours that cannot run here: a class of such a
// flavour is built directly on a recording statement (tests/support/RecordingStatement.h).

#include <cstdint>
#include <memory>

#include "rdbms/MetadataRepository.h"

namespace Kelvarin::Testing {

// Qualifier "kvrepo."; terminator ";", none for Oracle (5).
inline std::unique_ptr<Rdbms::MetadataRepository> RepositoryOfType(std::int32_t repositoryType) {
  return std::make_unique<Rdbms::MetadataRepository>(repositoryType, L"kv_dsn", L"kv_user", L"kv_password",
                                                     L"kvrepo.", L"kvrepo.", repositoryType == 5 ? L"" : L";",
                                                     DsnArchitecture::Bits64, 1);
}

}  // namespace Kelvarin::Testing

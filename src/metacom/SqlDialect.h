#pragma once
// Repository SQL is written once with tokens where the database kinds differ; this turns such
// a text into the dialect of one database type.

#include <cstdint>
#include <string>

namespace Kelvarin {

// Stands for the repository's own type (from the metadata settings).
inline constexpr std::int32_t kRepositoryDatabaseType = -1;

// Replaces "%KVNOW%", "%KVSUBSTRING%", "%KVCOALESCE%", "%KVLENGTH%" and "%KVNULL(" type ")%"
// (case-sensitive) by the forms of `databaseType`, pass after pass until a pass changes nothing.
std::wstring ApplySqlDialect(std::wstring text, std::int32_t databaseType = kRepositoryDatabaseType);

}  // namespace Kelvarin

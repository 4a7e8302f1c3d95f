/*
 * One process-wide settings record is filled by the initialisation and handed out by constant
 * reference. The initialisation also passes the connection values on to child programs, so it has
 * to run before such a program is started or repository SQL is built. There is no locking around
 * the record.
 */
#include "metacom/MetadataSettings.h"

#include <stdexcept>

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "platform/Environment.h"

namespace Kelvarin {
namespace {

MetadataSettings& TheSettings() {
  // Created on first use, so it is ready even for a caller that runs during static initialisation.
  static MetadataSettings settings;
  return settings;
}

}  // namespace

std::wstring DsnArchitectureToText(DsnArchitecture architecture) {
  switch (architecture) {
    case DsnArchitecture::Bits32: return L"32";
    case DsnArchitecture::Bits64: return L"64";
  }
  throw std::out_of_range("Invalid architecture enum");
}

std::optional<DsnArchitecture> DsnArchitectureFromText(std::wstring_view text) {
  if (text == L"32") return DsnArchitecture::Bits32;
  if (text == L"64") return DsnArchitecture::Bits64;
  return std::nullopt;
}

const MetadataSettings& GetMetadataSettings() { return TheSettings(); }

void InitialiseMetadataSettings(std::wstring dsn, std::wstring userName, std::wstring password,
                                std::wstring database, std::wstring schemaPrefix, std::wstring warehouseUser,
                                std::int32_t repositoryType, DsnArchitecture dsnArchitecture) {
  MetadataSettings& settings = TheSettings();
  settings.repositoryType = repositoryType;
  settings.schemaPrefix = std::move(schemaPrefix);
  settings.database = std::move(database);
  settings.warehouseUser = std::move(warehouseUser);
  // Copied before the user name is moved below; after that move the parameter no longer holds a
  // dependable value.
  settings.sessionIdentifier = userName;
  settings.dsn = std::move(dsn);
  settings.userName = std::move(userName);
  settings.password = std::move(password);
  settings.dsnArchitecture = dsnArchitecture;
  settings.statementTerminator = repositoryType == DatabaseType::Oracle ? L"" : L";";

  ResetObjectTypeNames();

  using Platform::SetChildEnvironmentVariable;
  // Published from the stored record, because the string parameters have been moved from by now.
  SetChildEnvironmentVariable(L"ORV_META_USER", settings.userName);
  SetChildEnvironmentVariable(L"ORV_META_PWD", settings.password);
  SetChildEnvironmentVariable(L"ORV_META_DSN", settings.dsn);
  SetChildEnvironmentVariable(L"ORV_META_SCHEMA", settings.schemaPrefix);
  SetChildEnvironmentVariable(L"ORV_META_DB", settings.database);
  // An architecture outside the enumeration throws here, after the settings are stored and the
  // other variables set.
  SetChildEnvironmentVariable(L"ORV_META_DSN_ARCH", DsnArchitectureToText(settings.dsnArchitecture));
}

}  // namespace Kelvarin

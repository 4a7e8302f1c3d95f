#pragma once
// The process-wide settings of the metadata repository connection: written once at start-up,
// read by everything that builds repository SQL or opens repository connections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "odbc_client/DsnArchitecture.h"

namespace Kelvarin {

// "32" or "64"; any other value throws std::out_of_range "Invalid architecture enum".
std::wstring DsnArchitectureToText(DsnArchitecture architecture);
// Exact, case-sensitive "32" or "64"; any other text gives no value.
std::optional<DsnArchitecture> DsnArchitectureFromText(std::wstring_view text);

struct MetadataSettings {
  std::int32_t repositoryType = 0;  // database type code: 2 SQL Server, 3 DB2, 4 Teradata, 5 Oracle
  DsnArchitecture dsnArchitecture = DsnArchitecture::Bits32;
  std::wstring dsn;
  std::wstring sessionIdentifier;  // sent as session identifier on Oracle repositories
  std::wstring userName;
  std::wstring password;
  std::wstring database;
  std::wstring schemaPrefix;  // put in front of every repository table name, with its own dot
  std::wstring warehouseUser;
  std::wstring statementTerminator;  // ";" except for Oracle repositories
};

// The settings as stored by the last InitialiseMetadataSettings (all empty and 0 before it).
const MetadataSettings& GetMetadataSettings();

// Stores the settings, resets the object-type name tables and publishes the connection
// settings to child programs as ORV_META_USER, ORV_META_PWD, ORV_META_DSN, ORV_META_SCHEMA,
// ORV_META_DB and ORV_META_DSN_ARCH (through the child-environment overlay).
void InitialiseMetadataSettings(std::wstring dsn, std::wstring userName, std::wstring password,
                                std::wstring database, std::wstring schemaPrefix, std::wstring warehouseUser,
                                std::int32_t repositoryType, DsnArchitecture dsnArchitecture);

}  // namespace Kelvarin

#pragma once
// Parsers of the three free-form texts of a connection row: the credential text
// (dc_authentication), the attribute list (dc_attributes) and the connect string
// (dc_connect_string). Missing or malformed items leave their defaults.

#include <string>
#include <string_view>

#include "metacom/KvlConnection.h"

namespace Kelvarin {

// The warehouse's connection is the one marked "DataWarehouse;" in its attribute list, as a whole
// item: at the start of the list or right after a ";", never the end of a longer word
// ("NotDataWarehouse;").
bool HasDataWarehouseMark(std::wstring_view attributes);
// The same test as an SQL condition on the attribute column `column` of a connection row.
std::wstring DataWarehouseMarkCondition(std::wstring_view column);

// Fills the wallet and JDBC values, the security modes and the plain fields from
// `authentication` and the stored values, unscrambling every value whose mode is 1. False when
// a scrambled value cannot be read (no scrambling key): its plain field is then left empty,
// never filled with an unreadable text, and `error` names the value and the reason.
bool ParseCredentialAttributes(ConnectionCredentials& credentials, std::wstring& error);

// Fills `attributeValues` from its `attributes` text. Needs connectionType,
// workingDatabaseType, name, odbcSource and credentials.effectiveUser already set, and reads
// the metadata settings for the defaults of the schema and the script shell.
void ParseConnectionAttributes(structKvlConnection& connection);

// Fills the named strings, the analysis-services and the JDBC strings from `connectString`.
void ParseConnectStrings(ConnectStrings& strings);

}  // namespace Kelvarin

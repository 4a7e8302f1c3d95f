#pragma once
// Parsers of the three free-form texts of a connection row: the credential text
// (dc_authentication), the attribute list (dc_attributes) and the connect string
// (dc_connect_string). Missing or malformed items leave their defaults.

#include <string>

#include "metacom/KvlConnection.h"

namespace Kelvarin {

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

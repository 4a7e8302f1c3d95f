#pragma once
// Parsers of the three free-form texts of a connection row: the credential text
// (dc_authentication), the attribute list (dc_attributes) and the connect string
// (dc_connect_string). Missing or malformed items leave their defaults.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "metacom/KvlConnection.h"

namespace Kelvarin {

// Every key of the attribute list is read by the list's grammar, case-sensitively: the list is
// walked item by item from its start, and a key is the first item that begins with it, where the
// list begins, after a ";" or right after the last character of a counted value, whose length
// counts UTF-16 units ("Notes~=2;abDoNotCreateIndexes;"); never the text of a counted value
// ("Notes~=19;DoNotCreateIndexes;", "Foo~=10;Notes~=20;") nor the end of a longer key
// ("XDoNotCreateIndexes;", "XNotes~="). A length of 0, or of no digits, is the key's empty value: its
// item ends at its ";" and the walk goes on ("Notes~=0;DataWarehouse;" is marked, "DefSch~=0;" is
// a default schema that is there and empty). A key the list does not know may be a counted value or
// a number: after it both readings are walked, but an item neither begins inside the key or value of
// a known key's item ("Foo~=3;Notes~=14;DataWarehouse;" holds a note, no mark). Keys are ASCII
// text: text before a "~=" that holds a character beyond ASCII or a control character is no key.
// That, and a known key's length that ends inside a character, damage the list: the reading that
// meets the damage reads nothing after it as an item ("Notes~=1;\U0001F600DataWarehouse;",
// "Foo~=1;\U0001F600Notes~=14;DataWarehouse;"). A known key's length past the text's end gives it
// the rest of the text.

// The warehouse's connection is the one marked "DataWarehouse;" in its attribute list.
bool HasDataWarehouseMark(std::wstring_view attributes);
// Whether an attribute list is so marked and, where it is not but holds the mark's text (in any
// letter case, as a repository's pattern finds it), why that text is no mark, read by the same walk:
// at each place, the item that holds it or the damage before it ("\"DataWarehouse;\" at character
// 10 stands inside the value of \"Notes~\" (the item at character 1)").
struct DataWarehouseMark {
  bool marked = false;
  std::optional<std::wstring> whyNot;
};
DataWarehouseMark ReadDataWarehouseMark(std::wstring_view attributes);
// Whether an attribute list holds the mark's text in any letter case: one that does but is not
// marked is one ReadDataWarehouseMark says why of.
bool HoldsDataWarehouseMarkText(std::wstring_view attributes);
// The counted value of `key` (without its "=") in a connection's attribute list, read as
// ParseConnectionAttributes reads it; `defaultValue` when the list holds no such item.
std::wstring GetConnectionAttributeValue(std::wstring_view attributes, std::wstring_view key,
                                         std::wstring_view defaultValue);
// The characters the walk of an attribute list looks at in its searches for the next ";", "~=" and
// character no key holds. Each search goes on from the place the one before it found, so that the
// count grows with the list's length, which a test can hold where a time could not tell.
std::size_t AttributeListSearchedCharacters(std::wstring_view attributes);
// The connection rows that may be so marked, as an SQL condition on kv_dbc_connect: those whose
// list holds the mark's text in any letter case, upper-cased so that a repository whose LIKE
// compares by case gives them too. A pattern cannot count: each row it gives is judged by
// HasDataWarehouseMark, and of those marked the last row read is the warehouse's.
inline constexpr std::wstring_view kDataWarehouseCandidates = L"UPPER(dc_attributes) LIKE '%DATAWAREHOUSE;%'";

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

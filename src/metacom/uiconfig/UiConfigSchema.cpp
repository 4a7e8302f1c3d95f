/*
 * Holds the tables that say which members each kind of uiConfig object must have, as rows of kind,
 * name and owner type. Table and Booleans build them, and a lookup by owner type in
 * OptionalMembersByOwner adds the names that may also appear. Owner texts thus link a table to its
 * optional members and also appear in messages, so a changed text has to change in both places.
 * The tables are filled during static initialisation, so static initialisers in other source files
 * cannot count on them.
 */
#include "metacom/uiconfig/UiConfigSchema.h"

#include <initializer_list>
#include <utility>

namespace Kelvarin {
namespace {

using Members = std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>;  // name, kind

UiConfigSchemaTable Table(const wchar_t* ownerType, Members members) {
  UiConfigSchemaTable table;
  // The pairs are written name first, but a descriptor takes the kind first. All three are texts,
  // so a swap would compile unnoticed.
  for (const auto& [name, kind] : members) table.emplace_back(kind, name, ownerType);
  return table;
}

UiConfigSchemaTable Booleans(const wchar_t* ownerType, std::initializer_list<const wchar_t*> names) {
  UiConfigSchemaTable table;
  for (const wchar_t* name : names) table.emplace_back(L"boolean", name, ownerType);
  return table;
}

}  // namespace

// Row order matters: when several members are missing, the one listed first is reported.
const UiConfigSchemaTable ConfigSchema = Table(
    L"Config", {{L"uiConfigName", L"string"}, {L"uiConfigType", L"string"}, {L"uiConfigDescription", L"string"}});
const UiConfigSchemaTable ConnectionSchema =
    Table(L"Connection", {{L"ConnectionProperties", L"object"}, {L"uiConfigFields", L"array"}});
const UiConfigSchemaTable LoadTableSchema =
    Table(L"LoadTable", {{L"LoadTableProperties", L"object"}, {L"uiConfigFields", L"array"}});
// Column documents have no properties section of their own, only the field list.
const UiConfigSchemaTable ColumnSchema = Table(L"Column", {{L"uiConfigFields", L"array"}});
const UiConfigSchemaTable ConnectionPropertiesSchema = Table(
    L"ConnectionProperties", {{L"connectionPropertiesType", L"string"}, {L"kelVarinFieldVisibility", L"object"}});
// Every flag is required, as this owner has no optional members: leaving out "windowsUser" fails
// the check just as a non-boolean value does.
const UiConfigSchemaTable ConnectionFieldVisibilitySchema =
    Booleans(L"kelVarinFieldVisibility",
             {L"databaseType", L"databaseID", L"odbcDataSourceName", L"workDirectory", L"extractUserID",
              L"extractUserPassword", L"administratorUserID", L"administratorUserPassword",
              L"defaultSchemaForBrowsing", L"windowsHostName", L"dbServerHomeDirectory", L"windowsUser",
              L"windowsUserPassword"});
const UiConfigSchemaTable LoadTablePropertiesSchema =
    Table(L"LoadTableProperties", {{L"kelVarinFieldVisibility", L"object"}});
// Shares its owner text with ConnectionFieldVisibilitySchema, so an optional member registered
// under that text would be allowed in both.
const UiConfigSchemaTable LoadTableFieldVisibilitySchema = Table(L"kelVarinFieldVisibility", {{L"sourceTab", L"object"}});
const UiConfigSchemaTable SourceTabSchema =
    Booleans(L"sourceTab", {L"databaseSourceOptions", L"sourceFileOptions", L"triggerFileOptions", L"loaderOptions",
                            L"sqoopOptions", L"ssisOptions", L"tptOptions"});
// "setEnvVarForScripts" is required here, optional for column fields and refused for load fields.
const UiConfigSchemaTable ConnectionUiConfigFieldSchema =
    Table(L"Connection-UiConfigField",
          {{L"name", L"string"}, {L"type", L"string"}, {L"displayName", L"string"}, {L"page", L"string"},
           {L"group", L"string"}, {L"required", L"boolean"}, {L"masked", L"boolean"}, {L"description", L"string"},
           {L"order", L"int"}, {L"setEnvVarForScripts", L"boolean"}, {L"documentation", L"boolean"}});
// Without a "masked" row, a load field that carries that member is refused as unrecognized.
const UiConfigSchemaTable LoadUiConfigFieldSchema =
    Table(L"Load-UiConfigField",
          {{L"name", L"string"}, {L"type", L"string"}, {L"displayName", L"string"}, {L"page", L"string"},
           {L"group", L"string"}, {L"required", L"boolean"}, {L"description", L"string"}, {L"order", L"int"},
           {L"documentation", L"boolean"}});
const UiConfigSchemaTable ColumnUiConfigFieldSchema =
    Table(L"Column-UiConfigField",
          {{L"name", L"string"}, {L"type", L"string"}, {L"displayName", L"string"}, {L"page", L"string"},
           {L"group", L"string"}, {L"required", L"boolean"}, {L"masked", L"boolean"}, {L"description", L"string"},
           {L"order", L"int"}, {L"documentation", L"boolean"}});
const UiConfigSchemaTable ListUiConfigFieldSchema =
    Table(L"listUIConfigField", {{L"list", L"array"}, {L"editable", L"boolean"}});
// "length" is required for a text box, whereas for a list it is an optional member.
const UiConfigSchemaTable TextBoxUiConfigFieldSchema =
    Table(L"textBoxUIConfigField", {{L"multiLineEdit", L"boolean"}, {L"length", L"int"}});
const UiConfigSchemaTable ConnectionPersistedSchema = Table(L"ConnectionPersisted", {{L"uiConfigFields", L"array"}});
const UiConfigSchemaTable LoadTablePersistedSchema = Table(L"LoadTablePersisted", {{L"uiConfigFields", L"array"}});
const UiConfigSchemaTable ColumnPersistedSchema = Table(L"ColumnPersisted", {{L"uiConfigFields", L"array"}});
// The three persisted field tables share the owner text "uiConfigField", which has no optional
// members, so "encryption" is accepted in connection fields only. "value" may be of any kind.
const UiConfigSchemaTable ConnectionPersistedFieldSchema =
    Table(L"uiConfigField",
          {{L"name", L"string"}, {L"value", L"any"}, {L"encryption", L"string"}, {L"setEnvVarForScripts", L"boolean"}});
const UiConfigSchemaTable LoadTablePersistedFieldSchema =
    Table(L"uiConfigField", {{L"name", L"string"}, {L"value", L"any"}});
const UiConfigSchemaTable ColumnPersistedFieldSchema = Table(L"uiConfigField", {{L"name", L"string"}, {L"value", L"any"}});

// Lists names without kinds, so a member added here also needs a kind test in the code that reads
// it. An owner without an entry allows nothing beyond its table.
const std::map<std::wstring, std::set<std::wstring>> OptionalMembersByOwner = {
    {L"Connection-UiConfigField",
     {L"encryption", L"checkBoxSettings", L"textBoxSettings", L"listViewSettings", L"numericSettings"}},
    {L"Load-UiConfigField", {L"checkBoxSettings", L"textBoxSettings", L"listViewSettings", L"numericSettings"}},
    {L"Column-UiConfigField",
     {L"setEnvVarForScripts", L"checkBoxSettings", L"textBoxSettings", L"listViewSettings", L"numericSettings"}},
    {L"listUIConfigField", {L"defaultListItem", L"length"}},
    {L"textBoxUIConfigField", {L"default"}},
};

}  // namespace Kelvarin

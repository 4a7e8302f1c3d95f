#pragma once
// The connection-property (uiConfig) documents as data: one table per JSON object type that
// occurs in a definition or value document, listing the members such an object must carry and
// the JSON kind of each, and the members that objects of some types may carry besides. The
// validators check documents against these tables; the tables' texts are the words of their
// messages.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kelvarin {

// One required member: the JSON kind of its value ("string", "boolean", "array", "object",
// "int" or "any"), its exact name, and the object type it belongs to.
struct UiConfigFieldDescriptor {
  UiConfigFieldDescriptor(std::wstring kind, std::wstring name, std::wstring ownerType)
      : kind(std::move(kind)), name(std::move(name)), ownerType(std::move(ownerType)) {}
  std::wstring kind;
  std::wstring name;
  std::wstring ownerType;
};

// The members of one object type, in checking order.
using UiConfigSchemaTable = std::vector<UiConfigFieldDescriptor>;

enum class UiConfigType : std::int32_t { ConnectionProperties = 0, LoadTableProperties = 1, ColumnProperties = 2 };
enum class UiConfigFieldType : std::int32_t { ListView = 0, Numeric = 1, CheckBox = 2, TextBox = 3 };

extern const UiConfigSchemaTable ConfigSchema;
extern const UiConfigSchemaTable ConnectionSchema;
extern const UiConfigSchemaTable LoadTableSchema;
extern const UiConfigSchemaTable ColumnSchema;
extern const UiConfigSchemaTable ConnectionPropertiesSchema;
extern const UiConfigSchemaTable ConnectionFieldVisibilitySchema;
extern const UiConfigSchemaTable LoadTablePropertiesSchema;
extern const UiConfigSchemaTable LoadTableFieldVisibilitySchema;
extern const UiConfigSchemaTable SourceTabSchema;
extern const UiConfigSchemaTable ConnectionUiConfigFieldSchema;
extern const UiConfigSchemaTable LoadUiConfigFieldSchema;
extern const UiConfigSchemaTable ColumnUiConfigFieldSchema;
extern const UiConfigSchemaTable ListUiConfigFieldSchema;
extern const UiConfigSchemaTable TextBoxUiConfigFieldSchema;
extern const UiConfigSchemaTable ConnectionPersistedSchema;
extern const UiConfigSchemaTable LoadTablePersistedSchema;
extern const UiConfigSchemaTable ColumnPersistedSchema;
extern const UiConfigSchemaTable ConnectionPersistedFieldSchema;
extern const UiConfigSchemaTable LoadTablePersistedFieldSchema;
extern const UiConfigSchemaTable ColumnPersistedFieldSchema;

// Members an object of an owner type may carry beyond its table, by the exact owner-type text.
extern const std::map<std::wstring, std::set<std::wstring>> OptionalMembersByOwner;

}  // namespace Kelvarin

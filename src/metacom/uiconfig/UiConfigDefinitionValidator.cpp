/*
 * Checks a JSON definition document from the outside in and gathers what it finds in one shared
 * message list. ValidateUiConfigDefinition parses the text, settles the type, checks the top level
 * against a schema table, then the type's section, then the fields. CheckUiConfigObject has to
 * pass before Member, Text or as_array read what it vouches for, because those throw on a missing
 * member or a wrong kind. It admits optional members by name alone, so the field validators test
 * their kinds.
 */
#include "metacom/uiconfig/UiConfigDefinitionValidator.h"

#include <optional>
#include <set>

#include "platform/Text.h"

// Last: its macro U would break the formatting library's templates included after it.
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

using web::json::value;

constexpr wchar_t kInvalidElement[] = L"uiConfigFields contains invalid data. All elements should be json objects";

std::string Key(const std::wstring& name) { return Platform::ToUtf8(name); }
// Throws json_exception when the value is not a string, so the kind has to be checked first.
std::wstring Text(const value& text) { return Platform::FromUtf8(text.as_string()); }
bool IsIntegral(const value& number) { return number.is_number() && number.is_integer(); }
// Throws when the member is absent; call it only after Has or a schema check has found the member.
const value& Member(const value& object, const wchar_t* name) { return object.at(Key(name)); }
bool Has(const value& object, const wchar_t* name) { return object.is_object() && object.has_field(Key(name)); }

bool IsEncryptionName(const std::wstring& encryption) {
  const std::wstring lower = Platform::ToLower(encryption);
  return lower == L"none" || lower == L"kelvarin" || lower == L"external";
}

bool IsAsciiLetterOrDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

void ValidateConnectionPropertiesSection(const value& document, UiConfigMessages& messages) {
  const value& section = Member(document, L"ConnectionProperties");
  if (!CheckUiConfigObject(ConnectionPropertiesSchema, section, messages)) return;
  // Letter case is ignored, so "SOURCE" passes. The schema check above has shown that the member
  // is there and is a string.
  if (Platform::ToLower(Text(Member(section, L"connectionPropertiesType"))) != L"source") {
    messages.push_back(L"conenctionPropertiesType should be \"Source\"");
    return;
  }
  CheckUiConfigObject(ConnectionFieldVisibilitySchema, Member(section, L"kelVarinFieldVisibility"), messages);
}

// Goes down three levels, from the section to its visibility object to "sourceTab". Each check
// proves the member that the next step reads, so a failure has to return at once.
void ValidateLoadTablePropertiesSection(const value& document, UiConfigMessages& messages) {
  const value& section = Member(document, L"LoadTableProperties");
  if (!CheckUiConfigObject(LoadTablePropertiesSchema, section, messages)) return;
  const value& visibility = Member(section, L"kelVarinFieldVisibility");
  if (!CheckUiConfigObject(LoadTableFieldVisibilitySchema, visibility, messages)) return;
  CheckUiConfigObject(SourceTabSchema, Member(visibility, L"sourceTab"), messages);
}

void ValidateUiConfigFieldAttributes(const value& field, UiConfigType type, UiConfigMessages& messages) {
  const UiConfigSchemaTable& table = type == UiConfigType::ConnectionProperties  ? ConnectionUiConfigFieldSchema
                                     : type == UiConfigType::LoadTableProperties ? LoadUiConfigFieldSchema
                                                                                 : ColumnUiConfigFieldSchema;
  if (!CheckUiConfigObject(table, field, messages)) return;
  // This matters for column fields, where the member is optional and the schema check has not
  // looked at its kind. Connection fields have it in their table as a boolean, and load fields may
  // not have it at all.
  if (Has(field, L"setEnvVarForScripts") && !Member(field, L"setEnvVarForScripts").is_boolean()) {
    messages.push_back(L"setEnvVarForScripts should have a boolean value.");
    return;
  }
  // The connection field table is the one whose optional members include this, so for the other
  // types the schema check has already refused it.
  if (Has(field, L"encryption")) {
    const value& encryption = Member(field, L"encryption");
    if (!encryption.is_string()) {
      messages.push_back(L"encryption should be a string");
      return;
    }
    if (!IsEncryptionName(Text(encryption))) {
      messages.push_back(L"encryption should be none|kelvarin|external");
      return;
    }
  }
  if (!Has(field, L"name")) return;
  // "Port2" passes; "Port 2", "port_2" and names with accented letters do not.
  for (wchar_t c : Platform::ToLower(Text(Member(field, L"name")))) {
    if (!IsAsciiLetterOrDigit(c)) {
      messages.push_back(L"name should not contain spaces or special characters");
      return;
    }
  }
}

// The settings object a field type needs, or nothing with its message appended.
const value* SettingsObject(const value& field, const wchar_t* member, const std::wstring& fieldKind,
                            UiConfigMessages& messages) {
  const std::wstring name = member;
  if (!Has(field, member)) {
    messages.push_back(name + L" missing from " + fieldKind + L" uiConfig Item");
    return nullptr;
  }
  const value& settings = Member(field, member);
  if (!settings.is_object()) {
    messages.push_back(name + L" should be a json object");
    return nullptr;
  }
  // Points into the field, so it is good only as long as the document lives.
  return &settings;
}

void ValidateListViewSettings(const value& field, UiConfigMessages& messages) {
  const value* settings = SettingsObject(field, L"listViewSettings", L"list", messages);
  // Once this passes, "list" is an array and "editable" a boolean, which the as_array and as_bool
  // calls below rely on.
  if (!settings || !CheckUiConfigObject(ListUiConfigFieldSchema, *settings, messages)) return;
  for (const value& item : Member(*settings, L"list").as_array()) {
    if (!item.is_string()) {
      messages.push_back(L"listViewSettings list doesn't contain valid items. It can contain only strings.");
      return;
    }
  }
  if (Has(*settings, L"defaultListItem") && !IsIntegral(Member(*settings, L"defaultListItem"))) {
    messages.push_back(L"listViewSettings default item should be an integer (position)");
    return;
  }
  // The schema leaves "length" optional; an editable list makes it required and integral. For a
  // fixed list it is not examined, whatever its kind.
  if (!Member(*settings, L"editable").as_bool()) return;
  if (!Has(*settings, L"length")) {
    messages.push_back(L"length should be provided for editable list item");
  } else if (!IsIntegral(Member(*settings, L"length"))) {
    messages.push_back(L"length should be integer for editable list item");
  }
}

void ValidateTextBoxSettings(const value& field, UiConfigMessages& messages) {
  // The text box's missing-settings message speaks of a list item too.
  const value* settings = SettingsObject(field, L"textBoxSettings", L"list", messages);
  if (!settings || !CheckUiConfigObject(TextBoxUiConfigFieldSchema, *settings, messages)) return;
  // "default" is optional, so the schema check let it through without testing its kind.
  if (Has(*settings, L"default") && !Member(*settings, L"default").is_string()) {
    messages.push_back(L"Default Value for textbox should be string");
  }
}

// The settings of a numeric or checkbox field, whose only examined member is an optional
// "defaultValue".
void ValidateDefaultValueSettings(const value& field, const wchar_t* member, const std::wstring& fieldKind,
                                  bool (*matches)(const value&), const std::wstring& kindMessage,
                                  UiConfigMessages& messages) {
  const value* settings = SettingsObject(field, member, fieldKind, messages);
  // A missing default passes. With IsIntegral as the test, 7 passes and 1.5 does not. No schema
  // check runs here, so other members of the settings object go unnoticed.
  if (settings && Has(*settings, L"defaultValue") && !matches(Member(*settings, L"defaultValue"))) {
    messages.push_back(std::wstring(member) + L" defaultValue should be " + kindMessage);
  }
}

// Only the settings that belong to the field's own type are examined. A numeric field that also
// carries "listViewSettings" passes, since the field tables admit that name as optional.
void ValidateUiConfigFieldSettings(const value& field, UiConfigFieldType fieldType, UiConfigMessages& messages) {
  switch (fieldType) {
    case UiConfigFieldType::ListView: ValidateListViewSettings(field, messages); break;
    case UiConfigFieldType::Numeric:
      ValidateDefaultValueSettings(field, L"numericSettings", L"numeric", IsIntegral, L"a number", messages);
      break;
    case UiConfigFieldType::CheckBox:
      ValidateDefaultValueSettings(
          field, L"checkBoxSettings", L"checkbox", [](const value& v) { return v.is_boolean(); }, L"a boolean",
          messages);
      break;
    case UiConfigFieldType::TextBox: ValidateTextBoxSettings(field, messages); break;
  }
}

std::optional<UiConfigFieldType> FieldTypeOf(const std::wstring& text) {
  const std::wstring lower = Platform::ToLower(text);
  if (lower == L"listview") return UiConfigFieldType::ListView;
  if (lower == L"checkbox") return UiConfigFieldType::CheckBox;
  if (lower == L"numeric") return UiConfigFieldType::Numeric;
  if (lower == L"textbox") return UiConfigFieldType::TextBox;
  return std::nullopt;
}

// Needs "uiConfigFields" to be an array already, which the top-level schema check ensures. An
// empty array is valid.
void ValidateUiConfigFieldList(const value& document, UiConfigType type, UiConfigMessages& messages) {
  std::set<std::wstring> names;
  for (const value& field : Member(document, L"uiConfigFields").as_array()) {
    if (!field.is_object()) {
      messages.push_back(kInvalidElement);
      return;
    }
    // The messages are tested after this call, not before, so an earlier message does not keep
    // this field from adding its own: a bad section followed by a bad first field gives two
    // messages.
    ValidateUiConfigFieldAttributes(field, type, messages);
    // Any message ends the pass: the sections', this field's, or the previous field's settings.
    if (!messages.empty()) return;
    const std::wstring name = Text(Member(field, L"name"));
    // Names are compared as written, so "Port" and "port" count as two different names.
    if (!names.insert(name).second) {
      messages.push_back(L"UI Config Field 'name' already in use");
      return;
    }
    const std::optional<UiConfigFieldType> fieldType = FieldTypeOf(Text(Member(field, L"type")));
    if (!fieldType) {
      messages.push_back(L"Invalid Field type for " + name + L". Valid types are listview, textbox, numeric and checkbox");
      return;
    }
    ValidateUiConfigFieldSettings(field, *fieldType, messages);
  }
}

// The type a document names; a name that differs from a type's only in letter case selects
// that type, as the type test accepts it.
std::optional<UiConfigType> TypeNamed(const std::wstring& text) {
  const std::wstring lower = Platform::ToLower(text);
  if (lower == L"connectionproperties") return UiConfigType::ConnectionProperties;
  if (lower == L"loadtableproperties") return UiConfigType::LoadTableProperties;
  if (lower == L"columnproperties") return UiConfigType::ColumnProperties;
  return std::nullopt;
}

}  // namespace

bool MatchesUiConfigKind(const std::wstring& name, const std::wstring& kind, const value& object) {
  // Looked up before the kind is considered, so an absent member throws even for "any".
  const value& member = object.at(Key(name));
  if (kind == L"string") return member.is_string();
  if (kind == L"boolean") return member.is_boolean();
  if (kind == L"array") return member.is_array();
  if (kind == L"object") return member.is_object();
  if (kind == L"int") return IsIntegral(member);
  // "any" accepts every JSON value, null included.
  return kind == L"any";
}

// Works in two passes: first every table entry has to be present with its kind, in table order,
// then every member of the candidate has to be known. The table order therefore decides which of
// several missing members is reported.
bool CheckUiConfigObject(const UiConfigSchemaTable& table, const value& candidate, UiConfigMessages& messages) {
  for (const UiConfigFieldDescriptor& entry : table) {
    // A candidate that is not an object is reported as lacking the table's first member. This also
    // protects the as_object call below, as long as the table has an entry.
    if (!candidate.is_object() || !candidate.has_field(Key(entry.name))) {
      messages.push_back(entry.ownerType + L" doesn't contain " + entry.name + L" Field");
      return false;
    }
    if (!MatchesUiConfigKind(entry.name, entry.kind, candidate)) {
      messages.push_back(entry.name + L" should have " + entry.kind + L" Type");
      return false;
    }
  }
  // The first entry's owner stands for the whole table. In a table that starts with ConfigSchema
  // the owner is "Config", which has no optional members. The empty test is needed because front()
  // on an empty table is undefined.
  const auto optional = table.empty() ? OptionalMembersByOwner.end() : OptionalMembersByOwner.find(table.front().ownerType);
  std::set<std::wstring> met;
  for (const auto& member : candidate.as_object()) {
    const std::wstring name = Platform::FromUtf8(member.first);
    if (!met.insert(name).second) {
      messages.push_back(L"Duplicate definition of " + name + L" Field");
      return false;
    }
    bool listed = false;
    for (const UiConfigFieldDescriptor& entry : table) listed = listed || entry.name == name;
    // Only the name is looked up here; an optional member of the wrong kind passes and is left to
    // the caller.
    if (listed || (optional != OptionalMembersByOwner.end() && optional->second.contains(name))) continue;
    messages.push_back(L"Unrecognized field " + name);
    return false;
  }
  return true;
}

value ParseUiConfigText(const std::wstring& text) {
  std::error_code error;
  try {
    // On a syntax error this overload sets the error code and returns null, so the code need not
    // be read. The text "null" gives the same result and is treated alike by
    // ValidateUiConfigDefinition.
    return value::parse(Platform::ToUtf8(text), error);
  } catch (const web::json::json_exception&) {
    return value::null();
  }
}

UiConfigMessages ValidateUiConfigDefinition(const std::wstring& text, UiConfigType type, bool typeFromDocument) {
  UiConfigMessages messages;
  const value document = ParseUiConfigText(text);
  if (document.is_null()) return {L"Invalid Json Structure"};

  UiConfigSchemaTable schema;
  if (typeFromDocument) {
    // These tests come before the schema check because the type has to be known to choose the
    // table. A missing "uiConfigDescription" is left to that check.
    const auto refuse = [](const wchar_t* message) { return UiConfigMessages{message}; };
    if (!Has(document, L"uiConfigType")) return refuse(L"uiConfigType not found");
    if (!Member(document, L"uiConfigType").is_string()) return refuse(L"uiConfigType should be string");
    if (!Has(document, L"uiConfigName")) return refuse(L"uiConfigName not found");
    if (!Member(document, L"uiConfigName").is_string()) return refuse(L"uiConfigName should be string");
    const std::optional<UiConfigType> named = TypeNamed(Text(Member(document, L"uiConfigType")));
    if (!named) return refuse(L"Invalid Config Type");
    type = *named;
    schema = ConfigSchema;
  }
  const UiConfigSchemaTable& typeTable = type == UiConfigType::ConnectionProperties  ? ConnectionSchema
                                         : type == UiConfigType::LoadTableProperties ? LoadTableSchema
                                                                                     : ColumnSchema;
  // Both tables are joined and checked in one go, since each alone would refuse the other's
  // members as unrecognized. Without typeFromDocument the table holds the type's members only, so
  // a document with "uiConfigName" is refused.
  schema.insert(schema.end(), typeTable.begin(), typeTable.end());
  // Has to return on failure: the section and field checks below read their members without
  // testing for them.
  if (!CheckUiConfigObject(schema, document, messages)) return messages;
  if (type == UiConfigType::ConnectionProperties) ValidateConnectionPropertiesSection(document, messages);
  if (type == UiConfigType::LoadTableProperties) ValidateLoadTablePropertiesSection(document, messages);
  ValidateUiConfigFieldList(document, type, messages);
  return messages;
}

}  // namespace Kelvarin

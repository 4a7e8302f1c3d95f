/*
 * Checks value documents and turns their elements into properties, and also collects the masked
 * names of a definition. Validation has two stages: the document object is checked against the
 * table of its type, and only if that succeeds are the elements of "uiConfigFields" checked
 * against a second table. The second stage reads members without testing them first, so it depends
 * on the first. ReadUiConfigValues does no validation of its own, whereas ReadMaskedUiConfigFields
 * tests every member before reading it and skips what does not fit.
 */
#include "metacom/uiconfig/UiConfigValues.h"

#include "platform/Text.h"

// Last: its macro U would break the formatting library's templates included after it.
#include <cpprest/json.h>

namespace Kelvarin {
namespace {

using web::json::value;

std::wstring TextOf(const value& text) { return Platform::FromUtf8(text.as_string()); }

// Stops at the first faulty element, so the messages never cover two elements. The caller must
// have checked the document object before, because at and as_array throw on a missing or
// differently typed "uiConfigFields".
void ValidateValueList(const value& document, const UiConfigSchemaTable& elementTable, bool connection,
                       UiConfigMessages& messages) {
  for (const value& element : document.at("uiConfigFields").as_array()) {
    if (!element.is_object()) {
      messages.push_back(L"uiConfigFields contains invalid data. All elements should be json objects");
      return;
    }
    if (!CheckUiConfigObject(elementTable, element, messages)) return;
    if (connection) {
      // Lowered only for the comparison: "External" passes here, and ReadUiConfigValues later
      // hands it on with its capital.
      const std::wstring encryption = Platform::ToLower(TextOf(element.at("encryption")));
      if (encryption != L"none" && encryption != L"kelvarin" && encryption != L"external") {
        messages.push_back(L"encryption should be none|kelvarin|external");
        return;
      }
    }
  }
}

void ValidateConnectionValueList(const value& document, UiConfigMessages& messages) {
  ValidateValueList(document, ConnectionPersistedFieldSchema, true, messages);
}
void ValidateLoadTableValueList(const value& document, UiConfigMessages& messages) {
  ValidateValueList(document, LoadTablePersistedFieldSchema, false, messages);
}
void ValidateColumnValueList(const value& document, UiConfigMessages& messages) {
  ValidateValueList(document, ColumnPersistedFieldSchema, false, messages);
}

}  // namespace

UiConfigMessages ValidateUiConfigValues(const std::wstring& text, UiConfigType type) {
  UiConfigMessages messages;
  const value document = ParseUiConfigText(text);
  // Returns before the type is looked at, since a null value has no members to check.
  if (document.is_null()) return {L"Invalid Json Structure"};
  switch (type) {
    case UiConfigType::ConnectionProperties:
      if (CheckUiConfigObject(ConnectionPersistedSchema, document, messages)) ValidateConnectionValueList(document, messages);
      break;
    case UiConfigType::LoadTableProperties:
      if (CheckUiConfigObject(LoadTablePersistedSchema, document, messages)) ValidateLoadTableValueList(document, messages);
      break;
    case UiConfigType::ColumnProperties:
      if (CheckUiConfigObject(ColumnPersistedSchema, document, messages)) ValidateColumnValueList(document, messages);
      break;
  }
  return messages;
}

void ReadUiConfigValues(std::vector<UiConfigProperty>& properties, const std::wstring& text) {
  const value document = value::parse(Platform::ToUtf8(text));
  for (const value& element : document.at("uiConfigFields").as_array()) {
    UiConfigProperty property;
    property.name = TextOf(element.at("name"));
    const value& stored = element.at("value");
    // The kind decides the text: "5" and 5 both become 5, and true becomes "true".
    if (stored.is_string()) {
      property.value = TextOf(stored);
    } else if (stored.is_number() && stored.is_integer()) {
      property.value = std::to_wstring(stored.as_integer());
    } else {
      // Whatever is neither a string nor an integer ends here, so 2.5, null or an array makes
      // as_bool throw.
      property.value = stored.as_bool() ? L"true" : L"false";
    }
    property.encryption = TextOf(element.at("encryption"));
    property.setEnvVarForScripts = element.at("setEnvVarForScripts").as_bool();
    // Appended only once all members have been read, so an element that throws leaves no
    // half-filled property behind.
    properties.push_back(std::move(property));
  }
}

std::set<std::wstring> ReadMaskedUiConfigFields(const std::wstring& definition) {
  std::set<std::wstring> masked;
  const value document = ParseUiConfigText(definition);
  if (!document.is_object() || !document.has_array_field("uiConfigFields")) return masked;
  for (const value& element : document.at("uiConfigFields").as_array()) {
    // The kind tests come before the reads so that a malformed element is skipped instead of
    // throwing. A "masked" holding the string "true" does not count.
    if (element.is_object() && element.has_boolean_field("masked") && element.at("masked").as_bool() &&
        element.has_string_field("name")) {
      masked.insert(TextOf(element.at("name")));
    }
  }
  return masked;
}

}  // namespace Kelvarin

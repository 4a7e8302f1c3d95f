#pragma once
// The values of one object for the fields of its uiConfig (a value document): their validation
// and, for a connection, the property list handed to host scripts.

#include <set>
#include <string>
#include <vector>

#include "metacom/uiconfig/UiConfigDefinitionValidator.h"

namespace Kelvarin {

struct UiConfigProperty {
  std::wstring name;
  std::wstring value;       // a string as stored, an integer in decimal, a boolean as "true" or "false"
  std::wstring encryption;  // as stored, letter case kept
  bool setEnvVarForScripts = false;
};

// The messages for a value document of the type, empty when it is valid. Names are not checked
// against a definition.
UiConfigMessages ValidateUiConfigValues(const std::wstring& text, UiConfigType type);

// Appends one property per element of a connection's value document, in document order. A
// document it cannot read raises web::json::json_exception; properties appended before stay.
void ReadUiConfigValues(std::vector<UiConfigProperty>& properties, const std::wstring& text);

// The names of a definition's "uiConfigFields" elements whose "masked" is true: the properties a
// script gets as secrets. A definition it cannot read gives none.
std::set<std::wstring> ReadMaskedUiConfigFields(const std::wstring& definition);

}  // namespace Kelvarin

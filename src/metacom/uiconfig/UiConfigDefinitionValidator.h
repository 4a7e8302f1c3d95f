#pragma once
// Validation of uiConfig definition documents, and the schema check that the value validator
// shares. A validator answers with an ordered list of messages, empty when the document is
// valid; most problems end the check with one message.

#include <string>
#include <vector>

#include "metacom/uiconfig/UiConfigSchema.h"

namespace web::json {
class value;
}

namespace Kelvarin {

using UiConfigMessages = std::vector<std::wstring>;

// Whether the named member of the object has the kind ("string", "boolean", "array",
// "object", "int" for a number written without fraction or exponent, "any"); any other kind
// text matches nothing. The member must exist.
bool MatchesUiConfigKind(const std::wstring& name, const std::wstring& kind, const web::json::value& object);

// True when the value carries every member of the table with its kind and no member that
// neither the table nor the optional members of its owner type allow; otherwise false with
// exactly one message appended.
bool CheckUiConfigObject(const UiConfigSchemaTable& table, const web::json::value& value, UiConfigMessages& messages);

// The JSON text parsed without raising; a text that is not JSON gives the null value.
web::json::value ParseUiConfigText(const std::wstring& text);

// Checks a definition document of the given type, or (typeFromDocument) of the type it names
// in "uiConfigType", which then also needs "uiConfigName" and "uiConfigDescription".
UiConfigMessages ValidateUiConfigDefinition(const std::wstring& text, UiConfigType type, bool typeFromDocument);

}  // namespace Kelvarin

// uiConfig documents are written by other tools and edited by hand: any text must get an answer
// of messages, and the validators' promises must hold for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "metacom/uiconfig/UiConfigDefinitionValidator.h"
#include "metacom/uiconfig/UiConfigValues.h"
#include "platform/Text.h"

// Last: its macro U would break the formatting library's templates included after it.
#include <cpprest/json.h>

namespace {

using namespace Kelvarin;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const auto type = static_cast<UiConfigType>(selector % 3);
  const std::wstring text = Platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  // At most the properties section's message and one field's, or one field's settings and the
  // next field's attributes.
  Check(ValidateUiConfigDefinition(text, type, (selector & 0x4) != 0).size() <= 2);
  const UiConfigMessages values = ValidateUiConfigValues(text, type);
  Check(values.size() <= 1);
  if (type == UiConfigType::ConnectionProperties && values.empty()) {
    // A valid connection document reads, except for values that have no text.
    std::vector<UiConfigProperty> properties;
    try {
      ReadUiConfigValues(properties, text);
    } catch (const web::json::json_exception&) {
      const web::json::value document = ParseUiConfigText(text);
      const web::json::value& failed = document.at("uiConfigFields").at(properties.size()).at("value");
      Check(!failed.is_string() && !failed.is_boolean() && !(failed.is_number() && failed.is_integer()));
    }
  }
  return 0;
}

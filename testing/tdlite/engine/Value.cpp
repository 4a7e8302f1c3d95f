#include "testing/tdlite/engine/Value.h"

#include <cstdio>

namespace Kelvarin::Testing::TdLite {

std::optional<std::string> Value::AsText() const {
  switch (kind) {
    case Kind::Null: return std::nullopt;
    case Kind::Integer: return std::to_string(integer);
    case Kind::Real: {
      char text[32];
      std::snprintf(text, sizeof text, "%.15g", real);
      return std::string(text);
    }
    case Kind::Text:
    case Kind::Blob: return text;
  }
  return std::nullopt;
}

}  // namespace Kelvarin::Testing::TdLite

#include "metadata_model/Enumeration.h"

// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>

namespace Kelvarin {

template <typename Key, typename Value>
web::json::value Enumeration<Key, Value>::Reference(const Key& key) const {
  return JsonReferenceToJson(ValueReference(key));
}

template class Enumeration<std::wstring, std::wstring>;

}  // namespace Kelvarin

#pragma once
// A named mapping of codes to values whose values the metadata picture lists under
// "/Types/<name>/<value>"; a value is written as a reference to that place.

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "metadata_model/JsonReference.h"
#include "platform/Text.h"

namespace Kelvarin {

template <typename Key, typename Value>
class Enumeration {
 public:
  using ToText = std::function<std::wstring(const Key&)>;

  // A later pair with the same key replaces the value of an earlier one.
  Enumeration(std::wstring name, ToText keyText, ToText messageText,
              std::initializer_list<std::pair<Key, Value>> pairs)
      : name_(std::move(name)), keyText_(std::move(keyText)), messageText_(std::move(messageText)) {
    for (const auto& [key, value] : pairs) values_[key] = value;
  }

  const std::wstring& Name() const { return name_; }

  // The reference of the key's value; a key the enumeration lacks is refused
  // (std::runtime_error).
  JsonReference ValueReference(const Key& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
      throw std::runtime_error(Platform::ToUtf8(L"code '" + messageText_(key) + L"' not found in enum '" + name_ +
                                                L"'"));
    }
    return JsonReference{{L"Types", name_, found->second}};
  }
  // The same as JSON, {"_REF": "/Types/<name>/<value>"} (made for the enumerations of
  // Enumeration.cpp).
  web::json::value Reference(const Key& key) const;

 private:
  std::wstring name_;
  ToText keyText_;
  ToText messageText_;
  std::map<Key, Value> values_;
};

}  // namespace Kelvarin

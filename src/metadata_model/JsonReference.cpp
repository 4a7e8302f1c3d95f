/*
 * Builds reference paths and their JSON form, and merges JSON values recursively.
 */
#include "metadata_model/JsonReference.h"

#include "platform/Text.h"
// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>

namespace Kelvarin {

// The path starts as "/" and never gets shorter, so back() always has a character to look at. For
// example, "Types", "/ChangeType/" and "x" give "/Types", "/Types/ChangeType/" and
// "/Types/ChangeType/x".
std::wstring JsonReferencePath(const JsonReference& reference) {
  std::wstring path = L"/";
  for (const std::wstring& segment : reference.segments) {
    if (segment.empty() || segment == L"/") continue;
    const bool pathEndsInSlash = path.back() == L'/';
    const bool segmentStartsWithSlash = segment.front() == L'/';
    if (pathEndsInSlash && segmentStartsWithSlash) {
      path += segment.substr(1);
    } else if (pathEndsInSlash || segmentStartsWithSlash) {
      path += segment;
    } else {
      path += L"/" + segment;
    }
  }
  return path;
}

web::json::value JsonReferenceToJson(const JsonReference& reference) {
  web::json::value json = web::json::value::object();
  json["_REF"] = web::json::value::string(Platform::ToUtf8(JsonReferencePath(reference)));
  return json;
}

JsonReference MakeObjectReference(std::int32_t key, ObjectCollection collection) {
  const wchar_t* name = L"objectsById";
  if (collection == ObjectCollection::SourceMappings) name = L"sourceMappingsById";
  if (collection == ObjectCollection::ViewAliases) name = L"viewAliasesById";
  return JsonReference{{name, std::to_wstring(key)}};
}

web::json::value MergeJson(const web::json::value& base, const web::json::value& overlay) {
  if (!base.is_object() || !overlay.is_object()) return overlay;
  web::json::value merged = base;
  for (const auto& [name, value] : overlay.as_object()) {
    // A member the base lacks counts as null, which is no object, so the recursion returns the
    // overlay's value unchanged. Merging {"a":{"y":2},"b":3} into {"a":{"x":1}} gives
    // {"a":{"x":1,"y":2},"b":3}. Arrays are replaced whole, and a null in the overlay overwrites.
    const web::json::value current = merged.has_field(name) ? merged.at(name) : web::json::value::null();
    merged[name] = MergeJson(current, value);
  }
  return merged;
}

}  // namespace Kelvarin

#pragma once
// A path into the metadata picture that the template engine works on, written as
// {"_REF": "/segment/segment"}. The REST library's types are only named here; the .cpp files
// that use them include it.

#include <cstdint>
#include <string>
#include <vector>

namespace web::json {
class value;
}

namespace Kelvarin {

struct JsonReference {
  std::vector<std::wstring> segments;
};

// The collections an object is found in by its key.
enum class ObjectCollection {
  Objects,         // "objectsById": every object type but view aliases and source mappings
  SourceMappings,  // "sourceMappingsById": object type 69
  ViewAliases,     // "viewAliasesById": object type 68
};

// "/" followed by the segments, each joined with exactly one slash; an empty segment or a lone
// "/" adds nothing. Nothing is percent-encoded.
std::wstring JsonReferencePath(const JsonReference& reference);
// {"_REF": path}.
web::json::value JsonReferenceToJson(const JsonReference& reference);
// The collection's segment and the key in decimal.
JsonReference MakeObjectReference(std::int32_t key, ObjectCollection collection);

// Both objects: the base with each overlay member merged into the base's member of that name.
// Anything else: the overlay.
web::json::value MergeJson(const web::json::value& base, const web::json::value& overlay);

}  // namespace Kelvarin

#pragma once
// The statements that read and write template links, run on the calling link table's statement
// with its qualifier and terminator. A table object's links are found by their kind code
// ('1' update, '2' custom, '4' load script) in the twelve slots of its 'L' row; a source
// mapping's by the kind name ("update" or "custom") that names its column.

#include <cstdint>
#include <optional>
#include <string>

#include "dao/Templates/ObjTemLinkTable.h"

namespace Kelvarin::Dao {

// The key of the lowest slot holding the kind; none without an 'L' row or such a slot.
std::optional<std::int32_t> GetTableTemplateKey(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind);
// Empties every slot holding the kind; nothing without an 'L' row.
void ClearTableTemplateLink(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind);
// Puts the link into the lowest free slot, making the 'L' row for an object that has none;
// nothing for an object kv_obj_object lacks. A row whose twelve slots are all taken is refused
// (std::runtime_error) and stays as it was.
void SetTableTemplateLink(const TemplateLinkTable& table, std::int32_t objectKey, wchar_t kind,
                          std::int32_t templateKey);
// A kind name other than "update" or "custom" is refused (std::invalid_argument) before any
// statement runs.
std::optional<std::int32_t> GetSourceMappingTemplateKey(const TemplateLinkTable& table, std::int32_t sourceMappingKey,
                                                        const std::wstring& kindName);
// Sets the column (NULL for no key), making the attribute row when the mapping has none;
// nothing for a key kv_source_mapping_tab lacks.
void SetSourceMappingTemplateKey(const TemplateLinkTable& table, std::int32_t sourceMappingKey,
                                 const std::wstring& kindName, std::optional<std::int32_t> templateKey);

}  // namespace Kelvarin::Dao

/*
 * Reads and sets template links for table objects and source mappings, handing the work to the
 * functions of TemplateLinkStatements.h with the table itself as their source of settings. For a
 * table object the kind of link is a code character, and the setters share Replace. For a source
 * mapping the kind is a word, and the load-script operations throw.
 */
#include "dao/Templates/ObjTemLinkTable.h"

#include <stdexcept>

#include "dao/Templates/TemplateLinkStatements.h"

namespace Kelvarin::Dao {
namespace {

// These characters are what the ta_ind_n slots hold, so changing one would leave the links already
// stored under it unfound.
constexpr wchar_t kUpdateLinkCode = L'1';
constexpr wchar_t kCustomLinkCode = L'2';
constexpr wchar_t kLoadScriptLinkCode = L'4';
constexpr const char* kNoLoadScriptLinksText = "Load-script template links are not present in source mappings.";

}  // namespace

OptionalTemplateKey ObjTableTemLinkTable::GetUpdateTemplateKey(std::int32_t ownerKey) {
  return GetTableTemplateKey(*this, ownerKey, kUpdateLinkCode);
}

OptionalTemplateKey ObjTableTemLinkTable::GetCustomTemplateKey(std::int32_t ownerKey) {
  return GetTableTemplateKey(*this, ownerKey, kCustomLinkCode);
}

OptionalTemplateKey ObjTableTemLinkTable::GetLoadScriptTemplateKey(std::int32_t ownerKey) {
  return GetTableTemplateKey(*this, ownerKey, kLoadScriptLinkCode);
}

void ObjTableTemLinkTable::Replace(std::int32_t ownerKey, wchar_t kind, OptionalTemplateKey templateKey) {
  // Clearing comes first so that an owner does not end up with two links of one kind. Going from
  // template 10 to 20 removes the slot with 10 and then stores 20; an empty key stops after the
  // removal.
  ClearTableTemplateLink(*this, ownerKey, kind);
  if (templateKey) SetTableTemplateLink(*this, ownerKey, kind, *templateKey);
}

void ObjTableTemLinkTable::SetUpdateTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) {
  Replace(ownerKey, kUpdateLinkCode, templateKey);
}

void ObjTableTemLinkTable::SetCustomTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) {
  Replace(ownerKey, kCustomLinkCode, templateKey);
}

void ObjTableTemLinkTable::SetLoadScriptTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) {
  Replace(ownerKey, kLoadScriptLinkCode, templateKey);
}

OptionalTemplateKey ObjSourceMappingTemLinkTable::GetUpdateTemplateKey(std::int32_t ownerKey) {
  return GetSourceMappingTemplateKey(*this, ownerKey, L"update");
}

OptionalTemplateKey ObjSourceMappingTemLinkTable::GetCustomTemplateKey(std::int32_t ownerKey) {
  return GetSourceMappingTemplateKey(*this, ownerKey, L"custom");
}

OptionalTemplateKey ObjSourceMappingTemLinkTable::GetLoadScriptTemplateKey(std::int32_t) {
  throw std::runtime_error(kNoLoadScriptLinksText);
}

void ObjSourceMappingTemLinkTable::SetUpdateTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) {
  // The optional key is handed on as it is, with no separate clearing step, since each kind has a
  // column of its own here.
  SetSourceMappingTemplateKey(*this, ownerKey, L"update", templateKey);
}

void ObjSourceMappingTemLinkTable::SetCustomTemplateKey(std::int32_t ownerKey, OptionalTemplateKey templateKey) {
  SetSourceMappingTemplateKey(*this, ownerKey, L"custom", templateKey);
}

void ObjSourceMappingTemLinkTable::SetLoadScriptTemplateKey(std::int32_t, OptionalTemplateKey) {
  throw std::runtime_error(kNoLoadScriptLinksText);
}

}  // namespace Kelvarin::Dao

/*
 * Derives table names and column prefixes from an object-type code. GetObjectTypeTableFamily is
 * the only place that knows the codes; the other functions build on its text, so an unknown code
 * throws from each of them before a name is made. The two OLAP kinds are handled apart wherever a
 * suffix is added.
 */
#include "dao/ObjectTypeTables.h"

#include <stdexcept>

#include "platform/Text.h"

namespace Kelvarin::Dao {
namespace {

// The OLAP kinds name their tables differently from the others.
constexpr std::int32_t kOlapMeasureGroup = 23;
constexpr std::int32_t kOlapDimension = 24;

}  // namespace

// Several codes can share one family, as 2 and 5 both give "fact", so a family does not lead back
// to a single code.
std::wstring GetObjectTypeTableFamily(std::int32_t objectType) {
  switch (objectType) {
    case 2:
    case 5: return L"fact";
    case 6:
    case 12: return L"dim";
    case 7: return L"stage";
    case 8: return L"load";
    case 9: return L"agg";
    case 13: return L"export";
    case 18: return L"view";
    case 20: return L"join";
    case 21:
    case 22: return L"retro";
    case kOlapMeasureGroup: return L"olap_mgp";
    case kOlapDimension: return L"olap_dim";
    case 26: return L"ods";
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32: return L"normal";
    case 69: return L"source_mapping";
    default: throw std::logic_error("Object type does not correspond to a table in the MetaData repository");
  }
}

std::wstring GetObjectTypeInitials(std::int32_t objectType) {
  std::wstring initials;
  for (const std::wstring& part : Platform::Split(GetObjectTypeTableFamily(objectType), L'_')) {
    // An empty part has no first character to take, so it is skipped. "olap_mgp" gives "om".
    if (!part.empty()) initials += part.front();
  }
  return initials;
}

std::wstring GetTableName(std::int32_t objectType) {
  std::wstring name = L"kv_" + GetObjectTypeTableFamily(objectType);
  // The OLAP family name is already the full table name: 23 gives kv_olap_mgp, while 7 gives
  // kv_stage_tab.
  if (objectType == kOlapMeasureGroup || objectType == kOlapDimension) return name;
  return name + L"_tab";
}

std::wstring GetColumnTableName(std::int32_t objectType) {
  std::wstring name = L"kv_" + GetObjectTypeTableFamily(objectType);
  // The column tables of the OLAP kinds have their own endings: 23 gives kv_olap_mgp_mea and 24
  // gives kv_olap_dim_att.
  if (objectType == kOlapMeasureGroup) return name + L"_mea";
  if (objectType == kOlapDimension) return name + L"_att";
  return name + L"_col";
}

// The result carries no underscore: 7 gives "st", 69 gives "smt" and 24 gives just "od".
std::wstring GetTablePrefix(std::int32_t objectType) {
  std::wstring initials = GetObjectTypeInitials(objectType);
  if (objectType == kOlapMeasureGroup || objectType == kOlapDimension) return initials;
  return initials + L"t";
}

// The added letter is the first letter of the ending chosen in GetColumnTableName, so the two must
// change together: 7 gives "sc", 23 "omm" and 24 "oda".
std::wstring GetColumnTablePrefix(std::int32_t objectType) {
  std::wstring initials = GetObjectTypeInitials(objectType);
  if (objectType == kOlapMeasureGroup) return initials + L"m";
  if (objectType == kOlapDimension) return initials + L"a";
  return initials + L"c";
}

}  // namespace Kelvarin::Dao

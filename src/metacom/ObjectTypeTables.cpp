/*
 * Names of repository tables and their column prefixes are derived here from a numeric object
 * type. A single switch turns the type into a family word, and the getters build on it by adding
 * "kv_" in front and a suffix behind, or by shortening it to its initials. Measure groups and OLAP
 * dimensions have suffixes of their own, and the fixed lookups do not know them. The lists at the
 * end are separate and have to be kept in step with the switch by hand.
 */
#include "metacom/ObjectTypeTables.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The OLAP kinds name their tables differently from the others.
constexpr std::int32_t kOlapMeasureGroup = 23;
constexpr std::int32_t kOlapDimension = 24;

// Several types may share a family and so the same tables: 2 and 5 both give "fact". A type
// missing here has no table, which makes the public name getters throw.
std::optional<std::wstring> FindTableFamily(std::int32_t objectType) {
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
    default: return std::nullopt;
  }
}

std::wstring InitialsOf(const std::wstring& family) {
  std::wstring initials;
  for (const std::wstring& part : Platform::Split(family, L'_')) {
    // The first letter of each part is taken, so "source_mapping" gives "sm" and "stage" gives
    // "s". The check for an empty part is needed because front() must not be called on an empty
    // string.
    if (!part.empty()) initials += part.front();
  }
  return initials;
}

// The fixed lookups know every kind with tables but the two OLAP kinds, whose tables are named
// differently; for the others the names follow the family.
std::optional<std::wstring> FixedLookupFamily(std::int32_t objectType) {
  if (objectType == kOlapMeasureGroup || objectType == kOlapDimension) return std::nullopt;
  return FindTableFamily(objectType);
}

// Gives no value instead of throwing, so that IsMetaTabTableNameAndColumnPrefix can try numbers
// that are no known type. Type 5 gives "kv_fact_tab" with "ft".
std::optional<TableNameAndColumnPrefix> FindMetaTabTableNameAndColumnPrefix(std::int32_t objectType) {
  std::optional<std::wstring> family = FixedLookupFamily(objectType);
  if (!family) return std::nullopt;
  return TableNameAndColumnPrefix{L"kv_" + *family + L"_tab", InitialsOf(*family) + L"t"};
}

}  // namespace

std::wstring GetObjectTypeTableFamily(std::int32_t objectType) {
  std::optional<std::wstring> family = FindTableFamily(objectType);
  if (!family) throw std::logic_error("Object type does not correspond to a table in the MetaData repository");
  return *family;
}

std::wstring GetObjectTypeInitials(std::int32_t objectType) {
  return InitialsOf(GetObjectTypeTableFamily(objectType));
}

std::wstring GetTableName(std::int32_t objectType) {
  std::wstring name = L"kv_" + GetObjectTypeTableFamily(objectType);
  // The two OLAP kinds have no "_tab" ending: type 23 gives "kv_olap_mgp", type 7 "kv_stage_tab".
  if (objectType == kOlapMeasureGroup || objectType == kOlapDimension) return name;
  return name + L"_tab";
}

std::wstring GetColumnTableName(std::int32_t objectType) {
  std::wstring name = L"kv_" + GetObjectTypeTableFamily(objectType);
  // A measure group's columns are in "kv_olap_mgp_mea" and an OLAP dimension's in
  // "kv_olap_dim_att"; type 7 gives "kv_stage_col".
  if (objectType == kOlapMeasureGroup) return name + L"_mea";
  if (objectType == kOlapDimension) return name + L"_att";
  return name + L"_col";
}

// Must stay in step with GetTableName: where the name gets no "_tab", the prefix gets no "t". Type
// 69 gives "smt", type 23 just "om".
std::wstring GetTablePrefix(std::int32_t objectType) {
  std::wstring initials = GetObjectTypeInitials(objectType);
  if (objectType == kOlapMeasureGroup || objectType == kOlapDimension) return initials;
  return initials + L"t";
}

// The added letter is the first of the column table's ending: "omm" for type 23, "oda" for type
// 24, "sc" for type 7.
std::wstring GetColumnTablePrefix(std::int32_t objectType) {
  std::wstring initials = GetObjectTypeInitials(objectType);
  if (objectType == kOlapMeasureGroup) return initials + L"m";
  if (objectType == kOlapDimension) return initials + L"a";
  return initials + L"c";
}

TableNameAndColumnPrefix GetMetaTabTableNameAndColumnPrefix(std::int32_t objectType) {
  std::optional<TableNameAndColumnPrefix> names = FindMetaTabTableNameAndColumnPrefix(objectType);
  if (!names) throw std::logic_error("Unknown object type in GetMetaTabTableNameAndColumnPrefix()");
  return *names;
}

// Unlike GetColumnTableName, this throws for the two OLAP kinds, although they have column tables.
TableNameAndColumnPrefix GetMetaColTableNameAndColumnPrefix(std::int32_t objectType) {
  std::optional<std::wstring> family = FixedLookupFamily(objectType);
  if (!family) throw std::logic_error("Unknown object type in GetMetaColTableNameAndColumnPrefix()");
  return {L"kv_" + *family + L"_col", InitialsOf(*family) + L"c"};
}

bool IsMetaTabTableNameAndColumnPrefix(std::wstring_view tableName, std::wstring_view columnPrefix) {
  // The loop below tries each number up to this one, so a type added to the switch with a higher
  // number is not recognised until this is raised.
  constexpr std::int32_t kHighestKind = 69;  // the source mappings
  for (std::int32_t objectType = 0; objectType <= kHighestKind; ++objectType) {
    std::optional<TableNameAndColumnPrefix> names = FindMetaTabTableNameAndColumnPrefix(objectType);
    // Both parts must belong to the same type: "kv_dim_tab" with "dt" matches, with "ft" it does
    // not.
    if (names && names->tableName == tableName && names->columnPrefix == columnPrefix) return true;
  }
  return false;
}

// A narrower set than the types with tables: 8 and 28 to 32, for example, have a family but are
// not accepted here.
bool IsTableSourceObjectType(std::int32_t objectType) {
  switch (objectType) {
    case 5:
    case 6:
    case 7:
    case 9:
    case 18:
    case 20:
    case 21:
    case 26:
    case 27: return true;
    default: return false;
  }
}

const std::vector<std::int32_t>& GetDefaultTypeList() {
  // Built once on the first call; callers share this one list by reference.
  static const std::vector<std::int32_t> types = {5, 6, 7, 9, 26, 27, 28, 29, 30, 31, 32};
  return types;
}

bool IsKeyInDefaultTypeList(std::int32_t objectType, std::int32_t otherObjectType) {
  // The first type only matters when it is 9 or 12, which rule out every other type: 9 with 5 is
  // false, while 5 with 9 is true.
  if (objectType == 9 || objectType == 12) return false;
  const std::vector<std::int32_t>& types = GetDefaultTypeList();
  return std::find(types.begin(), types.end(), otherObjectType) != types.end();
}

}  // namespace Kelvarin

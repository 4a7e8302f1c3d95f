#pragma once
// The repository keeps the objects of each kind in a pair of tables named after the kind's
// family (kv_stage_tab and kv_stage_col), whose columns carry the family's initials as prefix
// (st_, sc_). These map an object-type code to those names, so that generic statements can be
// written for any object kind. A code without tables is a logic error.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

// The object type of an index, which has no tables of its own: its properties and check-outs are
// those of the table that carries it.
inline constexpr std::int32_t kIndexObjectType = 10;

// "fact", "dim", "stage", ..., "source_mapping".
std::wstring GetObjectTypeTableFamily(std::int32_t objectType);
// The first letter of each "_"-separated part of the family: "sm" for source_mapping.
std::wstring GetObjectTypeInitials(std::int32_t objectType);

std::wstring GetTableName(std::int32_t objectType);
std::wstring GetColumnTableName(std::int32_t objectType);
std::wstring GetTablePrefix(std::int32_t objectType);
std::wstring GetColumnTablePrefix(std::int32_t objectType);

struct TableNameAndColumnPrefix {
  std::wstring tableName;
  std::wstring columnPrefix;
};

// The object table and the column table of a kind with their column prefixes ("kv_stage_tab",
// "st"; "kv_stage_col", "sc"), as the family names them, for every kind with tables but the two
// OLAP kinds (23, 24): any code they do not know is a logic error naming the function.
TableNameAndColumnPrefix GetMetaTabTableNameAndColumnPrefix(std::int32_t objectType);
TableNameAndColumnPrefix GetMetaColTableNameAndColumnPrefix(std::int32_t objectType);
// Whether the pair is the object table and column prefix of some kind, as
// GetMetaTabTableNameAndColumnPrefix gives them (exactly, in lower case).
bool IsMetaTabTableNameAndColumnPrefix(std::wstring_view tableName, std::wstring_view columnPrefix);

// Kinds whose tables can be the source of another table: 5, 6, 7, 9, 18, 20, 21, 26 and 27.
bool IsTableSourceObjectType(std::int32_t objectType);

// 5, 6, 7, 9, 26, 27, 28, 29, 30, 31, 32.
const std::vector<std::int32_t>& GetDefaultTypeList();
// False when the first kind is 9 or 12; otherwise whether the second is in the default list.
bool IsKeyInDefaultTypeList(std::int32_t objectType, std::int32_t otherObjectType);

}  // namespace Kelvarin

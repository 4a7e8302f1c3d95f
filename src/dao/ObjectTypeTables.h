#pragma once
// The repository keeps the objects of each kind in a pair of tables named after the kind's
// family (kv_stage_tab and kv_stage_col), whose columns carry the family's initials as prefix
// (st_, sc_). These map an object-type code to those names, so that generic statements can be
// written for any object kind. A code without tables is a logic error.

#include <cstdint>
#include <string>

namespace Kelvarin::Dao {

// "fact", "dim", "stage", ..., "source_mapping".
std::wstring GetObjectTypeTableFamily(std::int32_t objectType);
// The first letter of each "_"-separated part of the family: "sm" for source_mapping.
std::wstring GetObjectTypeInitials(std::int32_t objectType);

std::wstring GetTableName(std::int32_t objectType);
std::wstring GetColumnTableName(std::int32_t objectType);
std::wstring GetTablePrefix(std::int32_t objectType);
std::wstring GetColumnTablePrefix(std::int32_t objectType);

}  // namespace Kelvarin::Dao

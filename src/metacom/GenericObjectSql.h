#pragma once
// Repository SQL written once for every family of object tables. The repository keeps one
// table and one column table per family (kv_stage_tab, kv_stage_col, ...) whose columns carry
// the family's prefix (st_, sc_). Statements name them by placeholders, put in here for one
// object type; a second step replaces the columns a family's table lacks by typed nulls or
// zeros, so that one select list reads every family.
//
// Placeholders (case-sensitive): set 1 "kv_ZAAA_tab", "kv_ZAAA_col" and the prefix "kv_ZA";
// set 2 "kv_ZBBB_tab", "kv_ZBBB_col" and "kv_ZB". A prefix stands right before the "_" of a
// column name ("kv_ZA_obj_key").

#include <cstdint>
#include <string>

namespace Kelvarin {

// The kind "TABLE" (exactly) means the object table; any other text the column table.
inline constexpr wchar_t kObjectTableKind[] = L"TABLE";
inline constexpr wchar_t kColumnTableKind[] = L"COLUMN";

// Set `set` (1 or 2) replaced for the object type and kind. A type without tables leaves the
// text as it came.
std::wstring ExpandObjectPlaceholders(int set, const std::wstring& schemaPrefix, std::wstring text,
                                      std::int32_t objectType, const std::wstring& kind);

// Set 1 expanded with the configured schema prefix, then the repository's dialect applied.
std::wstring RewriteGenericObjectSql(std::wstring text, std::int32_t objectType, const std::wstring& kind);

// Set 1, then set 2 expanded, then the repository's dialect applied.
std::wstring RewriteGenericObjectSqlPair(std::wstring text, std::int32_t firstObjectType,
                                         const std::wstring& firstKind, std::int32_t secondObjectType,
                                         const std::wstring& secondKind);

// Columns that some families lack, replaced in place by CAST(NULL AS CHAR) or 0; returns a copy.
std::wstring NullOutMissingColumns(std::wstring& text, const std::wstring& kind);

}  // namespace Kelvarin

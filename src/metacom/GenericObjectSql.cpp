/*
 * Turns SQL written against placeholder tables into SQL for given object types. The two Rewrite
 * functions put in the real table names and column prefixes through ExpandObjectPlaceholders and
 * then hand the statement to ApplySqlDialect. NullOutMissingColumns is a separate step that puts
 * constants in place of columns some families lack; its lists hold real prefixes such as "lt", so
 * it has to work on expanded text. All of this is text replacement that knows nothing of SQL,
 * which is why the order of the replacements matters throughout.
 */
#include "metacom/GenericObjectSql.h"

#include <stdexcept>
#include <string_view>

#include "metacom/ObjectTypeTables.h"
#include "metacom/MetadataSettings.h"
#include "metacom/SqlDialect.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Replace;

// The cast gives the null a character type, which a bare NULL lacks, and the expression keeps the
// column's place in a select list.
constexpr std::wstring_view kTypedNull = L"CAST(NULL AS CHAR)";

// The prefix also begins both table names ("kv_ZA" in "kv_ZAAA_tab"), so a table name must be
// replaced before the prefix, or its front would be eaten.
struct PlaceholderSet {
  std::wstring_view table;
  std::wstring_view columnTable;
  std::wstring_view prefix;
};

constexpr PlaceholderSet kSets[] = {
    {L"kv_ZAAA_tab", L"kv_ZAAA_col", L"kv_ZA"},
    {L"kv_ZBBB_tab", L"kv_ZBBB_col", L"kv_ZB"},
};

// Object-table columns that some families lack, in replacement order: an earlier name may
// contain a later one ("smt_tablespace2" before "smt_tablespace").
constexpr std::wstring_view kMissingTableColumnsFirst[] = {
    L"at_parent_obj_key", L"dt_parent_obj_key", L"et_parent_obj_key", L"ft_parent_obj_key", L"jt_parent_obj_key",
    L"lt_parent_obj_key", L"nt_parent_obj_key", L"ot_parent_obj_key", L"rt_parent_obj_key", L"st_parent_obj_key",
    L"vt_parent_obj_key", L"et_display_name",   L"lt_display_name",   L"st_display_name",   L"smt_display_name",
    L"et_mnemonic",       L"rt_mnemonic",       L"lt_mnemonic",       L"st_mnemonic",       L"smt_mnemonic",
    L"smt_schema",        L"smt_active",        L"et_type_ind",       L"lt_type_ind",       L"smt_type_ind",
    L"smt_created",       L"smt_updated",       L"smt_initial_kb",    L"smt_next_kb",       L"smt_min_extents",
    L"smt_max_extents",   L"smt_pct_increase",  L"smt_author",        L"smt_dbcreated_dt",  L"smt_dbmodified_dt",
    L"smt_post_fix",
};

// Keys and sequence numbers: these give way to 0 and not to the character null, so the expression
// stays numeric.
constexpr std::wstring_view kMissingTableKeys[] = {
    L"st_procedure_key", L"dt_procedure_key", L"ft_procedure_key",  L"nt_procedure_key",  L"ot_procedure_key",
    L"at_procedure_key", L"rt_procedure_key", L"jt_procedure_key",  L"vt_procedure_key",  L"smt_procedure_key",
    L"et_build_key",     L"lt_build_key",     L"et_update_key",     L"lt_update_key",     L"et_get_key",
    L"jt_get_key",       L"rt_get_key",       L"lt_get_key",        L"st_get_key",        L"at_get_key",
    L"smt_get_key",      L"at_artificial_seq", L"et_artificial_seq", L"jt_artificial_seq", L"lt_artificial_seq",
    L"rt_artificial_seq", L"st_artificial_seq", L"smt_artificial_seq",
};

// Combined with each of kStorageColumns, joined by "_": nine prefixes and six columns make 54
// names, "at_part_function" the first.
constexpr std::wstring_view kStoragePrefixes[] = {L"at", L"dt", L"et", L"jt", L"lt", L"rt", L"st", L"vt", L"smt"};
constexpr std::wstring_view kStorageColumns[] = {L"part_function",   L"part_scheme", L"part_space",
                                                 L"part_next_space", L"index_space", L"index_next_space"};

// "smt_tablespace2" must stay ahead of "smt_tablespace": the other way round the shorter name
// would match inside the longer and leave "CAST(NULL AS CHAR)2".
constexpr std::wstring_view kMissingTableColumnsLast[] = {
    L"smt_primary_index_unique", L"smt_comments",        L"et_multiset_ind",     L"vt_multiset_ind",
    L"jt_multiset_ind",          L"smt_multiset_ind",    L"et_fallback_ind",     L"vt_fallback_ind",
    L"jt_fallback_ind",          L"smt_fallback_ind",    L"et_data_block_size",  L"vt_data_block_size",
    L"jt_data_block_size",       L"smt_data_block_size", L"et_tablespace2",      L"vt_tablespace2",
    L"jt_tablespace2",           L"dt_tablespace2",      L"ft_tablespace2",      L"nt_tablespace2",
    L"at_tablespace2",           L"ot_tablespace2",      L"smt_tablespace2",     L"smt_tablespace",
    L"smt_indexspace",
};

// In column tables each missing column becomes the character null, flags and smc_order included;
// no group of them gives 0.
constexpr std::wstring_view kMissingColumnTableColumns[] = {
    L"ec_key_type",          L"lc_key_type",           L"ec_join_flag",          L"lc_join_flag",
    L"lc_col_type",          L"lc_pre_join_source",    L"ec_eul_flag",           L"rc_eul_flag",
    L"lc_eul_flag",          L"sc_eul_flag",           L"ec_artificial_key_ind", L"lc_artificial_key_ind",
    L"sc_artificial_key_ind", L"ec_business_key_ind",  L"lc_business_key_ind",   L"smc_col_name",
    L"smc_display_name",     L"smc_data_type",         L"smc_nulls_flag",        L"smc_numeric_flag",
    L"smc_additive_flag",    L"smc_attribute_flag",    L"smc_format",            L"smc_order",
    L"smc_key_type",         L"smc_business_key_ind",  L"smc_primary_index_ind", L"smc_default_value",
    L"smc_case_flag",        L"smc_title",             L"smc_compress_flag",     L"smc_compress_value",
    L"smc_comments",         L"smc_col_type",          L"smc_update_flag",       L"smc_display_type",
    L"smc_ind_1",            L"ec_zero_key_value",     L"jc_zero_key_value",     L"rc_zero_key_value",
    L"lc_zero_key_value",    L"sc_zero_key_value",     L"ac_zero_key_value",
};

// One pass over the whole text for each name, in the order of the list.
template <typename Names>
void ReplaceAll(std::wstring& text, const Names& names, std::wstring_view by) {
  for (std::wstring_view name : names) text = Replace(text, name, by);
}

}  // namespace

// Any kind other than kObjectTableKind is treated as the column table, so a mistyped kind is not
// noticed here.
std::wstring ExpandObjectPlaceholders(int set, const std::wstring& schemaPrefix, std::wstring text,
                                      std::int32_t objectType, const std::wstring& kind) {
  // Sets count from 1 and the array from 0; every value but 2 takes the first set, so the index
  // stays inside the array.
  const PlaceholderSet& placeholders = kSets[set == 2 ? 1 : 0];
  try {
    // Built apart from `text`, so that the catch below returns the statement untouched even when
    // the table name was found and the prefix lookup threw.
    std::wstring expanded;
    if (kind == kObjectTableKind) {
      expanded = Replace(text, placeholders.table, schemaPrefix + GetTableName(objectType));
      expanded = Replace(expanded, placeholders.prefix, GetTablePrefix(objectType));
      // Has to follow the prefix replacement, which can itself produce the name "smt_obj_key"; the
      // source mapping tables' key is called differently from the general pattern.
      expanded = Replace(expanded, L"smt_obj_key", L"smt_source_mapping_key");
    } else {
      expanded = Replace(text, placeholders.columnTable, schemaPrefix + GetColumnTableName(objectType));
      expanded = Replace(expanded, placeholders.prefix, GetColumnTablePrefix(objectType));
      expanded = Replace(expanded, L"smc_obj_key", L"smc_source_mapping_key");
      expanded = Replace(expanded, L"smc_col_key", L"smc_parent_col_key");
    }
    return expanded;
  } catch (const std::logic_error&) {
    // No tables for this type: the statement fails in the database and its caller reports it.
    return text;
  }
}

std::wstring RewriteGenericObjectSql(std::wstring text, std::int32_t objectType, const std::wstring& kind) {
  text = ExpandObjectPlaceholders(1, GetMetadataSettings().schemaPrefix, std::move(text), objectType, kind);
  return ApplySqlDialect(std::move(text));
}

// For a statement that names two object types, one through each placeholder set. If one type has
// no tables, its placeholders stay while the other's are still replaced. The dialect is applied
// once, after both.
std::wstring RewriteGenericObjectSqlPair(std::wstring text, std::int32_t firstObjectType,
                                         const std::wstring& firstKind, std::int32_t secondObjectType,
                                         const std::wstring& secondKind) {
  const std::wstring& prefix = GetMetadataSettings().schemaPrefix;
  text = ExpandObjectPlaceholders(1, prefix, std::move(text), firstObjectType, firstKind);
  text = ExpandObjectPlaceholders(2, prefix, std::move(text), secondObjectType, secondKind);
  return ApplySqlDialect(std::move(text));
}

// Changes the caller's text in place and returns a copy of the result.
std::wstring NullOutMissingColumns(std::wstring& text, const std::wstring& kind) {
  if (kind != kObjectTableKind) {
    ReplaceAll(text, kMissingColumnTableColumns, kTypedNull);
    return text;
  }
  ReplaceAll(text, kMissingTableColumnsFirst, kTypedNull);
  ReplaceAll(text, kMissingTableKeys, L"0");
  ReplaceAll(text, std::initializer_list<std::wstring_view>{L"et_gen_spec", L"lt_gen_spec"}, kTypedNull);
  const std::wstring nullAndBlank = std::wstring(kTypedNull) + L" ";
  const std::wstring nullAndComma = std::wstring(kTypedNull) + L",";
  // Matched only with the blank or comma after it, which is put back: "et_where, x" becomes
  // "CAST(NULL AS CHAR), x". The name before any other character, such as a closing bracket or a
  // line break, stays as written.
  text = Replace(text, L"et_where ", nullAndBlank);
  text = Replace(text, L"et_where,", nullAndComma);
  text = Replace(text, L"lt_where ", nullAndBlank);
  text = Replace(text, L"lt_where,", nullAndComma);
  ReplaceAll(text, std::initializer_list<std::wstring_view>{L"smt_pct_free", L"smt_buffer_pool_ind"}, kTypedNull);
  for (std::wstring_view column : kStorageColumns) {
    for (std::wstring_view prefix : kStoragePrefixes) {
      text = Replace(text, std::wstring(prefix) + L"_" + std::wstring(column), kTypedNull);
    }
  }
  ReplaceAll(text, kMissingTableColumnsLast, kTypedNull);
  return text;
}

}  // namespace Kelvarin

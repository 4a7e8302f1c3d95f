/*
 * Finds the columns that are derived from a given source table and column, or all derived columns
 * when the table name is empty. BuildDerivedColumnsSql joins one SELECT per kind of storage into a
 * UNION ALL, then wraps it in an outer query that adds object names and applies the group and
 * project limits. Each fragment must return the same six columns in the same order: obj_key,
 * col_name, source_key, source_name, src_table, src_column. The database-specific classes supply
 * the merge-stage subquery, and Oracle also its own load fragment.
 */
#include "dao/Lineage/GetDerivedKeyAndColumn.h"

#include <algorithm>
#include <vector>

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {
namespace {

using Platform::Format;

// One column table per kind, in the order the union reads them.
constexpr std::int32_t kColumnTableTypes[] = {6, 7, 5, 9, 18, 26, 27, 21, 20, 13};

// UNION ALL lets duplicates through; the outer SELECT DISTINCT removes them.
const wchar_t* const kSeparator = L"\n\nUNION ALL\n";
// Fills the two source-mapping columns in fragments that have no mapping. The casts give the NULLs
// types that fit the real key and name in the other branches of the union.
const wchar_t* const kNullSource = L"CAST(NULL AS INTEGER) source_key, CAST(NULL AS VARCHAR(64)) source_name";

// The kinds of the column-table list that have source mappings.
std::vector<std::int32_t> SourceMappingTypes() {
  std::vector<std::int32_t> types;
  const std::vector<std::int32_t>& defaults = GetDefaultTypeList();
  // The result follows the order of kColumnTableTypes, and a default type missing from that list
  // is left out.
  for (std::int32_t type : kColumnTableTypes) {
    if (std::find(defaults.begin(), defaults.end(), type) != defaults.end()) types.push_back(type);
  }
  return types;
}

// Names go into the statements inside quoted literals, with their quotes doubled.
std::wstring TwoNameFilter(const wchar_t* format, const std::wstring& table, const std::wstring& column) {
  // An empty table alone switches the filter off, and column is then ignored. The format needs two
  // %s, the table's before the column's.
  if (table.empty()) return {};
  return Format(format, EscapeQuotes(table), EscapeQuotes(column));
}

}  // namespace

// The outer SELECT in BuildDerivedColumnsSql is written by hand, so its eight columns and these
// entries must be kept in the same order.
ColumnBindings GetDerivedKeyAndColumnRow::GetColumnBindings() {
  return {{L"obj_key", &objKey, 1, 0},         {L"obj_type", &objType, 1, 0},
          {L"table_name", &tableName, 64, 0},  {L"col_name", &colName, 256, 0},
          {L"source_key", &sourceKey, 1, 0},   {L"source_name", &sourceName, 64, 0},
          {L"src_table", &srcTable, 64, 0},    {L"src_column", &srcColumn, 64, 0}};
}

std::shared_ptr<IRowSet<GetDerivedKeyAndColumnRow>> GetDerivedKeyAndColumn::GetDerivedColumns(
    const std::wstring& table, const std::wstring& column, std::int32_t dwConnectionKey, std::int32_t groupKey,
    std::int32_t projectKey) {
  return Query<GetDerivedKeyAndColumnRow>(
      BuildDerivedColumnsSql(table, column, dwConnectionKey, groupKey, projectKey));
}

std::wstring GetDerivedKeyAndColumn::BuildDerivedColumnsSql(const std::wstring& table, const std::wstring& column,
                                                            std::int32_t dwConnectionKey, std::int32_t groupKey,
                                                            std::int32_t projectKey) {
  std::wstring fragments = BuildLoadColumnsSql(table, column, dwConnectionKey) + kSeparator +
                           BuildStageColumnsSql(table, column) + kSeparator;
  for (std::int32_t type : kColumnTableTypes) fragments += BuildObjectColumnsSql(table, column, type) + kSeparator;
  for (std::int32_t type : SourceMappingTypes()) {
    fragments += BuildSourceMappingColumnsSql(table, column, type) + kSeparator;
  }
  // The last fragment gets no separator, since a trailing UNION ALL would be a syntax error.
  fragments += BuildOlapMeasuresSql(table, column) + kSeparator + BuildOlapDimensionAttributesSql(table, column);
  const std::wstring& q = TableQualifier();
  // The name comparison drops columns whose source is their own object, and also rows with a NULL
  // src_table, because the comparison is then unknown. Objects in no project survive the LEFT
  // JOINs only when both keys are 0. An object in several projects still comes once, as no project
  // column is selected and DISTINCT folds the copies.
  return Format(L"SELECT DISTINCT oo_obj_key obj_key, oo_type_key obj_type, oo_name table_name, col_name, "
                L"source_key, source_name, src_table, src_column FROM %skv_obj_object\nJOIN\n(\n%s\n) all_columns ON "
                L"oo_obj_key = obj_key\nLEFT JOIN %skv_obj_pro_map ON oo_obj_key = opm_obj_key\nLEFT JOIN "
                L"%skv_pro_gro_map ON opm_project_key = pgm_project_key\nWHERE UPPER(oo_name) <> "
                L"UPPER(src_table)\nAND (pgm_group_key = %d OR %d = 0)\nAND (opm_project_key = %d OR %d = 0)",
                q, fragments, q, q, groupKey, groupKey, projectKey, projectKey) +
         StatementTerminator();
}

std::wstring GetDerivedKeyAndColumn::BuildLoadColumnsSql(const std::wstring& table, const std::wstring& column,
                                                         std::int32_t dwConnectionKey) {
  return BuildLoadColumnsSqlWith(table, column, dwConnectionKey, L"COALESCE");
}

std::wstring GetDerivedKeyAndColumn::BuildLoadColumnsSqlWith(const std::wstring& table, const std::wstring& column,
                                                             std::int32_t dwConnectionKey,
                                                             const wchar_t* fallbackFunction) const {
  const std::wstring& q = TableQualifier();
  // Ends in AND because it stands between WHERE and the fixed conditions; when empty, WHERE runs
  // straight into lc_obj_key NOT IN.
  const std::wstring filter =
      TwoNameFilter(L" UPPER(lc_src_table) = UPPER('%s')\nAND UPPER(lc_src_column) = UPPER('%s')\nAND", table, column);
  // The load table must use the connection of the source object's target, or dwConnectionKey when
  // there is no such object or target. With dwConnectionKey 3, a source without a target matches
  // load tables on connection 3, while one whose target has connection 8 matches only those on 8.
  // The NOT IN drops load tables named like their own source.
  return Format(L"SELECT lc_obj_key obj_key, lc_col_name col_name, %s, lc_src_table src_table, lc_src_column "
                L"src_column FROM %skv_load_col\nJOIN %skv_load_tab ON lc_obj_key = lt_obj_key\nLEFT JOIN "
                L"%skv_obj_object ON UPPER(oo_name) = UPPER(lc_src_table)\nLEFT JOIN %skv_dbc_target ON "
                L"dt_target_key = oo_target_key\nWHERE%s lc_obj_key NOT IN (SELECT oo_obj_key FROM %skv_obj_object "
                L"WHERE UPPER(oo_name) = UPPER(lc_src_table))\nAND %s(dt_connect_key, %d) = lt_connect_key",
                kNullSource, q, q, q, q, filter, q, fallbackFunction, dwConnectionKey);
}

std::wstring GetDerivedKeyAndColumn::BuildObjectColumnsSql(const std::wstring& table, const std::wstring& column,
                                                           std::int32_t objectType) {
  const std::wstring prefix = GetColumnTablePrefix(objectType);
  // This fragment has no other condition, so the filter brings its own WHERE.
  const std::wstring filter =
      table.empty() ? std::wstring()
                    : Format(L"\nWHERE UPPER(%s_src_table) = UPPER('%s')\nAND UPPER(%s_src_column) = UPPER('%s')",
                             prefix, EscapeQuotes(table), prefix, EscapeQuotes(column));
  return Format(L"SELECT %s_obj_key obj_key, %s_col_name col_name, %s, %s_src_table src_table, %s_src_column "
                L"src_column FROM %s%s",
                prefix, prefix, kNullSource, prefix, prefix, TableQualifier() + GetColumnTableName(objectType), filter);
}

// The format takes three %s: the qualifiers of the two stage tables, then the filter, which starts
// with WHERE and so must follow the last ON. A literal percent sign is doubled once: '%%sbtype='
// becomes '%sbtype=' here and stays so, because later Format calls receive the text as an
// argument, not as a format.
std::wstring GetDerivedKeyAndColumn::FormatMergeStageTablesSql(const wchar_t* format, const std::wstring& table) const {
  const std::wstring filter =
      table.empty() ? std::wstring() : Format(L"\nWHERE UPPER(sc_src_table) = UPPER('%s')", EscapeQuotes(table));
  return Format(format, TableQualifier(), TableQualifier(), filter);
}

// The source table is tested only in the subquery, which picks merge stage tables having at least
// one column from it. The outer filter tests the column name alone, so a returned row's src_table
// can be another source of the same stage table.
std::wstring GetDerivedKeyAndColumn::BuildStageColumnsSql(const std::wstring& table, const std::wstring& column) {
  const std::wstring filter =
      table.empty() ? std::wstring() : Format(L"\nAND UPPER(sc_col_name) = UPPER('%s')", EscapeQuotes(column));
  // The stage column's own name serves as its source column.
  return Format(L"SELECT sc_obj_key obj_key, sc_col_name col_name, %s, sc_src_table src_table, sc_col_name "
                L"src_column FROM %skv_stage_col\nWHERE sc_obj_key IN (\n%s\n)%s",
                kNullSource, TableQualifier(), BuildMergeStageTablesSql(table), filter);
}

// The source table is stored on the measure group and the source column on the measure, so the
// filter spans both. It starts with AND because the join condition already opened the WHERE.
std::wstring GetDerivedKeyAndColumn::BuildOlapMeasuresSql(const std::wstring& table, const std::wstring& column) {
  const std::wstring& q = TableQualifier();
  return Format(L"SELECT omm_obj_key obj_key, CAST(omm_name AS VARCHAR(64)) col_name, %s, om_source_table src_table, "
                L"omm_source_column src_column FROM %skv_olap_mgp, %skv_olap_mgp_mea\nWHERE om_obj_key = "
                L"omm_obj_key%s",
                kNullSource, q, q,
                TwoNameFilter(L"\nAND UPPER(om_source_table) = UPPER('%s')\nAND UPPER(omm_source_column) = UPPER('%s')",
                              table, column));
}

// Only the source row that oda_name_column_key points to counts; an attribute's other source rows
// give no result.
std::wstring GetDerivedKeyAndColumn::BuildOlapDimensionAttributesSql(const std::wstring& table,
                                                                     const std::wstring& column) {
  const std::wstring& q = TableQualifier();
  return Format(L"SELECT odas_obj_key obj_key, oda_att_name col_name, %s, odas_table src_table, odas_column "
                L"src_column FROM %skv_olap_dim_att_src, %skv_olap_dim_att\nWHERE odas_src_key = oda_name_column_key%s",
                kNullSource, q, q,
                TwoNameFilter(L"\nAND UPPER(odas_table) = UPPER('%s')\nAND UPPER(odas_column) = UPPER('%s')", table,
                              column));
}

// Joining on the object key alone would pair each column with every mapped column of the object,
// so the WHERE also matches the column keys. A column mapped in source mappings 11 and 12 gives
// two rows, which DISTINCT keeps apart by source_key.
std::wstring GetDerivedKeyAndColumn::BuildSourceMappingColumnsSql(const std::wstring& table,
                                                                  const std::wstring& column,
                                                                  std::int32_t objectType) {
  const std::wstring prefix = GetColumnTablePrefix(objectType);
  const std::wstring& q = TableQualifier();
  return Format(L"SELECT %s_obj_key obj_key, %s_col_name col_name, smt_source_mapping_key source_key, smt_table_name "
                L"source_name, smc_src_table src_table, smc_src_column src_column FROM %s\nJOIN "
                L"%skv_source_mapping_tab ON %s_obj_key = smt_parent_obj_key\nJOIN %skv_source_mapping_col ON "
                L"smt_source_mapping_key = smc_source_mapping_key\nWHERE %s_col_key = smc_parent_col_key%s",
                prefix, prefix, q + GetColumnTableName(objectType), q, prefix, q, prefix,
                TwoNameFilter(L"\nAND UPPER(smc_src_table) = UPPER('%s')\nAND UPPER(smc_src_column) = UPPER('%s')",
                              table, column));
}

// Each row of the inline filter table supplies one pattern, such as '%sbtype=merge%', matched
// against the lower-cased text. A stage table may come out several times, which does no harm
// inside the caller's IN.
std::wstring GetDerivedKeyAndColumnSqlServer::BuildMergeStageTablesSql(const std::wstring& table) {
  return FormatMergeStageTablesSql(
      L"SELECT st_obj_key FROM %skv_stage_col\nJOIN %skv_stage_tab ON sc_obj_key = st_obj_key\nINNER JOIN (SELECT "
      L"'merge' value_option UNION ALL SELECT '5' value_option) filter\nON LOWER(CAST(st_gen_spec AS VARCHAR(4000))) "
      L"LIKE ('%%sbtype=' + filter.value_option + '%%')%s",
      table);
}

// DB2 takes the constant rows from its one-row table sysibm.sysdummy1 and joins strings with ||.
std::wstring GetDerivedKeyAndColumnDb2::BuildMergeStageTablesSql(const std::wstring& table) {
  return FormatMergeStageTablesSql(
      L"SELECT st_obj_key FROM %skv_stage_col\nJOIN %skv_stage_tab ON sc_obj_key = st_obj_key\nINNER JOIN (SELECT "
      L"'merge' value_option FROM sysibm.sysdummy1 UNION ALL SELECT '5' value_option FROM sysibm.sysdummy1) "
      L"filter\nON LOWER(st_gen_spec) LIKE ('%%sbtype=' || filter.value_option || '%%')%s",
      table);
}

// With ON 1=0 each side comes out unmatched, as one row with value2 NULL and one with value1 NULL;
// COALESCE then takes the filled value from each.
std::wstring GetDerivedKeyAndColumnTeradata::BuildMergeStageTablesSql(const std::wstring& table) {
  // The two-row value table comes from a FULL JOIN that never matches.
  return FormatMergeStageTablesSql(
      L"SELECT st_obj_key FROM %skv_stage_col\nJOIN %skv_stage_tab ON sc_obj_key = st_obj_key\nINNER JOIN (SELECT "
      L"COALESCE(value1, value2) value_option FROM (SELECT 'merge' value1) filter1 FULL JOIN (SELECT '2' value2) "
      L"filter2 ON 1=0) filter\nON LOWER(CAST(st_gen_spec AS VARCHAR(4000))) LIKE ('%%sbtype=' || "
      L"filter.value_option || '%%')%s",
      table);
}

// NVL replaces COALESCE here; both give the connection key when dt_connect_key is NULL.
std::wstring GetDerivedKeyAndColumnOracle::BuildLoadColumnsSql(const std::wstring& table, const std::wstring& column,
                                                               std::int32_t dwConnectionKey) {
  return BuildLoadColumnsSqlWith(table, column, dwConnectionKey, L"NVL");
}

// Oracle's one-row table dual supplies the constant rows.
std::wstring GetDerivedKeyAndColumnOracle::BuildMergeStageTablesSql(const std::wstring& table) {
  return FormatMergeStageTablesSql(
      L"SELECT st_obj_key FROM %skv_stage_col\nJOIN %skv_stage_tab ON sc_obj_key = st_obj_key\nINNER JOIN (SELECT "
      L"'merge' value_option FROM dual UNION ALL SELECT '5' value_option FROM dual) filter\nON LOWER(st_gen_spec) "
      L"LIKE ('%%sbtype=' || filter.value_option || '%%')%s",
      table);
}

}  // namespace Kelvarin::Dao

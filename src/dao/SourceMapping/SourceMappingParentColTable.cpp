/*
 * Writes the MERGE statements that copy a mapping's column settings into the parent's column table
 * or reset them there. The object type selects the column and table names, and Dialect() selects
 * the text functions. In both statements a subquery reads the current values and works out the new
 * source strategy, and the update then assigns the result to the matching columns. Applying
 * appends to the attributes, while clearing cuts out just one marker, so other appended text
 * stays.
 */
#include "dao/SourceMapping/SourceMappingParentColTable.h"

#include "metacom/ObjectTypeTables.h"
#include "dao/SourceMapping/SourceMappingColTable.h"

namespace Kelvarin::Dao {
namespace {

// Must equal the value the SqlServer flavour returns from Dialect(), or that flavour would get the
// || and SUBSTR texts.
constexpr std::int32_t kSqlServerDialect = 2;
// "MANUAL_JOIN;" is twelve characters long.
constexpr const wchar_t* kAfterMarker = L" + 12";

}  // namespace

bool SourceMappingParentColTable::ApplySourceMapping(std::int32_t objectType, std::int32_t objKey,
                                                     std::int32_t sourceMappingKey) {
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(objectType);
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& ct = columns.tableName;
  const std::wstring& cp = columns.columnPrefix;
  const std::wstring& tp = table.columnPrefix;
  // With || a NULL on either side can make the whole result NULL, so both sides are coalesced to
  // keep the existing attributes. "A;" followed by "MANUAL_JOIN;" becomes "A;MANUAL_JOIN;".
  const std::wstring attributes = L"COALESCE(src." + cp + L"_attributes, '')";
  const std::wstring joined = Dialect() == kSqlServerDialect
                                  ? L"CONCAT(" + attributes + L", COALESCE(smc_attributes, ''))"
                                  : attributes + L" || COALESCE(smc_attributes, '')";
  // The column table is aliased to its own bare name so that the .* works whatever qualifier
  // stands before it. The CASE takes the mapping's strategy only with join flag 'Y', marker
  // position 0 and a passed pre-join source test; otherwise it hands back the current strategy, so
  // the update can assign src_strategy unconditionally. The subquery is limited by mapping key
  // only, and the ON clause confines the change to objKey.
  return ExecuteChange(
      L"MERGE INTO " + q + ct + L" tgt USING ( SELECT  " + ct + L".*, smc.*,  CASE WHEN smc_join_flag = 'Y'   AND " +
      ManualJoinPosition(Dialect(), L"COALESCE(smc_attributes, '')") +
      L" = 0   AND (COALESCE(smc_pre_join_source, '') = '' OR smc_pre_join_source = " + tp +
      L"_table_name)   THEN smc_src_strategy ELSE " + cp + L"_src_strategy END src_strategy FROM " + q + ct + L" " +
      ct + L" JOIN " + q + table.tableName + L" ON " + cp + L"_obj_key = " + tp + L"_obj_key JOIN " + q +
      L"kv_source_mapping_col smc  ON " + cp + L"_col_key = smc_parent_col_key WHERE smc_source_mapping_key = " +
      std::to_wstring(sourceMappingKey) + L" ) src ON (tgt." + cp + L"_obj_key = " + std::to_wstring(objKey) +
      L" AND tgt." + cp + L"_col_key = src." + cp + L"_col_key) WHEN MATCHED THEN UPDATE SET " + cp +
      L"_src_table = smc_src_table, " + cp + L"_src_column = smc_src_column, " + cp +
      L"_transform_type = smc_transform_type, " + cp + L"_transform_model = smc_transform_model, " + cp +
      L"_transform_code = smc_transform_code, " + cp + L"_join_flag = smc_join_flag, " + cp +
      L"_src_strategy = src_strategy, " + cp + L"_pre_join_source = smc_pre_join_source, " + cp + L"_attributes = " +
      joined + StatementTerminator());
}

bool SourceMappingParentColTable::ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) {
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(objectType);
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& ct = columns.tableName;
  const std::wstring& cp = columns.columnPrefix;
  const std::wstring& tp = table.columnPrefix;
  // Left without COALESCE on purpose of the CASE below: for NULL attributes the position test is
  // not true, and ELSE returns them as they are.
  const std::wstring attributes = L"src." + cp + L"_attributes";
  const std::wstring position = ManualJoinPosition(Dialect(), attributes);
  std::wstring removal;
  if (Dialect() == kSqlServerDialect) {
    // SQL Server's SUBSTRING is given a length here; the full text length is more than what
    // remains, and the function simply stops at the end.
    removal = L"  CASE WHEN " + position + L" > 0   THEN CONCAT(SUBSTRING(" + attributes + L", 1, " + position +
              L" - 1),               SUBSTRING(" + attributes + L", " + position + kAfterMarker + L", LEN(CAST(" +
              attributes + L" AS VARCHAR(MAX))))              )   ELSE " + attributes + L" END";
  } else {
    // For "AB;MANUAL_JOIN;CD;" the position is 4: the first part is characters 1 to 3, the second
    // starts at 4 + 12 = 16, and the result is "AB;CD;".
    removal = L"  CASE WHEN " + position + L" > 0   THEN SUBSTR(" + attributes + L", 1, " + position +
              L" - 1)     || SUBSTR(" + attributes + L", " + position + kAfterMarker + L")   ELSE " + attributes +
              L" END";
  }
  const std::wstring key = std::to_wstring(objKey);
  // The strategy is decided in the subquery from the old join flag, attributes and pre-join
  // source, which the same statement then resets. Splitting this into separate updates would need
  // the strategy handled first.
  return ExecuteChange(
      L"MERGE INTO " + q + ct + L" tgt USING ( SELECT  " + ct + L".*,  CASE WHEN " + cp + L"_join_flag = 'Y'   AND " +
      ManualJoinPosition(Dialect(), L"COALESCE(" + cp + L"_attributes, '')") + L" = 0   AND (COALESCE(" + cp +
      L"_pre_join_source, '') = '' OR " + cp + L"_pre_join_source = " + tp + L"_table_name)   THEN NULL ELSE " + cp +
      L"_src_strategy END src_strategy FROM " + q + ct + L" " + ct + L" JOIN " + q + table.tableName + L" ON " + cp +
      L"_obj_key = " + tp + L"_obj_key WHERE " + cp + L"_obj_key = " + key + L" ) src ON (tgt." + cp + L"_obj_key = " +
      key + L" AND tgt." + cp + L"_col_key = src." + cp + L"_col_key) WHEN MATCHED THEN UPDATE SET " + cp +
      L"_src_table = NULL, " + cp + L"_src_column = NULL, " + cp + L"_transform_type = NULL, " + cp +
      L"_transform_model = NULL, " + cp + L"_transform_code = NULL, " + cp + L"_join_flag = NULL, " + cp +
      L"_src_strategy = src_strategy, " + cp + L"_pre_join_source = NULL, " + cp + L"_attributes =" + removal +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao

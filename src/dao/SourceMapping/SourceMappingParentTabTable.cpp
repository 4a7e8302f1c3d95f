/*
 * Builds and runs the SQL that carries table-level settings from a source mapping to its parent
 * object, or removes them again. The object type decides the parent's table and column prefix,
 * while the attribute rows sit in one shared table and differ by ta_type. Applying and clearing
 * each assemble their statements first and then run them in order; what ran before a stop stays in
 * effect. Template links go into free slots and do not replace earlier ones, so a clear has to
 * come before a repeated apply if the old links are not to remain.
 */
#include "dao/SourceMapping/SourceMappingParentTabTable.h"

#include "metacom/ObjectTypeTables.h"

namespace Kelvarin::Dao {
namespace {

// Has to agree with the numbered ta_text_, ta_ind_ and ta_val_ columns of kv_table_attributes.
// LowestTemplateSlot in SourceMappingTabTable.cpp counts to 12 by itself and has to change along
// with it.
constexpr int kLinkSlots = 12;

// One select item per slot, for n = 1 to 12: `pattern` with every "#" replaced by n; the last
// without its trailing comma.
std::wstring PerSlot(const std::wstring& pattern, bool lastEndsList) {
  std::wstring text;
  for (int n = 1; n <= kLinkSlots; ++n) {
    std::wstring item;
    for (wchar_t c : pattern) item += c == L'#' ? std::to_wstring(n) : std::wstring(1, c);
    // Only a comma in the very last position is trimmed: " ta_val_#," ends as " ta_val_12", while
    // a pattern ending in comma and space would keep both.
    if (n == kLinkSlots && lastEndsList && !item.empty() && item.back() == L',') item.pop_back();
    text += item;
  }
  return text;
}

// The thirty-six assignments of the 'L' row's texts, indicators and values; the last one
// followed by `end`.
std::wstring LinkAssignments(const std::wstring& end) {
  std::wstring text = PerSlot(L"    ta_text_# = text_#, ", false) + PerSlot(L"    ta_ind_# = ind_#, ", false) +
                      PerSlot(L"    ta_val_# = val_#, ", false);
  // The patterns end in comma and space, which PerSlot does not trim, so exactly two characters
  // are cut here; a pattern with a shorter ending would lose part of its last column name.
  text.resize(text.size() - 2);  // the last ", "
  return text + end;
}

}  // namespace

ColumnBindings SourceMappingParentTabTableRow::GetColumnBindings(const std::wstring& tablePrefix) {
  return {{tablePrefix + L"_obj_key", &objKey, 1, 0},
          {tablePrefix + L"_build_key", &buildKey, 1, 0},
          {tablePrefix + L"_update_key", &updateKey, 1, 0}};
}

std::shared_ptr<IRowSet<SourceMappingParentTabTableRow>> SourceMappingParentTabTable::GetByObjectKey(
    std::int32_t objectType, std::int32_t objKey) {
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  // The prefix goes into the select list and also to Query, so that the selected and the bound
  // column names are built alike.
  return Query<SourceMappingParentTabTableRow>(
      L"SELECT " + SelectList<SourceMappingParentTabTableRow>(table.columnPrefix) + L"\nFROM " + TableQualifier() +
          table.tableName + L"\nWHERE " + table.columnPrefix + L"_obj_key = " + std::to_wstring(objKey) +
          StatementTerminator(),
      table.columnPrefix);
}

bool SourceMappingParentTabTable::ClearSourceMapping(std::int32_t objectType, std::int32_t objKey) {
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& tp = table.columnPrefix;
  const std::wstring key = std::to_wstring(objKey);
  const std::wstring attributesOf = L" WHERE ta_obj_key = " + key + L" AND ta_type = ";
  // The columns emptied for each ta_type are those ApplySourceMapping fills, so a column added
  // there needs its NULL here. The last statement's subquery names its results without ta_, which
  // keeps the ta_ names in ON and SET unambiguous. Slots of other kinds are written back
  // unchanged: with indicators '1', 'X' and '2' in slots 1 to 3, only slot 2 keeps its contents.
  const std::wstring statements[] = {
      L"UPDATE " + q + table.tableName + L" SET " + tp + L"_build_key = NULL, " + tp + L"_update_key = NULL, " + tp +
          L"_gen_spec = NULL, " + tp + L"_where = NULL WHERE " + tp + L"_obj_key = " + key,
      L"UPDATE " + q +
          L"kv_table_attributes SET ta_text_6 = NULL, ta_text_7 = NULL, ta_text_3 = NULL, ta_text_4 = NULL, "
          L"ta_text_1 = NULL" +
          attributesOf + L"'P'",
      L"UPDATE " + q +
          L"kv_table_attributes SET ta_text_1 = NULL, ta_text_2 = NULL, ta_text_3 = NULL, ta_text_4 = NULL, "
          L"ta_text_5 = NULL, ta_text_10 = NULL" +
          attributesOf + L"'A'",
      L"UPDATE " + q +
          L"kv_table_attributes SET ta_text_1 = NULL, ta_text_2 = NULL, ta_text_3 = NULL, ta_text_4 = NULL, "
          L"ta_text_5 = NULL, ta_text_6 = NULL" +
          attributesOf + L"'C'",
      L"MERGE INTO " + q + L"kv_table_attributes USING (SELECT" +
          PerSlot(L" CASE WHEN ta_ind_# IN ('1', '2') THEN NULL ELSE ta_text_# END text_#,", false) +
          PerSlot(L" CASE WHEN ta_ind_# IN ('1', '2') THEN NULL ELSE ta_ind_# END ind_#,", false) +
          PerSlot(L" CASE WHEN ta_ind_# IN ('1', '2') THEN NULL ELSE ta_val_# END val_#,", true) + L" FROM " + q +
          L"kv_table_attributes" + attributesOf + L"'L') src ON (ta_obj_key = " + key +
          L" AND ta_type = 'L') WHEN MATCHED THEN UPDATE SET " + LinkAssignments(L"")};
  for (const std::wstring& statement : statements) {
    // The terminator is added here, as the statements come without one. A parent with no 'P' row
    // ends the loop at the second statement, when its table record is already emptied.
    if (!ExecuteChange(statement + StatementTerminator())) return false;
  }
  return true;
}

std::wstring SourceMappingParentTabTable::LinkStatement(std::int32_t sourceMappingKey, wchar_t kind,
                                                        const std::wstring& word) const {
  // The innermost query finds the first slot with an empty indicator as ta_slot, the one around it
  // replaces that slot's three values, and the merge writes all thirty-six back. With slots 1 and
  // 2 in use, ta_slot is 3: ind_3 becomes `kind`, val_3 the template key, and the rest is copied.
  // With all twelve in use ta_slot is NULL, the comparisons fall to ELSE and the row is rewritten
  // as it was.
  const std::wstring& q = TableQualifier();
  const std::wstring k(1, kind);
  // Without an 'L' row the left join still yields the mapping, but with ta_obj_key NULL; the ON
  // condition then fails and the insert branch starts a row with slot 1 filled.
  return L"MERGE INTO " + q + L"kv_table_attributes tgt USING (SELECT src.*," +
         PerSlot(L" CASE WHEN ta_slot = # THEN NULL ELSE ta_text_# END text_#,", false) +
         PerSlot(L" CASE WHEN ta_slot = # THEN '" + k + L"' ELSE ta_ind_# END ind_#,", false) +
         PerSlot(L" CASE WHEN ta_slot = # THEN sma_" + word + L"_template_key ELSE ta_val_# END val_#,", true) +
         L" FROM (SELECT smt.*, sma.*, ta.*,  CASE" +
         PerSlot(L"  WHEN ta_ind_# IS NULL OR ta_ind_# = '' THEN #", false) + L"  END ta_slot  FROM " + q +
         L"kv_source_mapping_tab smt  LEFT JOIN " + q +
         L"kv_source_mapping_att sma  ON smt_source_mapping_key = sma_source_mapping_key  LEFT JOIN " + q +
         L"kv_table_attributes ta  ON smt_parent_obj_key = ta_obj_key AND ta_type = 'L'  WHERE "
         L"smt_source_mapping_key = " +
         std::to_wstring(sourceMappingKey) +
         L" ) src ) src ON (tgt.ta_obj_key = smt_parent_obj_key AND tgt.ta_type = 'L' AND src.ta_obj_key IS NOT "
         L"NULL) WHEN MATCHED THEN UPDATE SET " +
         LinkAssignments(L" ") +
         L"WHEN NOT MATCHED THEN INSERT (ta_obj_key, ta_type, ta_ind_1, ta_val_1) VALUES (smt_parent_obj_key, 'L', '" +
         k + L"', sma_" + word + L"_template_key)" + StatementTerminator();
}

bool SourceMappingParentTabTable::ApplySourceMapping(std::int32_t objectType, std::int32_t objKey,
                                                     std::int32_t sourceMappingKey) {
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& tp = table.columnPrefix;
  const std::wstring key = std::to_wstring(sourceMappingKey);
  // The mapping with its attribute or extension row and the parent's attribute row of a kind.
  const auto mappingWith = [&](const wchar_t* sideTable, const wchar_t* sideKey, const wchar_t* type) {
    // The left joins keep the mapping even when a joined row is missing. A missing side row writes
    // NULLs; a missing attribute row leaves src.ta_obj_key NULL, which sends the merge to its
    // insert branch.
    return L"MERGE INTO " + q + L"kv_table_attributes tgt USING (SELECT * FROM " + q +
           L"kv_source_mapping_tab LEFT JOIN " + q + sideTable + L" ON smt_source_mapping_key = " + sideKey +
           L" LEFT JOIN " + q + L"kv_table_attributes ON smt_parent_obj_key = ta_obj_key AND ta_type = '" + type +
           L"' WHERE smt_source_mapping_key = " + key +
           L") src ON (tgt.ta_obj_key = smt_parent_obj_key AND tgt.ta_type = '" + type +
           L"' AND src.ta_obj_key IS NOT NULL) WHEN MATCHED THEN UPDATE SET ";
  };
  // The attribute rows are found through smt_parent_obj_key and not through `objKey`, so both have
  // to mean the same object. The link statements depend on their order: on a parent without links
  // the update template gets slot 1, and the custom one then finds slot 2 free.
  const std::wstring statements[] = {
      L"MERGE INTO " + q + table.tableName + L" USING (SELECT * FROM " + q +
          L"kv_source_mapping_tab WHERE smt_source_mapping_key = " + key + L") src ON (" + tp + L"_obj_key = " +
          std::to_wstring(objKey) + L") WHEN MATCHED THEN UPDATE SET " + tp + L"_build_key = 0, " + tp +
          L"_update_key = 0, " + tp + L"_gen_spec = smt_gen_spec, " + tp + L"_where = smt_where " +
          StatementTerminator(),
      mappingWith(L"kv_source_mapping_att", L"sma_source_mapping_key", L"P") +
          L"ta_text_6 = sma_gen_spec_extend_1, ta_text_7 = sma_gen_spec_extend_2, ta_text_3 = sma_where_extend_1, "
          L"ta_text_4 = sma_where_extend_2, ta_text_1 = sma_build_parameter WHEN NOT MATCHED THEN INSERT (ta_obj_key, "
          L"ta_type, ta_text_6, ta_text_7, ta_text_3, ta_text_4, ta_text_1) VALUES (smt_parent_obj_key, 'P', "
          L"sma_gen_spec_extend_1, sma_gen_spec_extend_2, sma_where_extend_1, sma_where_extend_2, "
          L"sma_build_parameter)" +
          StatementTerminator(),
      mappingWith(L"kv_source_mapping_att", L"sma_source_mapping_key", L"A") +
          L"ta_text_1 = sma_autoadd_1, ta_text_2 = sma_autoadd_2, ta_text_3 = sma_autoadd_3, ta_text_4 = "
          L"sma_autoadd_4, "
          L"ta_text_5 = sma_autoadd_5, ta_text_10 = sma_autoadd_proc WHEN NOT MATCHED THEN INSERT (ta_obj_key, "
          L"ta_type, "
          L"ta_text_1, ta_text_2, ta_text_3, ta_text_4, ta_text_5, ta_text_10) VALUES (smt_parent_obj_key, 'A', "
          L"sma_autoadd_1, sma_autoadd_2, sma_autoadd_3, sma_autoadd_4, sma_autoadd_5, sma_autoadd_proc)" +
          StatementTerminator(),
      LinkStatement(sourceMappingKey, L'1', L"update"),
      LinkStatement(sourceMappingKey, L'2', L"custom"),
      mappingWith(L"kv_source_mapping_xat", L"smx_source_mapping_key", L"C") +
          L"ta_text_1 = smx_custom_gen_spec, ta_text_2 = smx_custom_gen_spec_extend_1, ta_text_3 = "
          L"smx_custom_gen_spec_extend_2, ta_text_4 = smx_custom_where, ta_text_5 = smx_custom_where_extend_1, "
          L"ta_text_6 = smx_custom_where_extend_2 WHEN NOT MATCHED THEN INSERT (ta_obj_key, ta_type, ta_text_1, "
          L"ta_text_2, ta_text_3, ta_text_4, ta_text_5, ta_text_6) VALUES (smt_parent_obj_key, 'C', "
          L"smx_custom_gen_spec, smx_custom_gen_spec_extend_1, smx_custom_gen_spec_extend_2, smx_custom_where, "
          L"smx_custom_where_extend_1, smx_custom_where_extend_2)" +
          StatementTerminator()};
  for (const std::wstring& statement : statements) {
    if (!ExecuteChange(statement)) return false;
  }
  return true;
}

}  // namespace Kelvarin::Dao

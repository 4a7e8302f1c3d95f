/*
 * Reads the attributes of OLAP dimensions and updates the column keys that link an attribute to
 * its source columns or to the attribute it is ordered by. The lookups differ in how they reach
 * the owning dimension: by object key, by object name, or by dimension name with source table, the
 * owner's part of the SQL coming from the OwnerSubselects helpers. The setters for the name, key
 * and value columns share SetSourceColumnKey, which finds the source key inside the UPDATE itself,
 * so no separate query is needed.
 */
#include "dao/Olap/OlapDimAttTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The columns come from two tables, told apart by prefix: oda_ from the attribute and oo_ from its
// object. The names can therefore stand in the select list without a table alias.
ColumnBindings OlapDimAttObjObjectJoinRow::GetColumnBindings() {
  return {{L"oda_obj_key", &oda_obj_key, 1, 0},
          {L"oo_type_key", &oo_type_key, 1, 0},
          {L"oo_name", &oo_name, 64, 0},
          {L"oda_att_name", &oda_att_name, 64, 0}};
}

// Each column name is paired with the member that receives it, so a column added to the table
// needs both a member and an entry here. The addresses belong to this row object and are of no use
// once it is gone.
ColumnBindings OlapDimAttTableRow::GetColumnBindings() {
  return {{L"oda_att_key", &oda_att_key, 1, 0},
          {L"oda_obj_key", &oda_obj_key, 1, 0},
          {L"oda_att_name", &oda_att_name, 64, 0},
          {L"oda_as_att_name", &oda_as_att_name, 4000, 0},
          {L"oda_description", &oda_description, 4000, 0},
          {L"oda_hie_display_folder", &oda_hie_display_folder, 4000, 0},
          {L"oda_hie_enabled_ind", &oda_hie_enabled_ind, 1, 0},
          {L"oda_hie_optimized", &oda_hie_optimized, 24, 0},
          {L"oda_hie_ordered_ind", &oda_hie_ordered_ind, 1, 0},
          {L"oda_hie_visible_ind", &oda_hie_visible_ind, 1, 0},
          {L"oda_rollup_col_key", &oda_rollup_col_key, 1, 0},
          {L"oda_rollup_prop_col_key", &oda_rollup_prop_col_key, 1, 0},
          {L"oda_default_member", &oda_default_member, 4000, 0},
          {L"oda_dis_bucket_count", &oda_dis_bucket_count, 1, 0},
          {L"oda_dis_method", &oda_dis_method, 24, 0},
          {L"oda_estimated_count", &oda_estimated_count, 1, 0},
          {L"oda_grouping", &oda_grouping, 24, 0},
          {L"oda_instance", &oda_instance, 24, 0},
          {L"oda_aggredatable_ind", &oda_aggredatable_ind, 1, 0},
          {L"oda_name_column_key", &oda_name_column_key, 1, 0},
          {L"oda_key_column_key", &oda_key_column_key, 1, 0},
          {L"oda_names_unique_ind", &oda_names_unique_ind, 1, 0},
          {L"oda_with_data", &oda_with_data, 24, 0},
          {L"oda_with_data_caption", &oda_with_data_caption, 4000, 0},
          {L"oda_naming_template", &oda_naming_template, 4000, 0},
          {L"oda_order_by", &oda_order_by, 24, 0},
          {L"oda_order_by_att_key", &oda_order_by_att_key, 1, 0},
          {L"oda_root_member_if", &oda_root_member_if, 64, 0},
          {L"oda_skip_level_col_key", &oda_skip_level_col_key, 1, 0},
          {L"oda_type", &oda_type, 4000, 0},
          {L"oda_unary_col_key", &oda_unary_col_key, 1, 0},
          {L"oda_usage", &oda_usage, 24, 0},
          {L"oda_usage_col_key", &oda_usage_col_key, 1, 0},
          {L"oda_order", &oda_order, 1, 0},
          {L"oda_attributes", &oda_attributes, 4000, 0},
          {L"oda_gen_spec", &oda_gen_spec, 4000, 0},
          {L"oda_value_column_key", &oda_value_column_key, 1, 0}};
}

// The helper receives the table, its owner column and the key, and supplies everything after the
// select list, the restriction to objectKey included. The result has one owner, so oo_type_key and
// oo_name repeat on each attribute row.
std::shared_ptr<IRowSet<OlapDimAttObjObjectJoinRow>> OlapDimAttTable::GetByObjectKeyWithObject(std::int32_t objectKey) {
  return Query<OlapDimAttObjObjectJoinRow>(
      L"SELECT " + SelectList<OlapDimAttObjObjectJoinRow>() + L"\n" +
      FromTableWithItsObject(TableQualifier(), L"kv_olap_dim_att", L"oda_obj_key", objectKey) + StatementTerminator());
}

// The owner is resolved by a subselect used as a single value. When no object has the name it
// gives NULL, the comparison is not true for any row, and the result is empty rather than an
// error.
std::shared_ptr<IRowSet<OlapDimAttTableRow>> OlapDimAttTable::GetByObjectNameAndAttName(const std::wstring& objectName,
                                                                                        const std::wstring& attName) {
  return Query<OlapDimAttTableRow>(L"SELECT " + SelectList<OlapDimAttTableRow>() + L"\nFROM " + TableQualifier() +
                                   L"kv_olap_dim_att\nWHERE oda_obj_key = " +
                                   ObjectKeyOfName(TableQualifier(), objectName, L"    ", L"") +
                                   L"\nAND UPPER(CAST(oda_att_name AS VARCHAR(4000))) = UPPER(" +
                                   QuoteSqlString(attName) + L")" + StatementTerminator());
}

// The source table is needed along with the name to pick out one dimension. As above, an unknown
// dimension gives an empty result.
std::shared_ptr<IRowSet<OlapDimAttTableRow>> OlapDimAttTable::GetByAttNameAndDimension(
    const std::wstring& dimensionName, const std::wstring& sourceTable, const std::wstring& attName) {
  return Query<OlapDimAttTableRow>(
      L"SELECT " + SelectList<OlapDimAttTableRow>() + L"\nFROM " + TableQualifier() +
      L"kv_olap_dim_att\nWHERE UPPER(oda_att_name) = UPPER(" + QuoteSqlString(attName) + L")\nAND oda_obj_key = " +
      DimensionKeyOfNameAndSourceTable(TableQualifier(), dimensionName, sourceTable) + StatementTerminator());
}

// The same attKey limits both the source rows searched and the attribute updated, so an attribute
// can only point at its own source columns. With attKey 12, column name City and a source row
// holding odas_att_key 12 and odas_src_key 40, the chosen column of attribute 12 becomes 40. The
// source rows must be stored before this runs, or the key is set to NULL. Two source rows matching
// the name make the statement fail, since the subselect must give one value.
void OlapDimAttTable::SetSourceColumnKey(const wchar_t* column, const std::wstring& columnName, std::int32_t attKey) {
  const std::wstring key = std::to_wstring(attKey);
  // The column is pasted in unquoted because it is an identifier; it has to be a literal from the
  // code, as it is in the three callers, while columnName is data and goes through QuoteSqlString.
  Execute(L"UPDATE " + TableQualifier() + L"kv_olap_dim_att\nSET " + column +
          L" =\n(\n    SELECT odas_src_key\n    FROM " + TableQualifier() +
          L"kv_olap_dim_att_src\n    WHERE odas_att_key = " + key + L"\n    AND UPPER(odas_column) = UPPER(" +
          QuoteSqlString(columnName) + L")\n)\nWHERE oda_att_key = " + key + StatementTerminator());
}

void OlapDimAttTable::SetNameColumn(const std::wstring& columnName, std::int32_t attKey) {
  SetSourceColumnKey(L"oda_name_column_key", columnName, attKey);
}

void OlapDimAttTable::SetKeyColumn(const std::wstring& columnName, std::int32_t attKey) {
  SetSourceColumnKey(L"oda_key_column_key", columnName, attKey);
}

void OlapDimAttTable::SetValueColumn(const std::wstring& columnName, std::int32_t attKey) {
  SetSourceColumnKey(L"oda_value_column_key", columnName, attKey);
}

// Takes the other attribute's key as given, without a lookup by name, so the caller must have it
// already. An attKey that matches no row changes nothing.
void OlapDimAttTable::SetOrderByAttribute(std::int32_t orderByAttKey, std::int32_t attKey) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_olap_dim_att\nSET oda_order_by_att_key = " +
          std::to_wstring(orderByAttKey) + L"\nWHERE oda_att_key = " + std::to_wstring(attKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao

/*
 * Finds dimension attributes by the source table and column behind them. It fills the shared
 * statement shape with its own tables and conditions, lets the common builder assemble the text,
 * and adds the terminator before running it.
 */
#include "dao/ObjectUsage/ListOlapDimAttribSourcesWithNameJoin.h"

#include "dao/ObjectUsage/ListOlapCubeMeasuresWithNameJoin.h"

namespace Kelvarin::Dao {

ColumnBindings ListOlapDimAttribSourcesWithNameJoinRow::GetColumnBindings() {
  return {{L"odas_obj_key", &objKey, 1, 0},
          {L"oo_type_key", &objType, 1, 0},
          {L"oo_name", &objName, 64, 0},
          {L"oda_att_name", &attributeName, 64, 0}};
}

std::shared_ptr<IRowSet<ListOlapDimAttribSourcesWithNameJoinRow>>
ListOlapDimAttribSourcesWithNameJoin::GetOlapDimAttribSourcesWithName(std::int32_t excludedObjectKey,
                                                                      const std::wstring& sourceTable,
                                                                      const std::wstring& sourceColumn) {
  // The first join keeps only sources that serve as an attribute's name column. The object's type
  // and name are reached through the attribute's oda_obj_key, while the returned key and the
  // exclusion use the source's odas_obj_key.
  static const OlapSourceLookupShape kAttributeSources = {
      L"kv_olap_dim_att_src, ",
      L"kv_olap_dim_att, ",
      L"WHERE odas_src_key = oda_name_column_key\n",
      L"AND oo_obj_key = oda_obj_key\n",
      L"AND UPPER(odas_table) = UPPER('",
      L"AND UPPER(odas_column) = UPPER('",
      L"AND odas_obj_key NOT IN ("};
  return Query<ListOlapDimAttribSourcesWithNameJoinRow>(
      BuildOlapSourceLookupSql(kAttributeSources, SelectList<ListOlapDimAttribSourcesWithNameJoinRow>(),
                               TableQualifier(), excludedObjectKey, sourceTable, sourceColumn) +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao

/*
 * Finds measures by their source table and column, and supplies the statement builder used for it.
 * The lookup passes its table names, joins and comparisons to the builder as a set of text pieces,
 * then appends the terminator and runs the result.
 */
#include "dao/ObjectUsage/ListOlapCubeMeasuresWithNameJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

std::wstring BuildOlapSourceLookupSql(const OlapSourceLookupShape& shape, const std::wstring& selectList,
                                      const std::wstring& qualifier, std::int32_t excludedObjectKey,
                                      const std::wstring& sourceTable, const std::wstring& sourceColumn) {
  const std::wstring& q = qualifier;
  // The pieces must fit together exactly: each table piece ends with a comma and a space because
  // the qualifier follows at once, the comparisons open UPPER(' and the exclusion opens a bracket,
  // all closed here. Key 42 thus ends the measure statement with NOT IN (42).
  return L"SELECT " + selectList + L"\n" L"FROM " + q + shape.firstTable + q + shape.secondTable + q +
         L"kv_obj_object\n" + shape.firstJoin + shape.secondJoin + shape.tableComparison + EscapeQuotes(sourceTable) +
         L"')\n" + shape.columnComparison + EscapeQuotes(sourceColumn) + L"')\n" + shape.exclusion +
         std::to_wstring(excludedObjectKey) + L")";
}

ColumnBindings ListOlapCubeMeasuresWithNameJoinRow::GetColumnBindings() {
  return {{L"omm_obj_key", &objKey, 1, 0},
          {L"oo_type_key", &objType, 1, 0},
          {L"oo_name", &objName, 64, 0},
          {L"omm_name", &measureName, 64, 0}};
}

std::shared_ptr<IRowSet<ListOlapCubeMeasuresWithNameJoinRow>>
ListOlapCubeMeasuresWithNameJoin::GetOlapCubeMeasuresWithName(std::int32_t excludedObjectKey,
                                                              const std::wstring& sourceTable,
                                                              const std::wstring& sourceColumn) {
  // The tables are listed with commas, so these two join conditions are all that prevents a cross
  // product. The source table is tested on the measure group, the source column on the measure.
  static const OlapSourceLookupShape kMeasures = {
      L"kv_olap_mgp, ",
      L"kv_olap_mgp_mea, ",
      L"WHERE om_obj_key = omm_obj_key\n",
      L"AND om_obj_key = oo_obj_key\n",
      L"AND UPPER(om_source_table) = UPPER('",
      L"AND UPPER(omm_source_column) = UPPER('",
      L"AND omm_obj_key NOT IN ("};
  return Query<ListOlapCubeMeasuresWithNameJoinRow>(
      BuildOlapSourceLookupSql(kMeasures, SelectList<ListOlapCubeMeasuresWithNameJoinRow>(), TableQualifier(),
                               excludedObjectKey, sourceTable, sourceColumn) +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao

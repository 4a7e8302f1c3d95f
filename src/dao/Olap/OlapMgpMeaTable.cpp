/*
 * Reads OLAP measures from kv_olap_mgp_mea, either by object key joined with the object's own row,
 * or by the names of object, measure group and measure. Each row struct pairs column names with
 * its members, and SelectList of the same struct supplies the columns of the SELECT. The lookup by
 * names is written once, in SelectByNames; the flavour classes differ only in the pair of
 * comparison texts they hand to it.
 */
#include "dao/Olap/OlapMgpMeaTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// In each pair the measure group test comes first and the measure test second. Both are plain text
// pointers, so a swap compiles but puts AND where the subselect needs its WHERE. The texts leave
// "UPPER(" open; SelectByNames adds the quoted name and the closing parenthesis.
const OlapMgpMeaTable::NameTests kCastNames{L"    WHERE UPPER(CAST(om_name as varchar(4000))) = UPPER(",
                                            L"AND UPPER(CAST(omm_name as varchar(4000))) = UPPER("};
const OlapMgpMeaTable::NameTests kCharNames{L"    WHERE UPPER(CHAR(om_name)) = UPPER(",
                                            L"AND UPPER(CHAR(omm_name)) = UPPER("};
const OlapMgpMeaTable::NameTests kPlainNames{L"    WHERE UPPER(om_name) = UPPER(", L"AND UPPER(omm_name) = UPPER("};

}  // namespace

ColumnBindings OlapMgpMeaTableRow::GetColumnBindings() {
  // The bindings hold addresses of this row's members, so they are valid only while this row
  // lives, and a copied row needs bindings of its own.
  ColumnBindings bindings = {{L"omm_obj_key", &omm_obj_key, 1, 0},
                             {L"omm_mgp_key", &omm_mgp_key, 1, 0},
                             {L"omm_mea_key", &omm_mea_key, 1, 0},
                             {L"omm_name", &omm_name, 4000, 0},
                             {L"omm_description", &omm_description, 4000, 0},
                             {L"omm_aggregate_function", &omm_aggregate_function, 24, 0},
                             {L"omm_data_type", &omm_data_type, 24, 0},
                             {L"omm_display_folder", &omm_display_folder, 4000, 0},
                             {L"omm_display_format", &omm_display_format, 24, 0},
                             {L"omm_mea_expression", &omm_mea_expression, 4000, 0},
                             {L"omm_source_binding", &omm_source_binding, 24, 0},
                             {L"omm_source_table", &omm_source_table, 64, 0},
                             {L"omm_source_column", &omm_source_column, 64, 0},
                             {L"omm_source_data_type", &omm_source_data_type, 24, 0},
                             {L"omm_source_data_size", &omm_source_data_size, 1, 0},
                             {L"omm_source_null", &omm_source_null, 24, 0},
                             {L"omm_source_collation", &omm_source_collation, 4000, 0},
                             {L"omm_source_format", &omm_source_format, 4000, 0},
                             {L"omm_source_bad_xml", &omm_source_bad_xml, 24, 0},
                             {L"omm_source_mime_type", &omm_source_mime_type, 4000, 0},
                             {L"omm_source_trimming", &omm_source_trimming, 24, 0},
                             {L"omm_visible_ind", &omm_visible_ind, 1, 0},
                             {L"omm_attributes", &omm_attributes, 4000, 0},
                             {L"omm_gen_spec", &omm_gen_spec, 4000, 0},
                             {L"omm_order", &omm_order, 1, 0}};
  // One call covers the whole array: omm_doc[0] is bound to omm_doc_1 and omm_doc[15] to
  // omm_doc_16.
  AppendNumberedColumns(bindings, L"omm_doc_", omm_doc, 4000);
  return bindings;
}

// These columns come from two tables and carry no table name; the prefixes omm_ and oo_ keep them
// apart in the joined SELECT.
ColumnBindings OlapMgpMeaObjObjectJoinRow::GetColumnBindings() {
  return {{L"omm_obj_key", &omm_obj_key, 1, 0},
          {L"oo_type_key", &oo_type_key, 1, 0},
          {L"oo_name", &oo_name, 64, 0},
          {L"omm_name", &omm_name, 4000, 0}};
}

// For key 7 the conditions read "omm_obj_key = 7" and "omm_obj_key = oo_obj_key". It is an inner
// join, so measures without an object row drop out.
std::shared_ptr<IRowSet<OlapMgpMeaObjObjectJoinRow>> OlapMgpMeaTable::GetByObjectKeyWithObject(std::int32_t objectKey) {
  return Query<OlapMgpMeaObjObjectJoinRow>(
      L"SELECT " + SelectList<OlapMgpMeaObjObjectJoinRow>() + L"\n" +
      FromTableWithItsObject(TableQualifier(), L"kv_olap_mgp_mea", L"omm_obj_key", objectKey) + StatementTerminator());
}

// An unknown object or group makes its subselect NULL, which equals nothing, so no rows come back.
// Two groups of the same name within the object make the statement fail, since the group subselect
// must yield one key.
std::shared_ptr<IRowSet<OlapMgpMeaTableRow>> OlapMgpMeaTable::SelectByNames(const std::wstring& objectName,
                                                                            const std::wstring& measureGroupName,
                                                                            const std::wstring& name,
                                                                            const NameTests& tests) {
  const std::wstring q = TableQualifier();
  // The object is looked up twice, once for the measure and once inside the group subselect, so
  // that a group of the same name in another object cannot match. The inner lookup is indented by
  // eight blanks and closed at four, the outer one by four and none.
  return Query<OlapMgpMeaTableRow>(
      L"SELECT " + SelectList<OlapMgpMeaTableRow>() + L"\nFROM " + q + L"kv_olap_mgp_mea\nWHERE omm_obj_key = " +
      ObjectKeyOfName(q, objectName, L"    ", L"") + L"\nAND omm_mgp_key = (\n    SELECT om_mgp_key\n    FROM " + q +
      L"kv_olap_mgp\n" + tests.groupName + QuoteSqlString(measureGroupName) + L")\n    AND om_obj_key = " +
      ObjectKeyOfName(q, objectName, L"        ", L"    ") + L"\n)\n" + tests.name + QuoteSqlString(name) + L")\n" +
      StatementTerminator());
}

#define KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS(Name, tests)                                                       \
  std::shared_ptr<IRowSet<OlapMgpMeaTableRow>> OlapMgpMeaTable##Name::GetByObjectNameMeasureGroupNameAndName( \
      const std::wstring& objectName, const std::wstring& measureGroupName, const std::wstring& name) {       \
    return SelectByNames(objectName, measureGroupName, name, tests);                                          \
  }
// A further flavour needs a line here, its class in the header and a place in
// OlapMgpMeaTableCreation.
KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS(SqlServer, kCastNames)
KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS(Db2, kCharNames)
KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS(Teradata, kPlainNames)
KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS(Oracle, kPlainNames)
#undef KV_OLAP_MGP_MEA_FLAVOUR_OPERATIONS

}  // namespace Kelvarin::Dao

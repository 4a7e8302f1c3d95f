/*
 * Finds the actions of an OLAP cube in kv_olap_cube_act when the caller knows names and not keys.
 * The object name is turned into a key by a subselect inside the same statement, so no separate
 * lookup is made first. The action name is then compared in upper case, and the matches come back
 * as OlapCubeActTableRow rows with their documentation texts.
 */
#include "dao/Olap/OlapCubeActTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings OlapCubeActTableRow::GetColumnBindings() {
  // The column names are spelled as the code uses them in SQL, oca_invokation included; correcting
  // the spelling here alone would break the match with the table.
  ColumnBindings bindings = {{L"oca_obj_key", &oca_obj_key, 1, 0},
                             {L"oca_mgp_key", &oca_mgp_key, 1, 0},
                             {L"oca_act_key", &oca_act_key, 1, 0},
                             {L"oca_name", &oca_name, 4000, 0},
                             {L"oca_description", &oca_description, 4000, 0},
                             {L"oca_type_ind", &oca_type_ind, 1, 0},
                             {L"oca_target_type", &oca_target_type, 24, 0},
                             {L"oca_target_object", &oca_target_object, 4000, 0},
                             {L"oca_target_dim_key", &oca_target_dim_key, 1, 0},
                             {L"oca_target_hie_key", &oca_target_hie_key, 1, 0},
                             {L"oca_target_level_key", &oca_target_level_key, 1, 0},
                             {L"oca_target_att_key", &oca_target_att_key, 1, 0},
                             {L"oca_condition", &oca_condition, 4000, 0},
                             {L"oca_act_type", &oca_act_type, 24, 0},
                             {L"oca_act_expression", &oca_act_expression, 4000, 0},
                             {L"oca_invokation", &oca_invokation, 24, 0},
                             {L"oca_application", &oca_application, 4000, 0},
                             {L"oca_caption", &oca_caption, 4000, 0},
                             {L"oca_caption_mdx_ind", &oca_caption_mdx_ind, 1, 0},
                             {L"oca_default_ind", &oca_default_ind, 1, 0},
                             {L"oca_max_rows", &oca_max_rows, 1, 0},
                             {L"oca_server_name", &oca_server_name, 4000, 0},
                             {L"oca_report_path", &oca_report_path, 4000, 0},
                             {L"oca_report_format", &oca_report_format, 24, 0},
                             {L"oca_attributes", &oca_attributes, 4000, 0},
                             {L"oca_gen_spec", &oca_gen_spec, 4000, 0},
                             {L"oca_order", &oca_order, 1, 0}};
  // Adds the documentation columns after oca_order, with oca_doc_1 bound to the array's element 0.
  AppendNumberedColumns(bindings, L"oca_doc_", oca_doc, 4000);
  return bindings;
}

std::shared_ptr<IRowSet<OlapCubeActTableRow>> OlapCubeActTable::GetByObjectNameAndName(const std::wstring& objectName,
                                                                                       const std::wstring& actionName) {
  // The key is compared with =, so the subselect has to give a single value. If no object has the
  // name, it gives NULL, the comparison is never true and the result is empty instead of an error.
  // The action name is also tested with = and not LIKE, so a % in it stands for itself: "Drill%"
  // doesn't find "Drillthrough", while "DRILLTHROUGH" does.
  return Query<OlapCubeActTableRow>(L"SELECT " + SelectList<OlapCubeActTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"kv_olap_cube_act\nWHERE oca_obj_key = " +
                                    ObjectKeyOfName(TableQualifier(), objectName, L"    ", L"") +
                                    L"\nAND UPPER(CAST(oca_name as varchar(4000))) = UPPER(" +
                                    QuoteSqlString(actionName) + L")" + StatementTerminator());
}

}  // namespace Kelvarin::Dao

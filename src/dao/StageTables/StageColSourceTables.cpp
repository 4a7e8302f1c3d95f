/*
 * Looks up the source tables with one SELECT, where the inner join drops names that match no
 * object and DISTINCT folds repeats, so ten columns loaded from one table do not give ten rows.
 */
#include "dao/StageTables/StageColSourceTables.h"

namespace Kelvarin::Dao {

std::shared_ptr<IRowSet<StageColSourceTableRow>> StageColSourceTables::GetByObjKey(std::int32_t objKey) {
  return Query<StageColSourceTableRow>(L"SELECT DISTINCT " + SelectList<StageColSourceTableRow>() + L"\n" + L"FROM " +
                                       TableQualifier() + L"kv_stage_col\n" + L"JOIN " + TableQualifier() +
                                       L"kv_obj_object\n" + L"  ON UPPER(oo_name) = UPPER(sc_src_table)\n" +
                                       L"WHERE sc_obj_key = " + std::to_wstring(objKey) + L"\n" +
                                       StatementTerminator());
}

}  // namespace Kelvarin::Dao

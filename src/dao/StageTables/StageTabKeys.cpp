/*
 * Lists the st_obj_key of every kv_stage_tab row with one unfiltered SELECT, in no fixed order.
 */
#include "dao/StageTables/StageTabKeys.h"

namespace Kelvarin::Dao {

std::shared_ptr<IRowSet<StageTabKeyRow>> StageTabKeys::GetAll() {
  return Query<StageTabKeyRow>(L"SELECT " + SelectList<StageTabKeyRow>() + L"\n" + L"FROM " + TableQualifier() +
                               L"kv_stage_tab\n" + StatementTerminator());
}

}  // namespace Kelvarin::Dao

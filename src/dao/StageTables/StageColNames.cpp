/*
 * Finds the columns with one SELECT that joins kv_stage_col, kv_stage_tab and kv_obj_object on the
 * object key.
 */
#include "dao/StageTables/StageColNames.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

std::shared_ptr<IRowSet<StageColNameRow>> StageColNames::GetByObjKeyAndSourceColumn(std::int32_t objKey,
                                                                                    const std::wstring& sourceColumn) {
  const std::wstring& qualifier = TableQualifier();
  // Nothing is selected from kv_stage_tab; its join only filters. The source column is text from
  // the caller and has its quotes escaped, while the key is a number and needs none.
  return Query<StageColNameRow>(L"SELECT " + SelectList<StageColNameRow>() + L"\n" + L"FROM " + qualifier +
                                L"kv_stage_col, " + qualifier + L"kv_stage_tab, " + qualifier + L"kv_obj_object\n" +
                                L"WHERE UPPER(sc_src_column) = UPPER('" + EscapeQuotes(sourceColumn) + L"')\n" +
                                L"AND sc_obj_key = st_obj_key\n" + L"AND st_obj_key = oo_obj_key\n" +
                                L"AND sc_obj_key = " + std::to_wstring(objKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao

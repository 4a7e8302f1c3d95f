/*
 * Builds each statement as text in a stream and hands it to the base class, to Query for reading
 * and to ExecuteChange for the two writes. All three statements select by ta_obj_key alone, so one
 * call reaches every version and kind of the owner at once.
 */
#include "dao/StageTables/TableAttributesVTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings TableAttributesVTableRow::GetColumnBindings() {
  ColumnBindings bindings{
      {L"ta_version_no", &ta_version_no, 1, 0}, {L"ta_obj_key", &ta_obj_key, 1, 0}, {L"ta_type", &ta_type, 1, 0}};
  // The shared part adds its 36 columns behind these three, 39 in all.
  AppendColumnBindings(bindings);
  return bindings;
}

std::shared_ptr<IRowSet<TableAttributesVTableRow>> TableAttributesVTable::GetByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<TableAttributesVTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_table_attributes_v\n"
      << L"WHERE ta_obj_key = " << objKey << StatementTerminator();
  return Query<TableAttributesVTableRow>(sql.str());
}

bool TableAttributesVTable::UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, const std::wstring& kind,
                                           const TableAttributeTexts& texts, const TableAttributeTexts& indicators,
                                           const TableAttributeValues& values) {
  // The texts go between single quotes unchanged, so kind, texts and indicators are all checked
  // before any SQL is built: o''clock passes, o'clock throws.
  RequireQuotesDoubled(kind);
  for (const std::wstring& text : texts) RequireQuotesDoubled(text);
  for (const std::wstring& indicator : indicators) RequireQuotesDoubled(indicator);

  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_table_attributes_v SET " << L"    ta_version_no = " << versionNo
      << L", " << L"    ta_type = '" << kind << L"', ";
  for (std::size_t i = 0; i < kTableAttributeSlots; ++i) {
    sql << L"    ta_text_" << i + 1 << L" = '" << texts[i] << L"', ";
  }
  for (std::size_t i = 0; i < kTableAttributeSlots; ++i) {
    sql << L"    ta_ind_" << i + 1 << L" = '" << indicators[i] << L"', ";
  }
  for (std::size_t i = 0; i < kTableAttributeSlots; ++i) {
    // Slots count from 0 and columns from 1. The comma is left out at i = 11, where 12 < 12 is
    // false, because WHERE follows ta_val_12 directly.
    sql << L"    ta_val_" << i + 1 << L" = " << values[i] << (i + 1 < kTableAttributeSlots ? L", " : L" ");
  }
  sql << L"WHERE ta_obj_key = " << objKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool TableAttributesVTable::DeleteByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_attributes_v " << L"WHERE ta_obj_key = " << objKey
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

}  // namespace Kelvarin::Dao

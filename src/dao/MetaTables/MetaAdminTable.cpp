/*
 * Writes, reads and deletes kv_meta_admin rows by type, as SQL text passed to the inherited Query
 * and Execute. Reading, updating and deleting share TypeCondition, so they address the same set of
 * rows for a given type. The numbered columns are generated from kMetaAdminSlots in the order
 * texts, indicators, integers.
 */
#include "dao/MetaTables/MetaAdminTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

std::wstring TypeCondition(const std::wstring& type) {
  return L"WHERE UPPER(ma_type) = UPPER(" + QuoteSqlString(type) + L")";
}

// The slot columns prefix1 .. prefix12, joined with ", ".
std::wstring SlotColumns(const wchar_t* prefix) {
  std::wstring columns;
  // Gives "ma_ind_1, ma_ind_2" and so on up to 12, with no comma at either end; the caller writes
  // the commas between the lists.
  for (std::size_t n = 1; n <= kMetaAdminSlots; ++n) {
    if (n > 1) columns += L", ";
    columns += prefix + std::to_wstring(n);
  }
  return columns;
}

}  // namespace

ColumnBindings MetaAdminTableRow::GetColumnBindings() {
  ColumnBindings bindings = {{L"ma_type", &ma_type, 1, 0}};
  AppendNumberedColumns(bindings, L"ma_text_", ma_text, 4000);
  AppendNumberedColumns(bindings, L"ma_ind_", ma_ind, 1);
  AppendNumberedColumns(bindings, L"ma_val_", ma_val, 1);
  return bindings;
}

// The values must follow the order of the column list: the type, then 12 texts, 12 indicators and
// 12 integers, 37 in all.
void MetaAdminTable::Insert(const std::wstring& type, const MetaAdminValues& values) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_meta_admin (ma_type, " << SlotColumns(L"ma_text_") << L", "
      << SlotColumns(L"ma_ind_") << L", " << SlotColumns(L"ma_val_") << L") VALUES (" << QuoteSqlString(type);
  for (const std::wstring& text : values.ma_text) sql << L", " << QuoteSqlString(text);
  for (const std::wstring& indicator : values.ma_ind) sql << L", " << QuoteSqlString(indicator);
  for (std::int32_t value : values.ma_val) sql << L", " << value;
  sql << L")" << StatementTerminator();
  Execute(sql.str());
}

// Can return several rows, as Insert does not check for an existing one.
std::shared_ptr<IRowSet<MetaAdminTableRow>> MetaAdminTable::GetByType(const std::wstring& type) {
  return Query<MetaAdminTableRow>(L"SELECT " + SelectList<MetaAdminTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_meta_admin\n" + TypeCondition(type) + StatementTerminator());
}

// Slots left at their defaults are written too, so a partial change has to start from the current
// values.
void MetaAdminTable::UpdateByType(const std::wstring& type, const MetaAdminValues& values) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_meta_admin SET\n";
  for (std::size_t n = 1; n <= kMetaAdminSlots; ++n) {
    sql << L"ma_text_" << n << L" = " << QuoteSqlString(values.ma_text[n - 1]) << L",\n";
  }
  for (std::size_t n = 1; n <= kMetaAdminSlots; ++n) {
    sql << L"ma_ind_" << n << L" = " << QuoteSqlString(values.ma_ind[n - 1]) << L",\n";
  }
  // The integers come last, so only slot 12 here drops its comma; the two groups before always end
  // with one because another assignment follows.
  for (std::size_t n = 1; n <= kMetaAdminSlots; ++n) {
    sql << L"ma_val_" << n << L" = " << values.ma_val[n - 1] << (n < kMetaAdminSlots ? L",\n" : L"\n");
  }
  sql << TypeCondition(type) << StatementTerminator();
  Execute(sql.str());
}

// Removes all rows of the type, duplicates included.
void MetaAdminTable::DeleteByType(const std::wstring& type) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_meta_admin " + TypeCondition(type) + StatementTerminator());
}

}  // namespace Kelvarin::Dao

/*
 * Looks up kv_meta_tables by name and returns the matching rows as a row set, with both sides of
 * the comparison upper-cased by the database; nothing here limits the result to one row.
 */
#include "dao/MetaTables/MetaTablesTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings MetaTablesTableRow::GetColumnBindings() {
  return {{L"mt_name", &mt_name, 64, 0},
          {L"mt_schema", &mt_schema, 64, 0},
          {L"mt_table", &mt_table, 64, 0},
          {L"mt_version", &mt_version, 1, 0}};
}

std::shared_ptr<IRowSet<MetaTablesTableRow>> MetaTablesTable::GetByName(const std::wstring& name) {
  return Query<MetaTablesTableRow>(L"SELECT " + SelectList<MetaTablesTableRow>() + L"\nFROM " + TableQualifier() +
                                   L"kv_meta_tables\nWHERE UPPER(mt_name) = UPPER(" + QuoteSqlString(name) + L")" +
                                   StatementTerminator());
}

}  // namespace Kelvarin::Dao

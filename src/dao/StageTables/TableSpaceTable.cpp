/*
 * Finds a tablespace in two steps: the object type picks a record table and its two columns, then
 * one SELECT on that table looks up the name. The type is settled first, so an unknown one ends
 * the call before any SQL is built.
 */
#include "dao/StageTables/TableSpaceTable.h"

#include "dao/SqlText.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {
namespace {

// The members view string literals, which last as long as the program, so a returned copy stays
// valid.
struct RecordTable {
  std::wstring_view table;
  std::wstring_view tablespaceColumn;
  std::wstring_view nameColumn;
};

std::optional<RecordTable> FindRecordTable(std::int32_t objectType) {
  switch (objectType) {
    case 5:
      return RecordTable{L"kv_fact_tab", L"ft_tablespace", L"ft_table_name"};
    case 6:
      return RecordTable{L"kv_dim_tab", L"dt_tablespace", L"dt_table_name"};
    case 7:
      return RecordTable{L"kv_stage_tab", L"st_tablespace", L"st_table_name"};
    case 8:
      return RecordTable{L"kv_load_tab", L"lt_tablespace", L"lt_table_name"};
    case 9:
      return RecordTable{L"kv_agg_tab", L"at_tablespace", L"at_table_name"};
    // The index header names its index in ih_index_name (ih_table is the indexed table).
    case 10:
      return RecordTable{L"kv_index_header", L"ih_tablespace", L"ih_index_name"};
    case 13:
      return RecordTable{L"kv_export_tab", L"et_tablespace", L"et_table_name"};
    case 18:
      return RecordTable{L"kv_view_tab", L"vt_tablespace", L"vt_table_name"};
    case 20:
      return RecordTable{L"kv_join_tab", L"jt_tablespace", L"jt_table_name"};
    case 21:
      return RecordTable{L"kv_retro_tab", L"rt_tablespace", L"rt_table_name"};
    case 26:
      return RecordTable{L"kv_ods_tab", L"ot_tablespace", L"ot_table_name"};
    case 27:
      return RecordTable{L"kv_normal_tab", L"nt_tablespace", L"nt_table_name"};
    default:
      return std::nullopt;
  }
}

// The tablespace as the one value read.
struct TablespaceRow {
  Rdbms::WideTextDataType tablespace;
  // The column name is empty because GetTablespace writes the SELECT list itself, with a column
  // that depends on the object type.
  ColumnBindings GetColumnBindings() { return {{L"", &tablespace, 64, 0}}; }
};

}  // namespace

std::optional<std::wstring> TableSpaceTable::GetTablespace(std::int32_t objectType, const std::wstring& tableName) {
  const std::optional<RecordTable> record = FindRecordTable(objectType);
  if (!record) return std::nullopt;

  // Type 7 and the name Sales ask for st_tablespace from kv_stage_tab where UPPER(st_table_name) =
  // UPPER('Sales'). The views become std::wstring first because + does not join a string and a
  // view.
  auto rows =
      Query<TablespaceRow>(L"SELECT " + std::wstring(record->tablespaceColumn) + L"\n" + L"FROM " + TableQualifier() +
                           std::wstring(record->table) + L"\n" + L"WHERE UPPER(" + std::wstring(record->nameColumn) +
                           L") = UPPER('" + EscapeQuotes(tableName) + L"')" + StatementTerminator());
  if (rows->IsEmpty()) return std::nullopt;
  // Only the first row is read, even when several names differ just in case.
  return Rdbms::ToWString(rows->Current().tablespace);
}

}  // namespace Kelvarin::Dao

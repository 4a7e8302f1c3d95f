/*
 * Turns an object type and table name into a one-column SELECT of column names. GetColumns picks
 * the tables, join and order for the type, ColumnsSql puts them into a common statement shape, and
 * the terminator is added last. A type that fits no branch ends in an exception instead of a
 * query.
 */
#include "dao/Lineage/GetColumnsJoin.h"

#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "dao/SqlText.h"
#include "metacom/ObjectTypes.h"
#include "rdbms/ExceptionBase.h"

namespace Kelvarin::Dao {
namespace {

// The value of ODBC's SQL_NO_DATA. The exception carries it with an empty set of diagnostic
// records, as no statement has run.
constexpr SQLRETURN kNoData = 100;

// The name column, the joined tables and the order of one kind's column statement.
std::wstring ColumnsSql(const std::wstring& q, const std::wstring& select, const std::wstring& from,
                        const std::wstring& join, const std::wstring& on, const std::wstring& nameColumn,
                        const std::wstring& tableName, const std::wstring& orderColumn) {
  // Only tableName is data and has its quotes doubled, so A'B is sent as 'A''B'. The other
  // arguments are pasted in as SQL text and must come from code, not from callers' input.
  return L"SELECT " + select + L"\n" L"FROM " + q + from + L"\n" L"JOIN " + q + join + L"\n" L"  ON " + on + L"\n"
         L"WHERE UPPER(" + nameColumn + L") = UPPER('" + EscapeQuotes(tableName) + L"')\n" L"ORDER BY " + orderColumn;
}

}  // namespace

ColumnBindings GetColumnsRow::GetColumnBindings(const std::wstring& columnPrefix) {
  return {{columnPrefix + L"_col_name", &columnName, 64, 0}};
}

std::shared_ptr<IRowSet<GetColumnsRow>> GetColumnsJoin::GetColumns(std::int32_t objectType,
                                                                  const std::wstring& tableName) {
  const TableKindNames names = FindTableKindNames(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& c = names.columnPrefix;
  const std::wstring& t = names.tablePrefix;
  std::wstring sql;
  // This test comes first, so types 23 and 24 reach their own branches only if HasOwnColumnTable
  // is false for them.
  if (HasOwnColumnTable(objectType) || objectType == ObjectType::LoadTable) {
    sql = ColumnsSql(q, c + L"_col_name", names.columnTable, names.table, c + L"_obj_key = " + t + L"_obj_key",
                     t + L"_table_name", tableName, c + L"_order");
  } else if (objectType == 23) {
    // The cube's name is looked up in the general object table without a test on its type. The
    // join to the measure rows is what drops objects of the same name that have no measures.
    sql = ColumnsSql(q, L"omm_name", L"kv_olap_mgp_mea", L"kv_obj_object", L"omm_obj_key = oo_obj_key", L"oo_name",
                     tableName, L"omm_order");
  } else if (objectType == 24) {
    sql = ColumnsSql(q, L"oda_att_name", L"kv_olap_dim_att", L"kv_obj_object", L"oda_obj_key = oo_obj_key",
                     L"oo_name", tableName, L"oda_order");
  } else if (objectType == kSourceMappingObjectType) {
    // Lists the source side of the mapping. There is no DISTINCT, so a source column used by two
    // mapping rows comes twice.
    sql = ColumnsSql(q, L"smc_src_column", L"kv_source_mapping_col", L"kv_source_mapping_tab",
                     L"smc_source_mapping_key = smt_source_mapping_key", t + L"_table_name", tableName,
                     L"smt_table_name");
  } else {
    throw Rdbms::ExceptionBase(
        kNoData, L"Cannot fetch columns for unknown object type. (" + std::to_wstring(objectType) + L")", Rdbms::DiagnosticRecords{});
  }
  return Query<GetColumnsRow>(sql + StatementTerminator(), names.columnPrefix);
}

}  // namespace Kelvarin::Dao

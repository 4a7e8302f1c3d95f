/*
 * Fetches a table's artificial-key columns with one SELECT over the kind's table and column
 * tables. The object type is first checked against a fixed list, and a kind outside it gets an
 * empty row set without a query. For the rest, two lookups by type supply the table names and
 * prefixes from which both the statement and the row bindings are built.
 */
#include "dao/Lineage/ArtificialKeyJoin.h"

#include "metacom/ObjectTypeTables.h"

namespace Kelvarin::Dao {
namespace {

bool HasArtificialKeys(std::int32_t objectType) {
  switch (objectType) {
    case 2: case 5: case 6: case 12: case 18:
    case 26: case 27: case 28: case 29: case 30: case 31: case 32: return true;
    default: return false;
  }
}

}  // namespace

ColumnBindings ArtificialKeyJoinRow::GetColumnBindings(const std::wstring& tablePrefix,
                                                       const std::wstring& columnPrefix) {
  return {{columnPrefix + L"_col_name", &columnName, 64, 0},
          {columnPrefix + L"_data_type", &dataType, 256, 0},
          {tablePrefix + L"_artificial_seq", &artificialSequence, 4000, 0}};
}

std::shared_ptr<IRowSet<ArtificialKeyJoinRow>> ArtificialKeyJoin::GetArtificialKeyColumns(std::int32_t objectType,
                                                                                        std::int32_t objectKey) {
  if (!HasArtificialKeys(objectType)) {
    auto rows = std::make_shared<EmptyRowSet<ArtificialKeyJoinRow>>();
    rows->MoveFirst();
    return rows;
  }
  const TableNameAndColumnPrefix table = GetMetaTabTableNameAndColumnPrefix(objectType);
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(objectType);
  // Both prefixes are wide strings, so swapping them would still compile. SelectList and Query
  // take them in the order of GetColumnBindings: the table's first, then the column table's.
  const std::wstring& t = table.columnPrefix;
  const std::wstring& c = columns.columnPrefix;
  const std::wstring& q = TableQualifier();
  // The _obj_key equality stops the comma join from pairing the table with other objects' columns.
  // Without an ORDER BY, the rows come in no promised order.
  const std::wstring sql = L"SELECT " + SelectList<ArtificialKeyJoinRow>(t, c) + L"\n" L"  FROM " + q +
                           table.tableName + L",\n" L"       " + q + columns.tableName + L"\n" L" WHERE " + t +
                           L"_obj_key = " + std::to_wstring(objectKey) + L"\n" L"   AND " + t + L"_obj_key = " + c +
                           L"_obj_key\n" L"   AND " + c + L"_artificial_key_ind = 'Y'\n" + StatementTerminator();
  return Query<ArtificialKeyJoinRow>(sql, t, c);
}

}  // namespace Kelvarin::Dao

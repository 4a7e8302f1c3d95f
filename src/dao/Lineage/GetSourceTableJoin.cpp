/*
 * Looks up the repository objects whose names appear as source tables in the columns of one
 * object. The type check has to come first, since the column table and prefix spliced into the
 * statement exist only for kinds with their own column table.
 */
#include "dao/Lineage/GetSourceTableJoin.h"

#include <stdexcept>
#include <string>

#include "dao/Lineage/GetSourceColumnJoin.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {

ColumnBindings GetSourceTableRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0}, {L"oo_type_key", &objType, 1, 0}};
}

std::shared_ptr<IRowSet<GetSourceTableRow>> GetSourceTableJoin::GetSourceTables(std::int32_t objectKey,
                                                                                std::int32_t objectType) {
  // The quoted name in the message is empty because the caller gives a key, not a name.
  if (!HasOwnColumnTable(objectType)) {
    throw std::logic_error(Platform::ToUtf8(L"Cannot find Source Table \"\" because given type is " +
                                            ObjectTypeRefusalReason(objectType) + L". (" +
                                            std::to_wstring(objectType) + L")"));
  }
  const TableKindNames names = FindTableKindNames(objectType);
  const std::wstring& q = TableQualifier();
  // The key is always compared, so key 0 is no wildcard here. Without DISTINCT, two columns naming
  // the same source give two equal rows.
  return Query<GetSourceTableRow>(L"SELECT " + SelectList<GetSourceTableRow>() + L"\n" L"FROM " + q +
                                  L"kv_obj_object\n" L"JOIN " + q + names.columnTable +
                                  L" ON UPPER(oo_name) = UPPER(" + names.columnPrefix + L"_src_table)\n" L"WHERE " +
                                  names.columnPrefix + L"_obj_key = " + std::to_wstring(objectKey) +
                                  StatementTerminator());
}

}  // namespace Kelvarin::Dao

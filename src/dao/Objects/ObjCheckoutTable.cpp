/*
 * Looks up and removes check-outs. The two row queries share one SELECT on kv_obj_checkout and add
 * either a key condition or a join that resolves a name, while the existence test and the delete
 * write their own short statements.
 */
#include "dao/Objects/ObjCheckoutTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ObjCheckoutTableRow::GetColumnBindings() {
  return {{L"oc_obj_key", &objKey, 1, 0},
          {L"oc_user_key", &userKey, 1, 0},
          {L"oc_checkout_date", &checkoutDate, 1, 0},
          {L"oc_checkout_till", &checkoutTill, 1, 0},
          {L"oc_checkout_by", &checkoutBy, 64, 0},
          {L"oc_checkout_pwd", &checkoutPwd, 256, 0},
          {L"oc_checkout_reason", &checkoutReason, 4000, 0},
          {L"oc_checkout_contact", &checkoutContact, 4000, 0},
          {L"oc_checkout_flags", &checkoutFlags, 4000, 0}};
}

std::wstring ObjCheckoutTable::SelectFromTable() const {
  return L"SELECT " + SelectList<ObjCheckoutTableRow>() + L"\nFROM " + TableQualifier() + L"kv_obj_checkout\n";
}

std::shared_ptr<IRowSet<ObjCheckoutTableRow>> ObjCheckoutTable::GetByObjectKey(std::int32_t objKey) {
  return Query<ObjCheckoutTableRow>(SelectFromTable() + L"WHERE oc_obj_key = " + std::to_wstring(objKey) +
                                    StatementTerminator());
}

std::shared_ptr<IRowSet<ObjCheckoutTableRow>> ObjCheckoutTable::GetByObjectName(std::int32_t objType,
                                                                                const std::wstring& name) {
  // The object type only chooses where the name is looked up. Both fragments stop inside UPPER(
  // and are closed after the quoted name: an index lookup for T1 ends in WHERE UPPER(ih_table) =
  // UPPER('T1').
  const std::wstring join = objType == kIndexObjectType
                                ? L"kv_index_header ON ih_obj_key = oc_obj_key\nWHERE UPPER(ih_table) = UPPER("
                                : L"kv_obj_object ON oo_obj_key = oc_obj_key\nWHERE UPPER(oo_name) = UPPER(";
  return Query<ObjCheckoutTableRow>(SelectFromTable() + L"INNER JOIN " + TableQualifier() + join +
                                    QuoteSqlString(name) + L")" + StatementTerminator());
}

bool ObjCheckoutTable::IsAnyObjectCheckedOut() {
  // An aggregate without GROUP BY returns one row even for an empty table, with NULL as its value,
  // so a missing row and a NULL both have to be handled.
  std::optional<IntegerRow> smallest = QuerySingle<IntegerRow>(L"SELECT MIN(oc_obj_key)\nFROM " + TableQualifier() +
                                                               L"kv_obj_checkout\n" + StatementTerminator());
  if (!smallest.has_value() || smallest->value.IsNull()) return false;
  // Keys 5 and 9 give a minimum of 5 and so true; a minimum of 0 gives false.
  return smallest->value.Value() != 0;
}

bool ObjCheckoutTable::DeleteByObjectKey(std::int32_t objKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_obj_checkout WHERE oc_obj_key = " +
                       std::to_wstring(objKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao

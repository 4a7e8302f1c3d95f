/*
 * Reads a template header's user key and that user's name in one query. The outer join to
 * kv_user_adm keeps the header row, with a NULL name, when the key is NULL or unknown there.
 */
#include "dao/Templates/IsTemplateLockedForEditJoin.h"

namespace Kelvarin::Dao {

ColumnBindings IsTemplateLockedForEditJoinRow::GetColumnBindings() {
  return {{L"th_user_key", &userKey, 1, 0}, {L"ua_name", &userName, 64, 0}};
}

std::shared_ptr<IRowSet<IsTemplateLockedForEditJoinRow>> IsTemplateLockedForEditJoin::GetByTemplateKey(
    std::int32_t templateKey) {
  return Query<IsTemplateLockedForEditJoinRow>(
      L"SELECT th_user_key, ua_name\n" + (L"FROM " + TableQualifier() + L"kv_tem_header\n") + L"LEFT OUTER JOIN " +
      TableQualifier() + L"kv_user_adm ON th_user_key = ua_user_key\n" + L"WHERE th_obj_key = " +
      std::to_wstring(templateKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao

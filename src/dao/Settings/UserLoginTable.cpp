/*
 * Adds login records to kv_user_login and reads them all back. InsertLogin writes the row for each
 * flavour and takes the login time from kv_user_adm with a sub-select, so the user's last login
 * must be up to date before a login is recorded. SQL Server and Oracle then ask the session for
 * the new key, while Teradata compares the keys found before and after the insert.
 */
#include "dao/Settings/UserLoginTable.h"

#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings UserLoginTableRow::GetColumnBindings() {
  return {{L"ul_login_key", &loginKey, 1, 0},     {L"ul_user_key", &userKey, 1, 0}, {L"ul_login_ts", &loginTs, 1, 0},
          {L"ul_db_user", &dbUser, 64, 0},        {L"ul_os_user", &osUser, 64, 0},  {L"ul_host_name", &hostName, 64, 0},
          {L"ul_mac_address", &macAddress, 24, 0}};
}

// There is no ORDER BY, so a caller must not rely on the rows coming in login order.
std::shared_ptr<IRowSet<UserLoginTableRow>> UserLoginTable::GetAll() {
  return Query<UserLoginTableRow>(L"SELECT " + SelectList<UserLoginTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_user_login" + StatementTerminator());
}

void UserLoginTable::InsertLogin(std::wstring_view key, std::int32_t userKey, const std::wstring& dbUser,
                                 const std::wstring& osUser, const std::wstring& hostName,
                                 const std::wstring& macAddress) {
  const bool named = !key.empty();
  const std::wstring user = std::to_wstring(userKey);
  // For user 42 the login time is the result of "(SELECT ua_last_login ... WHERE ua_user_key =
  // 42)", evaluated as part of the insert. If no such user exists the sub-select gives NULL
  // instead of stopping the statement by itself.
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_user_login (" + (named ? L"ul_login_key, " : L"") +
          L"ul_user_key, ul_login_ts, ul_db_user, ul_os_user, ul_host_name, ul_mac_address) VALUES (" +
          (named ? std::wstring(key) + L", " : L"") + user + L", (SELECT ua_last_login FROM " + TableQualifier() +
          L"kv_user_adm WHERE ua_user_key = " + user + L"), " + QuoteSqlString(dbUser) + L", " +
          QuoteSqlString(osUser) + L", " + QuoteSqlString(hostName) + L", " + QuoteSqlString(macAddress) + L")" +
          StatementTerminator());
}

std::int32_t UserLoginTableSqlServer::Insert(std::int32_t userKey, const std::wstring& dbUser,
                                             const std::wstring& osUser, const std::wstring& hostName,
                                             const std::wstring& macAddress) {
  InsertLogin({}, userKey, dbUser, osUser, hostName, macAddress);
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t UserLoginTableOracle::Insert(std::int32_t userKey, const std::wstring& dbUser, const std::wstring& osUser,
                                          const std::wstring& hostName, const std::wstring& macAddress) {
  InsertLogin(L"kv_user_login_seq.nextval", userKey, dbUser, osUser, hostName, macAddress);
  // Must follow the insert in the same session, since currval repeats the number that nextval drew
  // there.
  return ReadBackKey(L"SELECT kv_user_login_seq.currval FROM dual" + StatementTerminator());
}

std::int32_t UserLoginTableTeradata::Insert(std::int32_t userKey, const std::wstring& dbUser,
                                            const std::wstring& osUser, const std::wstring& hostName,
                                            const std::wstring& macAddress) {
  // The condition covers the five values passed in. The login time is left out because the
  // database fills it in and this method never sees it.
  const std::wstring keysOfTheseValues = L"SELECT ul_login_key FROM " + TableQualifier() +
                                         L"kv_user_login WHERE ul_user_key = " + std::to_wstring(userKey) +
                                         L" AND ul_db_user = " + QuoteSqlString(dbUser) + L" AND ul_os_user = " +
                                         QuoteSqlString(osUser) + L" AND ul_host_name = " + QuoteSqlString(hostName) +
                                         L" AND ul_mac_address = " + QuoteSqlString(macAddress) + StatementTerminator();
  // Each call runs the query again, so the same text gives the state before the insert and then
  // the state after it.
  const auto readKeys = [&] {
    std::set<std::int32_t> keys;
    for (auto rows = Query<IntegerRow>(keysOfTheseValues); !rows->IsEnd(); rows->MoveNext())
      keys.insert(rows->Current().value.Value());
    return keys;
  };
  // Has to be read before the insert; taken later, it would already contain the new key and
  // nothing would count as added.
  const std::set<std::int32_t> before = readKeys();
  InsertLogin(L"NULL", userKey, dbUser, osUser, hostName, macAddress);
  std::vector<std::int32_t> added;
  // With 4 and 9 before and 4, 7 and 9 after, the new key is 7. Taking the highest key would
  // wrongly give 9.
  for (std::int32_t key : readKeys()) {
    if (!before.contains(key)) added.push_back(key);
  }
  // The insert has already run when this or the next check ends the method, and nothing here takes
  // the row back.
  if (added.empty()) return -1;
  // Another session wrote a record of the same values meanwhile: either could be ours.
  if (added.size() > 1) throw std::runtime_error(kNewRowKeyNotUniqueText);
  return added.front();
}

}  // namespace Kelvarin::Dao

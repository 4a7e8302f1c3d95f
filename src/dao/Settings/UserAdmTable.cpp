/*
 * Builds and runs the SQL that reads, adds and changes rows of kv_user_adm. The base class writes
 * the statement texts common to the four databases, and each flavour adds only what differs: the
 * key value, the expression for the current time, the query that reads the new key back and the
 * form of the timestamp. An insert takes two steps, InsertUser and then ReadBackKey, and their
 * order matters because the second asks for something the first has just created. Texts pass
 * through QuoteSqlString, while keys and time expressions are placed in the statement as raw SQL.
 */
#include "dao/Settings/UserAdmTable.h"

#include <iterator>

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The map holds the addresses of this row's own members, so it is valid only while this row object
// exists at the same place.
ColumnBindings UserAdmTableRow::GetColumnBindings() {
  return {{L"ua_user_key", &userKey, 1, 0},    {L"ua_name", &name, 64, 0},       {L"ua_initials", &initials, 4, 0},
          {L"ua_settings", &settings, 256, 0}, {L"ua_version", &version, 64, 0}, {L"ua_last_login", &lastLogin, 1, 0}};
}

// Ends with a line break and no terminator, so that a caller can append its WHERE clause and then
// StatementTerminator.
std::wstring UserAdmTable::SelectFromTable() const {
  return L"SELECT " + SelectList<UserAdmTableRow>() + L"\nFROM " + TableQualifier() + L"kv_user_adm\n";
}

std::shared_ptr<IRowSet<UserAdmTableRow>> UserAdmTable::GetByKey(std::int32_t userKey) {
  return Query<UserAdmTableRow>(SelectFromTable() + L"WHERE ua_user_key = " + std::to_wstring(userKey) +
                                StatementTerminator());
}

// The database upper-cases both sides, so "smith" finds "SMITH". Users whose names differ only in
// case all match, so the row set can hold more than one row.
std::shared_ptr<IRowSet<UserAdmTableRow>> UserAdmTable::GetByName(const std::wstring& name) {
  return Query<UserAdmTableRow>(SelectFromTable() + L"WHERE UPPER(ua_name) = UPPER(" + QuoteSqlString(name) + L")" +
                                StatementTerminator());
}

std::vector<std::pair<std::int32_t, std::wstring>> UserAdmTable::GetNamesByKeys(const std::vector<std::int32_t>& keys) {
  std::vector<std::pair<std::int32_t, std::wstring>> names;
  // An empty list would produce "IN ()", which is not valid SQL, and texts.front() and std::next
  // below need at least one element.
  if (keys.empty()) return names;
  const std::vector<std::wstring> texts = IntegersToStrings(keys);
  // The first key is the starting text and the others are joined to it: 3, 7 and 9 become "IN
  // (3,7,9)". A key without a user yields no pair and a repeated key yields one, so the result
  // must be matched to the input by key and not by position.
  auto rows = Query<UserAdmTableRow>(SelectFromTable() + L"WHERE ua_user_key IN (" +
                                     JoinWithSeparator(std::next(texts.begin()), texts.end(), texts.front(), L",") +
                                     L")" + StatementTerminator());
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const UserAdmTableRow& row = rows->Current();
    // The pair owns its number and its string, so the result stays usable after the row set moves
    // on or is gone.
    names.emplace_back(row.userKey.Value(), Rdbms::ToWString(row.name));
  }
  return names;
}

void UserAdmTable::InsertUser(std::wstring_view key, std::wstring_view now, const std::wstring& name,
                              const std::wstring& initials, const std::wstring& version) {
  // An empty key drops the column name and its value together, which keeps the two lists the same
  // length. This differs from the key text NULL, which names ua_user_key and writes NULL into it.
  const bool named = !key.empty();
  // `now` goes in unquoted because the database evaluates it, so the first login time comes from
  // the server's clock. ua_settings is not named and gets the column's default.
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_user_adm (" + (named ? L"ua_user_key, " : L"") +
          L"ua_name, ua_initials, ua_version, ua_last_login) VALUES (" + (named ? std::wstring(key) + L", " : L"") +
          QuoteSqlString(name) + L", " + QuoteSqlString(initials) + L", " + QuoteSqlString(version) + L", " +
          std::wstring(now) + L")" + StatementTerminator());
}

bool UserAdmTable::UpdateUser(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                              const std::wstring& lastLogin) {
  // `lastLogin` is inserted as it stands, so it must already be a complete SQL literal. The name
  // serves only to find the row; users whose names are equal apart from case are all updated.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_user_adm SET     ua_initials = " +
                       QuoteSqlString(initials) + L",     ua_version = " + QuoteSqlString(version) +
                       L",     ua_last_login = " + lastLogin + L" WHERE UPPER(ua_name) = UPPER(" +
                       QuoteSqlString(name) + L")" + StatementTerminator());
}

std::int32_t UserAdmTableSqlServer::Insert(const std::wstring& name, const std::wstring& initials,
                                           const std::wstring& version) {
  InsertUser({}, L"GETDATE()", name, initials, version);
  // Asks the session for the last identity value it generated, so no other insert may come between
  // this query and InsertUser.
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

bool UserAdmTableSqlServer::Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                                   const SQL_TIMESTAMP_STRUCT& lastLogin) {
  return UpdateUser(name, initials, version, QuoteTimestamp(lastLogin, 3));
}

std::int32_t UserAdmTableDb2::Insert(const std::wstring& name, const std::wstring& initials,
                                     const std::wstring& version) {
  InsertUser({}, L"CURRENT TIMESTAMP", name, initials, version);
  // The value belongs to the connection that made the insert; SYSDUMMY1 only supplies the single
  // row to select from.
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

bool UserAdmTableDb2::Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                             const SQL_TIMESTAMP_STRUCT& lastLogin) {
  return UpdateUser(name, initials, version, QuoteTimestamp(lastLogin, 7));
}

std::int32_t UserAdmTableTeradata::Insert(const std::wstring& name, const std::wstring& initials,
                                          const std::wstring& version) {
  InsertUser(L"NULL", L"CURRENT_TIMESTAMP", name, initials, version);
  // The key is looked up by the values just written, with both sides upper-cased: a user "Ann"
  // with initials "AB" is also matched by "ANN" and "ab".
  return ReadBackKey(L"SELECT ua_user_key FROM " + TableQualifier() + L"kv_user_adm WHERE UPPER(ua_name) = UPPER(" +
                     QuoteSqlString(name) + L") AND UPPER(ua_initials) = UPPER(" + QuoteSqlString(initials) + L")" +
                     StatementTerminator());
}

bool UserAdmTableTeradata::Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                                  const SQL_TIMESTAMP_STRUCT& lastLogin) {
  return UpdateUser(name, initials, version, QuoteTimestamp(lastLogin, 3));
}

std::int32_t UserAdmTableOracle::Insert(const std::wstring& name, const std::wstring& initials,
                                        const std::wstring& version) {
  InsertUser(L"kv_user_adm_seq.nextval", L"SYSDATE", name, initials, version);
  // currval is the number this session last drew with nextval, so other sessions' inserts do not
  // disturb it. It is undefined until the session has called nextval, so the insert has to run
  // first.
  return ReadBackKey(L"SELECT kv_user_adm_seq.currval FROM dual" + StatementTerminator());
}

bool UserAdmTableOracle::Update(const std::wstring& name, const std::wstring& initials, const std::wstring& version,
                                const SQL_TIMESTAMP_STRUCT& lastLogin) {
  return UpdateUser(name, initials, version, OracleDateLiteral(lastLogin));
}

}  // namespace Kelvarin::Dao

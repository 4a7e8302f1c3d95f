/*
 * Turns calls about connections into SQL on kv_dbc_connect and hands back row sets, a count or a
 * changed flag. The row reads differ only in the text they pass to Select, which supplies the
 * column list and table name. Insert and Update share one table of settable columns, so a column
 * can be written through either once it is listed there. The data-warehouse lookup alone goes on
 * to filter its rows in memory after the query.
 */
#include "dao/Connections/DbcConnectTable.h"

#include <iterator>

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"
#include "metacom/ConnectionAttributes.h"

namespace Kelvarin::Dao {
namespace {

using ConnectionColumns = IDbcConnectTable::OptionalColumns;

// Each settable column with its member, in column order.
const OptionalColumnTable<ConnectionColumns>& DbcConnectOptionalColumnTable() {
  // Built once, on the first call, and then shared by inserts and updates. The object key and the
  // name are absent because Insert takes them as separate arguments and Rename changes the name.
  // The two integer members are listed without QuoteSqlString, as their values go into the
  // statement as numbers.
  static const OptionalColumnTable<ConnectionColumns> table = {
      {L"dc_type", OptionalColumn(&ConnectionColumns::type, QuoteSqlString)},
      {L"dc_method", OptionalColumn(&ConnectionColumns::method, QuoteSqlString)},
      {L"dc_host_id", OptionalColumn(&ConnectionColumns::hostId, QuoteSqlString)},
      {L"dc_dblink_id", OptionalColumn(&ConnectionColumns::dblinkId, QuoteSqlString)},
      {L"dc_database_id", OptionalColumn(&ConnectionColumns::databaseId, QuoteSqlString)},
      {L"dc_odbc_source", OptionalColumn(&ConnectionColumns::odbcSource, QuoteSqlString)},
      {L"dc_extract_userid", OptionalColumn(&ConnectionColumns::extractUserid, QuoteSqlString)},
      {L"dc_extract_pwd", OptionalColumn(&ConnectionColumns::extractPwd, QuoteSqlString)},
      {L"dc_admin_userid", OptionalColumn(&ConnectionColumns::adminUserid, QuoteSqlString)},
      {L"dc_admin_pwd", OptionalColumn(&ConnectionColumns::adminPwd, QuoteSqlString)},
      {L"dc_work_dir", OptionalColumn(&ConnectionColumns::workDir, QuoteSqlString)},
      {L"dc_database_home", OptionalColumn(&ConnectionColumns::databaseHome, QuoteSqlString)},
      {L"dc_pre_login_act", OptionalColumn(&ConnectionColumns::preLoginAct, QuoteSqlString)},
      {L"dc_login_prompt", OptionalColumn(&ConnectionColumns::loginPrompt, QuoteSqlString)},
      {L"dc_password_prompt", OptionalColumn(&ConnectionColumns::passwordPrompt, QuoteSqlString)},
      {L"dc_post_login_act", OptionalColumn(&ConnectionColumns::postLoginAct, QuoteSqlString)},
      {L"dc_command_prompt", OptionalColumn(&ConnectionColumns::commandPrompt, QuoteSqlString)},
      {L"dc_telnet_attributes", OptionalColumn(&ConnectionColumns::telnetAttributes, QuoteSqlString)},
      {L"dc_attributes", OptionalColumn(&ConnectionColumns::attributes, QuoteSqlString)},
      {L"dc_connect_string", OptionalColumn(&ConnectionColumns::connectString, QuoteSqlString)},
      {L"dc_server", OptionalColumn(&ConnectionColumns::server, QuoteSqlString)},
      {L"dc_doc_1", OptionalColumn(&ConnectionColumns::doc1, QuoteSqlString)},
      {L"dc_doc_2", OptionalColumn(&ConnectionColumns::doc2, QuoteSqlString)},
      {L"dc_doc_3", OptionalColumn(&ConnectionColumns::doc3, QuoteSqlString)},
      {L"dc_doc_4", OptionalColumn(&ConnectionColumns::doc4, QuoteSqlString)},
      {L"dc_doc_5", OptionalColumn(&ConnectionColumns::doc5, QuoteSqlString)},
      {L"dc_doc_6", OptionalColumn(&ConnectionColumns::doc6, QuoteSqlString)},
      {L"dc_doc_7", OptionalColumn(&ConnectionColumns::doc7, QuoteSqlString)},
      {L"dc_doc_8", OptionalColumn(&ConnectionColumns::doc8, QuoteSqlString)},
      {L"dc_doc_9", OptionalColumn(&ConnectionColumns::doc9, QuoteSqlString)},
      {L"dc_doc_10", OptionalColumn(&ConnectionColumns::doc10, QuoteSqlString)},
      {L"dc_doc_11", OptionalColumn(&ConnectionColumns::doc11, QuoteSqlString)},
      {L"dc_doc_12", OptionalColumn(&ConnectionColumns::doc12, QuoteSqlString)},
      {L"dc_doc_13", OptionalColumn(&ConnectionColumns::doc13, QuoteSqlString)},
      {L"dc_doc_14", OptionalColumn(&ConnectionColumns::doc14, QuoteSqlString)},
      {L"dc_doc_15", OptionalColumn(&ConnectionColumns::doc15, QuoteSqlString)},
      {L"dc_doc_16", OptionalColumn(&ConnectionColumns::doc16, QuoteSqlString)},
      {L"dc_wizard_set_key", OptionalColumn(&ConnectionColumns::wizardSetKey)},
      {L"dc_db_type_ind", OptionalColumn(&ConnectionColumns::dbTypeInd)},
      {L"dc_authentication", OptionalColumn(&ConnectionColumns::authentication, QuoteSqlString)},
  };
  return table;
}

// The lead-in of each optional column and value.
constexpr const wchar_t* kConnectionColumnLeadIn = L"\n    ";

// 'A','B' for the codes in order; NULL (which matches no row) for none.
template <typename Codes>
std::wstring QuotedCodeList(const Codes& codes) {
  // Works for a set and a vector alike: a set yields sorted, distinct codes, while a vector keeps
  // its order and any duplicates, which make no difference inside IN.
  std::vector<std::wstring> quoted;
  for (const std::wstring& code : codes) quoted.push_back(QuoteSqlString(code));
  // This must come before the join, because front() and std::next need at least one element. It
  // also avoids an empty IN (), which standard SQL does not allow.
  if (quoted.empty()) return L"NULL";
  // The first code is the starting text and the range begins at the second, so no comma leads the
  // list. With D, O and M in a vector, 'D' is the start and 'O' and 'M' are appended, giving
  // 'D','O','M'; a single code has an empty range and stands alone.
  return JoinWithSeparator(std::next(quoted.begin()), quoted.end(), quoted.front(), L",");
}

}  // namespace

ColumnBindings DbcConnectTableRow::GetColumnBindings() {
  // The bindings are made from the addresses of this row's own members, so they are usable only
  // while this row object exists.
  ColumnBindings columns = {{L"dc_obj_key", &objKey, 1, 0},
                            {L"dc_name", &name, 64, 0},
                            {L"dc_type", &type, 1, 0},
                            {L"dc_method", &method, 64, 0},
                            {L"dc_host_id", &hostId, 64, 0},
                            {L"dc_dblink_id", &dblinkId, 1024, 0},
                            {L"dc_database_id", &databaseId, 1024, 0},
                            {L"dc_odbc_source", &odbcSource, 64, 0},
                            {L"dc_extract_userid", &extractUserid, 1024, 0},
                            {L"dc_extract_pwd", &extractPwd, 1024, 0},
                            {L"dc_admin_userid", &adminUserid, 1024, 0},
                            {L"dc_admin_pwd", &adminPwd, 1024, 0},
                            {L"dc_work_dir", &workDir, 256, 0},
                            {L"dc_database_home", &databaseHome, 256, 0},
                            {L"dc_pre_login_act", &preLoginAct, 64, 0},
                            {L"dc_login_prompt", &loginPrompt, 64, 0},
                            {L"dc_password_prompt", &passwordPrompt, 64, 0},
                            {L"dc_post_login_act", &postLoginAct, 64, 0},
                            {L"dc_command_prompt", &commandPrompt, 64, 0},
                            {L"dc_telnet_attributes", &telnetAttributes, 4000, 0},
                            {L"dc_attributes", &attributes, 4000, 0},
                            {L"dc_connect_string", &connectString, 4000, 0},
                            {L"dc_server", &server, 4000, 0}};
  // The sixteen document columns live in an array, so docs[0] belongs to dc_doc_1 and docs[15] to
  // dc_doc_16. They are added here, ahead of the last three columns, to keep the same column order
  // as the table of settable columns.
  AppendNumberedColumns(columns, L"dc_doc_", docs, 4000);
  columns.push_back({L"dc_wizard_set_key", &wizardSetKey, 1, 0});
  columns.push_back({L"dc_db_type_ind", &dbTypeInd, 1, 0});
  columns.push_back({L"dc_authentication", &authentication, 4000, 0});
  return columns;
}

// The argument is everything that follows the table name, including the WHERE keyword and any
// ORDER BY, and must not carry a terminator because one is added here. An empty text reads the
// whole table. SelectList and Query get the same row type, so the selected columns match the
// members being filled.
std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::Select(const std::wstring& rest) {
  return Query<DbcConnectTableRow>(L"SELECT " + SelectList<DbcConnectTableRow>() + L"\nFROM " + TableQualifier() +
                                   L"kv_dbc_connect\n" + rest + StatementTerminator());
}

void DbcConnectTable::Insert(std::int32_t objKey, const std::wstring& name, const OptionalColumns& columns) {
  // Column names and values come from one pass over the same table and members, so the two lists
  // correspond position by position.
  const InsertLists lists =
      BuildOptionalColumnInsertLists(kConnectionColumnLeadIn, DbcConnectOptionalColumnTable(), columns);
  // The separating comma is written only when there are optional columns; with none set, key 7
  // gives (dc_obj_key, dc_name) VALUES (7, ...). The parentheses around the conditionals are
  // needed because + binds tighter than ?: in C++.
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_dbc_connect (dc_obj_key, dc_name" +
          (lists.columns.empty() ? L"" : L", " + lists.columns) + L") VALUES (" + std::to_wstring(objKey) + L", " +
          QuoteSqlString(name) + (lists.values.empty() ? L"" : L", " + lists.values) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetAll() { return Select(L""); }

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByKey(std::int32_t objKey) {
  return Select(L"WHERE dc_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE UPPER(dc_name) = UPPER(" + QuoteSqlString(name) + L")");
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByTypes(const std::set<std::wstring>& types) {
  return Select(L"WHERE dc_type IN (" + QuotedCodeList(types) + L")");
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByWizardSetKey(std::int32_t setKey) {
  return Select(L"WHERE dc_wizard_set_key = " + std::to_wstring(setKey));
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByNameAndDbType(const std::wstring& name,
                                                                                 std::int32_t dbType) {
  // The type alternatives need their own parentheses: AND binds tighter than OR in SQL, so without
  // them a connection of type O or M would match whatever its name or database type.
  return Select(L"WHERE UPPER(dc_name) = UPPER(" + QuoteSqlString(name) + L")\nAND dc_db_type_ind = " +
                std::to_wstring(dbType) + L"\nAND (dc_type = 'D' OR dc_type = 'O' OR dc_type = 'M')");
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByTypesOrderedByName(
    const std::vector<std::wstring>& types) {
  return Select(L"WHERE dc_type IN (" + QuotedCodeList(types) + L")\nORDER BY dc_name");
}

std::int32_t DbcConnectTable::CountByWizardSetKey(std::int32_t setKey) {
  // A query that yields no value is counted as zero, so callers always get a plain number.
  return QueryInteger(L"SELECT COUNT(dc_obj_key)\nFROM " + TableQualifier() +
                      L"kv_dbc_connect\nWHERE dc_wizard_set_key = " + std::to_wstring(setKey) + StatementTerminator())
      .value_or(0);
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetDataWarehouseConnections() {
  // The WHERE text only narrows the rows to candidates, and HasDataWarehouseMark then decides on
  // the attribute text of each. The filter can drop rows but not add any, so the SQL condition
  // must stay at least as wide as the mark's own rule.
  return FilterRowSet(Select(L"WHERE " + std::wstring(kDataWarehouseCandidates)), [](const DbcConnectTableRow& row) {
    return HasDataWarehouseMark(Rdbms::ToWString(row.attributes));
  });
}

void DbcConnectTable::Update(std::int32_t objKey, const OptionalColumns& columns) {
  const std::wstring set =
      BuildOptionalColumnUpdateList(kConnectionColumnLeadIn, DbcConnectOptionalColumnTable(), columns);
  // With no member set there is nothing to assign, and an UPDATE with an empty SET list would be
  // invalid SQL.
  if (set.empty()) return;
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_connect SET" + set + L"\nWHERE dc_obj_key = " +
          std::to_wstring(objKey) + StatementTerminator());
}

void DbcConnectTable::Rename(const std::wstring& oldName, const std::wstring& newName) {
  // The old name is compared in upper case but the new one is stored as given, so a rename may
  // change nothing but the case, such as Sales to SALES.
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_connect SET dc_name = " + QuoteSqlString(newName) +
          L" WHERE UPPER(dc_name) = UPPER(" + QuoteSqlString(oldName) + L")" + StatementTerminator());
}

void DbcConnectTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  // Version and object key are both 32-bit integers, so the compiler would not notice if they were
  // swapped; the version comes first here and in the helper call.
  Execute(VersionCopyStatement<DbcConnectTableRow>(TableQualifier(), L"kv_dbc_connect", L"dc_version_no", L"dc_obj_key",
                                                   version, objKey) +
          StatementTerminator());
}

bool DbcConnectTable::ClearWizardSetKey(std::int32_t setKey) {
  // Written as its own statement because OptionalColumns cannot express NULL, so Update could not
  // detach a connection. After a successful call no row holds the key, and repeating it returns
  // false unless a connection has been attached again.
  return ExecuteChange(L"UPDATE " + TableQualifier() +
                       L"kv_dbc_connect SET     dc_wizard_set_key = NULL WHERE dc_wizard_set_key = " +
                       std::to_wstring(setKey) + StatementTerminator());
}

void DbcConnectTable::Delete(std::int32_t objKey) {
  // The statement names only the connection's current row, not its version copies; removing its
  // targets has a separate call, DeleteByConnectKey in the target table's class.
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_connect WHERE dc_obj_key = " + std::to_wstring(objKey) +
          StatementTerminator());
}

}  // namespace Kelvarin::Dao

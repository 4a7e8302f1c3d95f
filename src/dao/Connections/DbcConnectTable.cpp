#include "dao/Connections/DbcConnectTable.h"

#include <iterator>

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

using Columns = IDbcConnectTable::OptionalColumns;

// Each settable column with its member, in column order.
const OptionalColumnTable<Columns>& DbcConnectOptionalColumnTable() {
  static const OptionalColumnTable<Columns> table = {
      {L"dc_type", OptionalColumn(&Columns::type, QuoteSqlString)},
      {L"dc_method", OptionalColumn(&Columns::method, QuoteSqlString)},
      {L"dc_host_id", OptionalColumn(&Columns::hostId, QuoteSqlString)},
      {L"dc_dblink_id", OptionalColumn(&Columns::dblinkId, QuoteSqlString)},
      {L"dc_database_id", OptionalColumn(&Columns::databaseId, QuoteSqlString)},
      {L"dc_odbc_source", OptionalColumn(&Columns::odbcSource, QuoteSqlString)},
      {L"dc_extract_userid", OptionalColumn(&Columns::extractUserid, QuoteSqlString)},
      {L"dc_extract_pwd", OptionalColumn(&Columns::extractPwd, QuoteSqlString)},
      {L"dc_admin_userid", OptionalColumn(&Columns::adminUserid, QuoteSqlString)},
      {L"dc_admin_pwd", OptionalColumn(&Columns::adminPwd, QuoteSqlString)},
      {L"dc_work_dir", OptionalColumn(&Columns::workDir, QuoteSqlString)},
      {L"dc_database_home", OptionalColumn(&Columns::databaseHome, QuoteSqlString)},
      {L"dc_pre_login_act", OptionalColumn(&Columns::preLoginAct, QuoteSqlString)},
      {L"dc_login_prompt", OptionalColumn(&Columns::loginPrompt, QuoteSqlString)},
      {L"dc_password_prompt", OptionalColumn(&Columns::passwordPrompt, QuoteSqlString)},
      {L"dc_post_login_act", OptionalColumn(&Columns::postLoginAct, QuoteSqlString)},
      {L"dc_command_prompt", OptionalColumn(&Columns::commandPrompt, QuoteSqlString)},
      {L"dc_telnet_attributes", OptionalColumn(&Columns::telnetAttributes, QuoteSqlString)},
      {L"dc_attributes", OptionalColumn(&Columns::attributes, QuoteSqlString)},
      {L"dc_connect_string", OptionalColumn(&Columns::connectString, QuoteSqlString)},
      {L"dc_server", OptionalColumn(&Columns::server, QuoteSqlString)},
      {L"dc_doc_1", OptionalColumn(&Columns::doc1, QuoteSqlString)},
      {L"dc_doc_2", OptionalColumn(&Columns::doc2, QuoteSqlString)},
      {L"dc_doc_3", OptionalColumn(&Columns::doc3, QuoteSqlString)},
      {L"dc_doc_4", OptionalColumn(&Columns::doc4, QuoteSqlString)},
      {L"dc_doc_5", OptionalColumn(&Columns::doc5, QuoteSqlString)},
      {L"dc_doc_6", OptionalColumn(&Columns::doc6, QuoteSqlString)},
      {L"dc_doc_7", OptionalColumn(&Columns::doc7, QuoteSqlString)},
      {L"dc_doc_8", OptionalColumn(&Columns::doc8, QuoteSqlString)},
      {L"dc_doc_9", OptionalColumn(&Columns::doc9, QuoteSqlString)},
      {L"dc_doc_10", OptionalColumn(&Columns::doc10, QuoteSqlString)},
      {L"dc_doc_11", OptionalColumn(&Columns::doc11, QuoteSqlString)},
      {L"dc_doc_12", OptionalColumn(&Columns::doc12, QuoteSqlString)},
      {L"dc_doc_13", OptionalColumn(&Columns::doc13, QuoteSqlString)},
      {L"dc_doc_14", OptionalColumn(&Columns::doc14, QuoteSqlString)},
      {L"dc_doc_15", OptionalColumn(&Columns::doc15, QuoteSqlString)},
      {L"dc_doc_16", OptionalColumn(&Columns::doc16, QuoteSqlString)},
      {L"dc_wizard_set_key", OptionalColumn(&Columns::wizardSetKey)},
      {L"dc_db_type_ind", OptionalColumn(&Columns::dbTypeInd)},
      {L"dc_authentication", OptionalColumn(&Columns::authentication, QuoteSqlString)},
  };
  return table;
}

// The lead-in of each optional column and value.
constexpr const wchar_t* kOptionalPrefix = L"\n    ";

// 'A','B' for the codes in order; NULL (which matches no row) for none.
template <typename Codes>
std::wstring QuotedCodeList(const Codes& codes) {
  std::vector<std::wstring> quoted;
  for (const std::wstring& code : codes) quoted.push_back(QuoteSqlString(code));
  if (quoted.empty()) return L"NULL";
  return JoinWithSeparator(std::next(quoted.begin()), quoted.end(), quoted.front(), L",");
}

}  // namespace

ColumnBindings DbcConnectTableRow::GetColumnBindings() {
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
  AppendNumberedColumns(columns, L"dc_doc_", docs, 4000);
  columns.push_back({L"dc_wizard_set_key", &wizardSetKey, 1, 0});
  columns.push_back({L"dc_db_type_ind", &dbTypeInd, 1, 0});
  columns.push_back({L"dc_authentication", &authentication, 4000, 0});
  return columns;
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::Select(const std::wstring& rest) {
  return Query<DbcConnectTableRow>(L"SELECT " + SelectList<DbcConnectTableRow>() + L"\nFROM " + TableQualifier() +
                                   L"kv_dbc_connect\n" + rest + StatementTerminator());
}

void DbcConnectTable::Insert(std::int32_t objKey, const std::wstring& name, const OptionalColumns& columns) {
  const OptionalColumnInsertLists lists =
      BuildOptionalColumnInsertLists(kOptionalPrefix, DbcConnectOptionalColumnTable(), columns);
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
  return Select(L"WHERE UPPER(dc_name) = UPPER(" + QuoteSqlString(name) + L")\nAND dc_db_type_ind = " +
                std::to_wstring(dbType) + L"\nAND (dc_type = 'D' OR dc_type = 'O' OR dc_type = 'M')");
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetByTypesOrderedByName(
    const std::vector<std::wstring>& types) {
  return Select(L"WHERE dc_type IN (" + QuotedCodeList(types) + L")\nORDER BY dc_name");
}

std::int32_t DbcConnectTable::CountByWizardSetKey(std::int32_t setKey) {
  return QueryInteger(L"SELECT COUNT(dc_obj_key)\nFROM " + TableQualifier() +
                      L"kv_dbc_connect\nWHERE dc_wizard_set_key = " + std::to_wstring(setKey) + StatementTerminator())
      .value_or(0);
}

std::shared_ptr<IRowSet<DbcConnectTableRow>> DbcConnectTable::GetDataWarehouseConnections() {
  return Select(L"WHERE dc_attributes LIKE '%DataWarehouse;%'");
}

void DbcConnectTable::Update(std::int32_t objKey, const OptionalColumns& columns) {
  const std::wstring set = BuildOptionalColumnUpdateList(kOptionalPrefix, DbcConnectOptionalColumnTable(), columns);
  if (set.empty()) return;
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_connect SET" + set + L"\nWHERE dc_obj_key = " +
          std::to_wstring(objKey) + StatementTerminator());
}

void DbcConnectTable::Rename(const std::wstring& oldName, const std::wstring& newName) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_connect SET dc_name = " + QuoteSqlString(newName) +
          L" WHERE UPPER(dc_name) = UPPER(" + QuoteSqlString(oldName) + L")" + StatementTerminator());
}

void DbcConnectTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  Execute(VersionCopyStatement<DbcConnectTableRow>(TableQualifier(), L"kv_dbc_connect", L"dc_version_no", L"dc_obj_key",
                                                   version, objKey) +
          StatementTerminator());
}

bool DbcConnectTable::ClearWizardSetKey(std::int32_t setKey) {
  return ExecuteChange(L"UPDATE " + TableQualifier() +
                       L"kv_dbc_connect SET     dc_wizard_set_key = NULL WHERE dc_wizard_set_key = " +
                       std::to_wstring(setKey) + StatementTerminator());
}

void DbcConnectTable::Delete(std::int32_t objKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_connect WHERE dc_obj_key = " + std::to_wstring(objKey) +
          StatementTerminator());
}

}  // namespace Kelvarin::Dao

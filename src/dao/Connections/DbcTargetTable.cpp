/*
 * Reads and maintains the targets that belong to a connection, stored in kv_dbc_target. Reads,
 * updates, renames and deletes use the same SQL for every repository; only the way a new row gets
 * its key differs. Each repository's Insert therefore passes its key expression to InsertTarget
 * and then runs its own query to learn the key, in that order and in the same database session
 * where the query depends on session state.
 */
#include "dao/Connections/DbcTargetTable.h"

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

using TargetColumns = IDbcTargetTable::OptionalColumns;

const OptionalColumnTable<TargetColumns>& DbcTargetOptionalColumnTable() {
  // Only these five columns can be set through Insert's optional part or Update. The target key
  // and connection key are left out, so Update cannot move a target to another connection, and the
  // name changes through Rename.
  static const OptionalColumnTable<TargetColumns> table = {
      {L"dt_database", OptionalColumn(&TargetColumns::database, QuoteSqlString)},
      {L"dt_schema", OptionalColumn(&TargetColumns::schema, QuoteSqlString)},
      {L"dt_work_url", OptionalColumn(&TargetColumns::workUrl, QuoteSqlString)},
      {L"dt_work_dir", OptionalColumn(&TargetColumns::workDir, QuoteSqlString)},
      {L"dt_tgt_attributes", OptionalColumn(&TargetColumns::tgtAttributes, QuoteSqlString)},
  };
  return table;
}

constexpr const wchar_t* kTargetColumnLeadIn = L"\n    ";

}  // namespace

ColumnBindings DbcTargetTableRow::GetColumnBindings() {
  return {{L"dt_target_key", &targetKey, 1, 0},   {L"dt_name", &name, 64, 0},
          {L"dt_connect_key", &connectKey, 1, 0}, {L"dt_database", &database, 1024, 0},
          {L"dt_schema", &schema, 1024, 0},       {L"dt_work_url", &workUrl, 1024, 0},
          {L"dt_work_dir", &workDir, 1024, 0},    {L"dt_tgt_attributes", &tgtAttributes, 4000, 0}};
}

// The argument is a bare condition, since WHERE is already written here; an empty text would leave
// an incomplete statement.
std::shared_ptr<IRowSet<DbcTargetTableRow>> DbcTargetTable::Select(const std::wstring& where) {
  return Query<DbcTargetTableRow>(L"SELECT " + SelectList<DbcTargetTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_dbc_target\nWHERE " + where + StatementTerminator());
}

std::shared_ptr<IRowSet<DbcTargetTableRow>> DbcTargetTable::GetByConnectKeyAndName(std::int32_t connectKey,
                                                                                   const std::wstring& name) {
  return Select(L"dt_connect_key = " + std::to_wstring(connectKey) + L" AND UPPER(dt_name) = UPPER(" +
                QuoteSqlString(name) + L")");
}

std::shared_ptr<IRowSet<DbcTargetTableRow>> DbcTargetTable::GetByKey(std::int32_t targetKey) {
  return Select(L"dt_target_key = " + std::to_wstring(targetKey));
}

std::shared_ptr<IRowSet<DbcTargetTableRow>> DbcTargetTable::GetByConnectKey(std::int32_t connectKey) {
  return Select(L"dt_connect_key = " + std::to_wstring(connectKey));
}

void DbcTargetTable::DeleteByConnectKey(std::int32_t connectKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_target WHERE dt_connect_key = " + std::to_wstring(connectKey) +
          StatementTerminator());
}

void DbcTargetTable::DeleteByConnectKeyAndName(std::int32_t connectKey, const std::wstring& name) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_dbc_target WHERE dt_connect_key = " + std::to_wstring(connectKey) +
          L"\nAND UPPER(dt_name) = UPPER(" + QuoteSqlString(name) + L")" + StatementTerminator());
}

void DbcTargetTable::Update(std::int32_t targetKey, const OptionalColumns& columns) {
  const std::wstring set = BuildOptionalColumnUpdateList(kTargetColumnLeadIn, DbcTargetOptionalColumnTable(), columns);
  // Nothing to assign means no statement is run, as an empty SET list is not valid SQL.
  if (set.empty()) return;
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_target SET" + set + L"\nWHERE dt_target_key = " +
          std::to_wstring(targetKey) + StatementTerminator());
}

void DbcTargetTable::Rename(std::int32_t connectKey, const std::wstring& oldName, const std::wstring& newName) {
  // The connection key confines the rename, so a target of the same name under another connection
  // keeps its name.
  Execute(L"UPDATE " + TableQualifier() + L"kv_dbc_target SET dt_name = " + QuoteSqlString(newName) +
          L" WHERE dt_connect_key = " + std::to_wstring(connectKey) + L" AND UPPER(dt_name) = UPPER(" +
          QuoteSqlString(oldName) + L")" + StatementTerminator());
}

// The key is an SQL expression, not a value: it is placed in the statement unquoted so that the
// database evaluates it. An empty key leaves the column out altogether. For connection 5, an empty
// key gives (dt_connect_key, dt_name) VALUES (5, ...), while NULL gives (dt_target_key,
// dt_connect_key, dt_name) VALUES (NULL, 5, ...).
void DbcTargetTable::InsertTarget(std::wstring_view key, std::int32_t connectKey, const std::wstring& name,
                                  const OptionalColumns& columns) {
  const InsertLists lists =
      BuildOptionalColumnInsertLists(kTargetColumnLeadIn, DbcTargetOptionalColumnTable(), columns);
  // One flag governs both the column name and its value, which keeps the two lists the same
  // length.
  const bool named = !key.empty();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_dbc_target (" + (named ? L"dt_target_key, " : L"") +
          L"dt_connect_key, dt_name" + (lists.columns.empty() ? L"" : L", " + lists.columns) + L") VALUES (" +
          (named ? std::wstring(key) + L", " : L"") + std::to_wstring(connectKey) + L", " + QuoteSqlString(name) +
          (lists.values.empty() ? L"" : L", " + lists.values) + L")" + StatementTerminator());
}

std::int32_t DbcTargetTableSqlServer::Insert(std::int32_t connectKey, const std::wstring& name,
                                             const OptionalColumns& columns) {
  InsertTarget({}, connectKey, name, columns);
  // @@IDENTITY holds the last identity value produced in the current session, so no other insert
  // may run on it between these two statements.
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t DbcTargetTableDb2::Insert(std::int32_t connectKey, const std::wstring& name,
                                       const OptionalColumns& columns) {
  InsertTarget({}, connectKey, name, columns);
  // IDENTITY_VAL_LOCAL() also answers for the current session's latest insert; SYSIBM.SYSDUMMY1 is
  // the one-row table that lets it be selected.
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t DbcTargetTableTeradata::Insert(std::int32_t connectKey, const std::wstring& name,
                                            const OptionalColumns& columns) {
  // Here the key column is named and given NULL. The new key is then looked up by connection and
  // name instead of session state, which relies on a name being unique within its connection,
  // ignoring case.
  InsertTarget(L"NULL", connectKey, name, columns);
  // Joined with the connection: a target of a connection that does not exist reads back as -1.
  return ReadBackKey(L"SELECT dt_target_key\nFROM " + TableQualifier() + L"kv_dbc_connect\nINNER JOIN " +
                     TableQualifier() + L"kv_dbc_target ON dt_connect_key = dc_obj_key\nAND UPPER(dt_name) = UPPER(" +
                     QuoteSqlString(name) + L")\nWHERE dc_obj_key = " + std::to_wstring(connectKey) +
                     StatementTerminator());
}

std::int32_t DbcTargetTableOracle::Insert(std::int32_t connectKey, const std::wstring& name,
                                          const OptionalColumns& columns) {
  // The insert must come first: nextval advances the sequence, and currval then returns that same
  // number to this session, even if other sessions have drawn later numbers. Oracle rejects
  // currval in a session that has not yet used nextval.
  InsertTarget(L"kv_dbc_target_seq.nextval", connectKey, name, columns);
  return ReadBackKey(L"SELECT kv_dbc_target_seq.currval FROM dual" + StatementTerminator());
}

}  // namespace Kelvarin::Dao

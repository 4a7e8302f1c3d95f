/*
 * Reads, inserts, updates and deletes task control rows with SQL text that carries the values as
 * literals. ValueItems makes the column and literal pairs that inserts and updates share, and each
 * method adds the key columns it needs. Reads go through Select and updates through Update, which
 * add the table name and the terminator. The repository classes at the end differ in how a new
 * task key is made and read back; Teradata also has its own timestamp form and SQL Server its own
 * job key text.
 */
#include "dao/WorkTables/WrkTaskCtrlTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

std::wstring Decimal(std::int32_t value) { return std::to_wstring(value); }

}  // namespace

ColumnBindings WrkTaskCtrlTableRow::GetColumnBindings() {
  return {{L"wtc_task_key", &taskKey, 1, 0},
          {L"wtc_job_key", &jobKey, 1, 0},
          {L"wtc_obj_key", &objKey, 1, 0},
          {L"wtc_name", &name, 64, 0},
          {L"wtc_type", &type, 1, 0},
          {L"wtc_sequence", &sequence, 1, 0},
          {L"wtc_obj_type", &objType, 1, 0},
          {L"wtc_action_type", &actionType, 1, 0},
          {L"wtc_order", &order, 1, 0},
          {L"wtc_order_a", &orderA, 1, 0},
          {L"wtc_order_b", &orderB, 1, 0},
          {L"wtc_order_c", &orderC, 1, 0},
          {L"wtc_run_status", &runStatus, 1, 0},
          {L"wtc_audit_status", &auditStatus, 1, 0},
          {L"wtc_started", &started, 1, 0},
          {L"wtc_completed", &completed, 1, 0},
          {L"wtc_avg_elapsed", &avgElapsed, 1, 0},
          {L"wtc_avg_count", &avgCount, 1, 0},
          {L"wtc_task_fatal", &taskFatal, 1, 0},
          {L"wtc_task_error", &taskError, 1, 0},
          {L"wtc_task_warning", &taskWarning, 1, 0},
          {L"wtc_task_info", &taskInfo, 1, 0},
          {L"wtc_task_okay", &taskOkay, 1, 0},
          {L"wtc_chkp_number", &chkpNumber, 1, 0},
          {L"wtc_abort_level", &abortLevel, 1, 0},
          {L"wtc_action_ind", &actionInd, 1, 0}};
}

// ValueItems writes both timestamps through this function, so a repository class can change their
// form without a column list of its own; Teradata passes 6 where this passes 7.
std::wstring WrkTaskCtrlTable::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return QuoteTimestamp(timestamp, 7);
}

// The flag is ignored here and the given key is used; SQL Server's version reads it.
std::wstring WrkTaskCtrlTable::JobKeyText(std::int32_t jobKey, bool) const { return Decimal(jobKey); }

// The three key columns are left out because each caller decides which of them to write. wtc_name
// has to stay first: UpdateByName drops the first item by position.
ColumnLiterals WrkTaskCtrlTable::ValueItems(const WrkTaskCtrlTableValues& values) const {
  return {{L"wtc_name", QuoteSqlString(values.name)},
          {L"wtc_type", QuoteSqlString(values.type)},
          {L"wtc_sequence", Decimal(values.sequence)},
          {L"wtc_obj_type", Decimal(values.objType)},
          {L"wtc_action_type", Decimal(values.actionType)},
          {L"wtc_order", Decimal(values.order)},
          {L"wtc_order_a", Decimal(values.orderA)},
          {L"wtc_order_b", Decimal(values.orderB)},
          {L"wtc_order_c", Decimal(values.orderC)},
          {L"wtc_run_status", QuoteSqlString(values.runStatus)},
          {L"wtc_audit_status", QuoteSqlString(values.auditStatus)},
          {L"wtc_started", TimestampLiteral(values.started)},
          {L"wtc_completed", TimestampLiteral(values.completed)},
          {L"wtc_avg_elapsed", Decimal(values.avgElapsed)},
          {L"wtc_avg_count", Decimal(values.avgCount)},
          {L"wtc_task_fatal", Decimal(values.taskFatal)},
          {L"wtc_task_error", Decimal(values.taskError)},
          {L"wtc_task_warning", Decimal(values.taskWarning)},
          {L"wtc_task_info", Decimal(values.taskInfo)},
          {L"wtc_task_okay", Decimal(values.taskOkay)},
          {L"wtc_chkp_number", Decimal(values.chkpNumber)},
          {L"wtc_abort_level", Decimal(values.abortLevel)},
          {L"wtc_action_ind", QuoteSqlString(values.actionInd)}};
}

// The task key is a piece of SQL, not a value to be quoted: NULL, a sequence's nextval, or
// nothing. When it is empty the column is left out and the database supplies the number.
void WrkTaskCtrlTable::InsertRow(std::wstring_view taskKey, std::int32_t jobKey, std::int32_t objKey,
                                 const WrkTaskCtrlTableValues& values) {
  ColumnLiterals items = ValueItems(values);
  // Both inserts go to the front, so the task key, added second, ends up ahead of the job and
  // object keys.
  items.insert(items.begin(), {{L"wtc_job_key", Decimal(jobKey)}, {L"wtc_obj_key", Decimal(objKey)}});
  if (!taskKey.empty()) items.insert(items.begin(), {L"wtc_task_key", std::wstring(taskKey)});
  const InsertLists lists = ToInsertLists(items);
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_wrk_task_ctrl (" + lists.columns + L") VALUES (" + lists.values +
          L")" + StatementTerminator());
}

// The condition is everything after the table name, an ORDER BY included; the terminator is added
// here, so it must not bring one.
std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::Select(const std::wstring& condition) {
  return Query<WrkTaskCtrlTableRow>(L"SELECT " + SelectList<WrkTaskCtrlTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"kv_wrk_task_ctrl\n" + condition + StatementTerminator());
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByTaskKey(std::int32_t taskKey) {
  return Select(L"WHERE wtc_task_key = " + Decimal(taskKey));
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByJobKey(std::int32_t jobKey,
                                                                            std::int32_t descending) {
  // Any value other than 0, such as 1 or -1, sorts from the highest wtc_order down; 0 sorts
  // upward.
  return Select(L"WHERE wtc_job_key = " + Decimal(jobKey) + L"\nORDER BY wtc_order " +
                (descending != 0 ? L"DESC" : L"ASC"));
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByObjKeyAndObjType(std::int32_t objKey,
                                                                                      std::int32_t objType) {
  return Select(L"WHERE wtc_obj_key = " + Decimal(objKey) + L" AND wtc_obj_type = " + Decimal(objType));
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE UPPER(wtc_name) = UPPER(" + QuoteSqlString(name) + L")");
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByJobKeyAndOrder(std::int32_t jobKey,
                                                                                    std::int32_t order,
                                                                                    bool currentSequence) {
  return Select(L"WHERE wtc_job_key = " + JobKeyText(jobKey, currentSequence) + L" AND wtc_order = " + Decimal(order));
}

std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>> WrkTaskCtrlTable::GetByNameJobKeyAndActionType(std::int32_t jobKey,
                                                                                             const std::wstring& name,
                                                                                             std::int32_t actionType,
                                                                                             bool currentSequence) {
  return Select(L"WHERE UPPER(wtc_name) = UPPER(" + QuoteSqlString(name) + L")\nAND wtc_job_key = " +
                JobKeyText(jobKey, currentSequence) + L"\nAND wtc_action_type = " + Decimal(actionType));
}

// The condition has to carry its own WHERE; an empty one would update the whole table. The items
// come by value so that callers can move in the list they built.
bool WrkTaskCtrlTable::Update(ColumnLiterals items, const std::wstring& condition) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_wrk_task_ctrl SET " + AssignmentList(items) + L" " +
                       condition + StatementTerminator());
}

// The task key selects, so it is not among the assignments. The unnamed argument is not used, and
// wtc_obj_key is not assigned.
bool WrkTaskCtrlTable::UpdateByTaskKey(std::int32_t taskKey, std::int32_t jobKey, std::int32_t,
                                       const WrkTaskCtrlTableValues& values) {
  ColumnLiterals items = ValueItems(values);
  items.insert(items.begin(), {L"wtc_job_key", Decimal(jobKey)});
  return Update(std::move(items), L"WHERE wtc_task_key = " + Decimal(taskKey));
}

bool WrkTaskCtrlTable::UpdateByJobKey(std::int32_t jobKey, std::int32_t taskKey, std::int32_t,
                                      const WrkTaskCtrlTableValues& values) {
  ColumnLiterals items = ValueItems(values);
  items.insert(items.begin(), {L"wtc_task_key", Decimal(taskKey)});
  return Update(std::move(items), L"WHERE wtc_job_key = " + Decimal(jobKey));
}

// The object type comes from values.objType and is both selector and assigned value, so this call
// cannot change a row's type: with objType 4 it finds rows of type 4 and writes 4 back.
bool WrkTaskCtrlTable::UpdateByObjKeyAndObjType(std::int32_t objKey, std::int32_t taskKey, std::int32_t jobKey,
                                                const WrkTaskCtrlTableValues& values) {
  ColumnLiterals items = ValueItems(values);
  items.insert(items.begin(), {{L"wtc_task_key", Decimal(taskKey)}, {L"wtc_job_key", Decimal(jobKey)}});
  return Update(std::move(items),
                L"WHERE wtc_obj_key = " + Decimal(objKey) + L" AND wtc_obj_type = " + Decimal(values.objType));
}

bool WrkTaskCtrlTable::UpdateByName(const std::wstring& name, std::int32_t taskKey, std::int32_t jobKey, std::int32_t,
                                    const WrkTaskCtrlTableValues& values) {
  ColumnLiterals items = ValueItems(values);
  // This has to come before the insert below, while wtc_name is still the first item; afterwards
  // it would remove wtc_task_key.
  items.erase(items.begin());  // the name selects; it is not rewritten
  items.insert(items.begin(), {{L"wtc_task_key", Decimal(taskKey)}, {L"wtc_job_key", Decimal(jobKey)}});
  return Update(std::move(items), L"WHERE UPPER(wtc_name) = UPPER(" + QuoteSqlString(name) + L")");
}

bool WrkTaskCtrlTable::DeleteByTaskKey(std::int32_t taskKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl WHERE wtc_task_key = " +
                       Decimal(taskKey) + StatementTerminator());
}

bool WrkTaskCtrlTable::DeleteByJobKey(std::int32_t jobKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl WHERE wtc_job_key = " + Decimal(jobKey) +
                       StatementTerminator());
}

bool WrkTaskCtrlTable::DeleteByObjKeyAndObjType(std::int32_t objKey, std::int32_t objType) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl WHERE wtc_obj_key = " + Decimal(objKey) +
                       L" AND wtc_obj_type = " + Decimal(objType) + StatementTerminator());
}

// The object's key is looked up by name in the same statement. If no object has the name, the
// subquery gives NULL, the comparison matches nothing and no row is deleted. The name must not fit
// more than one object, since the = takes a single value. Unlike the other deletes, this one does
// not tell the caller whether a row went.
void WrkTaskCtrlTable::DeleteByObjectNameAndType(const std::wstring& objectName, wchar_t type) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl\nWHERE wtc_obj_key = (\n    SELECT oo_obj_key\n" +
          L"    FROM " + TableQualifier() + L"kv_obj_object\n    WHERE UPPER(oo_name) = UPPER(" +
          QuoteSqlString(objectName) + L")\n)\nAND UPPER(wtc_type) = UPPER(" + QuoteSqlString(std::wstring(1, type)) +
          L")" + StatementTerminator());
}

bool WrkTaskCtrlTable::DeleteByName(const std::wstring& name) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl WHERE UPPER(wtc_name) = UPPER(" +
                       QuoteSqlString(name) + L")" + StatementTerminator());
}

// The unnamed argument is ignored: the database numbers the row. @@IDENTITY gives the last
// identity value of the session, so the read has to follow on the same connection with no other
// insert between.
std::int32_t WrkTaskCtrlTableSqlServer::Insert(std::int32_t, std::int32_t jobKey, std::int32_t objKey,
                                               const WrkTaskCtrlTableValues& values) {
  InsertRow({}, jobKey, objKey, values);
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

// IDENT_CURRENT gives the last identity value made for a table in any session. The key is thus
// found when the statement runs, and jobKey is then unused.
std::wstring WrkTaskCtrlTableSqlServer::JobKeyText(std::int32_t jobKey, bool currentSequence) const {
  // The sequence table's name stands inside the quotes, without the qualifier.
  return currentSequence ? L"IDENT_CURRENT('kv_wrk_sequence')" : Decimal(jobKey);
}

// IDENTITY_VAL_LOCAL also belongs to the session, and SYSDUMMY1 has one row, so the select returns
// one value.
std::int32_t WrkTaskCtrlTableDb2::Insert(std::int32_t, std::int32_t jobKey, std::int32_t objKey,
                                         const WrkTaskCtrlTableValues& values) {
  InsertRow({}, jobKey, objKey, values);
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t WrkTaskCtrlTableTeradata::Insert(std::int32_t, std::int32_t jobKey, std::int32_t objKey,
                                              const WrkTaskCtrlTableValues& values) {
  InsertRow(L"NULL", jobKey, objKey, values);
  // The new key is found by searching for the row just written, by its job and object keys, name,
  // type, sequence, object type, action type and four order values. Together these must single out
  // the row; statuses, timestamps and counts are not compared.
  std::wostringstream sql;
  sql << L"SELECT wtc_task_key FROM " << TableQualifier() << L"kv_wrk_task_ctrl WHERE wtc_job_key = " << jobKey
      << L" AND wtc_obj_key = " << objKey << L" AND wtc_name = " << QuoteSqlString(values.name) << L" AND wtc_type = "
      << QuoteSqlString(values.type) << L" AND wtc_sequence = " << values.sequence << L" AND wtc_obj_type = "
      << values.objType << L" AND wtc_action_type = " << values.actionType << L" AND wtc_order = " << values.order
      << L" AND wtc_order_a = " << values.orderA << L" AND wtc_order_b = " << values.orderB << L" AND wtc_order_c = "
      << values.orderC << StatementTerminator();
  return ReadBackKey(sql.str());
}

std::wstring WrkTaskCtrlTableTeradata::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return QuoteTimestamp(timestamp, 6);
}

// nextval draws the key inside the insert and currval repeats this session's last draw, so the
// read must come after the insert, on the same session, and name the same sequence.
std::int32_t WrkTaskCtrlTableOracle::Insert(std::int32_t, std::int32_t jobKey, std::int32_t objKey,
                                            const WrkTaskCtrlTableValues& values) {
  InsertRow(L"kv_wrk_task_ctrl_seq.nextval", jobKey, objKey, values);
  return ReadBackKey(L"SELECT kv_wrk_task_ctrl_seq.currval FROM dual" + StatementTerminator());
}

}  // namespace Kelvarin::Dao

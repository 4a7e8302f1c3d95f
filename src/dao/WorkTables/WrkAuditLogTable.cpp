/*
 * Builds the SQL that reads one job run's rows from two log tables and hands it to Query. Both
 * public reads share one template, so row type, table name and column prefix must be passed as a
 * matching set. The row types tie column names to their own members, which receive the values.
 */
#include "dao/WorkTables/WrkAuditLogTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The rows of one run sequence, job and task of a log table whose columns carry `prefix`.
template <typename Row>
std::wstring SelectBySequenceJobAndTask(const std::wstring& qualifier, const wchar_t* table, const wchar_t* prefix,
                                        std::int32_t sequence, const std::wstring& job, const std::wstring& task,
                                        const std::wstring& terminator) {
  // With prefix wa, sequence 7, job Load and task Stage, the conditions become wa_sequence = 7,
  // UPPER(wa_job) = UPPER('Load') and UPPER(wa_task) = UPPER('Stage'), so a stored LOAD matches
  // too. A row whose job or task is NULL is left out, because SQL equality with NULL is not true.
  std::wostringstream sql;
  // Table and prefix enter the statement unquoted and must be fixed identifiers; job and task are
  // values and go through QuoteSqlString. Without an ORDER BY the database may return the rows in
  // any order.
  sql << L"SELECT " << SelectList<Row>() << L"\nFROM " << qualifier << table << L"\nWHERE " << prefix << L"_sequence = "
      << sequence << L"\nAND UPPER(" << prefix << L"_job) = UPPER(" << QuoteSqlString(job) << L")\nAND UPPER(" << prefix
      << L"_task) = UPPER(" << QuoteSqlString(task) << L")" << terminator;
  return sql.str();
}

}  // namespace

// The bindings hold addresses of this object's members, so they serve this row only while it
// exists; a copy needs bindings of its own.
ColumnBindings WrkAuditLogTableRow::GetColumnBindings() {
  return {{L"wa_time_stamp", &timeStamp, 1, 0},
          {L"wa_sequence", &sequence, 1, 0},
          {L"wa_job", &job, 64, 0},
          {L"wa_task", &task, 64, 0},
          {L"wa_status", &status, 1, 0},
          {L"wa_message", &message, 1024, 0},
          {L"wa_db_msg_code", &dbMessageCode, 10, 0},
          {L"wa_db_msg_desc", &dbMessageDescription, 1024, 0},
          {L"wa_task_key", &taskKey, 1, 0},
          {L"wa_job_key", &jobKey, 1, 0},
          {L"wa_row_number", &rowNumber, 1, 0}};
}

// These names must keep the wd prefix that WrkErrorLogTable passes to the template, since the
// WHERE clause is put together from that prefix.
ColumnBindings WrkErrorLogTableRow::GetColumnBindings() {
  return {{L"wd_time_stamp", &timeStamp, 1, 0},
          {L"wd_sequence", &sequence, 1, 0},
          {L"wd_job", &job, 64, 0},
          {L"wd_task", &task, 64, 0},
          {L"wd_status", &status, 1, 0},
          {L"wd_message", &message, 1024, 0},
          {L"wd_msg_type_code", &messageTypeCode, 10, 0},
          {L"wd_db_msg_code", &dbMessageCode, 10, 0},
          {L"wd_db_msg_desc", &dbMessageDescription, 1024, 0},
          {L"wd_severity", &severity, 1, 0},
          {L"wd_action", &action, 256, 0},
          {L"wd_task_key", &taskKey, 1, 0},
          {L"wd_job_key", &jobKey, 1, 0},
          {L"wd_row_number", &rowNumber, 1, 0}};
}

std::shared_ptr<IRowSet<WrkAuditLogTableRow>> WrkAuditLogTable::GetBySequenceJobAndTask(std::int32_t sequence,
                                                                                        const std::wstring& job,
                                                                                        const std::wstring& task) {
  return Query<WrkAuditLogTableRow>(SelectBySequenceJobAndTask<WrkAuditLogTableRow>(
      TableQualifier(), L"kv_wrk_audit_log", L"wa", sequence, job, task, StatementTerminator()));
}

std::shared_ptr<IRowSet<WrkErrorLogTableRow>> WrkErrorLogTable::GetBySequenceJobAndTask(std::int32_t sequence,
                                                                                        const std::wstring& job,
                                                                                        const std::wstring& task) {
  return Query<WrkErrorLogTableRow>(SelectBySequenceJobAndTask<WrkErrorLogTableRow>(
      TableQualifier(), L"kv_wrk_error_log", L"wd", sequence, job, task, StatementTerminator()));
}

}  // namespace Kelvarin::Dao

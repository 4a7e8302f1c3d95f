/*
 * Reads and deletes job thread rows. Each flavour's DeleteForJobRuns hands three pieces of SQL to
 * MergeDelete, which sets them into one shared MERGE text, adds the two numbers and runs it. The
 * run table is only read, to find the job key and sequence pairs to delete.
 */
#include "dao/WorkTables/WrkJobThreadTable.h"

#include <sstream>

namespace Kelvarin::Dao {
namespace {

// The pieces are joined without separators, so each brings its own trailing space; the source
// alias also brings the parenthesis that closes the subquery.
constexpr std::wstring_view kTargetWithAlias = L"kv_wrk_job_thread JobThreads ";
constexpr std::wstring_view kSourceWithAs = L") AS SubJobs ";
constexpr std::wstring_view kMatchedDelete = L"WHEN MATCHED THEN DELETE ";

}  // namespace

ColumnBindings WrkJobThreadTableRow::GetColumnBindings() {
  return {{L"wjt_job_key", &jobKey, 1, 0},
          {L"wjt_sequence", &sequence, 1, 0},
          {L"wjt_thread", &thread, 1, 0},
          {L"wjt_sid", &sid, 1, 0},
          {L"wjt_serial", &serial, 1, 0}};
}

std::shared_ptr<IRowSet<WrkJobThreadTableRow>> WrkJobThreadTable::GetByJobKey(std::int32_t jobKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<WrkJobThreadTableRow>() << L"\nFROM " << TableQualifier()
      << L"kv_wrk_job_thread\nWHERE wjt_job_key = " << jobKey << StatementTerminator();
  return Query<WrkJobThreadTableRow>(sql.str());
}

// Deletes by pair, not by job: if job 12 has a run with sequence 7 and checkpoint count 3, the
// arguments 3 and 7 remove its thread rows of sequence 7 and leave those of sequence 6.
bool WrkJobThreadTable::MergeDelete(const MergeForm& form, std::int32_t checkpointCount, std::int32_t sequence) {
  std::wostringstream sql;
  sql << L"MERGE INTO " << TableQualifier() << form.target << L"USING ( SELECT wjr_job_key, wjr_sequence FROM "
      << TableQualifier() << L"kv_wrk_job_run WHERE wjr_chkp_count = " << checkpointCount << L" AND wjr_sequence = "
      << sequence << form.sourceAlias
      << L"ON (JobThreads.wjt_job_key = SubJobs.wjr_job_key AND JobThreads.wjt_sequence = SubJobs.wjr_sequence) "
      << form.action << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool WrkJobThreadTableSqlServer::DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) {
  return MergeDelete({kTargetWithAlias, kSourceWithAs, kMatchedDelete}, checkpointCount, sequence);
}

bool WrkJobThreadTableDb2::DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) {
  return MergeDelete({L"kv_wrk_job_thread AS JobThreads ", kSourceWithAs, kMatchedDelete}, checkpointCount, sequence);
}

bool WrkJobThreadTableTeradata::DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) {
  return MergeDelete({kTargetWithAlias, kSourceWithAs, kMatchedDelete}, checkpointCount, sequence);
}

// Oracle accepts no AS before a table alias, so the source alias stands bare. The updated column
// must not be one used in the ON condition, and wjt_thread is not. The condition 1=1 lets the
// delete take each updated row.
bool WrkJobThreadTableOracle::DeleteForJobRuns(std::int32_t checkpointCount, std::int32_t sequence) {
  return MergeDelete(
      {kTargetWithAlias, L") SubJobs ", L"WHEN MATCHED THEN UPDATE set wjt_thread = null DELETE WHERE 1=1 "},
      checkpointCount, sequence);
}

}  // namespace Kelvarin::Dao

/*
 * Writes and reads entries of kv_orv_api_audit_log, with the SQL built as text. Both public
 * inserts meet in InsertEntry, which asks the flavour for the key's value and for the form of the
 * two timestamps, then runs the statement. The reads meet in Select, which adds a filter to a
 * common column list. The flavours at the end supply only those two answers, so a change to the
 * columns is made once, in the shared code.
 */
#include "dao/Settings/OrvCliAuditLogTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The parent key is bound here although Insert leaves that column out, so a reader must expect
// entries with no parent key.
ColumnBindings OrvCliAuditLogTableRow::GetColumnBindings() {
  return {{L"oaal_key", &key, 1, 0},
          {L"oaal_parent_key", &parentKey, 1, 0},
          {L"oaal_name", &name, 100, 0},
          {L"oaal_description", &description, 4000, 0},
          {L"oaal_time_started", &timeStarted, 1, 0},
          {L"oaal_time_finished", &timeFinished, 1, 0},
          {L"oaal_result_code", &resultCode, 1, 0},
          {L"oaal_result_message", &resultMessage, 4000, 0},
          {L"oaal_num_inserted", &numInserted, 1, 0},
          {L"oaal_num_updated", &numUpdated, 1, 0},
          {L"oaal_num_deleted", &numDeleted, 1, 0}};
}

// The optional parent key is what lets one body serve both inserts; the other arguments are
// written in each case.
void OrvCliAuditLogTable::InsertEntry(std::optional<std::int32_t> parentKey, const std::wstring& name,
                                      const std::wstring& description, const SQL_TIMESTAMP_STRUCT& timeStarted,
                                      const SQL_TIMESTAMP_STRUCT& timeFinished, std::int32_t resultCode,
                                      const std::wstring& resultMessage, std::int32_t numInserted,
                                      std::int32_t numUpdated, std::int32_t numDeleted) {
  // Holding a view is sound because the overrides return string literals or an empty view. An
  // override that built a local string would leave it dangling.
  const std::wstring_view key = KeyValue();
  std::wostringstream sql;
  // The tests for the two optional columns must stay the same as those for their values below.
  // With neither, 9 columns meet 9 values; with both, 11 meet 11.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_orv_api_audit_log (" << (key.empty() ? L"" : L"oaal_key, ")
      << (parentKey.has_value() ? L"oaal_parent_key, " : L"")
      << L"oaal_name, oaal_description, oaal_time_started, oaal_time_finished, oaal_result_code, "
         L"oaal_result_message, oaal_num_inserted, oaal_num_updated, oaal_num_deleted) VALUES (";
  // Goes in unquoted, since it is an SQL expression to be evaluated and not a text to be stored.
  if (!key.empty()) sql << key << L", ";
  // Tests whether a parent was given, not its number, so a parent key of 0 is written as 0.
  if (parentKey.has_value()) sql << *parentKey << L", ";
  sql << QuoteSqlString(name) << L", " << QuoteSqlString(description) << L", " << TimestampLiteral(timeStarted) << L", "
      << TimestampLiteral(timeFinished) << L", " << resultCode << L", " << QuoteSqlString(resultMessage) << L", "
      << numInserted << L", " << numUpdated << L", " << numDeleted << L")" << StatementTerminator();
  Execute(sql.str());
}

void OrvCliAuditLogTable::InsertWithParent(std::int32_t parentKey, const std::wstring& name,
                                           const std::wstring& description, const SQL_TIMESTAMP_STRUCT& timeStarted,
                                           const SQL_TIMESTAMP_STRUCT& timeFinished, std::int32_t resultCode,
                                           const std::wstring& resultMessage, std::int32_t numInserted,
                                           std::int32_t numUpdated, std::int32_t numDeleted) {
  InsertEntry(parentKey, name, description, timeStarted, timeFinished, resultCode, resultMessage, numInserted,
              numUpdated, numDeleted);
}

void OrvCliAuditLogTable::Insert(const std::wstring& name, const std::wstring& description,
                                 const SQL_TIMESTAMP_STRUCT& timeStarted, const SQL_TIMESTAMP_STRUCT& timeFinished,
                                 std::int32_t resultCode, const std::wstring& resultMessage, std::int32_t numInserted,
                                 std::int32_t numUpdated, std::int32_t numDeleted) {
  InsertEntry(std::nullopt, name, description, timeStarted, timeFinished, resultCode, resultMessage, numInserted,
              numUpdated, numDeleted);
}

// Here rest is a whole clause without the terminator, which is added after it; any text inside
// must already be quoted. An empty rest reads the whole table.
std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> OrvCliAuditLogTable::Select(const std::wstring& rest) {
  return Query<OrvCliAuditLogTableRow>(L"SELECT " + SelectList<OrvCliAuditLogTableRow>() + L"\nFROM " +
                                       TableQualifier() + L"kv_orv_api_audit_log\n" + rest + StatementTerminator());
}

std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> OrvCliAuditLogTable::GetAll() { return Select(L""); }

std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> OrvCliAuditLogTable::GetByKey(std::int32_t key) {
  return Select(L"WHERE oaal_key = " + std::to_wstring(key));
}

std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> OrvCliAuditLogTable::GetByParentKey(std::int32_t parentKey) {
  return Select(L"WHERE oaal_parent_key = " + std::to_wstring(parentKey));
}

// The name is quoted first and folded by the database, so both sides go through the same UPPER.
std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>> OrvCliAuditLogTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE UPPER(oaal_name) = UPPER(" + QuoteSqlString(name) + L")");
}

// An empty view drops oaal_key from the insert altogether.
std::wstring_view OrvCliAuditLogTableSqlServer::KeyValue() const { return {}; }
std::wstring OrvCliAuditLogTableSqlServer::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return QuoteTimestamp(timestamp, 3);
}

std::wstring_view OrvCliAuditLogTableDb2::KeyValue() const { return {}; }
std::wstring OrvCliAuditLogTableDb2::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return QuoteTimestamp(timestamp, 7);
}

// This is the SQL keyword as text. It is not empty, so the column is named and given NULL, unlike
// in the flavours that return an empty view.
std::wstring_view OrvCliAuditLogTableTeradata::KeyValue() const { return L"NULL"; }
std::wstring OrvCliAuditLogTableTeradata::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return QuoteTimestamp(timestamp, 3);
}

// The sequence supplies its next number within the insert itself, so no separate query for a key
// is needed.
std::wstring_view OrvCliAuditLogTableOracle::KeyValue() const { return L"kv_orv_api_audit_log_seq.nextval"; }
// The only flavour that does not go through QuoteTimestamp; both time columns get Oracle's own
// form.
std::wstring OrvCliAuditLogTableOracle::TimestampLiteral(const SQL_TIMESTAMP_STRUCT& timestamp) const {
  return OracleDateLiteral(timestamp);
}

}  // namespace Kelvarin::Dao

/*
 * Reads and writes the procedure headers in kv_pro_header. Reads go through Select or QuerySingle
 * with ProHeaderTableRow naming the columns. Writes that depend on the database's clock, NULL or
 * timestamp syntax take a Dialect, and the flavour classes generated at the end only choose which
 * one; the other writes use the same SQL everywhere. On Teradata the Dialect statements name
 * kv_zt_pro_header, while the rest name kv_pro_header.
 */
#include "dao/Procedures/ProHeaderTable.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Dialect's timestamp formatter is called with the timestamp alone, so these two wrappers fix the
// second argument of QuoteTimestamp.
std::wstring QuotedTimestamp7(const SQL_TIMESTAMP_STRUCT& timestamp) {
  return QuoteTimestamp(timestamp, 7);
}

std::wstring QuotedTimestamp3(const SQL_TIMESTAMP_STRUCT& timestamp) {
  return QuoteTimestamp(timestamp, 3);
}

// The members are, in order, the table, the current time, an earlier time, the missing time and
// the timestamp formatter. The first four are SQL text inserted unquoted, so that the database
// evaluates them.
const ProHeaderTable::Dialect kSqlServer{L"kv_pro_header", L"GETDATE()", L"GETDATE() - 1", L"NULL", QuotedTimestamp3};
const ProHeaderTable::Dialect kDb2{L"kv_pro_header", L"CURRENT TIMESTAMP", L"CURRENT TIMESTAMP - 1 DAY",
                                   L"CAST(NULL AS TIMESTAMP)", QuotedTimestamp7};
// The earlier time lies one second back here, but one day back in the other three dialects.
const ProHeaderTable::Dialect kTeradata{L"kv_zt_pro_header", L"CURRENT_TIMESTAMP",
                                        L"CURRENT_TIMESTAMP - INTERVAL '1' SECOND", L"NULL", QuotedTimestamp3};
const ProHeaderTable::Dialect kOracle{L"kv_pro_header", L"SYSDATE", L"SYSDATE - 1", L"NULL", OracleDateLiteral};

}  // namespace

ColumnBindings ProHeaderTableRow::GetColumnBindings() {
  // The order matters beyond reading: InsertAll takes its column list from this struct and writes
  // its values in this same sequence. Moving or adding an entry here requires the same change
  // there.
  return {{L"ph_obj_key", &objKey, 1, 0},
          {L"ph_name", &name, 64, 0},
          {L"ph_purpose", &purpose, 4000, 0},
          {L"ph_type", &type, 1, 0},
          {L"ph_user_key", &userKey, 1, 0},
          {L"ph_created", &created, 1, 0},
          {L"ph_updated", &updated, 1, 0},
          {L"ph_compiled", &compiled, 1, 0},
          {L"ph_author", &author, 64, 0},
          {L"ph_status", &status, 64, 0},
          {L"ph_lock_ind", &lockInd, 1, 0},
          {L"ph_kvl_ind", &kvlInd, 1, 0},
          {L"ph_doc_1", &doc1, 4000, 0},
          {L"ph_doc_2", &doc2, 4000, 0},
          {L"ph_doc_3", &doc3, 4000, 0},
          {L"ph_checkout_by", &checkoutBy, 1, 0},
          {L"ph_checkout_till", &checkoutTill, 1, 0},
          {L"ph_checkout_reason", &checkoutReason, 4000, 0},
          {L"ph_modified", &modified, 1, 0},
          {L"ph_created_by", &createdBy, 64, 0},
          {L"ph_last_modify_by", &lastModifyBy, 64, 0},
          {L"ph_modify_history", &modifyHistory, 4000, 0},
          {L"ph_template_type", &templateType, 1, 0},
          {L"ph_template_key", &templateKey, 1, 0},
          {L"ph_connect_key", &connectKey, 1, 0}};
}

// The condition goes on a line of its own after the table name and must bring its keyword, WHERE
// or ORDER BY. An empty one selects the whole table, in no guaranteed order.
std::shared_ptr<IRowSet<ProHeaderTableRow>> ProHeaderTable::Select(const std::wstring& condition) {
  return Query<ProHeaderTableRow>(L"SELECT " + SelectList<ProHeaderTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_pro_header\n" + condition + StatementTerminator());
}

std::shared_ptr<IRowSet<ProHeaderTableRow>> ProHeaderTable::GetAll() { return Select({}); }

std::shared_ptr<IRowSet<ProHeaderTableRow>> ProHeaderTable::GetByKey(std::int32_t objKey) {
  return Select(L"WHERE ph_obj_key = " + std::to_wstring(objKey));
}

// Sorting by the upper-case name places "alpha" before "Beta" even where the database orders
// capitals first.
std::shared_ptr<IRowSet<ProHeaderTableRow>> ProHeaderTable::GetAllOrderByName() {
  return Select(L"ORDER BY UPPER(ph_name)");
}

std::shared_ptr<IRowSet<ProHeaderTableRow>> ProHeaderTable::GetByType(const std::wstring& type) {
  // The check is needed because substr(0, 1) of an empty text does not throw; it would give an
  // empty type and a query for that.
  if (type.empty()) throw std::out_of_range("invalid string position");
  // Only the first character counts, in either case: "procedure" is cut to "p" and finds rows
  // whose ph_type is "P" or "p".
  return Select(L"WHERE UPPER(ph_type) = UPPER(" + QuoteSqlString(type.substr(0, 1)) + L")");
}

// Unlike the row set queries, an optional row is returned, so the caller must test it before use.
std::optional<ProHeaderTableRow> ProHeaderTable::GetByName(const std::wstring& name) {
  return QuerySingle<ProHeaderTableRow>(L"SELECT " + SelectList<ProHeaderTableRow>() + L"\nFROM " + TableQualifier() +
                                        L"kv_pro_header\nWHERE UPPER(ph_name) = UPPER(" + QuoteSqlString(name) + L")" +
                                        StatementTerminator());
}

// Version and key are both std::int32_t, so exchanging them compiles; the version comes first,
// here and in VersionCopyStatement.
void ProHeaderTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  Execute(VersionCopyStatement<ProHeaderTableRow>(TableQualifier(), L"kv_pro_header", L"ph_version_no", L"ph_obj_key",
                                                  version, objKey) +
          StatementTerminator());
}

// The type is stored as passed, in its own case and length; it is not cut to one character as in
// GetByType.
void ProHeaderTable::SetType(std::int32_t objKey, const std::wstring& type) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_pro_header SET ph_type = " + QuoteSqlString(type) +
          L" WHERE ph_obj_key = " + std::to_wstring(objKey) + StatementTerminator());
}

void ProHeaderTable::SetConnectKey(std::int32_t objKey, std::int32_t connectKey) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_pro_header SET ph_connect_key = " + std::to_wstring(connectKey) +
          L" WHERE ph_obj_key = " + std::to_wstring(objKey) + StatementTerminator());
}

// Only the header row is named; rows about the same object in other tables are not touched by this
// statement.
void ProHeaderTable::DeleteByKey(std::int32_t objKey) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_pro_header WHERE ph_obj_key = " + std::to_wstring(objKey) +
          StatementTerminator());
}

// Writes a new header with 11 of the columns. Those not listed, such as ph_lock_ind and the
// documentation texts, get the table's defaults, or NULL where there is none.
bool ProHeaderTable::InsertHeader(const Dialect& dialect, std::int32_t objKey, const std::wstring& name,
                                  const std::wstring& purpose, const std::wstring& type, const std::wstring& author,
                                  const std::wstring& status, bool setUpdated, std::int32_t connectKey) {
  std::wostringstream sql;
  // ph_user_key is set to 0 and ph_compiled to no time. ph_updated is empty too unless setUpdated
  // is given; it then lies before ph_created, for example a day earlier on SQL Server with
  // GETDATE() - 1 against GETDATE().
  sql << L"INSERT INTO " << TableQualifier() << dialect.table
      << L" (ph_obj_key, ph_name, ph_purpose, ph_type, ph_user_key, ph_created, ph_updated, ph_compiled, ph_author, "
         L"ph_status, ph_connect_key) VALUES ("
      << objKey << L", " << QuoteSqlString(name) << L", " << QuoteSqlString(purpose) << L", " << QuoteSqlString(type)
      << L", 0, " << dialect.now << L", " << (setUpdated ? dialect.beforeNow : dialect.noTime) << L", "
      << dialect.noTime << L", " << QuoteSqlString(author) << L", " << QuoteSqlString(status) << L", " << connectKey
      << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Stores a complete header as given, times included, where InsertHeader takes the time from the
// database.
void ProHeaderTable::InsertAll(const Dialect& dialect, const ProHeaderTableValues& values) {
  std::wostringstream sql;
  // The 25 values must stay in the order of GetColumnBindings, as nothing but position links them
  // to the columns. Created, updated, compiled and checkoutTill pass through the dialect's
  // formatter; modified is a text despite its name and is quoted.
  sql << L"INSERT INTO " << TableQualifier() << dialect.table << L" (" << SelectList<ProHeaderTableRow>()
      << L") VALUES (" << values.objKey << L", " << QuoteSqlString(values.name) << L", "
      << QuoteSqlString(values.purpose) << L", " << QuoteSqlString(values.type) << L", " << values.userKey << L", "
      << dialect.timestamp(values.created) << L", " << dialect.timestamp(values.updated) << L", "
      << dialect.timestamp(values.compiled) << L", " << QuoteSqlString(values.author) << L", "
      << QuoteSqlString(values.status) << L", " << QuoteSqlString(values.lockInd) << L", "
      << QuoteSqlString(values.kvlInd) << L", " << QuoteSqlString(values.doc1) << L", " << QuoteSqlString(values.doc2)
      << L", " << QuoteSqlString(values.doc3) << L", " << values.checkoutBy << L", "
      << dialect.timestamp(values.checkoutTill) << L", " << QuoteSqlString(values.checkoutReason) << L", "
      << QuoteSqlString(values.modified) << L", " << QuoteSqlString(values.createdBy) << L", "
      << QuoteSqlString(values.lastModifyBy) << L", " << QuoteSqlString(values.modifyHistory) << L", "
      << QuoteSqlString(values.templateType) << L", " << values.templateKey << L", " << values.connectKey << L")"
      << StatementTerminator();
  Execute(sql.str());
}

// The statement runs before it is moved out, as moving first would leave nothing to run. If
// Execute throws, the caller's text is unchanged; a null pointer means the caller does not want
// it.
void ProHeaderTable::ExecuteAndKeep(std::wstring sql, std::wstring* executedSql) {
  Execute(sql);
  if (executedSql != nullptr) *executedSql = std::move(sql);
}

// The time is the database's, as in InsertHeader, so clocks of different clients do not mix. A
// line break precedes SET, where SetUpdatedNow has a blank; callers who keep the SQL see that
// difference.
void ProHeaderTable::SetCompiledNow(const Dialect& dialect, std::int32_t objKey, std::wstring* executedSql) {
  ExecuteAndKeep(L"UPDATE " + TableQualifier() + dialect.table + L"\nSET ph_compiled = " + dialect.now +
                     L" WHERE ph_obj_key = " + std::to_wstring(objKey) + StatementTerminator(),
                 executedSql);
}

void ProHeaderTable::SetUpdatedNow(const Dialect& dialect, std::int32_t objKey, std::wstring* executedSql) {
  ExecuteAndKeep(L"UPDATE " + TableQualifier() + dialect.table + L" SET ph_updated = " + dialect.now +
                     L" WHERE ph_obj_key = " + std::to_wstring(objKey) + StatementTerminator(),
                 executedSql);
}

// Gives a flavour class its four dialect-dependent methods, each passing its arguments on
// unchanged behind the Dialect. The constants are local to this source, so the bodies have to be
// generated here.
#define KV_PRO_HEADER_FLAVOUR_OPERATIONS(Name, dialect)                                                               \
  bool ProHeaderTable##Name::Insert(std::int32_t objKey, const std::wstring& name, const std::wstring& purpose,       \
                                    const std::wstring& type, const std::wstring& author, const std::wstring& status, \
                                    bool setUpdated, std::int32_t connectKey) {                                       \
    return InsertHeader(dialect, objKey, name, purpose, type, author, status, setUpdated, connectKey);                \
  }                                                                                                                   \
  void ProHeaderTable##Name::InsertAllColumns(const ProHeaderTableValues& values) { InsertAll(dialect, values); }     \
  void ProHeaderTable##Name::SetCompiled(std::int32_t objKey, std::wstring* executedSql) {                            \
    SetCompiledNow(dialect, objKey, executedSql);                                                                     \
  }                                                                                                                   \
  void ProHeaderTable##Name::SetUpdated(std::int32_t objKey, std::wstring* executedSql) {                             \
    SetUpdatedNow(dialect, objKey, executedSql);                                                                      \
  }

KV_PRO_HEADER_FLAVOUR_OPERATIONS(SqlServer, kSqlServer)
KV_PRO_HEADER_FLAVOUR_OPERATIONS(Db2, kDb2)
KV_PRO_HEADER_FLAVOUR_OPERATIONS(Teradata, kTeradata)
KV_PRO_HEADER_FLAVOUR_OPERATIONS(Oracle, kOracle)
#undef KV_PRO_HEADER_FLAVOUR_OPERATIONS

}  // namespace Kelvarin::Dao
